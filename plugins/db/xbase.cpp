/*
 * Keeps fixed-length records in a DBX1 file laid out as prolog, field descriptors, then records.
 * db_create or open must succeed first: they fill prolog_, fields_ and record_ and set is_open_.
 * read_record loads record_, get_field and set_field work on slices of it, and write_record stores
 * it. The prolog is held in memory as its file bytes and rewritten whole by update_prolog after a
 * create, a record write or a comment change. db_create and open return a status, while the record
 * calls return 1 or 0.
 */
#include "plugins/db/xbase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "lib/console.h"
#include "plugins/framework/framework.h"

// Indexed by the status that db_create and open return, for example 16 for "File already exists",
// so the order must match the numbers in their return statements.
const char* const db_error_text[kDbxStatusCount] = {
    "Success",           "File already open",   "File not found",          "Failed to open file",
    "Invalid parameter", "Unknown open mode",   "Unsupported DB version",  "Bad header length",
    "Bad record length", "Bad field count",     "Bad field length",        "Field too big",
    "Field too small",   "Memory allocation",   "Seek failure",            "Disk space/disk access",
    "File already exists", "Exception error",   "Unhandled error",         "ERR",
    "Eeek!",             "OMG!!"};

namespace {

// Prolog offsets.
constexpr int kTag = 0, kVersion = 4, kPrologLen = 8, kTime = 12, kRecordCount = 48, kHighest = 52,
              kRecordLen = 56, kHeaderLen = 60, kFieldCount = 64, kComment = 68;

// Shifting fixes the byte order in the file on any machine: 100 is stored as 64 00 00 00 in hex.
void put_le32(uint8_t* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t get_le32(const uint8_t* p) {
    uint32_t v = 0;
    // Each byte is widened to unsigned first, so that shifting the top one by 24 cannot run into a
    // sign bit.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// Reads or writes exactly n bytes at offset; false on a short transfer.
bool read_at(int fd, int64_t offset, void* to, size_t n) {
    size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so the loop goes on from done. An interrupted call is
        // repeated, while 0 bytes, the end of the file, counts as failure.
        ssize_t r = pread(fd, static_cast<char*>(to) + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool write_at(int fd, int64_t offset, const void* from, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pwrite(fd, static_cast<const char*>(from) + done, n - done, offset + static_cast<int64_t>(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool file_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// Free bytes for an unprivileged writer in the file's folder; 0 when unknown.
uint64_t free_disk_space(const char* path) {
    const char* slash = strrchr(path, '/');
    // "data/a.dbx" gives "data", "/a.dbx" gives "/" and "a.dbx" gives ".".
    std::string folder = slash ? std::string(path, slash == path ? 1 : static_cast<size_t>(slash - path)) : ".";
    struct statvfs vs;
    if (statvfs(folder.c_str(), &vs) != 0) return 0;
    // f_bavail counts units of f_frsize bytes; widening it first keeps the product in 64 bits.
    return static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
}

// The size sits at byte 0 and the name at byte 4, padded with zeros. A name of full length has no
// NUL in the file, which is why open adds one itself.
void encode_descriptor(const dbx1_field_descriptor& d, uint8_t* out) {
    memset(out, 0, kDbxDescriptorLength);
    put_le32(out, d.size);
    memcpy(out + 4, d.name, strnlen(d.name, kDbxNameLength));
}

// The caller frees the copy. It takes exactly n bytes and adds the NUL, so the source need not be
// terminated.
char* copy_text(const char* text, size_t n) {
    char* out = static_cast<char*>(malloc(n + 1));
    if (!out) return nullptr;
    memcpy(out, text, n);
    out[n] = 0;
    return out;
}

}  // namespace

XBase::XBase() = default;

XBase::~XBase() {
    if (is_open_) close();
    // After close this finds only null pointers and does nothing; it matters for an object whose
    // buffers were filled but whose file never counted as open.
    free_buffers();
}

int32_t XBase::prolog_int(int offset) const { return get_le32(prolog_ + offset); }
void XBase::set_prolog_int(int offset, int32_t value) { put_le32(prolog_ + offset, value); }

void XBase::free_buffers() {
    if (fields_) {
        // Only the first loaded_ entries have been set; the rest of the array is uninitialised
        // after a partial load and must not be deleted.
        for (int32_t i = 0; i < loaded_; ++i) delete fields_[i];
        delete[] fields_;
    }
    fields_ = nullptr;
    loaded_ = 0;
    free(record_);
    record_ = nullptr;
}

// Fields lie back to back, so with sizes 10, 20 and 5 field 2 starts at 30. The caller must have
// checked the index.
int64_t XBase::field_offset(int64_t index) const {
    int64_t offset = 0;
    for (int64_t i = 0; i < index; ++i) offset += fields_[i]->size;
    return offset;
}

int32_t XBase::db_create(const char* path, int32_t n, const int64_t* sizes, const char* const* names,
                         const char* comment, bool overwrite) {
    moxel_source_line = __LINE__;
    if (!path || !*path || n < 1 || !sizes || !names) return 4;
    if (is_open_) return 1;
    int64_t record_length = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (sizes[i] < 1) return 12;
        record_length += sizes[i];
        // The record length is a 32-bit field, and the buffer holds one byte more.
        if (record_length >= INT32_MAX) return 11;
    }
    // The header length is a 32-bit prolog field too, so a field count that would overflow it is
    // refused.
    if (static_cast<int64_t>(n) * kDbxDescriptorLength + kDbxPrologLength > INT32_MAX) return 9;
    try {
        moxel_source_line = __LINE__;
        // Unknown free space reads as 0 and is refused as well.
        if (free_disk_space(path) < 4000) return 15;
        moxel_source_line = __LINE__;
        if (file_exists(path)) {
            if (!overwrite) return 16;
            // The parameters have been checked by now, so a bad field size does not cost the user
            // the existing file.
            if (unlink(path) != 0) return 3;
        }
        moxel_source_line = __LINE__;
        // The zero fill means that fields never set are written as zero bytes.
        record_ = static_cast<uint8_t*>(calloc(static_cast<size_t>(record_length) + 1, 1));
        fields_ = new (std::nothrow) dbx1_field_descriptor*[static_cast<size_t>(n)];
        if (!record_ || !fields_) {
            free_buffers();
            return 13;
        }
        for (int32_t i = 0; i < n; ++i) {
            auto* d = new (std::nothrow) dbx1_field_descriptor();
            if (!d) {
                free_buffers();
                return 13;
            }
            // loaded_ moves with each stored pointer, so free_buffers can clean up correctly if
            // the next allocation fails.
            fields_[loaded_++] = d;
            d->size = static_cast<int32_t>(sizes[i]);
            // Longer names are cut to the buffer. An empty name gets a number counted from 1, so
            // field 0 becomes Field_1.
            if (names[i] && *names[i]) snprintf(d->name, sizeof d->name, "%s", names[i]);
            else snprintf(d->name, sizeof d->name, "Field_%li", static_cast<long>(i) + 1);
        }
        moxel_source_line = __LINE__;
        fd_ = ::open(path, O_TRUNC | O_CREAT | O_RDWR, 0666);
        if (fd_ < 0) {
            free_buffers();
            return 3;
        }
        moxel_source_line = __LINE__;
        memset(prolog_, 0, sizeof prolog_);
        memcpy(prolog_ + kTag, "DBX1", 4);
        set_prolog_int(kVersion, 100);
        set_prolog_int(kPrologLen, kDbxPrologLength);
        set_prolog_int(kRecordLen, static_cast<int32_t>(record_length));
        // This is also where record 1 starts, directly after the last descriptor.
        set_prolog_int(kHeaderLen, kDbxPrologLength + kDbxDescriptorLength * n);
        set_prolog_int(kFieldCount, n);
        if (comment && *comment) memcpy(prolog_ + kComment, comment, strnlen(comment, kDbxCommentLength));
        // Must come before update_prolog, which writes nothing while the object is not open.
        is_open_ = 1;
        update_prolog();
        uint8_t out[kDbxDescriptorLength];
        for (int32_t i = 0; i < n; ++i) {
            encode_descriptor(*fields_[i], out);
            write_at(fd_, kDbxPrologLength + static_cast<int64_t>(kDbxDescriptorLength) * i, out, sizeof out);
        }
        lseek(fd_, prolog_int(kHeaderLen), SEEK_SET);
        return 0;
    } catch (...) {
        // moxel_source_line was set ahead of each stage, so it names the last stage reached and
        // not the exact line that threw.
        ConsolePrintf("Exception at line %li in XBase::db_create\n", static_cast<long>(moxel_source_line));
        return 17;
    }
}

int32_t XBase::open(const char* path, bool read_write) {
    if (is_open_) return 1;
    if (!path || !*path) return 4;
    if (!file_exists(path)) return 2;
    int fd = ::open(path, read_write ? O_RDWR : O_RDONLY);
    if (fd < 0) return 3;
    // Puts the object back to its closed state on each failure below. The descriptor stays in the
    // local fd until all checks have passed, so fd_ never refers to a rejected file.
    auto fail = [&](int32_t status) {
        ::close(fd);
        free_buffers();
        memset(prolog_, 0, sizeof prolog_);
        return status;
    };
    // Fails on something that cannot seek, such as a pipe.
    if (lseek(fd, 0, SEEK_SET) != 0) return fail(14);
    // A file shorter than the prolog is no DBX1 file.
    if (!read_at(fd, 0, prolog_, sizeof prolog_)) return fail(6);
    if (memcmp(prolog_ + kTag, "DBX1", 4) != 0 || prolog_int(kVersion) <= 0) return fail(6);
    int32_t prolog_length = prolog_int(kPrologLen);
    int32_t record_length = prolog_int(kRecordLen);
    int32_t count = prolog_int(kFieldCount);
    // Descriptors inside the prolog would be overwritten by every prolog rewrite.
    if (prolog_length < kDbxPrologLength) return fail(7);
    if (record_length <= 0 || record_length == INT32_MAX) return fail(8);
    if (count <= 0) return fail(9);
    // The descriptors must lie inside the file before anything is allocated for them.
    struct stat st;
    if (fstat(fd, &st) != 0) return fail(13);
    // Computed in 64 bits, because a count taken from a damaged file could overflow 32 bits and
    // slip past the size check.
    int64_t descriptors_end = prolog_length + static_cast<int64_t>(kDbxDescriptorLength) * count;
    if (descriptors_end > st.st_size) return fail(13);
    // Records over the descriptors would overwrite them when written.
    if (prolog_int(kHeaderLen) < descriptors_end) return fail(7);
    record_ = static_cast<uint8_t*>(calloc(static_cast<size_t>(record_length) + 1, 1));
    fields_ = new (std::nothrow) dbx1_field_descriptor*[static_cast<size_t>(count)];
    if (!record_ || !fields_) return fail(13);
    int64_t sum = 0;
    uint8_t in[kDbxDescriptorLength];
    for (int32_t i = 0; i < count; ++i) {
        if (!read_at(fd, prolog_length + static_cast<int64_t>(kDbxDescriptorLength) * i, in, sizeof in))
            return fail(13);
        auto* d = new (std::nothrow) dbx1_field_descriptor();
        if (!d) return fail(13);
        fields_[loaded_++] = d;
        d->size = get_le32(in);
        memcpy(d->name, in + 4, kDbxNameLength);
        d->name[kDbxNameLength] = 0;
        if (d->size < 1) return fail(10);
        sum += d->size;
    }
    // Every field must lie inside the record buffer.
    if (sum != record_length) return fail(8);
    fd_ = fd;
    is_open_ = 1;
    return 0;
}

// Changes made by set_field and not yet written are dropped. The object counts as closed even if
// ::close reports an error, so a second call returns 0 without touching the descriptor.
int XBase::close() {
    if (!is_open_) return 0;
    memset(prolog_, 0, sizeof prolog_);
    free_buffers();
    int r = ::close(fd_);
    fd_ = -1;
    is_open_ = 0;
    return r;
}

int XBase::read_record(int64_t n) {
    if (!is_open_ || !record_ || n < 1 || n > INT32_MAX) return 0;
    int32_t length = prolog_int(kRecordLen);
    // With a header of 1000 bytes and records of 50, record 3 starts at 1000 + 2 * 50 = 1100. n is
    // 64 bits wide, so the product does not overflow.
    int64_t offset = prolog_int(kHeaderLen) + (n - 1) * length;
    // A partial record leaves the buffer as it was.
    uint8_t* in = static_cast<uint8_t*>(malloc(static_cast<size_t>(length)));
    if (!in) return 0;
    bool ok = read_at(fd_, offset, in, static_cast<size_t>(length));
    if (ok) memcpy(record_, in, static_cast<size_t>(length));
    free(in);
    return ok ? 1 : 0;
}

int XBase::write_record(int64_t n) {
    if (!is_open_ || !record_ || n < 1 || n > INT32_MAX) return 0;
    int32_t length = prolog_int(kRecordLen);
    int64_t offset = prolog_int(kHeaderLen) + (n - 1) * length;
    // The record goes out before the prolog changes, so a failed write does not raise the counts.
    if (!write_at(fd_, offset, record_, static_cast<size_t>(length))) return 0;
    // The file now holds records 1 to the highest one written, gaps reading as zero bytes.
    if (n > prolog_int(kHighest)) {
        // Writing record 5 to a file of 2 sets both numbers to 5; rewriting record 1 afterwards
        // leaves them.
        set_prolog_int(kHighest, static_cast<int32_t>(n));
        set_prolog_int(kRecordCount, static_cast<int32_t>(n));
    }
    // Called even when the counts stay the same, because it also renews the last-write time.
    update_prolog();
    return 1;
}

int XBase::set_field(int64_t index, const char* text) {
    if (!is_open_ || index < 0 || index >= loaded_ || !record_ || !fields_[index]) return 0;
    int64_t offset = field_offset(index);
    size_t size = static_cast<size_t>(fields_[index]->size);
    // Cleared first so that a shorter text leaves no tail of the old one. With size 5, "ab" is
    // followed by three zero bytes, and "abcdefg" is stored as "abcde" with no NUL. The file is
    // not touched.
    memset(record_ + offset, 0, size);
    if (text) memcpy(record_ + offset, text, strnlen(text, size));
    return 1;
}

char* XBase::get_field(int64_t index) {
    if (!is_open_ || !record_ || index < 0 || index >= loaded_ || fields_[index]->size <= 0) return nullptr;
    const char* at = reinterpret_cast<const char*>(record_ + field_offset(index));
    // Stops at the first NUL or at the field size, so a full field does not run on into its
    // neighbour.
    return copy_text(at, strnlen(at, static_cast<size_t>(fields_[index]->size)));
}

void XBase::set_comment(const char* text) {
    memset(prolog_ + kComment, 0, kDbxCommentLength);
    // A text is padded with zero bytes, while an empty or NULL one fills the whole area with
    // spaces.
    if (text && *text) memcpy(prolog_ + kComment, text, strnlen(text, kDbxCommentLength));
    else memset(prolog_ + kComment, ' ', kDbxCommentLength);
    update_prolog();
}

// Stamps the local time and writes the whole prolog. On a file opened read-only the write fails
// and 0 comes back, though the copy in memory has changed.
int XBase::update_prolog() {
    if (!is_open_) return 0;
    time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) now = 0;
    struct tm t = {};
    if (!localtime_r(&now, &t)) memset(&t, 0, sizeof t);
    const int values[9] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon,
                           t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
    // The values are stored as struct tm holds them, years from 1900 and months from 0; time_text
    // adds the offsets back.
    for (int i = 0; i < 9; ++i) set_prolog_int(kTime + 4 * i, values[i]);
    return write_at(fd_, 0, prolog_, sizeof prolog_) ? 1 : 0;
}

char* XBase::time_text() {
    int64_t v[9];
    for (int i = 0; i < 9; ++i) v[i] = prolog_int(kTime + 4 * i);
    char text[96];
    // Stored values 122, 0 and 30 for year, month and day show as 2022-01-30. They are 64 bits
    // wide here, so adding 1900 to any value from a file cannot overflow.
    int n = snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                     static_cast<long long>(v[5] + 1900), static_cast<long long>(v[4] + 1), static_cast<long long>(v[3]),
                     static_cast<long long>(v[2]), static_cast<long long>(v[1]), static_cast<long long>(v[0]));
    // The text has 19 characters of room; a wider one is not cut into other numbers.
    if (n < 0 || n > 19) n = 0;
    return copy_text(text, static_cast<size_t>(n));
}

// With list set it returns one line of text for the caller to free; otherwise it prints a table
// and returns NULL, as it also does for a closed object.
char* XBase::info(bool list) {
    if (!is_open_) return nullptr;
    char* when = time_text();
    const char* time_shown = when ? when : "";
    const char* c = reinterpret_cast<const char*>(prolog_ + kComment);
    std::string comment(c, strnlen(c, kDbxCommentLength));
    char* out = nullptr;
    if (list) {
        char part[256];
        snprintf(part, sizeof part, "%.4s %.2f %li ", reinterpret_cast<const char*>(prolog_ + kTag),
                 prolog_int(kVersion) * 0.01, static_cast<long>(prolog_int(kPrologLen)));
        std::string text = part;
        text += *time_shown ? time_shown : "{}";
        snprintf(part, sizeof part, " %li %li %li %li %li ", static_cast<long>(prolog_int(kRecordCount)),
                 static_cast<long>(prolog_int(kHighest)), static_cast<long>(prolog_int(kRecordLen)),
                 static_cast<long>(prolog_int(kHeaderLen)), static_cast<long>(prolog_int(kFieldCount)));
        text += part;
        // An empty item is written as {} so that it still takes a place in the list.
        text += comment.empty() ? "{}" : comment;
        out = copy_text(text.data(), text.size());
    } else {
        ConsolePrintf("ID Tag:\t\t%4.4s\r\n", reinterpret_cast<const char*>(prolog_ + kTag));
        ConsolePrintf("DB version:\t%.2f\r\n", prolog_int(kVersion) * 0.01);
        ConsolePrintf("Prolog length:\t%li\r\n", static_cast<long>(prolog_int(kPrologLen)));
        ConsolePrintf("Last write:\t%s\r\n", time_shown);
        ConsolePrintf("Record count:\t%li\r\n", static_cast<long>(prolog_int(kRecordCount)));
        ConsolePrintf("Highest write:\t%li\r\n", static_cast<long>(prolog_int(kHighest)));
        ConsolePrintf("Record length:\t%li\r\n", static_cast<long>(prolog_int(kRecordLen)));
        ConsolePrintf("Header length:\t%li\r\n", static_cast<long>(prolog_int(kHeaderLen)));
        ConsolePrintf("Field count:\t%li\r\n", static_cast<long>(prolog_int(kFieldCount)));
        ConsolePrintf("Comment:\t%s\r\n", comment.c_str());
    }
    free(when);
    return out;
}

int XBase::is_db() {
    return is_open_ && prolog_[kTag] != 0 && memcmp(prolog_ + kTag, "DBX1", 4) == 0 && prolog_int(kVersion) > 0;
}

int32_t XBase::field_count() { return is_open_ ? prolog_int(kFieldCount) : 0; }
int32_t XBase::record_count() { return is_open_ ? prolog_int(kRecordCount) : 0; }

int32_t XBase::field_size(int64_t index) {
    // Bounded by loaded_, the number of descriptors in memory; an index outside it gives 0, which
    // no loaded field has as its size.
    return is_open_ && index >= 0 && index < loaded_ ? fields_[index]->size : 0;
}

const char* XBase::field_name(int64_t index) {
    // The pointer leads into the descriptor and is valid only until the file is closed or the
    // object deleted.
    return is_open_ && index >= 0 && index < loaded_ ? fields_[index]->name : nullptr;
}
