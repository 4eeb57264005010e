// The file, folder and drive exports. Paths are native ("/" separators, "\" accepted); drive
// letters map through the platform's drive table ("C:" is "/").
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hubrix/files.h"
#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"
#include "lib/digest.h"
#include "lib/filedlg.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "platform/error_numbers.h"
#include "platform/filesystem.h"

namespace hubrix {

namespace {

// Counts characters without the terminator, so buffers are declared one larger.
constexpr size_t kMaxPath = 260;

bool empty(const char* s) { return !s || !*s; }
bool is_sep(char c) { return c == '/' || c == '\\'; }
// Null becomes an empty string, and longer text is cut to the limit, not refused.
std::string cut(const char* s) {
    std::string t = s ? s : "";
    if (t.size() > kMaxPath) t.resize(kMaxPath);
    return t;
}
// An empty result is a null BSTR. The size is passed along because the text may hold zero
// characters, as in GetLocalDriveStrings and ReadFileToString.
BSTR text_or_null(const std::string& s) { return s.empty() ? nullptr : bstr_of(s.data(), s.size()); }
// Takes over a malloc'ed string: it is copied and freed here, so the caller must not use it
// afterwards. Null is allowed.
BSTR owned(char* heap) {
    BSTR b = heap && *heap ? bstr_of(heap) : nullptr;
    free(heap);
    return b;
}
// An empty string becomes "/", so callers that must not end up at the root test for empty first.
std::string with_slash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

// "X" of "X", "X:" or "X:/..." upper-cased, 0 when it is no letter the drive table can hold.
char drive_letter(const char* drive) {
    if (empty(drive)) return 0;
    // The cast matters because toupper is undefined for negative char values.
    int c = toupper(static_cast<unsigned char>(drive[0]));
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c) : 0;
}

// Root folder of a drive argument: a letter through the table, else a path as it stands.
std::string volume_root(const char* arg) {
    if (!arg) return "";
    while (*arg == ' ' || *arg == '\t') arg++;
    if (!*arg) return "";
    // Double-backslash and absolute paths pass unchanged. Of anything else only the first
    // character counts, so "c", "c:" and "c:/tmp" all lead to the root of C. An empty result means
    // failure.
    if ((arg[0] == '\\' && arg[1] == '\\') || arg[0] == '/') return arg;
    char root[kMaxPath + 1];
    char letter = drive_letter(arg);
    if (!letter || !fs_drive_root(letter, root, sizeof root)) return "";
    return root;
}

// The first three fields of a /proc/mounts line.
struct mount_entry {
    std::string source, dir, type;
};
// The /proc/mounts entry that holds the folder (the longest mount point above it).
bool mount_of(const std::string& folder, mount_entry* out) {
    std::ifstream in("/proc/mounts");
    std::string line;
    size_t best = 0;
    bool found = false;
    char real[PATH_MAX];
    // The mount table lists real paths, so links are resolved first. If that fails, the folder is
    // compared as given.
    std::string path = realpath(folder.c_str(), real) ? real : folder;
    while (std::getline(in, line)) {
        char src[512], dir[512], type[64];
        // The widths are one less than the buffers, which leaves room for the terminator.
        if (sscanf(line.c_str(), "%511s %511s %63s", src, dir, type) != 3) continue;
        std::string d = dir;
        // The "/" behind the prefix keeps "/mnt/a" from claiming "/mnt/ab".
        bool above = path == d || d == "/" || (path.compare(0, d.size(), d) == 0 && path.size() > d.size() && path[d.size()] == '/');
        // For "/home/x" the entry "/home" (5) beats "/" (1). With equal lengths the later line
        // wins, as a later mount on the same folder covers the earlier one.
        if (above && d.size() >= best) {
            best = d.size();
            *out = {src, d, type};
            found = true;
        }
    }
    return found;
}

// 0 stands both for an unknown drive and for a failed query.
uint64_t disk_total_bytes(const char* drive) {
    std::string root = volume_root(drive);
    uint64_t bps, spc, freec, total;
    if (root.empty() || !fs_disk_geometry(root.c_str(), &bps, &spc, &freec, &total)) return 0;
    return bps * spc * total;
}

// The patterns of ListFiles: split at blanks and commas.
std::vector<std::string> split_patterns(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    // The terminator is handled as one more separator, so the last pattern is stored before the
    // loop ends. Runs of separators add nothing: "*.c, *.h" gives two patterns.
    for (const char* p = text ? text : ""; ; p++) {
        if (!*p || *p == ' ' || *p == ',' || *p == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

}  // namespace

// ---- Shared routines ---------------------------------------------------------------------------

double drive_free_bytes(int drive) {
    char letter;
    // Takes a number from 1 to 26 or a character code: 3, 'C' and 'c' all mean C. The ranges do
    // not overlap, as the codes of letters start at 65. Anything else answers -1, whereas a letter
    // without a root or geometry answers 0.
    if (drive >= 1 && drive <= 26) {
        letter = static_cast<char>('A' + drive - 1);
    } else {
        int c = toupper(drive & 0xFF);
        if (c < 'A' || c > 'Z') return -1;
        letter = static_cast<char>(c);
    }
    char root[kMaxPath + 1];
    uint64_t bps, spc, freec, total;
    if (!fs_drive_root(letter, root, sizeof root) || !fs_disk_geometry(root, &bps, &spc, &freec, &total)) return 0;
    return static_cast<double>(bps * spc * freec);
}

// Creates an empty file under a random name and returns its path, or "" on any failure. The folder
// comes from the argument, else from the first environment variable that is set and not empty,
// else it is /tmp.
std::string create_temp_file(const char* folder, const char* extension, int32_t length, int32_t char_class) {
    std::string dir = cut(folder);
    // TMPDIR and /tmp after the Windows names: a Linux machine seldom sets TEMP or TMP.
    for (const char* name : {"TEMP", "TMP", "TMPDIR"})
        if (dir.empty() && getenv(name)) dir = cut(getenv(name));
    if (dir.empty() && empty(folder)) dir = "/tmp";
    if (dir.empty() || length < 1 || length > static_cast<int32_t>(kMaxPath)) return "";
    if (dir.size() > 1 && dir[1] == ':' && !isalpha(static_cast<unsigned char>(dir[0]))) return "";
    // Classes other than 0 to 4 and 6 fall back to 0.
    if (!(char_class >= 0 && char_class <= 4) && char_class != 6) char_class = 0;
    char mapped[kMaxPath + 1];
    if (!fs_map_drive_path(dir.c_str(), mapped, sizeof mapped)) return "";
    dir = mapped;
    for (char& c : dir)
        if (c == '\\') c = '/';
    struct stat st;
    // A missing folder is created, but one level only: mkdir fails when its parent is missing too.
    // If the name belongs to a plain file, the open below fails instead.
    if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0777) != 0) return "";
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string ext = empty(extension) ? "" : extension;
    if (!ext.empty() && ext[0] != '.') ext = "." + ext;
    int32_t n = length;
    // Shortens the name to fit: a folder of 250 characters leaves 260-1-250-1 = 8. For a folder
    // too long for any name the unsigned result wraps, and the cast makes it zero or negative,
    // which the next test catches.
    if (dir.size() + 1 + static_cast<size_t>(n) >= kMaxPath) n = static_cast<int32_t>(kMaxPath - 1 - dir.size() - 1);
    if (n < 1) return "";
    // One more than the name, for the terminator.
    std::vector<char> chars(static_cast<size_t>(n) + 1);
    // The limit ends the search when short names are used up: a length of 1 has few possibilities.
    for (int tries = 0; tries < 500; tries++) {
        random_string(chars.data(), n, char_class, 1);
        std::string path = dir + "/" + chars.data();
        // The extension is left off when it does not fit. With a folder of 250 and a name of 8
        // characters the path has 259, so ".tmp" is dropped.
        if (path.size() + ext.size() < kMaxPath) path += ext;
        // O_EXCL: the name is taken by creating it, never only tested for.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // A taken name is worth another try; other errors, such as a missing right to write, would
        // come back each time.
        if (errno != EEXIST) return "";
    }
    return "";
}

// Codes: 1 no name, 2 not found, 3 not readable or a folder, 4 out of memory. A max of 0 or less
// reads to the end. On an error the result is empty, even if part of the file was read.
std::string read_file_bytes(const char* name, int32_t max, int16_t* error) {
    auto fail = [&](int16_t code) {
        if (error) *error = code;
        return std::string();
    };
    if (error) *error = 0;
    if (empty(name)) return fail(1);
    char path[kMaxPath + 1];
    if (!fs_map_drive_path(cut(name).c_str(), path, sizeof path)) return fail(2);
    struct stat st;
    // stat comes before open so that a missing file (2) can be told from one that cannot be opened
    // (3).
    if (stat(path, &st) != 0) return fail(2);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    // Linux lets a folder be opened for reading, so the descriptor may be valid here and has to be
    // closed.
    if (fd < 0 || S_ISDIR(st.st_mode)) {
        if (fd >= 0) close(fd);
        return fail(3);
    }
    std::string out;
    char buf[65536];
    for (;;) {
        size_t want = sizeof buf;
        // Asks for no more than is still wanted: with max 70000 and a full first block of 65536
        // the next read asks for 4464.
        if (max > 0) {
            if (out.size() >= static_cast<size_t>(max)) break;
            want = std::min(want, static_cast<size_t>(max) - out.size());
        }
        ssize_t got = read(fd, buf, want);
        if (got < 0) {
            // A signal broke off the read before any data came, so it is simply repeated.
            if (errno == EINTR) continue;
            close(fd);
            return fail(3);
        }
        if (got == 0) break;
        // append may throw when memory runs out. Catching it here closes the descriptor and turns
        // the exception into a code.
        try {
            out.append(buf, static_cast<size_t>(got));
        } catch (...) {
            close(fd);
            return fail(4);
        }
    }
    close(fd);
    return out;
}

// ---- Paths and names ---------------------------------------------------------------------------

BSTR GetNormalisedPath(const char* path) {
    if (empty(path)) return nullptr;
    char full[kMaxPath + 1];
    if (fs_full_path(cut(path).c_str(), full, sizeof full) == 0) return nullptr;
    return text_or_null(full);
}

BSTR AddTrailingSlash(const char* path) {
    // Null and empty text become "/". "C:" stays as it is, "C:/data" becomes "C:/data/", and a
    // text at or over the length limit gets nothing added.
    std::string p = path ? path : "";
    size_t n = p.size();
    bool keep = (n > 0 && is_sep(p.back())) || n >= kMaxPath || ((n == 1 || n == 2) && (p[0] == ':' || (n == 2 && p[1] == ':'))) ||
                (n == 3 && p[1] != ':');
    if (!keep) p += '/';
    return text_or_null(p);
}

BSTR GetFileName(const char* path) {
    if (empty(path)) return nullptr;
    return text_or_null(get_filename_static(cut(path).c_str()));
}

BSTR GetFileExt(const char* path) {
    if (empty(path)) return nullptr;
    char out[kMaxPath + 1];
    return text_or_null(get_file_ext(cut(path).c_str(), out));
}

BSTR FileType(const char* name) {
    if (empty(name)) return nullptr;
    // The text behind the last dot, without the dot: "x.tar.gz" gives "gz". No dot, or a dot at
    // the very end, gives null.
    const char* dot = strrchr(name, '.');
    return dot ? text_or_null(dot + 1) : nullptr;
}

// Joins the text without looking at the disk, so neither path needs to exist. Backslashes become
// "/" first, since the steps below look for "/" alone.
BSTR JoinRelativePaths(const char* base_folder, const char* relative_path) {
    if (empty(base_folder)) return nullptr;
    std::string base = cut(base_folder), rel = cut(relative_path);
    for (char& c : base)
        if (c == '\\') c = '/';
    for (char& c : rel)
        if (c == '\\') c = '/';
    if (base.back() != '/') base += '/';
    std::string out;
    // A rooted second path replaces the base but keeps its drive: "C:/a" and "/b" give "C:/b".
    if (!rel.empty() && rel[0] == '/') {
        std::string drive = base.size() >= 2 && base[1] == ':' ? base.substr(0, 2) : "";
        out = drive + rel;
    } else {
        // Steps up stop at the root: a drive or "/" is never removed.
        auto has_folder = [&] { return base.find('/') < base.size() - 1; };
        // "C:/a/b/" with "../../c" goes to "C:/a/" with "../c" and then to "C:/" with "c", giving
        // "C:/c".
        while (rel.compare(0, 2, "..") == 0 && has_folder()) {
            rel.erase(0, rel.size() >= 3 && rel[2] == '/' ? 3 : 2);
            // drop the last folder of the base: its trailing "/" and the name before it
            base.pop_back();
            size_t slash = base.find_last_of('/');
            base = slash == std::string::npos ? "" : base.substr(0, slash + 1);
        }
        // There are more steps up than folders, as in "C:/a" with "../../x".
        if (rel.compare(0, 2, "..") == 0) return nullptr;
        out = base + rel;
    }
    if (out.size() > kMaxPath) out.resize(kMaxPath);
    return text_or_null(out);
}

BSTR GetCurrentDir(void) {
    // PATH_MAX instead of kMaxPath, so a deep current folder fits as well.
    char buf[PATH_MAX];
    return fs_current_dir(buf, sizeof buf) ? text_or_null(buf) : nullptr;
}

VARIANT_BOOL SetCurrentDir(const char* folder) { return vb_bool(!empty(folder) && fs_change_dir(folder)); }

// The folders that stand for the Windows and system folders: configuration and libraries.
BSTR GetWindowsDir(void) { return bstr_of("/etc/"); }
BSTR GetSystemDir(void) { return bstr_of("/usr/lib/"); }

namespace {
// HOME comes first, then the user database entry of the effective user. The result is empty when
// neither gives a folder. The text is copied, because getpwuid returns storage that a later call
// may overwrite.
std::string home_dir() {
    const char* h = getenv("HOME");
    if (!empty(h)) return h;
    struct passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}
// The variable counts only when it holds an absolute path; a relative one is ignored in favour of
// the fallback below the home folder.
std::string xdg(const char* var, const char* fallback) {
    const char* v = getenv(var);
    if (!empty(v) && v[0] == '/') return v;
    std::string h = home_dir();
    return h.empty() ? "" : h + "/" + fallback;
}
}  // namespace

BSTR GetProfileDir(int32_t folder_id) {
    // The home folder may be unknown. Entries built on it then come out empty and are returned as
    // null, like an id without a case; the fixed system folders still work.
    std::string h = home_dir(), out;
    switch (folder_id & 0xFF) {  // the CSIDL flags above the low byte do not change the folder
    case 0x00: case 0x10: out = h.empty() ? "" : h + "/Desktop"; break;
    case 0x05: out = h.empty() ? "" : h + "/Documents"; break;
    case 0x0D: out = h.empty() ? "" : h + "/Music"; break;
    case 0x27: out = h.empty() ? "" : h + "/Pictures"; break;
    case 0x1A: out = xdg("XDG_CONFIG_HOME", ".config"); break;
    case 0x1C: out = xdg("XDG_DATA_HOME", ".local/share"); break;
    case 0x20: out = xdg("XDG_CACHE_HOME", ".cache"); break;
    case 0x28: out = h; break;
    case 0x23: out = "/etc"; break;
    case 0x24: out = "/etc"; break;
    case 0x25: case 0x29: out = "/usr/lib"; break;
    case 0x26: case 0x2A: out = "/usr"; break;
    case 0x2B: out = "/usr/share"; break;
    default: break;
    }
    return text_or_null(out);
}

// Ends with "/", unlike the same folder from GetProfileDir, which is returned as found.
BSTR GetUserDir(void) {
    std::string h = home_dir();
    return h.empty() ? nullptr : text_or_null(with_slash(h));
}

// The file already exists, empty, when its name is returned, so the caller has to remove it when
// done.
BSTR MKTempName(const char* folder, const char* extension, int32_t name_length, int32_t character_class) {
    return text_or_null(create_temp_file(folder, extension, name_length, character_class));
}

// ---- Existence and files -----------------------------------------------------------------------

int32_t FileExists(const char* path) {
    // The test is a search that does not look at the attributes, so a pattern with a match also
    // answers 1.
    if (empty(path)) return 0;
    fs_find_data d;
    fs_find* f = fs_find_first(cut(path).c_str(), &d);
    if (!f) return 0;
    fs_find_close(f);
    return 1;
}

// The "::" is needed: inside this namespace the bare name would find this very function and
// recurse without end. The other wrappers of the same kind rely on it too.
int32_t DirExists(const char* path) { return empty(path) ? 0 : ::DirExists(cut(path).c_str()); }

int32_t MKDirs(const char* path) { return empty(path) ? 0 : ::MKDirs(cut(path).c_str()); }

// Answers 0 on success, else an error number: 123 for no name, 2 when the last error is 0. A
// failure thus cannot look like success.
int32_t Unlink(const char* path) {
    if (empty(path)) return 123;
    if (fs_delete_file(cut(path).c_str())) return 0;
    uint32_t e = get_last_error();
    SetLastError(e);
    return static_cast<int32_t>(e ? e : 2);
}

VARIANT_BOOL Chmod(const char* path, int32_t mode) {
    uint16_t m = static_cast<uint16_t>(mode);
    if (empty(path)) return vb_bool(m == 0);
    char p[kMaxPath + 1];
    struct stat st;
    if (!fs_map_drive_path(cut(path).c_str(), p, sizeof p) || stat(p, &st) != 0) return VB_FALSE;
    // Starts from the current bits, so read and execute rights stay. Write access is given to the
    // owner alone but taken from everyone: 0444 becomes 0644 with the flag, and 0664 becomes 0444
    // without it.
    mode_t bits = st.st_mode & 07777;
    // _S_IWRITE (0x80) makes the file writable; without it the file becomes read-only.
    bits = (m & 0x80) ? (bits | S_IWUSR) : (bits & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    return vb_bool(chmod(p, bits) == 0);
}

// No desktop shell here to show the sheet.
VARIANT_BOOL ShowFileProperties(const char*, intptr_t) { return VB_FALSE; }

int32_t FileCount(const char* folder_or_pattern) {
    if (empty(folder_or_pattern)) return 0;
    std::string p = cut(folder_or_pattern);
    // A folder is searched through "*.*" inside it. Without that step the search would find the
    // folder itself, which is not counted. A path to a single file is left alone and counts as 1.
    if (!has_wildcard(p.c_str()) && (is_sep(p.back()) || ::DirExists(p.c_str()))) p = with_slash(p) + "*.*";
    fs_find_data d;
    fs_find* f = fs_find_first(p.c_str(), &d);
    if (!f) return 0;
    int32_t n = 0;
    do {
        if (!(d.attributes & FS_ATTR_DIRECTORY)) n++;
    } while (fs_find_next(f, &d));
    fs_find_close(f);
    return n;
}

VARIANT* ListFiles(VARIANT* result, const char* folder_or_path, const char* patterns, int32_t lower_bound,
                   int32_t include_flag) {
    if (!result) return nullptr;
    // Comes before every early return, so the caller gets an empty variant on failure. VariantInit
    // does not release old contents, so result must not own anything on entry.
    VariantInit(result);
    if (empty(folder_or_path)) return result;
    char full[kMaxPath + 1];
    if (fs_full_path(cut(folder_or_path).c_str(), full, sizeof full) == 0) return result;
    std::string path = full;
    if (is_sep(path.back()) || ::DirExists(path.c_str())) path = with_slash(path) + "*.*";
    std::vector<std::string> pats = split_patterns(patterns);
    bool include = flag_set(include_flag);
    // Without patterns every file is taken, whatever the flag. With them the flag chooses the
    // side: "*.c *.h" lists the matching files when it is set and the others when it is not.
    auto selected = [&](const fs_find_data& d) {
        if (d.attributes & FS_ATTR_DIRECTORY) return false;
        if (pats.empty()) return true;
        bool hit = false;
        for (const auto& pat : pats) hit = hit || ::WildcardMatch(d.name, pat.c_str(), 0);
        return include ? hit : !hit;
    };
    std::vector<std::string> names;
    fs_find_data d;
    fs_find* f = fs_find_first(path.c_str(), &d);
    if (!f) return result;
    do {
        if (selected(d)) names.push_back(d.name);
    } while (fs_find_next(f, &d));
    fs_find_close(f);
    // No match gives an empty variant, not an array without elements, so callers must check the
    // type before asking for bounds.
    if (names.empty()) return result;
    SAFEARRAY* a = SafeArrayCreateVector(VT_BSTR, lower_bound < 0 ? 0 : lower_bound, static_cast<uint32_t>(names.size()));
    if (!a) return result;
    auto* cells = static_cast<BSTR*>(a->pvData);
    // The strings are stored without a copy and belong to the array from here on; destroying it
    // frees them.
    for (size_t i = 0; i < names.size(); i++) cells[i] = bstr_of(names[i].c_str());
    result->vt = VT_ARRAY | VT_BSTR;
    result->parray = a;
    return result;
}

VARIANT_BOOL WildcardMatch(const char* text, const char* pattern, int32_t ignore_case_flag) {
    if (!text || !pattern) return VB_FALSE;
    return vb_bool(::WildcardMatch(text, pattern, flag_set(ignore_case_flag)) != 0);
}

// The unqualified call reaches the WildcardMatch above, with its null checks, not the library
// routine.
VARIANT_BOOL FileNameMatch(const char* name, const char* pattern, int32_t ignore_case_flag) {
    return WildcardMatch(name, pattern, ignore_case_flag);
}

// An empty file gives null just as an error does, so only error_out tells them apart.
BSTR ReadFileToString(const char* file_name, int32_t maximum_length, int16_t* error_out) {
    int16_t error = 0;
    std::string data = read_file_bytes(file_name, maximum_length, &error);
    if (error_out) *error_out = error;
    return error ? nullptr : text_or_null(data);
}

// Codes: 1 no name, 2 not found or no regular file, 3 not writable or a failed overwrite, 4
// overwritten but not deleted. The second argument is ignored.
int32_t WipeFile(const char* path, int32_t) {
    if (empty(path)) return 1;
    char p[kMaxPath + 1];
    struct stat st;
    // lstat looks at the link itself, and O_NOFOLLOW below refuses one put there in the meantime,
    // so the target of a link is not overwritten.
    if (!fs_map_drive_path(cut(path).c_str(), p, sizeof p) || lstat(p, &st) != 0 || !S_ISREG(st.st_mode)) return 2;
    if (!(st.st_mode & S_IWUSR)) return 3;  // a read-only file stays, as its deletion would fail
    // In place and over the whole length: truncating first would leave the old blocks on disk.
    int fd = open(p, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 3;
    unsigned char block[1024];
    int64_t left = st.st_size;
    bool ok = true;
    // Each block gets fresh random bytes and the last one is shortened: 2500 bytes are written as
    // 1024, 1024 and 452.
    while (left > 0 && ok) {
        for (size_t i = 0; i < sizeof block; i += 4) {
            uint32_t r = mt_genrand();
            memcpy(block + i, &r, 4);
        }
        size_t n = left < static_cast<int64_t>(sizeof block) ? static_cast<size_t>(left) : sizeof block;
        size_t done = 0;
        // write may take fewer bytes than offered, so the rest is sent again from done.
        while (done < n) {
            ssize_t w = write(fd, block + done, n - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += static_cast<size_t>(w);
        }
        left -= static_cast<int64_t>(n);
    }
    // Must come before unlink: the data of a deleted file may be dropped from the cache without
    // reaching the disk.
    if (ok) ok = fsync(fd) == 0;
    close(fd);
    // After a failed overwrite the file stays in place, possibly with part of its contents already
    // replaced.
    if (!ok) return 3;
    return unlink(p) == 0 ? 0 : 4;
}

int64_t FileLength(const char* path) { return empty(path) ? 0 : get_file_size64(cut(path).c_str()); }

BSTR GetLinkTarget(const char* link_path) { return empty(link_path) ? nullptr : owned(::GetLinkTarget(link_path)); }

BSTR BrowseForFolder(intptr_t owner_window, const char* title, const char* start_folder) {
    // The library routine takes the start folder before the title, the reverse of the order here.
    return owned(::BrowseForFolder(reinterpret_cast<void*>(owner_window), 0, start_folder, title));
}

// ---- Drives and volumes ------------------------------------------------------------------------

int32_t DriveExists(const char* drive) {
    // Asks the drive table alone; IsReady is the one that reads the drive.
    char letter = drive_letter(drive);
    char root[kMaxPath + 1];
    return letter && fs_drive_root(letter, root, sizeof root) ? 1 : 0;
}

int32_t GetDiskType(const char* drive) { return empty(drive) ? 0 : ::GetDiskType(drive); }
VARIANT_BOOL IsValidDisk(const char* drive) { return vb_bool(!empty(drive) && ::IsValidDisk(drive) != 0); }
// The five tests below go through the wrapper above, so a null or empty drive yields type 0, which
// equals none of their numbers.
VARIANT_BOOL IsRemovableDisk(const char* drive) { return vb_bool(GetDiskType(drive) == 2); }
VARIANT_BOOL IsHardDisk(const char* drive) { return vb_bool(GetDiskType(drive) == 3); }
VARIANT_BOOL IsNetworkDisk(const char* drive) { return vb_bool(GetDiskType(drive) == 4); }
VARIANT_BOOL IsCDROMDisk(const char* drive) { return vb_bool(GetDiskType(drive) == 5); }
VARIANT_BOOL IsRAMDisk(const char* drive) { return vb_bool(GetDiskType(drive) == 6); }

VARIANT_BOOL IsReady(const char* drive) {
    if (!drive) return VB_FALSE;
    while (*drive == ' ' || *drive == '\t') drive++;
    if (!*drive) return VB_FALSE;
    // Only the first character after the blanks is used, and the search runs at that drive's root.
    // A search that finds nothing counts as not ready.
    std::string pattern = std::string(1, drive[0]) + ":/*.*";
    fs_find_data d;
    fs_find* f = fs_find_first(pattern.c_str(), &d);
    if (!f) return VB_FALSE;
    fs_find_close(f);
    return VB_TRUE;
}

// Gives "A:/", a zero character, "C:/", a zero character and so on. The zero is added as a char,
// because a "\0" literal would append nothing, and text_or_null keeps it by passing the size.
BSTR GetLocalDriveStrings(void) {
    std::string all;
    char root[kMaxPath + 1];
    for (char c = 'A'; c <= 'Z'; c++)
        if (fs_drive_root(c, root, sizeof root)) all += std::string(1, c) + ":/" + '\0';
    return text_or_null(all);
}

// Null and empty text both pass 0, which drive_free_bytes answers with -1. DiskFreeMeg and
// DiskFreeGig turn that into 0.
double DiskFree(const char* drive) { return drive_free_bytes(drive ? static_cast<unsigned char>(drive[0]) : 0); }

int64_t DiskFreeMeg(const char* drive) {
    double b = DiskFree(drive);
    // The cast applies before the division, so the result is cut to whole units: 3500000 bytes
    // give 3.
    return b > 0 ? static_cast<int64_t>(b) / 1048576 : 0;
}

double DiskFreeGig(const char* drive) {
    double b = DiskFree(drive);
    // Rounded to three decimals: 1610612736 bytes give 1.5. GetDiskSizeGb, in contrast, does not
    // round.
    return b > 0 ? ::Round(b / 1073741824.0, 3) : 0;
}

int64_t GetDiskSize(const char* drive_text, int32_t currency_flag) {
    uint64_t total = disk_total_bytes(drive_text);
    // A Visual Basic Currency is a 64-bit integer scaled by 10000, so the caller's Currency
    // variable then shows the plain number of bytes.
    if (flag_set(currency_flag)) total *= 10000u;
    return static_cast<int64_t>(total);
}

// Shifting by 20 divides by 1048576 and drops the remainder.
int64_t GetDiskSizeMb(const char* drive_text) { return static_cast<int64_t>(disk_total_bytes(drive_text) >> 20); }
double GetDiskSizeGb(const char* drive_text) { return static_cast<double>(disk_total_bytes(drive_text)) / 1073741824.0; }

BSTR GetVolumeLabel(const char* drive_or_unc) {
    std::string root = volume_root(drive_or_unc);
    mount_entry m;
    if (root.empty() || !mount_of(root, &m)) return nullptr;
    // The label is the name under /dev/disk/by-label that leads to the mount's device.
    char dev[PATH_MAX];
    // Mounts without a device, such as tmpfs, name a source that is normally no path, so they end
    // here with null. Resolving also lets the comparison below work when the source is itself a
    // link.
    if (!realpath(m.source.c_str(), dev)) return nullptr;
    fs_find_data d;
    fs_find* f = fs_find_first("/dev/disk/by-label/*", &d);
    std::string label;
    if (f) {
        // Each entry is a link to a device. The search stops at the first one that leads to the
        // same device; if none does, label stays empty and the result is null.
        do {
            char target[PATH_MAX];
            std::string link = std::string("/dev/disk/by-label/") + d.name;
            if (realpath(link.c_str(), target) && strcmp(target, dev) == 0) label = d.name;
        } while (label.empty() && fs_find_next(f, &d));
        fs_find_close(f);
    }
    return text_or_null(label);
}

BSTR GetVolumeFileSystem(const char* drive_or_unc) {
    std::string root = volume_root(drive_or_unc);
    mount_entry m;
    if (root.empty() || !mount_of(root, &m)) return nullptr;
    // The type as the mount table spells it, for example "ext4".
    return text_or_null(m.type);
}

uint32_t GetVolumeSerial(const char* drive_or_unc) {
    std::string root = volume_root(drive_or_unc);
    struct statvfs v;
    if (root.empty() || statvfs(root.c_str(), &v) != 0) return 0;
    // The low 32 bits of the file system id. 0 also stands for a failed query.
    return static_cast<uint32_t>(v.f_fsid);
}

int32_t GetVolumeNameLength(const char* drive_or_unc) {
    std::string root = volume_root(drive_or_unc);
    struct statvfs v;
    if (root.empty() || statvfs(root.c_str(), &v) != 0) return 0;
    // The longest single file name the file system allows, not the longest path: 255 on ext4.
    return static_cast<int32_t>(v.f_namemax);
}

}  // namespace hubrix
