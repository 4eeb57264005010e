// POSIX implementation of the file system stand-ins.
#include "platform/filesystem.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error_numbers.h"

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Copies the whole string or nothing: "/tmp" needs a size of 5 with its end mark, and with less
// the output becomes empty and the answer is false.
bool copy_out(const std::string& s, char* output, size_t size) {
    if (!output || size == 0) return false;
    if (s.size() + 1 > size) {
        output[0] = '\0';
        return false;
    }
    memcpy(output, s.c_str(), s.size() + 1);
    return true;
}

struct drive {
    std::string root;
    int type;
};

bool drives_loaded = false;
// The position gives the letter, so load_drives must put "/" first and entries are only ever
// appended: index 1 is D:, index 23 is Z:.
std::vector<drive> drives;  // index 0 is C:

bool is_network_fs(const std::string& type) {
    static const char* const net[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p",
                                      "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.glusterfs"};
    for (const char* n : net)
        if (type == n) return true;
    return false;
}

// Octal escapes of /proc/mounts ("\040" for a blank).
std::string unescape_mount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The length test keeps all three digits inside the string. "\040" becomes 0 * 64 + 4 * 8
        // + 0 = 32, a blank, and i moves past the digits.
        if (s[i] == '\\' && i + 3 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Reads the kernel's flag for the block device. A partition has no such file of its own, so the
// second try goes up from the partition's folder to that of the disk holding it.
bool removable_device(const std::string& source) {
    std::string dev = source.substr(source.rfind('/') + 1);
    char path[512];
    snprintf(path, sizeof path, "/sys/class/block/%s/removable", dev.c_str());
    FILE* f = fopen(path, "r");
    if (!f) {
        snprintf(path, sizeof path, "/sys/class/block/%s/../removable", dev.c_str());
        f = fopen(path, "r");
    }
    if (!f) return false;
    int c = fgetc(f);
    fclose(f);
    return c == '1';
}

// Rebuilds the table from nothing. It counts as loaded before the file is opened, so an unreadable
// mount table leaves C: alone and find_drive does not try again on each call.
void load_drives(const char* mounts_file) {
    drives.clear();
    drives.push_back({"/", FS_DRIVE_FIXED});
    drives_loaded = true;
    FILE* f = fopen(mounts_file ? mounts_file : "/proc/mounts", "r");
    if (!f) return;
    char line[4096];
    // 24 entries use up the letters C to Z.
    while (fgets(line, sizeof line, f) && drives.size() < 24) {
        char src[1024], dir[1024], type[256];
        if (sscanf(line, "%1023s %1023s %255s", src, dir, type) != 3) continue;
        std::string source = unescape_mount(src), root = unescape_mount(dir), fstype = type;
        if (root == "/") continue;
        bool network = is_network_fs(fstype);
        struct stat st;
        // Only network mounts and mounts of real block devices get a letter; this keeps out proc,
        // tmpfs and other mounts with nothing behind them.
        bool block = source.rfind("/dev/", 0) == 0 && stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
        if (!network && !block) continue;
        bool seen = false;
        // A second mount on the same folder gets no letter, so every root appears once and the
        // first mount decides the type.
        for (const auto& d : drives) seen = seen || d.root == root;
        if (seen) continue;
        int t = FS_DRIVE_FIXED;
        if (network) t = FS_DRIVE_REMOTE;
        else if (fstype == "iso9660" || fstype == "udf") t = FS_DRIVE_CDROM;
        else if (removable_device(source)) t = FS_DRIVE_REMOVABLE;
        drives.push_back({root, t});
    }
    fclose(f);
}

// Loads the table on first use. A and B never have a drive. The pointer goes into the vector, so
// it is good only until the next load_drives.
const drive* find_drive(char letter) {
    if (!drives_loaded) load_drives(nullptr);
    int up = toupper(static_cast<unsigned char>(letter));
    if (up < 'C' || up > 'Z') return nullptr;
    size_t i = static_cast<size_t>(up - 'C');
    return i < drives.size() ? &drives[i] : nullptr;
}

bool has_drive(const char* p) { return isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':'; }

// The native path, drive forms mapped and "\" written as "/"; false when the drive is unmapped.
bool native_path(const char* path, std::string& out) {
    out.clear();
    if (!path) return false;
    if (has_drive(path)) {
        const drive* d = find_drive(path[0]);
        if (!d) return false;
        out = d->root;
        const char* rest = path + 2;
        // One separator after the colon is skipped, so "D:x" and "D:\x" name the same file. With
        // D: at "/mnt/data" both give "/mnt/data/x", and "D:" alone gives the root.
        if (is_sep(*rest)) ++rest;
        if (*rest) {
            if (out.back() != '/') out += '/';
            out += rest;
        }
    } else {
        out = path;
    }
    for (char& c : out)
        if (c == '\\') c = '/';
    return true;
}

// Fills everything that can be told from st and the name. The creation time starts as the write
// time and is_link as 0; callers correct both afterwards, since st may describe a link's target.
void fill_data(const std::string& name, const struct stat& st, fs_find_data* data) {
    uint32_t a = 0;
    // Read-only means that the owner's write bit is missing, whoever is running the program.
    if (!(st.st_mode & S_IWUSR)) a |= FS_ATTR_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= FS_ATTR_HIDDEN;
    if (S_ISDIR(st.st_mode)) a |= FS_ATTR_DIRECTORY;
    else if (S_ISREG(st.st_mode)) a |= FS_ATTR_ARCHIVE;
    data->attributes = a;
    data->size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    data->write_time = static_cast<int64_t>(st.st_mtim.tv_sec);
    data->access_time = static_cast<int64_t>(st.st_atim.tv_sec);
    data->creation_time = data->write_time;
    snprintf(data->name, sizeof data->name, "%s", name.c_str());
    snprintf(data->short_name, sizeof data->short_name, "%s", name.c_str());
    data->is_link = 0;
}

// Keeps the failure as the last error and answers 0.
int fail_with(int err) {
    errno = err;
    // set_last_error also sets errno to the first match for the number, so a caller may find
    // another errno than err: EPERM becomes 5 and then EACCES.
    set_last_error(win_error_from_errno(err));
    return 0;
}
// EIO stands in when errno is 0, so that a failure is never stored as success.
int fail_errno() { return fail_with(errno ? errno : EIO); }

// NTFS order: names compared by their upper-case forms, then byte by byte.
bool ntfs_less(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = toupper(static_cast<unsigned char>(a[i])), y = toupper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    // When one name is the beginning of the other, the shorter goes first. Names differing only in
    // case are then ordered by their bytes, which puts "A" before "a" and keeps the order
    // definite.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// The birth time, 0 when the file system keeps none. flags: 0 or AT_SYMLINK_NOFOLLOW.
int64_t birth_time(const std::string& path, int flags) {
#ifdef STATX_BTIME
    struct statx sx;
    // statx can succeed without knowing the birth time, so the mask it returns has to be checked
    // as well.
    if (statx(AT_FDCWD, path.c_str(), flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        return static_cast<int64_t>(sx.stx_btime.tv_sec);
#else
    (void)path;
    (void)flags;
#endif
    return 0;
}

bool stat_birth(const std::string& path, struct stat& st, int64_t* birth) {
    if (stat(path.c_str(), &st) != 0) return false;
    *birth = birth_time(path, 0);
    return true;
}

std::string last_component(const std::string& p) {
    size_t i = p.find_last_of('/');
    return i == std::string::npos ? p : p.substr(i + 1);
}

}  // namespace

// State of one search. The names are collected once, and each is looked up on disk only when it is
// handed out. The caller owns it and gives it back through fs_find_close.
struct fs_find {
    std::vector<std::string> names;  // the folder's matching names, in NTFS order
    size_t next;
    std::string folder;   // with its trailing "/" (or empty for the current folder)
};

// Describes what the path leads to, following links, and answers 0 if that does not exist. With
// data NULL it is a plain test for existence.
int fs_stat(const char* path, fs_find_data* data) {
    std::string p;
    if (!native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return 0;
    struct stat st;
    int64_t birth;
    if (!stat_birth(p, st, &birth)) return 0;
    if (data) {
        std::string name = last_component(p);
        // "/a/b//" has an empty last part, so slashes are removed until "b" is found. The
        // shortened p matters to the lstat below too: with a trailing slash it would follow a link
        // instead of reporting it.
        while (name.empty() && p.size() > 1 && p.back() == '/') {
            p.pop_back();
            name = last_component(p);
        }
        fill_data(name.empty() ? p : name, st, data);
        if (birth) data->creation_time = birth;
        struct stat own;
        data->is_link = lstat(p.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    }
    return 1;
}

uint32_t fs_get_attributes(const char* path) {
    fs_find_data d;
    return fs_stat(path, &d) ? d.attributes : FS_INVALID_ATTRIBUTES;
}

// Compares without regard to case. Only the latest "*" is remembered: on a mismatch it takes in
// one more character and the rest of the pattern is tried again. With "a*c" and "abcc", the star
// first takes "b", the pattern ends too early, and then it takes "bc" and matches.
int fs_wildcard_match(const char* pattern, const char* name) {
    // "*.*" matches every name, also one without a dot.
    if (strcmp(pattern, "*.*") == 0) return 1;
    const char *p = pattern, *n = name, *star = nullptr, *resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p == '?' || (*p && tolower(static_cast<unsigned char>(*p)) == tolower(static_cast<unsigned char>(*n)))) {
            ++p;
            ++n;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return 0;
        }
    }
    while (*p == '*') ++p;
    // The name is used up, so only stars may remain in the pattern; they match nothing.
    return *p == '\0';
}

static bool next_match(fs_find* s, fs_find_data* data) {
    while (s->next < s->names.size()) {
        // The position moves on before the file is examined, so a name that has vanished since the
        // folder was read is passed over and not tried again.
        const std::string& name = s->names[s->next++];
        std::string full = s->folder + name;
        struct stat own, st;
        int64_t birth = 0;
        if (lstat(full.c_str(), &own) != 0) continue;  // gone meanwhile
        // A link shows its target; a dangling one shows itself.
        if (!S_ISLNK(own.st_mode) || !stat_birth(full, st, &birth)) {
            st = own;
            birth = birth_time(full, AT_SYMLINK_NOFOLLOW);
        }
        fill_data(name, st, data);
        if (birth) data->creation_time = birth;
        // Taken from the link's own record, because st may already describe the target.
        data->is_link = S_ISLNK(own.st_mode);
        return true;
    }
    return false;
}

fs_find* fs_find_first(const char* pattern, fs_find_data* data) {
    std::string p;
    // A pattern ending in "/" names no entry and is refused; the root alone is allowed.
    if (!data || !native_path(pattern, p) || p.empty() || p.size() > FS_MAX_PATH || (p.back() == '/' && p != "/")) return nullptr;
    size_t cut = p.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    // Without wildcards the path is looked up directly. The search returned has no names, so
    // fs_find_next ends at once.
    if (p == "/" || name.find_first_of("*?") == std::string::npos) {
        if (!fs_stat(p.c_str(), data)) return nullptr;
        return new fs_find{{}, 0, folder};
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return nullptr;
    // The whole folder is read and sorted before the first answer. Files created later do not
    // appear in this search, and "." and ".." are matched like other names.
    fs_find* s = new fs_find{{}, 0, folder};
    while (struct dirent* e = readdir(dir))
        if (fs_wildcard_match(name.c_str(), e->d_name)) s->names.push_back(e->d_name);
    closedir(dir);
    std::sort(s->names.begin(), s->names.end(), ntfs_less);
    if (!next_match(s, data)) {
        fs_find_close(s);
        return nullptr;
    }
    return s;
}

int fs_find_next(fs_find* search, fs_find_data* data) {
    if (!search || !data) return 0;
    return next_match(search, data) ? 1 : 0;
}

void fs_find_close(fs_find* search) { delete search; }

// Works on the text alone: the path need not exist and links are not resolved. Answers the length
// without the end mark, or 0 with an empty output when the result does not fit.
size_t fs_full_path(const char* path, char* output, size_t size) {
    if (output && size) output[0] = '\0';
    std::string p;
    if (!path || !*path || !native_path(path, p)) return 0;
    if (p[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        std::string base = cwd;
        if (base.back() != '/') base += '/';
        p = base + p;
    }
    bool trailing = p.size() > 1 && p.back() == '/';
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string c = p.substr(i, j - i);
        // A ".." at the root has nothing to remove and is ignored. "/a/./b/../c/" leaves the parts
        // "a" and "c" and ends as "/a/c/", its trailing slash kept.
        if (c == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.push_back(c);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& c : parts) out += "/" + c;
    if (out.empty()) out = "/";
    else if (trailing) out += '/';
    return copy_out(out, output, size) ? out.size() : 0;
}

int fs_drive_root(char letter, char* output, size_t size) {
    const drive* d = find_drive(letter);
    if (!d) {
        if (output && size) output[0] = '\0';
        return 0;
    }
    return copy_out(d->root, output, size) ? 1 : 0;
}

int fs_drive_type(char letter) {
    const drive* d = find_drive(letter);
    return d ? d->type : FS_DRIVE_NO_ROOT;
}

// Only translates the drive and the separators; a relative path stays relative, unlike with
// fs_full_path.
int fs_map_drive_path(const char* path, char* output, size_t size) {
    std::string p;
    if (!native_path(path, p)) {
        if (output && size) output[0] = '\0';
        return 0;
    }
    return copy_out(p, output, size) ? 1 : 0;
}

void fs_reload_drives(const char* mounts_file) { load_drives(mounts_file); }

int fs_disk_geometry(const char* path, uint64_t* bytes_per_sector, uint64_t* sectors_per_cluster,
                     uint64_t* free_clusters, uint64_t* total_clusters) {
    std::string p;
    if (!native_path(path, p) || p.empty()) return 0;
    struct statvfs sv;
    if (statvfs(p.c_str(), &sv) != 0) return 0;
    // statvfs counts its blocks in f_frsize units, so that is the cluster size; f_bsize serves
    // only when it is 0.
    uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    // A unit of 4096 is reported as 8 sectors of 512 bytes. A unit below 512 would give 0 sectors,
    // so it becomes a single sector of its own size.
    uint64_t bps = 512, spc = unit / 512;
    if (spc == 0) {
        bps = unit;
        spc = 1;
    }
    if (bytes_per_sector) *bytes_per_sector = bps;
    if (sectors_per_cluster) *sectors_per_cluster = spc;
    // The blocks open to ordinary users, without those reserved for root.
    if (free_clusters) *free_clusters = sv.f_bavail;
    if (total_clusters) *total_clusters = sv.f_blocks;
    return 1;
}

// ---- Temporary files of the writers ------------------------------------------------------------

namespace {

const int kTempSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kTempSignalCount = sizeof kTempSignals / sizeof kTempSignals[0];
// A fixed array, because the signal handler may not allocate memory. It holds one path, so only
// one guard can be armed at a time.
char g_temp_path[4097];
volatile sig_atomic_t g_temp_armed = 0;
struct sigaction g_temp_before[kTempSignalCount];
bool g_temp_replaced[kTempSignalCount];

// Runs in a signal handler: only async-signal-safe calls.
void on_temp_signal(int sig) {
    // The handler can interrupt code that is about to read errno, so the value is put back at the
    // end.
    int saved_errno = errno;
    if (g_temp_armed) {
        unlink(g_temp_path);
        g_temp_armed = 0;
    }
    for (int i = 0; i < kTempSignalCount; ++i) {
        if (kTempSignals[i] != sig) continue;
        // The earlier action goes back first; otherwise the raise below would reach this handler
        // again instead of ending the process.
        sigaction(sig, &g_temp_before[i], nullptr);
        // Tells the guard's destructor that this signal has already been given back.
        g_temp_replaced[i] = false;
        if (g_temp_before[i].sa_handler == SIG_DFL) raise(sig);  // delivered once this returns
        else g_temp_before[i].sa_handler(sig);
    }
    errno = saved_errno;
}

}  // namespace

fs_temp_guard::fs_temp_guard(const char* temp_path) {
    size_t n = temp_path ? strlen(temp_path) : 0;
    // A missing or overlong path, or another guard already armed, leaves this one without effect:
    // armed_ is not set, so its destructor changes nothing either.
    if (n == 0 || n >= sizeof g_temp_path || g_temp_armed) return;
    memcpy(g_temp_path, temp_path, n + 1);
    // Raised only after the path is complete, since the handler unlinks whatever g_temp_path holds
    // once this is set.
    g_temp_armed = 1;
    armed_ = true;
    for (int i = 0; i < kTempSignalCount; ++i) {
        g_temp_replaced[i] = false;
        struct sigaction before;
        // A signal that is ignored or has a handler of the SA_SIGINFO kind keeps it untouched.
        if (sigaction(kTempSignals[i], nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) ||
            before.sa_handler == SIG_IGN)
            continue;
        // Stored before the new handler is installed, because a signal may arrive right after that
        // and the handler reads this entry.
        g_temp_before[i] = before;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = on_temp_signal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls resume if an earlier handler returns and the program carries
        // on.
        action.sa_flags = SA_RESTART;
        g_temp_replaced[i] = sigaction(kTempSignals[i], &action, nullptr) == 0;
    }
}

// Creates the scratch file in the target's own folder, so that the later rename stays within one
// file system. Answers an open descriptor that the caller closes, or -1 with errno set and path
// untouched. target must use "/" as its separator.
int fs_make_temp_beside(const char* target, const char* tag, std::string* path) {
    const char* cut = strrchr(target, '/');
    std::string name = cut ? std::string(target, static_cast<size_t>(cut - target) + 1) : std::string();
    name = name + ".moxel-" + tag + "-XXXXXX";
    // mkostemp writes the final letters over the X's in name itself, so name is the real path
    // afterwards.
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) *path = name;
    return fd;
}

// Blocks the signals handled by fs_temp_guard. Held from before the scratch file is created until
// the guard is armed, it leaves no moment in which a signal could end the program and leave the
// file behind.
fs_temp_signals_held::fs_temp_signals_held() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kTempSignals) sigaddset(&set, sig);
    held_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
}

// Puts back the earlier mask rather than unblocking the four signals, so one that was blocked
// before stays blocked. A signal that came in meanwhile is delivered here. A second call does
// nothing.
void fs_temp_signals_held::release() {
    if (!held_) return;
    held_ = false;
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

// Gives the signals back but does not delete the file: by now the caller must have renamed or
// removed it.
fs_temp_guard::~fs_temp_guard() {
    if (!armed_) return;
    for (int i = 0; i < kTempSignalCount; ++i)
        if (g_temp_replaced[i]) sigaction(kTempSignals[i], &g_temp_before[i], nullptr);
    g_temp_armed = 0;
}

namespace {

// write may take only part of the data, so it is repeated from where it stopped, and also after an
// interruption. A result of 0 counts as failure and may leave errno unset.
bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Places a finished copy at its target; with no_replace an existing target stays.
bool place_copy(const std::string& temp, const std::string& target, bool no_replace) {
    if (!no_replace) return rename(temp.c_str(), target.c_str()) == 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two errors mean that the file system or the kernel does not know the flag; any other,
    // such as EEXIST, is a real refusal.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link never replaces either.
    if (link(temp.c_str(), target.c_str()) == 0) {
        // Both names now lead to the same file, so dropping the scratch name completes the move.
        unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    struct stat st;
    // Reached where hard links do not work either. lstat also notices a dangling link, which
    // counts as an existing target.
    if (lstat(target.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(temp.c_str(), target.c_str()) == 0;
}

// Copies the regular file from (native) to to (native) through a scratch file beside the target,
// which takes the target's place only when every byte, the mode and the times are written.
int copy_native(const std::string& from, const std::string& to, bool no_replace) {
    // O_NONBLOCK keeps open itself from waiting on a pipe without a writer; the type can be
    // checked only afterwards.
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) return fail_errno();
    struct stat st;
    // Only regular files: a pipe or a device could block the copy forever.
    bool known = fstat(in, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        int err = !known ? errno : S_ISDIR(st.st_mode) ? EACCES : EINVAL;
        close(in);
        return fail_with(err);
    }
    struct stat tt;
    if (lstat(to.c_str(), &tt) == 0) {
        // The order decides which error is reported: an existing target that must stay gives 183,
        // a folder or read-only file 5, and copying a file onto itself 32. A link at the target is
        // judged as a link and is itself replaced.
        int err = 0;
        if (no_replace) err = EEXIST;
        else if (S_ISDIR(tt.st_mode) || (!S_ISLNK(tt.st_mode) && !(tt.st_mode & S_IWUSR))) err = EACCES;
        else if (tt.st_dev == st.st_dev && tt.st_ino == st.st_ino) err = ETXTBSY;  // onto itself
        if (err) {
            close(in);
            return fail_with(err);
        }
    }
    std::string temp;
    fs_temp_signals_held hold;
    int out = fs_make_temp_beside(to.c_str(), "copy", &temp);
    if (out < 0) {
        int err = errno;
        close(in);
        return fail_with(err);
    }
    fs_temp_guard guard(temp.c_str());
    // From here the guard removes the file on a signal, so the signals may come through again.
    hold.release();
    bool ok = true;
    int err = 0;
    // Static to keep 64 KB off the stack; it is shared by all calls, so two copies must not run at
    // the same time.
    static char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            err = errno;
            break;
        }
        if (n == 0) break;
        if (!write_all(out, buf, static_cast<size_t>(n))) {
            ok = false;
            // write_all can fail without an errno when write accepts nothing; that is reported as
            // a full disk.
            err = errno ? errno : ENOSPC;
            break;
        }
    }
    close(in);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Done after the last write, which would change the modification time again. fchmod is needed
    // because mkostemp creates the file for its owner only, and it is not subject to the umask.
    if (ok && (fchmod(out, st.st_mode & 07777) != 0 || futimens(out, times) != 0)) {
        ok = false;
        err = errno;
    }
    // Some file systems report a failed write only at close, so this result counts too; an earlier
    // error is kept in preference to it.
    if (close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !place_copy(temp, to, no_replace)) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        // err was saved before this, since unlink may change errno.
        unlink(temp.c_str());
        return fail_with(err ? err : EIO);
    }
    return 1;
}

}  // namespace

int fs_move(const char* source, const char* target, bool replace) {
    std::string s, t;
    if (!native_path(source, s) || !native_path(target, t) || s.empty() || t.empty()) return fail_with(ENOENT);
    struct stat st;
    // lstat, so that a link is moved itself and not the file it leads to.
    if (lstat(s.c_str(), &st) != 0) return fail_errno();
    struct stat tt;
    bool target_there = lstat(t.c_str(), &tt) == 0;
    if (target_there) {
        // Only a file is replaced, and only one that may be written (read-only holds for root too);
        // a folder source never replaces a file.
        if (!replace || S_ISDIR(tt.st_mode) || S_ISDIR(st.st_mode)) return fail_with(EEXIST);
        // rename asks only for rights on the folder and would replace a read-only file.
        if (!(tt.st_mode & S_IWUSR)) return fail_with(EACCES);
        // For two hard links to one file rename would do nothing as well; both names remain.
        if (st.st_dev == tt.st_dev && st.st_ino == tt.st_ino) return 1;  // the same file: nothing to move
    }
    if (rename(s.c_str(), t.c_str()) == 0) return 1;
    // Only regular files are carried across file systems; a folder or link fails there with error
    // 17. If no target was found above, the copy is told not to replace one that has appeared
    // since.
    if (errno != EXDEV || !S_ISREG(st.st_mode)) return fail_errno();
    // Across file systems: copy, then delete; the source stays unless the copy is complete.
    if (!copy_native(s, t, !target_there)) return 0;
    // If the source cannot be deleted the new copy is removed, so a failed move does not leave the
    // file in both places. The error is saved before that second unlink.
    if (unlink(s.c_str()) != 0) {
        int err = errno;
        unlink(t.c_str());
        return fail_with(err);
    }
    return 1;
}

int fs_make_dir(const char* path) {
    std::string p;
    if (!native_path(path, p) || p.empty()) return fail_with(ENOENT);
    return mkdir(p.c_str(), 0777) == 0 ? 1 : fail_errno();
}

int fs_delete_file(const char* path) {
    std::string p;
    if (!native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return fail_with(ENOENT);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return fail_errno();
    if (S_ISDIR(st.st_mode)) return fail_with(EACCES);
    // unlink looks at the folder's rights and not the file's, so read-only has to be checked here.
    // A link is exempt, as its own mode bits say nothing about protection.
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return fail_with(EACCES);  // read-only
    return unlink(p.c_str()) == 0 ? 1 : fail_errno();
}

int fs_remove_dir(const char* path) {
    std::string p;
    if (!native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return fail_with(ENOENT);
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return fail_errno();
    // lstat does not follow links, so a link to a folder is refused here. A folder that still has
    // entries is refused by rmdir.
    if (!S_ISDIR(st.st_mode)) return fail_with(ENOTDIR);
    if (!(st.st_mode & S_IWUSR)) return fail_with(EACCES);  // read-only
    return rmdir(p.c_str()) == 0 ? 1 : fail_errno();
}

int fs_copy_file(const char* source, const char* target, int fail_if_exists) {
    std::string s, t;
    if (!native_path(source, s) || s.empty() || s.size() > FS_MAX_PATH) return fail_with(ENOENT);
    if (!native_path(target, t) || t.empty() || t.size() > FS_MAX_PATH) return fail_with(ENOENT);
    return copy_native(s, t, fail_if_exists != 0);
}

int fs_change_dir(const char* path) {
    std::string p;
    if (!native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return fail_with(ENOENT);
    return chdir(p.c_str()) == 0 ? 1 : fail_errno();
}

size_t fs_current_dir(char* output, size_t size) {
    if (output && size) output[0] = '\0';
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return fail_errno();
    return copy_out(cwd, output, size) ? strlen(cwd) : 0;
}

int fs_may_access(const char* path, int write) {
    std::string p;
    if (!native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return 0;
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return 0;
    // access grants root nearly everything, so the write bit is tested separately, as in
    // fs_delete_file.
    if (write && !(st.st_mode & S_IWUSR)) return 0;  // read-only, for root too
    return access(p.c_str(), write ? W_OK : R_OK) == 0 ? 1 : 0;
}

// Finds the drive with the longest root containing the path. C: is the fallback, also for a path
// that cannot be resolved, so there is always a letter.
char fs_drive_letter_of(const char* path) {
    if (!drives_loaded) load_drives(nullptr);
    char full[FS_MAX_PATH * 2];
    if (!path || fs_full_path(path, full, sizeof full) == 0) return 'C';
    std::string p = full;
    size_t best = 0, best_len = 0;
    for (size_t i = 1; i < drives.size(); ++i) {
        const std::string& r = drives[i].root;
        // The character after the root must be a "/" or the path must end there: "/mnt/data" holds
        // "/mnt/data/x" but not "/mnt/database".
        bool inside = p.compare(0, r.size(), r) == 0 && (p.size() == r.size() || p[r.size()] == '/' || r.back() == '/');
        if (inside && r.size() > best_len) {
            best = i;
            best_len = r.size();
        }
    }
    return static_cast<char>('C' + best);
}

int fs_status_of(const char* path, fs_status* status) {
    std::string p;
    if (!status || !native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return 0;
    struct stat st;
    int64_t birth = 0;
    if (!stat_birth(p, st, &birth)) return 0;
    status->size = static_cast<int64_t>(st.st_size);
    status->access_time = static_cast<int64_t>(st.st_atim.tv_sec);
    status->write_time = static_cast<int64_t>(st.st_mtim.tv_sec);
    status->creation_time = birth ? birth : status->write_time;
    status->inode = static_cast<uint64_t>(st.st_ino);
    status->mode = static_cast<uint32_t>(st.st_mode);
    status->links = static_cast<uint32_t>(st.st_nlink);
    status->uid = static_cast<int64_t>(st.st_uid);
    status->gid = static_cast<int64_t>(st.st_gid);
    // Counted from A: as 0, so C: gives 2.
    status->drive = fs_drive_letter_of(p.c_str()) - 'A';
    return 1;
}

// NULL asks for the running program; any other handle must come from dlopen, since dlinfo looks up
// its entry in the loader's list.
size_t fs_module_path(const void* handle, char* output, size_t size) {
    if (output && size) output[0] = '\0';
    std::string path;
    if (!handle) {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return 0;
        // readlink adds no end mark, so the length it returned sets the string's end.
        path.assign(buf, static_cast<size_t>(n));
    } else {
        struct link_map* map = nullptr;
        if (dlinfo(const_cast<void*>(handle), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
            return 0;
        path = map->l_name;
    }
    return copy_out(path, output, size) ? path.size() : 0;
}
