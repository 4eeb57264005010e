// XBase: one DBX1 record database file (a 272-byte prolog, 88-byte field descriptors, then
// fixed-length records), read and written field by field in little-endian order.
#pragma once

#include <cstdint>

// Declares the constants, the in-memory field descriptor and the class for working with one record
// file. An XBase object keeps its state between calls: the descriptor of the file, a copy of the
// prolog, one record buffer and the field table.
constexpr int32_t kDbxPrologLength = 272;
constexpr int32_t kDbxDescriptorLength = 88;
constexpr int32_t kDbxNameLength = 80;
constexpr int32_t kDbxCommentLength = 200;
constexpr int kDbxStatusCount = 22;

extern const char* const db_error_text[kDbxStatusCount];

struct dbx1_field_descriptor {
    int32_t size;
    // One byte more than kDbxNameLength, so that a name of 80 characters still has room for its
    // terminating NUL.
    char name[kDbxNameLength + 1];
};

class XBase {
public:
    XBase();
    ~XBase();
    // Not copyable: a memberwise copy would share the file descriptor and the raw buffers between
    // two objects.
    XBase(const XBase&) = delete;
    XBase& operator=(const XBase&) = delete;

    int32_t db_create(const char* path, int32_t n, const int64_t* sizes, const char* const* names,
                      const char* comment, bool overwrite);
    int32_t open(const char* path, bool read_write);
    int close();
    int read_record(int64_t n);
    int write_record(int64_t n);
    int set_field(int64_t index, const char* text);
    char* get_field(int64_t index);
    void set_comment(const char* text);
    int update_prolog();
    char* time_text();
    char* info(bool list);
    int is_db();
    int32_t field_count();
    int32_t record_count();
    int32_t field_size(int64_t index);
    const char* field_name(int64_t index);

private:
    int32_t prolog_int(int offset) const;
    void set_prolog_int(int offset, int32_t value);
    void free_buffers();
    int64_t field_offset(int64_t index) const;

    uint8_t is_open_ = 0;
    // -1 marks no file, since 0 is a valid descriptor.
    int fd_ = -1;
    uint8_t* record_ = nullptr;  // record length + 1 bytes
    int32_t loaded_ = 0;
    uint8_t prolog_[kDbxPrologLength] = {};
    dbx1_field_descriptor** fields_ = nullptr;
};
