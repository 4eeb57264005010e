// files.cpp -- the older library build's path, file, folder and stream routines, over the file
// system stand-ins of the platform layer (drive letters, synthesised attributes, the directory
// search) and the header library's path routines.
#include "plugins/oldlib/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/files.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/filesystem.h"
#include "plugins/framework/plugin_lib.h"

namespace oldlib {

namespace {

// A buffer of kPath bytes holds 259 characters and the terminator; the ones declared kPath + 1
// hold 260.
constexpr size_t kPath = 260;

bool empty(const char* s) { return !s || !*s; }
bool is_sep(char c) { return c == '\\' || c == '/'; }

// The path a system call gets: a drive form "X:..." mapped through the drive table; empty when
// the drive is unmapped or the path is too long.
std::string native(const char* path) {
    // An empty result stands for failure here, so callers test it before any system call. A null
    // path ends the same way.
    char out[kPath + 1];
    if (!path || !fs_map_drive_path(path, out, sizeof out)) return {};
    return out;
}

// A path that native cannot map gives null without reaching fopen. The caller owns the stream and
// closes it.
FILE* open_file(const char* path, const char* mode) {
    std::string p = native(path);
    return p.empty() ? nullptr : std::fopen(p.c_str(), mode);
}

// Writing onto a read-only file is refused, even for root (the file attribute rules).
bool may_write(const char* path) { return fs_get_attributes(path) == FS_INVALID_ATTRIBUTES || fs_may_access(path, 1); }

// Works in place and may leave nothing: "a/b//" becomes "a/b", and "/" becomes the empty string.
void strip_trailing_seps(char* path) {
    size_t n = std::strlen(path);
    while (n > 0 && is_sep(path[n - 1])) path[--n] = '\0';
}

// The search pattern with one trailing separator removed; empty when longer than limit.
std::string search_text(const char* path, size_t limit) {
    // The length is checked before the separator goes, so a trailing separator counts towards
    // limit. Only one is removed: "a//" leaves "a/".
    std::string p = path ? path : "";
    if (p.size() > limit) return {};
    if (!p.empty() && is_sep(p.back())) p.pop_back();
    return p;
}

bool dot_entry(const char* name) { return !std::strcmp(name, ".") || !std::strcmp(name, ".."); }

}  // namespace

// ---- Path texts -------------------------------------------------------------------------------
char* file_ext_nodot(const char* path, char* out) {
    // No size goes along with out, so the caller must provide room for the whole extension.
    if (empty(path) || !out) return nullptr;
    get_file_ext(path, out);
    ltrim_char(out, '.');
    return out;
}

char* file_ext_static_nodot(const char* path) {
    if (empty(path)) return nullptr;
    char* ext = get_file_ext_static(path);
    if (ext) ltrim_char(ext, '.');
    return ext;
}

// The name is built in one buffer that later calls reuse, so copy a result that has to outlive the
// next call.
char* get_basename_static(const char* path) {
    static char buffer[261];
    return get_basename(path, buffer);
}

// Cuts at the last dot: "archive.tar.gz" gives "archive.tar", and with a size of 5 only "arch" and
// the terminator fit. The two buffers must not overlap, because out is emptied before text is
// read.
char* strip_extension(const char* text, char* out, int size) {
    if (!out || size < 1) return out;
    out[0] = '\0';
    if (!text) return out;
    const char* dot = std::strrchr(text, '.');
    size_t n = dot ? static_cast<size_t>(dot - text) : std::strlen(text);
    if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return out;
}

char* strip_extension_static(const char* path) {
    static char buffer[kPath];
    return strip_extension(path, buffer, sizeof buffer);
}

// The buffer is emptied first so that a null text still yields a valid empty string;
// get_path_after_drive relies on this when its own path is null.
char* value_after_colon_static(const char* text) {
    static char buffer[kPath];
    buffer[0] = '\0';
    return text ? value_after_colon(text, buffer) : buffer;
}

// The drive goes first, by way of the static buffer of value_after_colon_static, so an earlier
// result of that function is overwritten. The limit leaves out the terminator: out needs kPath
// bytes.
char* get_path_after_drive(const char* path, char* out) {
    if (!out) return out;
    return get_path(value_after_colon_static(path), out, kPath - 1);
}

char* get_path_after_drive_static(const char* path) {
    static char buffer[kPath];
    return get_path_after_drive(path, buffer);
}

// Edits the text in place: "a/b/c" becomes "b/c" and a lone "a" becomes empty. A leading separator
// ends an empty first component, so "/a/b" becomes "a/b".
char* drop_first_component(char* path) {
    if (empty(path)) return nullptr;
    strip_trailing_seps(path);
    char* sep = std::strpbrk(path, "\\/");
    // The two ranges overlap, which memmove allows and memcpy does not; the extra byte carries the
    // terminator along.
    if (!sep) path[0] = '\0';
    else std::memmove(path, sep + 1, std::strlen(sep + 1) + 1);
    return path;
}

// Keeps the separator after the parent: "a/b/c/" becomes "a/b/". Trailing separators have to go
// first, or the last one found would be the one at the end and nothing would be cut.
char* parent_dir_text(char* path) {
    if (empty(path)) return nullptr;
    strip_trailing_seps(path);
    char* last = nullptr;
    for (char* p = path; *p; ++p)
        if (is_sep(*p)) last = p;
    if (!last) path[0] = '\0';
    else last[1] = '\0';
    return path;
}

int ends_with_dotdot(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    return n >= 2 && path[n - 2] == '.' && path[n - 1] == '.';
}

// The tests run from left to right and stop at the first failure, so no character after the
// terminator is read. The cast matters because isalpha is undefined for negative char values.
int is_bare_drive(const char* path) {
    return path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\0';
}

// A leading dot is accepted at once. A drive form needs at least four characters: "C:/a" passes,
// while "C:/" and "C:" do not.
int is_full_path(const char* path) {
    if (!path || is_bare_drive(path)) return 0;
    if (path[0] == '.') return 1;
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && std::strlen(path) >= 4;
}

// Accepts a lone separator or a drive followed by a separator: "C:/" passes, "C:" and "C:a" do
// not. The length test comes before path[1] and path[2] are read.
int is_drive_rooted(const char* path) {
    if (!path) return 0;
    if (is_sep(path[0]) && path[1] == '\0') return 1;
    return std::strlen(path) >= 3 && path[1] == ':' && is_sep(path[2]);
}

// ---- File names -------------------------------------------------------------------------------
int is_filename_char(char c) { return std::strchr(":*?/|<>", c) == nullptr || c == '\0'; }

// A null or empty text is refused here, because the loop would find nothing wrong with it.
int is_valid_filename(const char* text) {
    if (empty(text)) return 0;
    for (const char* p = text; *p; ++p)
        if (!is_filename_char(*p)) return 0;
    return 1;
}

// Takes the part after the last separator and stops at the first character is_filename_char
// refuses, rather than skipping it: "dir/ab?c.txt" gives "ab". At most 259 characters are kept.
char* clean_filename_static(const char* path) {
    static char buffer[kPath];
    buffer[0] = '\0';
    if (!path) return buffer;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (is_sep(*p)) name = p + 1;
    size_t n = 0;
    while (name[n] && is_filename_char(name[n]) && n < kPath - 1) ++n;
    std::memcpy(buffer, name, n);
    buffer[n] = '\0';
    return buffer;
}

// Replaces one character by one, so the length stays and no extra room is needed. This set differs
// from the one in is_filename_char: the backslash and the double quote are in it, the bar is not.
char* replace_filename_chars(char* text, char replacement) {
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (std::strchr("/\\:*?\"<>", *p)) *p = replacement;
    return text;
}

// The result points into the static buffer, not into scratch, which is only emptied and handed
// back for a null path. Null means that the path could not be resolved or ends in a separator and
// so has no file part.
char* full_path_file_part(const char* path, char* scratch) {
    static char buffer[kPath];
    if (scratch) scratch[0] = '\0';
    if (!path) return scratch;
    if (!fs_full_path(path, buffer, sizeof buffer)) return nullptr;
    size_t n = std::strlen(buffer);
    if (n == 0 || is_sep(buffer[n - 1])) return nullptr;
    char* last = std::strrchr(buffer, '/');
    return last ? last + 1 : buffer;
}

char* current_dir_static() {
    static char buffer[kPath];
    return fs_current_dir(buffer, sizeof buffer) ? buffer : nullptr;
}

// ---- Drives, attributes, sizes and times ------------------------------------------------------
double drive_free_space(char drive_letter) {
    // A result of 0.0 stands for a full drive as well as for one that is unmapped or cannot be
    // queried.
    char root[kPath + 1];
    uint64_t bytes = 0, sectors = 0, free_clusters = 0, total = 0;
    if (!fs_drive_root(drive_letter, root, sizeof root)) return 0.0;
    if (!fs_disk_geometry(root, &bytes, &sectors, &free_clusters, &total)) return 0.0;
    // The product is formed in 64-bit integers and converted last: 1000 clusters of 8 sectors of
    // 512 bytes give 4096000.
    return static_cast<double>(free_clusters * sectors * bytes);
}

// Sizes from 1 to 1023 give 1, so only an empty file shows as 0. Larger sizes round down: 2047
// gives 1 and 2048 gives 2.
uint64_t bytes_to_kb(uint64_t n) { return n == 0 ? 0 : n < 1024 ? 1 : n >> 10; }

// Each letter has a fixed column, and the eighth column always holds the fill: 0x21 with '-' gives
// "RA------". A zero fill is turned into a space, since it would end the text early.
char* attribute_letters(int attributes, char fill) {
    static char buffer[9];
    char f = fill ? fill : ' ';
    std::memset(buffer, f, 8);
    buffer[8] = '\0';
    if (attributes & 0x01) buffer[0] = 'R';
    if (attributes & 0x20) buffer[1] = 'A';
    if (attributes & 0x04) buffer[2] = 'S';
    if (attributes & 0x02) buffer[3] = 'H';
    if (attributes & 0x10) buffer[4] = 'D';
    if (attributes & 0x08) buffer[5] = 'V';
    if (attributes == 0 || (attributes & 0x80)) buffer[6] = 'N';
    return buffer;
}

int has_archive_attribute(const char* path) {
    if (empty(path) || !file_exists(path)) return 0;
    fs_find_data data;
    fs_find* search = fs_find_first(path, &data);
    if (!search) return 0;
    // The entry was copied into data, so the search can be closed before the attributes are read,
    // and both outcomes leave it closed.
    fs_find_close(search);
    return (data.attributes & FS_ATTR_ARCHIVE) ? 1 : 0;
}

// The same as the plug-in-side library's set_file_normal.
int clear_file_attributes(const char* path) { return set_file_normal(path); }

int set_file_length(const char* path, int64_t length) {
    // may_write lets a path without attributes through, so a missing file gets as far as the open
    // below and is created.
    if (empty(path) || length < 0 || !may_write(path)) return 0;
    std::string p = native(path);
    if (p.empty()) return 0;
    // Without O_TRUNC the existing bytes survive up to the new length. ftruncate then cuts the
    // rest off or extends the file with zero bytes.
    int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return 0;
    int ok = ftruncate(fd, static_cast<off_t>(length)) == 0;
    close(fd);
    return ok;
}

// A result of 0 covers an empty file and one whose status cannot be had.
int64_t file_size_stat(const char* path) {
    fs_status status;
    if (empty(path) || !fs_status_of(path, &status)) return 0;
    return status.size;
}

// The search's write time is the true moment (seconds since 1970, UTC): no zone conversion.
int64_t file_mtime(const char* path) {
    if (empty(path)) return 0;
    fs_find_data data;
    fs_find* search = fs_find_first(path, &data);
    if (!search) return 0;
    fs_find_close(search);
    return data.write_time;
}

int64_t filetime_to_time_t(const FILETIME* time) {
    if (!time) return 0;
    // The value counts 100-nanosecond ticks since 1601. Dividing by 10000000 gives whole seconds,
    // and 11644473600 seconds lie between 1601 and 1970, so 116444736000000000 ticks give 0. The
    // subtraction is signed, which makes earlier moments negative.
    uint64_t ticks = (static_cast<uint64_t>(time->high) << 32) | time->low;
    return static_cast<int64_t>(ticks / 10000000u) - INT64_C(11644473600);
}

// The stamp is input and output: it is compared, then replaced by the current time, so a change is
// reported once. Any difference counts, an older time too. For a missing file the stamp stays as
// it was.
int file_changed(const char* path, int64_t* stamp) {
    if (empty(path) || !stamp || !file_exists(path)) return 0;
    int64_t now = file_mtime(path);
    int changed = now != *stamp;
    *stamp = now;
    return changed;
}

// Only probes: the lock is given up again before the return, so a result of 1 reserves nothing for
// the caller. With tries below 1 no attempt is made and the result is 0.
int can_lock_file(const char* path, unsigned wait_ms, int tries) {
    if (empty(path) || !file_exists(path)) return 0;
    std::string p = native(path);
    int fd = p.empty() ? -1 : open(p.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    int granted = 0;
    for (int i = 0; i < tries; ++i) {
        // LOCK_NB makes flock return at once when another holder has the lock, so the waiting is
        // governed by tries and wait_ms alone. Three refusals at 100 ms take about 300 ms.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            granted = 1;
            break;
        }
        usleep(static_cast<useconds_t>(wait_ms) * 1000u);
    }
    close(fd);  // releases the lock
    return granted;
}

int dir_exists_wide(const char16_t* path) {
    if (!path || !*path) return 0;
    size_t n = 0;
    while (path[n]) ++n;
    if (n > kPath) return 0;
    char* text = wide_to_ansi(path, 0);
    if (!text) return 0;
    // The limit allows four bytes for each accepted 16-bit unit, 4 * 260 = 1040, so a text that
    // grows in the conversion still passes. The string is a copy, so the converted text can be
    // freed right after.
    std::string p = search_text(text, kPath * 4);
    std::free(text);
    if (p.empty()) return 0;
    fs_find_data data;
    fs_find* search = fs_find_first(p.c_str(), &data);
    if (!search) return 0;
    fs_find_close(search);
    return (data.attributes & FS_ATTR_DIRECTORY) ? 1 : 0;
}

namespace {

// 1 when the search on the path (one trailing separator removed, at most 256 characters) finds
// an entry the test accepts.
template <typename Test>
int search_finds(const char* path, Test accept) {
    std::string p = search_text(path, 256);
    if (p.empty()) return 0;
    fs_find_data data;
    fs_find* search = fs_find_first(p.c_str(), &data);
    int found = 0;
    // Once an entry is accepted the loop ends without another fs_find_next. A search that never
    // opened skips the loop and leaves 0.
    for (bool more = search != nullptr; more && !found; more = fs_find_next(search, &data)) found = accept(data);
    if (search) fs_find_close(search);
    return found;
}

}  // namespace

// 0x80 counts only when it stands alone, otherwise one bit of the mask is enough. The mask lacks
// 0x10, the bit attribute_letters shows as 'D', so an entry with that bit alone is passed over.
int matches_a_file(const char* path) {
    return search_finds(path, [](const fs_find_data& d) { return d.attributes == 0x80 || (d.attributes & 0x927) != 0; });
}

int matches_a_folder(const char* path) {
    return search_finds(path, [](const fs_find_data& d) {
        // The entries "." and ".." are folders too; without this test they could make a pattern
        // match where there is no real subfolder.
        return !dot_entry(d.name) && (d.attributes & FS_ATTR_DIRECTORY) != 0;
    });
}

// ---- Copying, moving and deleting -------------------------------------------------------------
namespace {

constexpr size_t kChunk = 20480;

// Reads and writes one item of n bytes, so a short transfer counts as failure. n must not be 0,
// for which fread returns 0; copy_stream therefore tests the remainder first.
bool copy_bytes(FILE* source, FILE* target, size_t n, char* buffer) {
    return std::fread(buffer, n, 1, source) == 1 && std::fwrite(buffer, n, 1, target) == 1;
}

}  // namespace

// Copies the whole source from its start, in chunks and a remainder: 50000 bytes are two chunks of
// 20480 and a rest of 9040. With append set, the bytes go to the target's current position. After
// success both streams stand at their start; an empty source gives 0.
int copy_stream(FILE* source, FILE* target, short append) {
    if (!source || !target) return 0;
    int64_t n = file_stream_length32(source);
    if (n < 1) return 0;
    if (fseeko(source, 0, SEEK_SET) != 0) return 0;
    if (!append && fseeko(target, 0, SEEK_SET) != 0) return 0;
    static char buffer[kChunk + 1];
    uint64_t size = static_cast<uint64_t>(n);
    // The counts are 64-bit: files of 2 GiB and more copy whole.
    for (uint64_t chunks = size / kChunk; chunks > 0; --chunks)
        if (!copy_bytes(source, target, kChunk, buffer)) return 0;
    size_t rest = static_cast<size_t>(size % kChunk);
    if (rest && !copy_bytes(source, target, rest, buffer)) return 0;
    if (std::fflush(target) != 0) return 0;
    rewind(source);
    rewind(target);
    return 1;
}

namespace {

// The target completed as copy_file does: a folder gets the source's file name. Empty when
// there is none or the result is too long.
std::string completed_target(const char* source, const char* target) {
    // Both callers refuse an empty target beforehand, which t.back() depends on. With source
    // "in/a.txt" and the existing folder "out" the result is "out/a.txt".
    std::string t = target;
    if (t.size() > kPath) return {};
    if (is_dir(target)) {
        const char* name = get_filename_static(source);
        if (empty(name)) return {};
        if (!is_sep(t.back())) t += '/';
        t += name;
        if (t.size() > kPath) return {};
    }
    return t;
}

}  // namespace

int copy_file(const char* source, const char* target, short overwrite) {
    if (empty(source) || empty(target)) return 0;
    std::string t = completed_target(source, target);
    if (t.empty() || !file_exists(source) || is_dir(source)) return 0;
    // This has to precede the opening below, since mode "wb" empties an existing target at once.
    if (file_exists(t.c_str()) && (!overwrite || !may_write(t.c_str()))) return 0;
    FILE* in = open_file(source, "rb");
    // The target is opened only after the source, so a source that cannot be read leaves an
    // existing target intact.
    FILE* out = in ? open_file(t.c_str(), "wb") : nullptr;
    if (!in || !out) {
        if (in) std::fclose(in);
        return 0;
    }
    int ok = copy_stream(in, out, 0);
    std::fclose(in);
    // Closing can still report a failed write, so its result counts towards success.
    if (std::fclose(out) != 0) ok = 0;
    return ok;
}

int move_file(const char* source, const char* target, short overwrite) {
    if (empty(source) || empty(target)) return 0;
    // copy_file completes the target by itself from the same arguments; the name is worked out
    // here as well so that the copy can be checked at the place where it landed.
    std::string t = completed_target(source, target);
    if (t.empty() || !copy_file(source, target, overwrite) || !file_exists(t.c_str())) return 0;
    // Only a complete copy lets the source go.
    if (get_file_size64(t.c_str()) != get_file_size64(source)) return 0;
    // If the delete fails the result is 0 although the copy is complete, and both files exist.
    return fs_delete_file(source) ? 1 : 0;
}

// The pattern needs a folder part, because the search yields bare names that must be joined to it.
// One failed move does not stop the others but turns the result to 0. A pattern that matches
// nothing gives 1.
int move_files_matching(const char* pattern, const char* target_folder) {
    if (empty(pattern) || empty(target_folder)) return 0;
    char folder[kPath + 1];
    get_path(pattern, folder, kPath);
    if (!*folder) return 0;
    fs_find_data data;
    fs_find* search = fs_find_first(pattern, &data);
    int all = 1;
    for (bool more = search != nullptr; more; more = fs_find_next(search, &data)) {
        if (dot_entry(data.name) || (data.attributes & FS_ATTR_DIRECTORY)) continue;
        std::string full = folder;
        if (!is_sep(full.back())) full += '/';
        full += data.name;
        if (move_path(full.c_str(), target_folder, 1) != 1) all = 0;
    }
    if (search) fs_find_close(search);
    return all;
}

namespace {

// The result is either empty or ends in a separator, so callers can append an entry's name
// directly.
std::string folder_of(const char* pattern) {
    const char* folder = get_path_static(pattern);
    std::string f = folder ? folder : "";
    if (!f.empty() && !is_sep(f.back())) f += '/';
    return f;
}

// Deletes a file after giving its owner read and write (a read-only file goes too).
bool delete_entry(const std::string& full, const fs_find_data& data) {
    // Folders leave before the chmod below, so their permissions are not touched.
    if (data.attributes & FS_ATTR_DIRECTORY) return fs_delete_file(full.c_str());  // refused, as remove is
    std::string p = native(full.c_str());
    if (!p.empty()) chmod(p.c_str(), S_IRUSR | S_IWUSR);
    return fs_delete_file(full.c_str());
}

}  // namespace

// Returns the number of entries tried, not of those deleted: a folder whose deletion is refused
// still counts.
int delete_all_in_folder(const char* pattern) {
    if (empty(pattern)) return 0;
    std::string folder = folder_of(pattern);
    fs_find_data data;
    fs_find* search = fs_find_first(pattern, &data);
    int attempted = 0;
    for (bool more = search != nullptr; more; more = fs_find_next(search, &data)) {
        if (dot_entry(data.name)) continue;
        delete_entry(folder + data.name, data);
        ++attempted;
    }
    if (search) fs_find_close(search);
    return attempted;
}

int delete_all_but_matching(const char* pattern, const char* keep_pattern) {
    if (empty(pattern) || empty(keep_pattern) || std::strlen(keep_pattern) >= 261) return 0;
    std::string folder = folder_of(pattern);
    // Kept as a copy of its own, so later calls that reuse the static buffer cannot change it
    // during the loop.
    std::string keep = get_filename_static(keep_pattern);
    fs_find_data data;
    fs_find* search = fs_find_first(pattern, &data);
    int deleted = 0;
    // The count is tested before each entry, so the loop ends once 32001 entries have been handed
    // to fs_delete_file. The count includes failed deletions, and unlike delete_entry nothing is
    // done here about permissions.
    for (bool more = search != nullptr; more && deleted <= 32000; more = fs_find_next(search, &data)) {
        if (dot_entry(data.name) || name_ext_wildcard_match(data.name, keep.c_str())) continue;
        fs_delete_file((folder + data.name).c_str());
        ++deleted;
    }
    if (search) fs_find_close(search);
    return deleted;
}

// ---- Streams and text files -------------------------------------------------------------------
// The same as the header library's file_stream_length: it rewinds and gives the 64-bit length.
int64_t file_stream_length32(FILE* stream) { return file_stream_length(stream); }

int peek_char(FILE* stream) {
    if (!stream) return -1;
    off_t at = ftello(stream);
    int c = std::fgetc(stream);
    // Seeking back restores the position and also clears the end-of-file mark that fgetc may have
    // set.
    if (at >= 0) fseeko(stream, at, SEEK_SET);
    return c;
}

// Leaves the stream one character past offset. Seeking beyond the end can succeed; fgetc then
// reports the end of the file.
int char_at_offset(FILE* stream, int64_t offset) {
    if (!stream || offset < 0 || fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) return -1;
    return std::fgetc(stream);
}

// Starts at the input's current position, without rewinding, and returns the number of characters
// read.
int64_t copy_chars(FILE* in, FILE* out) {
    if (!in || !out) return 0;
    int64_t n = 0;
    for (int c; (c = std::fgetc(in)) != EOF; ++n) std::fputc(c, out);
    return n;
}

// With *buffer null, a block is allocated that the caller must free. Otherwise the caller's buffer
// must hold the whole stream, or max bytes when max is positive and smaller. No terminator is
// written: the returned count is the only length.
int64_t read_stream_alloc(char** buffer, FILE* stream, int64_t max) {
    if (!buffer || !stream) return 0;
    int64_t n = file_stream_length32(stream);
    if (n < 1) return n;
    if (max > 0 && max < n) n = max;
    bool fresh = false;
    if (!*buffer) {
        *buffer = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (!*buffer) return 0;
        fresh = true;
    }
    // One fread may deliver less than asked for (2 GiB at most on this system): read to the end.
    int64_t got = 0;
    while (got < n) {
        size_t r = std::fread(*buffer + got, 1, static_cast<size_t>(n - got), stream);
        if (r == 0) break;
        got += static_cast<int64_t>(r);
    }
    // Only a block allocated here is freed; a buffer the caller brought stays the caller's even
    // when nothing was read.
    if (got == 0 && fresh) {
        std::free(*buffer);
        *buffer = nullptr;
    }
    return got;
}

// Returns the offset just past the first match, where the stream is left standing: "ab" in "xxab"
// gives 4. Since a match ends at 1 or later, 0 is free to mean not found.
int64_t find_in_stream(FILE* stream, const char* text) {
    if (!stream || empty(text)) return 0;
    int64_t n = file_stream_length32(stream);
    if (n < 1) return 0;
    // Knuth-Morris-Pratt: after a mismatch the longest matched prefix that is also a suffix
    // stays matched, so "aab" is found in "aaab".
    size_t m = std::strlen(text);
    // back[i] is the length of the longest proper prefix of text that also ends at i; for "aab" it
    // is 0, 1, 0. In "aaab" the third 'a' drops the match from 2 to back[1] = 1 and raises it to 2
    // again, so 'b' completes it at 4. The stream never has to step back.
    std::basic_string<size_t> back(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && text[i] != text[k]) k = back[k - 1];
        if (text[i] == text[k]) ++k;
        back[i] = k;
    }
    size_t matched = 0;
    for (int64_t pos = 1; pos <= n; ++pos) {
        int c = std::fgetc(stream);
        if (c == EOF) break;
        while (matched > 0 && static_cast<char>(c) != text[matched]) matched = back[matched - 1];
        if (static_cast<char>(c) == text[matched]) ++matched;
        if (matched == m) return pos;
    }
    return 0;
}

// Walks back from the end one character at a time. For "a\nb\nc\n" and n = 1 it passes the newline
// at 5 and returns 3, the offset of the newline before the last line; the stream then stands at 4,
// on "c". With too few lines the result is 0 and the stream is at its start.
int64_t seek_before_last_lines(FILE* stream, int n) {
    if (!stream) return 0;
    if (fseeko(stream, 0, SEEK_END) != 0) return 0;
    int64_t p = ftello(stream);
    if (n < 1) return p < 0 ? 0 : p;
    bool counting = false;
    int count = 0;
    for (;;) {
        if (p < 1) return 0;
        if (std::fgetc(stream) == '\n') {
            // The first newline met from the end is taken as the end of the last line, so it
            // starts the counting without being counted.
            if (!counting) counting = true;
            else if (++count >= n) return p;
        }
        --p;
        if (fseeko(stream, static_cast<off_t>(p), SEEK_SET) != 0) return 0;
    }
}

FILE* fopen_retry(const char* path, const char* mode, int tries, int wait_ms) {
    if (empty(path) || empty(mode)) return nullptr;
    for (int i = 0; i < tries; ++i) {
        if (FILE* f = open_file(path, mode)) return f;  // at once: no wait after success
        // The wait is slept in ten equal parts, with whole-number division: 250 ms become ten
        // times 25 ms, and a wait_ms below 10 does not wait at all.
        for (int k = 0; k < 10; ++k) usleep(static_cast<useconds_t>(wait_ms / 10) * 1000u);
    }
    return nullptr;
}

// A final newline adds a line, so "a\nb" and "a\n" both give 2. An empty file gives 0, which is
// why bytes are counted too.
int64_t count_newlines_plus_one(const char* path, const char* mode) {
    if (empty(path) || empty(mode)) return 0;
    FILE* f = open_file(path, mode);
    if (!f) return 0;
    int64_t newlines = 0, bytes = 0;
    for (int c; (c = std::fgetc(f)) != EOF; ++bytes)
        if (c == '\n') ++newlines;
    std::fclose(f);
    return bytes > 0 ? newlines + 1 : 0;
}

namespace {

// With html set, angle brackets become entities and carriage returns are dropped; other
// characters, '&' included, pass unchanged. The stream out stays open for the caller. The result
// is 0 on every path, so it says nothing about success.
int append_file(const char* path, FILE* out, const char* mode, bool html) {
    if (!out || empty(path) || empty(mode) || !file_exists(path)) return 0;
    FILE* f = open_file(path, mode);
    if (!f) return 0;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (!html) std::fputc(c, out);
        else if (c == '<') std::fputs("&lt;", out);
        else if (c == '>') std::fputs("&gt;", out);
        else if (c != '\r') std::fputc(c, out);
    }
    std::fclose(f);
    return 0;
}

}  // namespace

int append_file_to_stream(const char* path, FILE* out, const char* mode) { return append_file(path, out, mode, false); }
int append_file_html_escaped(const char* path, FILE* out, const char* mode) { return append_file(path, out, mode, true); }

int write_lines(const char* path, char** lines, int count, int overwrite) {
    if (empty(path) || !lines || count < 1 || !may_write(path)) return 0;
    // Both modes create a missing file; without overwrite the lines go after the existing content.
    FILE* f = open_file(path, overwrite ? "wb" : "ab+");
    if (!f) return 0;
    // Failures are collected rather than ending the work, so later lines are still tried. Null
    // entries are skipped without writing an empty line.
    bool ok = true;
    for (int i = 0; i < count; ++i)
        if (lines[i] && std::fprintf(f, "%s\r\n", lines[i]) < 0) ok = false;
    // Lines may still sit in the stream's buffer, so a full disk can show only at the flush or the
    // close.
    if (std::fflush(f) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    return ok ? 1 : 0;
}

// ---- Wildcard matching of file names ----------------------------------------------------------
int simple_wildcard_match(const char* name, const char* pattern) {
    if (empty(name) || !pattern) return 0;
    size_t n = std::strlen(name);
    if (n > kPath) return 0;
    std::string tmpl;
    size_t i = 0;
    bool star = false;
    for (; pattern[i] && tmpl.size() < kPath; ++i) {
        if (pattern[i] == '*') {
            star = true;
            break;
        }
        if (pattern[i] != '.') tmpl += pattern[i];
    }
    if (star)
        for (size_t k = i; k < n && tmpl.size() < kPath; ++k) tmpl += '?';
    for (size_t k = 0; k < n; ++k)
        if (k >= tmpl.size() || (tmpl[k] != name[k] && tmpl[k] != '?')) return 0;
    // The loop has already refused a name longer than the template; this refuses a shorter one,
    // such as "abc" against "abc?".
    return n >= tmpl.size();
}

// Matches the parts before and after the last dot separately. A name shorter than the pattern
// fails at once, the '*' counting as a character: "a.c" fails against "*.cpp".
int name_ext_wildcard_match(const char* name, const char* pattern) {
    if (empty(name) || empty(pattern) || std::strlen(name) < std::strlen(pattern)) return 0;
    auto split = [](const char* s, std::string* base, std::string* ext) {
        const char* dot = std::strrchr(s, '.');
        *base = dot ? std::string(s, static_cast<size_t>(dot - s)) : std::string(s);
        *ext = dot ? std::string(dot + 1) : std::string();
        return dot != nullptr;
    };
    std::string nb, ne, pb, pe;
    bool name_dot = split(name, &nb, &ne), pattern_dot = split(pattern, &pb, &pe);
    if (!simple_wildcard_match(nb.c_str(), pb.c_str())) return 0;
    // If either side has no dot, the base alone decides: "readme.txt" matches "read*".
    if (!name_dot || !pattern_dot) return 1;
    return simple_wildcard_match(ne.c_str(), pe.c_str());
}

}  // namespace oldlib
