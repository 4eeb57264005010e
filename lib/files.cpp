// Paths and files.
#include "lib/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/filesystem.h"

namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

size_t last_sep(const std::string& s) { return s.find_last_of("\\/"); }

// room counts the terminating NUL, so the longest text taken has room - 1 characters: with room
// 260 that is 259. output needs at least one byte, because a refusal writes the terminator there.
void put(char* output, size_t room, const std::string& s) {
    // Texts that do not fit are refused whole.
    if (s.size() < room) memcpy(output, s.c_str(), s.size() + 1);
    else output[0] = '\0';
}

// The file-name part after the last separator.
std::string name_part(const char* path) {
    std::string p = path;
    size_t i = last_sep(p);
    // Without a separator the whole text is the name, so "C:file" stays whole; a text that ends in
    // a separator has an empty name.
    return i == std::string::npos ? p : p.substr(i + 1);
}

// Looks at the last component alone: a "*" in a folder name further up is not reported.
bool name_has_wildcard(const char* path) { return name_part(path).find_first_of("*?") != std::string::npos; }

// The bytes are taken lowest first, and each is widened before the shift so that a high top byte
// cannot run into the sign bit of an int. 80 00 00 00 gives 128.
uint32_t le32_of(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

// ---- Path texts -------------------------------------------------------------------------------

char* get_path(const char* path, char* output, size_t size) {
    if (!output) return output;
    output[0] = '\0';
    // Output is already empty here, so each early return below leaves an empty text, not the
    // caller's old bytes.
    if (!path || !*path || strlen(path) >= size) return output;
    std::string p = path, r;
    // These two name folders themselves, so they are their own path although they hold no
    // separator.
    if (p == "." || p == "..") {
        r = p;
    } else {
        // Cuts after the last separator, then drops the separators at the end: "C:\dir\f.txt"
        // becomes "C:\dir\" and then "C:\dir".
        size_t i = last_sep(p);
        if (i != std::string::npos) r = p.substr(0, i + 1);
        else if (p.find(':') != std::string::npos) r = p;
        else return output;
        // Two or three characters with a colon second, such as "C:\", keep their separator: "C:"
        // alone would mean the current folder of that drive, not its root. The lone "\" and "/"
        // are kept below for a like reason, as stripping them would leave nothing.
        bool drive_form = r.size() < 4 && r.size() >= 2 && r[1] == ':';
        if (!drive_form && r != "\\" && r != "/") {
            while (!r.empty() && r.back() == '\\') r.pop_back();
            while (!r.empty() && r.back() == '/') r.pop_back();
        }
    }
    // size leaves out the terminator, hence size + 1 for put, which counts it.
    put(output, size + 1, r);
    return output;
}

// The answer lives in one static buffer: the next call overwrites it, from whichever thread, so
// copy it before calling again. The size passed is one less than the buffer because get_path
// writes up to size + 1 bytes.
char* get_path_static(const char* path) {
    static char buf[MAX_PATH_TEXT];
    return get_path(path, buf, MAX_PATH_TEXT - 1);
}

char* get_filename(const char* path, char* output) {
    if (!output) return output;
    output[0] = '\0';
    if (!path) return output;
    std::string n = name_part(path);
    // "." and ".." are folders, so they give an empty file name, as does a path that ends in a
    // separator.
    if (n == "." || n == "..") return output;
    put(output, MAX_PATH_TEXT, n);
    return output;
}

// Shares one static buffer between calls, apart from the one of get_path_static, so a path and a
// name may be held side by side.
char* get_filename_static(const char* path) {
    static char buf[MAX_PATH_TEXT];
    return get_filename(path, buf);
}

char* get_basename(const char* path, char* output) {
    if (!output) return output;
    output[0] = '\0';
    if (!path || !*path) return output;
    std::string p = path;
    char last = p.back();
    if (is_sep(last) || last == ':') return output;
    // Here a colon ends the folder part too, so "C:file.txt" gives "file", whereas get_filename
    // gives "C:file.txt".
    size_t i = p.find_last_of("\\/:");
    std::string c = i == std::string::npos ? p : p.substr(i + 1);
    // Cuts at the last dot alone: "a.tar.gz" gives "a.tar".
    size_t dot = c.rfind('.');
    if (dot != std::string::npos) c = c.substr(0, dot);  // a leading "." leaves nothing
    put(output, MAX_PATH_TEXT + 1, c);
    return output;
}

char* get_file_ext(const char* path, char* output) {
    if (!output) return output;
    output[0] = '\0';
    if (!path || !*path) return output;
    std::string p = path;
    // Walks back from the end and stops at the first separator, so a dot in a folder name is not
    // taken for an extension: "dir.d/file" has none. The dot belongs to the answer: "a.tar.gz"
    // gives ".gz".
    for (size_t i = p.size(); i-- > 0;) {
        if (is_sep(p[i])) break;
        if (p[i] == '.') {
            put(output, MAX_PATH_TEXT + 1, p.substr(i));
            return output;
        }
    }
    // Reached when the last component has no dot. A pattern that ends in "*" matches names with
    // extensions as well, so it answers ".*".
    if (p.back() == '*') strcpy(output, ".*");
    return output;
}

char* get_file_ext_static(const char* path) {
    static char buf[MAX_PATH_TEXT + 1];
    return get_file_ext(path, buf);
}

int add_extension(char* path, const char* extension) {
    if (!path || !extension || !*path || !*extension) return 0;
    // Counts the dot when one has to be added: "report" and "txt" need 6 + 3 + 1 = 10. The
    // terminator is left out, which is why the buffer holds one byte more than the limit. An
    // extension the path already has is kept, not replaced.
    size_t need = strlen(path) + strlen(extension) + (extension[0] == '.' ? 0 : 1);
    if (need > MAX_PATH_TEXT) return 0;
    if (extension[0] != '.') strcat(path, ".");
    strcat(path, extension);
    return 1;
}

int add_trailing_char(char* path, char c) {
    if (!path) return 0;
    size_t n = strlen(path);
    // A path that ends in either separator is left alone, whichever character c is. "C:" is left
    // alone too, since "C:\" names another place: the root, not the drive's current folder.
    if (n == 0 || (n == 2 && path[1] == ':') || is_sep(path[n - 1])) return 0;
    if (n + 1 > MAX_PATH_TEXT) return 0;
    path[n] = c;
    path[n + 1] = '\0';
    return 1;
}

// Cuts the last n components in place. "C:\a\b\c\" with n 2 first loses its final separator, then
// the scan back meets the separators before c and before b and cuts at the second, leaving "C:\a".
void strip_path_levels(char* path, int n) {
    if (!path || n < 1) return;
    size_t len = strlen(path);
    while (len && (path[len - 1] == ' ' || path[len - 1] == '\t')) --len;
    // Taken after the trailing blanks are passed over. Its kind decides which separators are
    // dropped, so that a separator at the end does not count as a level.
    char tail = len ? path[len - 1] : 0;
    if (tail == '/') while (len && path[len - 1] == '/') --len;
    else while (len && path[len - 1] == '\\') --len;
    path[len] = '\0';
    int found = 0;
    for (size_t i = len; i-- > 0;) {
        if (is_sep(path[i]) && ++found == n) {
            path[i] = '\0';
            return;
        }
    }
    // Fewer than n separators: nothing is left of the path.
    path[0] = '\0';
}

int is_root_path(const char* path) {
    if (!path) return 0;
    if ((path[0] == '\\' || path[0] == '/') && path[1] == '\0') return 1;
    // Exactly three characters, so "C:" without its separator is not a root.
    return strlen(path) == 3 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && is_sep(path[2]);
}

int has_wildcard(const char* text) { return text && strpbrk(text, "*?") != nullptr; }

char* get_full_path(const char* path, char* output) {
    // An empty or null path leaves output as it was, while a path that cannot be resolved empties
    // it. Callers who need to tell should set output beforehand.
    if (!output || !path || !*path) return output;
    if (fs_full_path(path, output, MAX_PATH_TEXT) == 0) output[0] = '\0';
    return output;
}

char* get_module_dir(const void* module) {
    char file[4096];
    if (fs_module_path(module, file, sizeof file) == 0) return nullptr;
    // One byte more than file, since get_path may write size + 1 bytes for the size it is given.
    char dir[sizeof file + 1];
    get_path(file, dir, sizeof file);
    // A module path without a folder part gives NULL, the same answer as a failed lookup or a
    // failed allocation.
    if (!*dir) return nullptr;
    char* out = static_cast<char*>(malloc(strlen(dir) + 1));
    if (out) strcpy(out, dir);
    return out;
}

// ---- Existence and sizes ----------------------------------------------------------------------

static int find_one(const char* path, fs_find_data* data) {
    // The length is tested before the search, so a path past the limit counts as not found.
    if (!path || !*path || strlen(path) > MAX_PATH_TEXT) return 0;
    fs_find* f = fs_find_first(path, data);
    if (!f) return 0;
    // The search handle is closed at once because callers need just the first match, which data
    // already holds.
    fs_find_close(f);
    return 1;
}

// The attributes found are not looked at, so a folder counts as existing as well as a file.
int file_exists(const char* path) {
    fs_find_data d;
    return find_one(path, &d);
}

int is_dir(const char* path) {
    if (!path || !*path || strlen(path) > MAX_PATH_TEXT) return 0;
    // A search with a pattern would answer for whichever entry came first, so patterns are
    // refused.
    if (name_has_wildcard(path)) return 0;
    if (!strcmp(path, "\\") || !strcmp(path, "/") || !strcmp(path, ".")) return 1;
    size_t n = strlen(path);
    // "C:" and "C:\" are asked of the drive functions, not searched for: a root is not an entry in
    // any folder.
    if (isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && (n == 2 || (n == 3 && is_sep(path[2]))))
        return fs_drive_root(path[0], nullptr, 0) || fs_drive_type(path[0]) != FS_DRIVE_NO_ROOT;
    std::string p = path;
    while (p.size() > 1 && is_sep(p.back())) p.pop_back();  // "/" counts as "\\"
    fs_find_data d;
    if (!find_one(p.c_str(), &d)) return 0;
    // An entry named "nul", in any case, is accepted as a folder whatever its attributes say.
    return (d.attributes & FS_ATTR_DIRECTORY) || strcasecmp(d.name, "nul") == 0;
}

// Unlike is_dir, this accepts a pattern and answers for its first match; dir_exists_nowild is the
// form that refuses patterns.
int DirExists(const char* path) {
    if (!path || !*path || strlen(path) > MAX_PATH_TEXT) return 0;
    std::string p = path;
    // Drops one separator at the end, so "a\" is looked up as "a", but leaves "C:\" whole because
    // the cut would turn it into "C:".
    if (p.size() > 1 && is_sep(p.back()) && !(p.size() == 3 && p[1] == ':')) p.pop_back();
    // A text that starts with two separators and still ends in one has no name to search for, so
    // "*" is added and the first entry inside it answers.
    if (p.size() > 2 && is_sep(p[0]) && is_sep(p[1]) && name_part(p.c_str()).empty()) p += "*";
    fs_find_data d;
    return find_one(p.c_str(), &d) && (d.attributes & FS_ATTR_DIRECTORY) ? 1 : 0;
}

int dir_exists_nowild(const char* path) {
    if (!path || strpbrk(path, "?*")) return 0;
    return DirExists(path);
}

// 0 stands for an empty file, a missing one and a pattern alike; use file_exists to tell the first
// two apart.
int64_t get_file_size64(const char* path) {
    if (!path || !*path || name_has_wildcard(path)) return 0;
    fs_find_data d;
    return find_one(path, &d) ? d.size : 0;
}

// Keeps the low 32 bits, so sizes from 4 GiB up need get_file_size64: 5,368,709,120 bytes come
// back as 1,073,741,824.
uint32_t get_file_size(const char* path) { return static_cast<uint32_t>(get_file_size64(path)); }

// Takes patterns, unlike get_file_size, and gives the size of the first match.
uint32_t FileLength(const char* path) {
    fs_find_data d;
    return find_one(path, &d) ? static_cast<uint32_t>(d.size) : 0;
}

// Measures by opening the file and seeking to its end, so it needs the right to read the file,
// which the search-based sizes above do not ask for here.
int64_t get_file_length_fseek(const char* path) {
    char native[MAX_PATH_TEXT + 1];
    if (!path || !fs_map_drive_path(path, native, sizeof native)) return 0;
    FILE* f = fopen(native, "rb");
    if (!f) return 0;
    int64_t n = 0;
    if (fseeko(f, 0, SEEK_END) == 0) n = static_cast<int64_t>(ftello(f));
    fclose(f);
    // ftello answers -1 on failure, which is turned into 0 so that callers see no negative length.
    return n < 0 ? 0 : n;
}

int64_t file_stream_length(FILE* stream) {
    if (!stream) return 0;
    // Rewinding writes out what the stream still buffers, so fstat counts those bytes too. The
    // stream is left at its start; a caller that needs its old position must save it.
    rewind(stream);
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

int is_stream_open(FILE* stream) {
    struct stat st;
    return stream && fstat(fileno(stream), &st) == 0;
}

// ---- Disks ------------------------------------------------------------------------------------

static std::string disk_root_of(const char* path) {
    if (!path || !*path) return std::string();
    std::string p = path;
    // A bare drive gets its separator, so "C:" is asked about as "C:\", the root.
    if (p.size() == 2 && p[1] == ':') return p + "\\";
    char full[MAX_PATH_TEXT];
    if (isalpha(static_cast<unsigned char>(p[0])) && p.size() >= 2 && p[1] == ':') return p.substr(0, 3);
    if (fs_full_path(path, full, sizeof full) == 0) return std::string();
    return full;
}

int64_t get_disk_free_space(const char* path) {
    std::string root = disk_root_of(path);
    uint64_t bps, spc, freec, total;
    if (root.empty() || !fs_disk_geometry(root.c_str(), &bps, &spc, &freec, &total)) return 0;
    // The product is taken in 64 bits: 512 * 8 * 1000 gives 4,096,000. 0 is the answer both for a
    // full disk and for a failed query.
    return static_cast<int64_t>(bps * spc * freec);
}

int64_t get_disk_size(const char* path) {
    char full[MAX_PATH_TEXT];
    uint64_t bps, spc, freec, total;
    if (!path || !*path || fs_full_path(path, full, sizeof full) == 0) return 0;
    if (!fs_disk_geometry(full, &bps, &spc, &freec, &total)) return 0;
    return static_cast<int64_t>(bps * spc * total);
}

int GetDiskType(const char* drive) {
    if (!drive || !*drive) return 0;
    // The first character alone decides, so a full path works as well as a drive letter.
    return fs_drive_type(drive[0]);
}

int IsValidDisk(const char* drive) {
    int t = GetDiskType(drive);
    // True is -1 here, not 1, so test the answer against 0.
    return t >= 2 && t <= 6 ? -1 : 0;
}

// ---- Changing the file system -----------------------------------------------------------------

int MKDirs(const char* path) {
    if (!path || !*path || strlen(path) > MAX_PATH_TEXT) return 0;
    std::string p = path;
    std::string prefix;
    size_t i = 0;
    if (p.size() >= 2 && isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        // i marks where the folders to create begin: 3 for "C:\a", 2 for "C:a". What lies before
        // it is taken as given and is not created.
        i = (p.size() >= 3 && is_sep(p[2])) ? 3 : 2;
    } else if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
        // A server and a share, then the folders below them.
        size_t server_end = p.find_first_of("\\/", 2);
        // Server and share cannot be created, so a text that stops before a separator after the
        // share gives 0. In "\\srv\share\a" the share ends at 11 and the folders begin at 12.
        if (server_end == std::string::npos) return 0;
        size_t share_end = p.find_first_of("\\/", server_end + 1);
        if (share_end == server_end + 1) return 0;
        if (share_end == std::string::npos) return 0;
        i = share_end + 1;
    } else if (is_sep(p[0])) {
        i = 1;
    }
    prefix = p.substr(0, i);
    int created = 0;
    std::string cur = prefix;
    while (i < p.size()) {
        size_t j = p.find_first_of("\\/", i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        i = j + 1;
        // Doubled separators and one at the end give empty components, which are passed over.
        if (comp.empty()) continue;
        // Nothing is put after a colon, so "C:a" stays relative to the drive's current folder and
        // does not turn into "C:/a".
        if (!cur.empty() && !is_sep(cur.back()) && cur.back() != ':') cur += '/';
        cur += comp;
        // Whatever already exists is passed over and not counted. For "a/b/c" where a exists, the
        // answer is 2; 0 can therefore mean that all of it was there before.
        if (fs_get_attributes(cur.c_str()) != FS_INVALID_ATTRIBUTES) continue;
        if (fs_make_dir(cur.c_str())) ++created;
    }
    return created;
}

// Answers 1 when moved, 0 on failure, -1 when the source is missing and -2 when the target exists
// and overwrite is 0. The negative answers count as true in C, so compare with 1.
int move_path(const char* source, const char* target, int overwrite) {
    char from[MAX_PATH_TEXT], to[MAX_PATH_TEXT];
    // Both paths are made full first, so that the name taken from the source below is a real one
    // even for a source such as ".".
    if (!source || !target || !fs_full_path(source, from, sizeof from) || !fs_full_path(target, to, sizeof to))
        return 0;
    if (fs_get_attributes(from) == FS_INVALID_ATTRIBUTES) return -1;
    std::string t = to;
    uint32_t ta = fs_get_attributes(t.c_str());
    // A target that is a folder receives the source under its own name: "/x/f.txt" moved to "/y"
    // becomes "/y/f.txt".
    if (ta != FS_INVALID_ATTRIBUTES && (ta & FS_ATTR_DIRECTORY)) {
        std::string name = name_part(from);
        if (t.back() != '/') t += '/';
        t += name;
        if (t.size() > MAX_PATH_TEXT) return 0;
        // t now names another entry, so its attributes are read again; the overwrite test below
        // must judge the final target, not the folder.
        ta = fs_get_attributes(t.c_str());
    }
    if (ta != FS_INVALID_ATTRIBUTES && !overwrite) return -2;
    // With the flag an existing file is replaced, as the already-exists message promises.
    return fs_move(from, t.c_str(), overwrite != 0) ? 1 : 0;
}

namespace {

bool write_all_to(int fd, const char* p, size_t n) {
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // signal before any byte went out is simply tried again.
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for callers that report it.
            if (w == 0) errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Appending: bytes that could not all go in are taken out again, so the file keeps what it had.
int append_to_file(const char* native, const char* data, size_t length) {
    int fd = open(native, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    struct stat st;
    // -1 marks a size that could not be read; without it there is no length to cut back to, and
    // the cut below is skipped.
    off_t before = fstat(fd, &st) == 0 ? st.st_size : -1;
    bool ok = write_all_to(fd, data, length);
    // Saved before ftruncate and close, which may change errno; the first failure is the one
    // reported.
    int err = errno;
    if (!ok && before >= 0 && ftruncate(fd, before) != 0) {
        // Nothing more to do: the error below is what the caller learns.
    }
    // Some file systems report a failed write only at close, so its answer counts. An earlier
    // error is not overwritten.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    errno = err;
    return ok ? 1 : 0;
}

// Replacing: the text goes into a new file beside the target that takes its place only when
// complete, so a full disk or a signal never leaves the old file cut short.
int write_in_place(const char* native, const char* data, size_t length) {
    // Opening with "wb" empties the target itself and keeps its identity, so links and devices go
    // on pointing where they did. A write that fails here can leave the target partly written,
    // which is why replace_file turns to this way just for the cases that cannot use a new file.
    FILE* f = fopen(native, "wb");
    if (!f) return 0;
    bool ok = fwrite(data, 1, length, f) == length;
    // fwrite may have left bytes in the stream's buffer; flushing and closing show whether they
    // reached the file.
    if (fflush(f) != 0) ok = false;
    if (fclose(f) != 0) ok = false;
    return ok ? 1 : 0;
}

int replace_file(const char* native, const char* data, size_t length) {
    // lstat, not stat, so a link is seen as a link. Renaming over it would replace the link and
    // leave the file it points to unchanged.
    struct stat old;
    bool exists = lstat(native, &old) == 0;
    // A link or a device is written through, as it stands.
    if (exists && !S_ISREG(old.st_mode)) return write_in_place(native, data, length);
    std::string temp;
    // hold is taken before the new file is made and released once guard has its name, so there is
    // no gap in which the file exists but guard does not know it.
    fs_temp_signals_held hold;
    int fd = fs_make_temp_beside(native, "write", &temp);
    // A folder that takes no new file may still hold a file that may be written.
    if (fd < 0 && exists && (errno == EACCES || errno == EPERM)) {
        hold.release();
        return write_in_place(native, data, length);
    }
    if (fd < 0) return 0;
    fs_temp_guard guard(temp.c_str());
    hold.release();
    mode_t mode = 0;
    if (exists) {
        // The owner stays where the writer may keep it (root may; others keep their own).
        int kept = fchown(fd, old.st_uid, old.st_gid);
        (void)kept;
        // Keeps the permission bits with set-user, set-group and sticky, and drops the file type:
        // 0100644 becomes 0644. The mode is applied after fchown, because a change of owner may
        // clear the set-user and set-group bits.
        mode = old.st_mode & 07777;
    } else {
        // umask can be read only by setting it, so it is put back at once. A mask of 022 gives a
        // new file 0644, as an ordinary creation would.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = write_all_to(fd, data, length) && fchmod(fd, mode) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // The new file lies beside the target, hence on the same file system, where rename swaps it in
    // as one step. This comes after the close, so a late write error still keeps the old file in
    // place.
    if (ok && rename(temp.c_str(), native) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) unlink(temp.c_str());
    // unlink may have changed errno, so the saved error is put back for the caller.
    errno = err;
    return ok ? 1 : 0;
}

}  // namespace

// A nonzero overwrite replaces the whole content, 0 adds to the end; either way a missing file is
// created. data must not be null even when length is 0.
int write_file(const char* path, const void* data, size_t length, int overwrite) {
    if (!path || !*path || !data) return 0;
    char native[MAX_PATH_TEXT + 1];
    if (strlen(path) > MAX_PATH_TEXT || !fs_map_drive_path(path, native, sizeof native)) return 0;
    uint32_t a = fs_get_attributes(native);
    if (a != FS_INVALID_ATTRIBUTES && (a & (FS_ATTR_READONLY | FS_ATTR_DIRECTORY))) {
        set_last_error(WIN_ERROR_ACCESS_DENIED);  // read-only, for root too
        return 0;
    }
    const char* text = static_cast<const char*>(data);
    return overwrite ? replace_file(native, text, length) : append_to_file(native, text, length);
}

// ---- Reading files ----------------------------------------------------------------------------

static FILE* open_with_retries(const char* native, const char* mode, int retries) {
    if (retries < 0) retries = 0;
    // There is a second's wait between tries, so this cap bounds the delay at about 100 seconds.
    // retries counts the tries after the first: 2 means up to three.
    if (retries > 100) retries = 100;
    for (int attempt = 0;; ++attempt) {
        FILE* f = fopen(native, mode && *mode ? mode : "rb");
        if (f || attempt >= retries) return f;
        sleep(1);
    }
}

static bool native_file_path(const char* path, char* native, size_t size) {
    if (!path || !*path || strlen(path) > MAX_PATH_TEXT) return false;
    std::string p = path;
    // Separators are made alike before the mapping, so "C:\a\b" and "C:/a/b" reach the same file.
    for (char& c : p)
        if (c == '\\') c = '/';
    return fs_map_drive_path(p.c_str(), native, size) != 0;
}

int64_t read_whole_file(const char* path, char** buffer, int64_t max_length, const char* mode, int retries) {
    char native[MAX_PATH_TEXT + 1];
    if (!buffer || !native_file_path(path, native, sizeof native)) return 0;
    fs_find_data d;
    if (!fs_stat(native, &d) || (d.attributes & FS_ATTR_DIRECTORY)) return 0;
    int64_t size = d.size;
    // The smaller of file size and max_length is read. In a caller's own buffer no terminator is
    // added; use the returned count as the length.
    if (max_length >= 1 && max_length < size) size = max_length;
    // Without its capacity a caller's buffer could be overrun.
    if (*buffer && max_length < 1) return 0;
    if (size <= 0) return 0;
    bool allocated = false;
    if (!*buffer) {
        *buffer = static_cast<char*>(calloc(static_cast<size_t>(size) + 1, 1));
        if (!*buffer) return 0;
        // Remembers whose block it is, since a caller's buffer must not be freed when the read
        // brings nothing.
        allocated = true;
    }
    FILE* f = open_with_retries(native, mode, retries);
    size_t got = 0;
    if (f) {
        got = fread(*buffer, 1, static_cast<size_t>(size), f);
        fclose(f);
    }
    // On 0 the block is released and the pointer cleared, so a caller that passed NULL has
    // something to free only when the count is above 0.
    if (got == 0 && allocated) {
        free(*buffer);
        *buffer = nullptr;
    }
    return static_cast<int64_t>(got);
}

int32_t read_file_lines(const char* path, char*** lines, uint16_t* error, int unused, const char* mode,
                        const char* prefix, int keep_empty, int retries) {
    (void)unused;
    uint16_t dummy;
    // With a stand-by variable the code below can set the error without testing for null each
    // time. 1 means a missing argument, 2 a file that cannot be found or opened.
    if (!error) error = &dummy;
    *error = 0;
    if (!path || !*path || !lines) {
        *error = 1;
        return 0;
    }
    char native[MAX_PATH_TEXT + 1];
    if (!native_file_path(path, native, sizeof native) || !fs_stat(native, nullptr)) {
        *error = 2;
        return 0;
    }
    FILE* f = open_with_retries(native, mode, retries);
    if (!f) {
        *error = 2;
        return 0;
    }
    std::vector<std::string> taken;
    size_t plen = prefix ? strlen(prefix) : 0;
    std::string line;
    bool ended_with_break = false;
    // Strips the line break, "\n" first and then "\r", so "abc\r\n" gives "abc". Emptiness is
    // tested after that, so a line holding just a break counts as empty.
    auto take = [&]() {
        while (!line.empty() && line.back() == '\n') line.pop_back();
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() && !keep_empty) return;
        // Case is ignored. A line shorter than the prefix fails the comparison at its end, so with
        // a prefix even kept empty lines are dropped.
        if (plen && strncasecmp(line.c_str(), prefix, plen) != 0) return;
        taken.push_back(std::move(line));
    };
    // Whole lines, however long, a line at a time (a byte at a time took most of a minute for a
    // large file).
    char* piece = nullptr;
    size_t room = 0;
    ssize_t got;
    while ((got = getline(&piece, &room, f)) > 0) {
        line.assign(piece, static_cast<size_t>(got));
        // getline leaves the break in the piece, so its last byte tells a finished line from a
        // last one that the file ends without closing.
        ended_with_break = piece[got - 1] == '\n';
        if (ended_with_break) {
            take();
            line.clear();
        }
    }
    free(piece);
    // line still holds text only when the file ends without a break. If it ends with one and empty
    // lines are kept, the empty text after it counts as a line: "a\n" gives "a" and "".
    if (!line.empty()) take();
    else if (ended_with_break && keep_empty) take();
    fclose(f);

    // Room for at least one pointer, because malloc(0) may answer NULL and no lines would then
    // look like a failed allocation.
    char** arr = static_cast<char**>(malloc((taken.empty() ? 1 : taken.size()) * sizeof(char*)));
    if (!arr) return 0;
    for (size_t i = 0; i < taken.size(); ++i) {
        arr[i] = static_cast<char*>(malloc(taken[i].size() + 1));
        if (arr[i]) memcpy(arr[i], taken[i].c_str(), taken[i].size() + 1);
    }
    *lines = arr;
    return static_cast<int32_t>(taken.size());
}

int read_file_all(const char* path, int64_t max_length, size_t limit, char** data, size_t* length) {
    // Cleared before anything can fail, so on 0 and -1 the caller finds NULL and 0 and has nothing
    // to free.
    if (data) *data = nullptr;
    if (length) *length = 0;
    char native[MAX_PATH_TEXT + 1];
    if (!data || !length || !native_file_path(path, native, sizeof native)) {
        set_last_error(WIN_ERROR_FILE_NOT_FOUND);
        return 0;
    }
    fs_find_data d;
    if (!fs_stat(native, &d)) {
        set_last_error(WIN_ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (d.attributes & FS_ATTR_DIRECTORY) {
        set_last_error(WIN_ERROR_ACCESS_DENIED);
        return 0;
    }
    uint64_t want = max_length >= 1 ? static_cast<uint64_t>(max_length) : UINT64_MAX;
    // A file whose size is past the limit is refused before any of it is read; the size also
    // sizes the block, so a large file is held once, not grown and copied.
    uint64_t expect = d.size > 0 ? static_cast<uint64_t>(d.size) : 0;
    if (expect > want) expect = want;
    // Compared after the cut to max_length: a file of 10,000 bytes passes a limit of 4,096 when
    // just 1,000 are wanted.
    if (expect > limit) return -1;
    FILE* f = fopen(native, "rb");
    if (!f) {
        set_last_error(win_error_from_errno(errno));
        return 0;
    }
    // The extra byte is for the terminator.
    size_t room = static_cast<size_t>(expect) + 1;
    char* block = static_cast<char*>(malloc(room));
    size_t have = 0;
    int answer = block ? 1 : 0;
    if (!block) set_last_error(WIN_ERROR_NOT_ENOUGH_MEMORY);
    while (answer == 1 && have < want) {
        if (have + 1 >= room) {
            // Full as measured: the usual end. Otherwise the file grew since (or has no size, as
            // a pipe): room for more.
            int next = fgetc(f);
            if (next == EOF) {
                if (ferror(f)) {
                    set_last_error(win_error_from_errno(errno));
                    answer = 0;
                }
                break;
            }
            ungetc(next, f);
            // Grows to 4,096, then doubles, and near the limit takes limit + 2: the limit, one
            // byte that proves there is more, and the terminator. With limit 10,000 and a file of
            // unknown size the steps are 1, 4,096, 8,192 and 10,002.
            size_t grown = room < 4096 ? 4096 : room < limit / 2 ? room * 2 : limit + 2;
            if (grown <= room) {
                answer = -1;
                break;
            }
            // Kept in its own pointer, since a failed realloc leaves the old block valid and it
            // must still be freed below.
            char* more = static_cast<char*>(realloc(block, grown));
            if (!more) {
                set_last_error(WIN_ERROR_NOT_ENOUGH_MEMORY);
                answer = 0;
                break;
            }
            block = more;
            room = grown;
        }
        // Leaves one byte free for the terminator, which therefore fits wherever the loop stops.
        size_t ask = room - 1 - have;
        if (want - have < ask) ask = static_cast<size_t>(want - have);
        size_t got = fread(block + have, 1, ask, f);
        have += got;
        if (have > limit) {
            answer = -1;
            break;
        }
        // A short read means the end or an error, and ferror tells which.
        if (got < ask) {
            if (ferror(f)) {
                set_last_error(win_error_from_errno(errno));
                answer = 0;
            }
            break;
        }
    }
    fclose(f);
    if (answer != 1) {
        free(block);
        return answer;
    }
    block[have] = '\0';
    *data = block;
    *length = have;
    return 1;
}

// ---- Executable types -------------------------------------------------------------------------
// The header of an MZ file: e_lfanew at 0x3C points to "PE\0\0" (then the COFF machine and, 20
// bytes on, the optional header whose subsystem field is at 68), to "NE" (target system at 0x36:
// 1 OS/2, 2 Windows) or to "LE"/"LX" (DOS extenders and drivers). Any other MZ file is a DOS
// program.

int32_t get_binary_type(const char* path) {
    char native[MAX_PATH_TEXT + 1];
    if (!native_file_path(path, native, sizeof native)) return BINARY_UNREADABLE;
    fs_find_data d;
    if (!fs_stat(native, &d) || (d.attributes & FS_ATTR_DIRECTORY)) return BINARY_UNREADABLE;
    FILE* f = fopen(native, "rb");
    if (!f) return BINARY_UNREADABLE;
    unsigned char head[64] = {0};
    size_t got = fread(head, 1, sizeof head, f);
    char ext[MAX_PATH_TEXT + 1];
    get_file_ext(path, ext);
    int32_t type = BINARY_NONE;
    if (got >= 2 && head[0] == 'M' && head[1] == 'Z') {
        type = BINARY_DOS;
        // The field is the last four bytes of the 64-byte header, so a shorter file gets 0 and
        // stays a DOS program.
        uint32_t at = got >= 64 ? le32_of(head + 0x3C) : 0;
        unsigned char sig[96] = {0};
        size_t n = 0;
        if (at >= 64 && fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0) n = fread(sig, 1, sizeof sig, f);
        // 24 bytes are the signature and the 20-byte COFF header, enough for the machine field
        // read below.
        if (n >= 24 && sig[0] == 'P' && sig[1] == 'E' && sig[2] == 0 && sig[3] == 0) {
            uint16_t machine = static_cast<uint16_t>(sig[4] | sig[5] << 8);
            // 4 for the signature, 20 for the COFF header and 68 into the optional header make 92;
            // the field is read when all 94 bytes are there.
            uint16_t subsystem = n >= 94 ? static_cast<uint16_t>(sig[92] | sig[93] << 8) : 0;
            if (machine == 0x8664 || machine == 0x0200 || machine == 0xAA64) type = BINARY_64BIT;
            else type = BINARY_32BIT;
            // Tested after the machine, so the POSIX subsystem wins over the 32-bit or 64-bit
            // answer.
            if (subsystem == 7) type = BINARY_POSIX;
        } else if (n >= 0x37 && sig[0] == 'N' && sig[1] == 'E') {
            // Any target system other than 1 is answered as 16-bit Windows. Signatures that match
            // neither branch, "LE" and "LX" among them, keep the DOS answer.
            type = sig[0x36] == 1 ? BINARY_OS216 : BINARY_WOW;
        }
    } else if (strcasecmp(ext, ".pif") == 0) {
        type = BINARY_PIF;
    } else if (strcasecmp(ext, ".com") == 0 && got > 0) {
        type = BINARY_DOS;  // a .com program has no header
    }
    fclose(f);
    return type;
}

// ---- Shell links ------------------------------------------------------------------------------
// The binary shell-link format: a 76-byte header (size 0x4C, the class id
// {00021401-0000-0000-C000-000000000046}, link flags at 20), then the item id list when flag 0x01
// is set (a 16-bit size and the list), then the link information when flag 0x02 is set: its size,
// header size, flags, volume id offset, local base path offset, network link offset and path
// suffix offset, all 32-bit little-endian and relative to the start of the link information.

namespace {

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// A NUL-terminated text inside [base, base + size), or false when it runs past the block.
bool text_at(const unsigned char* base, size_t size, uint32_t offset, std::string& out) {
    // This test comes first so that size - offset below cannot wrap, and memchr stays inside the
    // block.
    if (offset >= size) return false;
    const unsigned char* p = base + offset;
    const void* end = memchr(p, 0, size - offset);
    if (!end) return false;
    out.assign(reinterpret_cast<const char*>(p), static_cast<const unsigned char*>(end) - p);
    return true;
}

const unsigned char link_clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

}  // namespace

char* GetLinkTarget(const char* path) {
    char* raw = nullptr;
    if (!path || !file_exists(path)) return nullptr;
    // raw is NULL, so the block is allocated for us, and at most 1,048,576 bytes are read. When n
    // is 0 it has already been released.
    int64_t n = read_whole_file(path, &raw, 1 << 20, "rb", 0);
    if (n <= 0) return nullptr;
    // Copied into a vector so that the many early returns below have nothing to free.
    std::vector<unsigned char> data(raw, raw + n);
    free(raw);
    size_t size = data.size();
    const unsigned char* b = data.data();
    // The size is tested first, since the comparisons and the flags at 20 read inside those 76
    // bytes.
    if (size < 0x4C || le32(b) != 0x4C || memcmp(b + 4, link_clsid, 16) != 0) return nullptr;
    uint32_t flags = le32(b + 20);
    size_t pos = 0x4C;
    if (flags & 0x01) {
        if (pos + 2 > size) return nullptr;
        // Steps over the list and its own size field: size bytes 14 00 mean 20, so pos goes from
        // 76 to 98. A list size that runs past the end is caught by the next test.
        pos += 2 + (static_cast<size_t>(b[pos]) | static_cast<size_t>(b[pos + 1]) << 8);
    }
    // 28 bytes are the seven 32-bit fields that open the link information.
    if (!(flags & 0x02) || pos + 28 > size) return nullptr;
    const unsigned char* li = b + pos;
    size_t li_size = le32(li);
    // From here li_size is the bound for texts, so it must itself lie within the file.
    if (li_size < 28 || li_size > size - pos) return nullptr;
    uint32_t li_flags = le32(li + 8);
    std::string base, suffix, target;
    // The answer is ignored on purpose: a suffix that cannot be read stays empty, and the base
    // alone makes the target.
    text_at(li, li_size, le32(li + 24), suffix);
    // The local path is preferred when both flags are set. Base and suffix are joined as they
    // stand, while a share gets a "\" before a suffix that is not empty.
    if (li_flags & 0x01) {
        if (!text_at(li, li_size, le32(li + 16), base)) return nullptr;
        target = base + suffix;
    } else if (li_flags & 0x02) {
        uint32_t net = le32(li + 20);
        if (net + 12 > li_size) return nullptr;
        std::string share;
        if (!text_at(li + net, li_size - net, le32(li + net + 8), share)) return nullptr;
        target = share + (suffix.empty() ? "" : "\\" + suffix);
    } else {
        return nullptr;
    }
    if (target.empty() || target.size() > MAX_PATH_TEXT) return nullptr;
    for (char& c : target)
        if (c == '\\') c = '/';
    char* out = static_cast<char*>(malloc(target.size() + 1));
    if (out) memcpy(out, target.c_str(), target.size() + 1);
    return out;
}

int get_shortcut_target(const char* path, char* output, size_t size) {
    char ext[MAX_PATH_TEXT + 1];
    // The order matters: get_file_ext runs after the null tests, and the comparison ignores case,
    // so ".LNK" is accepted.
    if (!path || !output || size == 0 || strcasecmp(get_file_ext(path, ext), ".lnk") != 0) return 0;
    char* t = GetLinkTarget(path);
    if (!t) return 0;
    size_t len = strlen(t);
    // Strictly less, to leave room for the terminator. A target that does not fit gives 0 and
    // leaves output unchanged.
    int ok = len < size;
    if (ok) memcpy(output, t, len + 1);
    free(t);
    return ok;
}
