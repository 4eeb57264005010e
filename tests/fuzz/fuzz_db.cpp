// The DBX1 reader of the db plug-in (xbase.cpp compiled in from its own source). The input is a
// database file, kept in memory and opened through /proc: whatever it holds, an open either
// refuses it or gives fields that lie inside the record buffer, a record written into an accepted
// file reads back field by field after a reopen, and a file the writer makes (its shape drawn from
// the input) reads back as written.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/db/xbase.h"

// What xbase.cpp takes from the framework and the console: the exception checkpoint and a printer
// whose output goes nowhere (the formatting still runs).
int moxel_source_line = 0;

int ConsolePrintf(const char* format, ...) {
    char sink[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(sink, sizeof sink, format, args);
    va_end(args);
    return n;
}

namespace {

void check(bool ok) {
    if (!ok) abort();
}

int g_fd = -1;
std::string g_path;     // the input as a file
std::string g_folder;   // where the writer makes its files, while it does

// The record buffer is as long as the prolog says by design; larger ones are not worth a malloc.
constexpr int32_t kMaxRecord = 1 << 20;

int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// What get_field gives for a text set into a field of that size.
std::string as_stored(const std::string& text, int32_t size) {
    std::string s = text.substr(0, static_cast<size_t>(size));
    return s.substr(0, s.find('\0'));
}

// Texts for the fields, cut from the input (NUL bytes included: set_field stops at them).
std::string piece(const uint8_t* data, size_t size, size_t& at, size_t n) {
    if (at >= size) return "";
    n = std::min(n, size - at);
    std::string s(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    return s;
}

void check_fields(XBase& db) {
    int32_t n = db.field_count();
    check(n >= 1);
    for (int32_t i = 0; i < n; ++i) {
        check(db.field_size(i) >= 1);
        const char* name = db.field_name(i);
        check(name && strlen(name) <= static_cast<size_t>(kDbxNameLength));
        char* text = db.get_field(i);
        check(text && strlen(text) <= static_cast<size_t>(db.field_size(i)));
        free(text);
    }
    check(db.field_size(n) == 0 && db.field_name(n) == nullptr && db.get_field(n) == nullptr);
    check(db.field_size(-1) == 0 && db.get_field(-1) == nullptr);
}

void hostile_file(const uint8_t* data, size_t size) {
    if (ftruncate(g_fd, 0) != 0 || pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size)) abort();
    if (size >= 60 && le32(data + 56) > kMaxRecord) return;
    XBase db;
    int32_t status = db.open(g_path.c_str(), true);
    if (status != 0) {
        check(status > 1 && status < kDbxStatusCount);
        check(db.field_count() == 0 && db.get_field(0) == nullptr && db.read_record(1) == 0);
        check(db.info(true) == nullptr && !db.is_db());
        return;
    }
    check(db.is_db());
    check_fields(db);
    // Records in and past the file: each read fills the buffer or leaves it, never more.
    int32_t records = db.record_count();
    for (int64_t r = 1; r <= 3; ++r) {
        db.read_record(r);
        check_fields(db);
    }
    db.read_record(records > 0 ? records : 1);
    db.read_record(INT32_MAX);
    check(db.read_record(0) == 0 && db.read_record(int64_t{INT32_MAX} + 1) == 0);
    check_fields(db);
    free(db.info(true));
    db.info(false);
    char* when = db.time_text();
    check(when && strlen(when) <= 19);
    free(when);

    // A record written into the accepted file reads back, and the file still opens the same.
    int32_t n = db.field_count();
    std::vector<int32_t> sizes;
    std::vector<std::string> texts;
    size_t at = 0;
    for (int32_t i = 0; i < n && i < 64; ++i) {
        sizes.push_back(db.field_size(i));
        texts.push_back(piece(data, size, at, static_cast<size_t>(i % 7) + 1));
        check(db.set_field(i, texts.back().c_str()) == 1);
    }
    check(db.write_record(2) == 1);
    db.close();
    XBase again;
    check(again.open(g_path.c_str(), false) == 0);
    check(again.field_count() == n && again.read_record(2) == 1);
    for (size_t i = 0; i < sizes.size(); ++i) {
        check(again.field_size(static_cast<int64_t>(i)) == sizes[i]);
        char* text = again.get_field(static_cast<int64_t>(i));
        check(text && as_stored(texts[i].c_str(), sizes[i]) == text);
        free(text);
    }
}

// A database the writer makes: up to 5 fields of up to 40 bytes, three records, read back.
void written_file(const uint8_t* data, size_t size) {
    if (size < 2) return;
    size_t at = 1;
    int32_t n = data[0] % 5 + 1;
    std::vector<int64_t> sizes;
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) {
        sizes.push_back(at < size ? data[at++] % 40 + 1 : 1);
        names.push_back(piece(data, size, at, 3));
    }
    std::vector<const char*> name_texts;
    for (const std::string& s : names) name_texts.push_back(s.c_str());
    std::string comment = piece(data, size, at, 9);
    // The folder lives for one input only: a replay that ends without the exit handlers leaves
    // nothing behind.
    if (mkdir(g_folder.c_str(), 0700) != 0 && errno != EEXIST) abort();
    std::string path = g_folder + "/made.db";
    XBase db;
    check(db.db_create(path.c_str(), n, sizes.data(), name_texts.data(), comment.c_str(), true) == 0);
    std::vector<std::vector<std::string>> rows(3);
    for (int r = 0; r < 3; ++r) {
        for (int32_t i = 0; i < n; ++i) {
            rows[r].push_back(piece(data, size, at, static_cast<size_t>(sizes[i]) + 2));
            check(db.set_field(i, rows[r].back().c_str()) == 1);
        }
        // Records 3, 1, 2: a gap first, then filled.
        check(db.write_record((r + 2) % 3 + 1) == 1);
    }
    db.close();
    XBase back;
    check(back.open(path.c_str(), false) == 0 && back.field_count() == n);
    for (int32_t i = 0; i < n; ++i) {
        check(back.field_size(i) == sizes[i]);
        std::string want = names[i].c_str();
        if (want.empty()) want = "Field_" + std::to_string(i + 1);
        check(want.substr(0, kDbxNameLength) == back.field_name(i));
    }
    for (int r = 0; r < 3; ++r) {
        check(back.read_record((r + 2) % 3 + 1) == 1);
        for (int32_t i = 0; i < n; ++i) {
            char* text = back.get_field(i);
            check(text && as_stored(rows[r][i].c_str(), static_cast<int32_t>(sizes[i])) == text);
            free(text);
        }
    }
    check(back.read_record(4) == 0);
    back.close();
    unlink(path.c_str());
    rmdir(g_folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_fd = memfd_create("moxel-fuzz-db", 0);
    if (g_fd < 0) abort();
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    // In memory where there is a tmpfs (a disk's journal would set the pace), else in the current
    // folder (run.sh runs each target in a work folder of the build); one a process.
    struct stat st;
    std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "";
    g_folder = base + "moxel-fuzz-db-" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hostile_file(data, size);
    written_file(data, size);
    return 0;
}
