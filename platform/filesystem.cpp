// POSIX implementation of the file system stand-ins.
#include "platform/filesystem.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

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
        if (s[i] == '\\' && i + 3 < s.size() && isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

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

void load_drives(const char* mounts_file) {
    drives.clear();
    drives.push_back({"/", FS_DRIVE_FIXED});
    drives_loaded = true;
    FILE* f = fopen(mounts_file ? mounts_file : "/proc/mounts", "r");
    if (!f) return;
    char line[4096];
    while (fgets(line, sizeof line, f) && drives.size() < 24) {
        char src[1024], dir[1024], type[256];
        if (sscanf(line, "%1023s %1023s %255s", src, dir, type) != 3) continue;
        std::string source = unescape_mount(src), root = unescape_mount(dir), fstype = type;
        if (root == "/") continue;
        bool network = is_network_fs(fstype);
        struct stat st;
        bool block = source.rfind("/dev/", 0) == 0 && stat(source.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
        if (!network && !block) continue;
        bool seen = false;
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

void fill_data(const std::string& name, const struct stat& st, fs_find_data* data) {
    uint32_t a = 0;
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
}

bool stat_birth(const std::string& path, struct stat& st, int64_t* birth) {
    if (stat(path.c_str(), &st) != 0) return false;
    *birth = 0;
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        *birth = static_cast<int64_t>(sx.stx_btime.tv_sec);
#endif
    return true;
}

std::string last_component(const std::string& p) {
    size_t i = p.find_last_of('/');
    return i == std::string::npos ? p : p.substr(i + 1);
}

}  // namespace

struct fs_find {
    DIR* dir;
    std::string folder;   // with its trailing "/" (or empty for the current folder)
    std::string pattern;  // empty: a single entry, already returned
};

int fs_stat(const char* path, fs_find_data* data) {
    std::string p;
    if (!native_path(path, p) || p.empty() || p.size() > FS_MAX_PATH) return 0;
    struct stat st;
    int64_t birth;
    if (!stat_birth(p, st, &birth)) return 0;
    if (data) {
        std::string name = last_component(p);
        while (name.empty() && p.size() > 1 && p.back() == '/') {
            p.pop_back();
            name = last_component(p);
        }
        fill_data(name.empty() ? p : name, st, data);
        if (birth) data->creation_time = birth;
    }
    return 1;
}

uint32_t fs_get_attributes(const char* path) {
    fs_find_data d;
    return fs_stat(path, &d) ? d.attributes : FS_INVALID_ATTRIBUTES;
}

int fs_wildcard_match(const char* pattern, const char* name) {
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
    return *p == '\0';
}

static bool next_match(fs_find* s, fs_find_data* data) {
    while (struct dirent* e = readdir(s->dir)) {
        if (!fs_wildcard_match(s->pattern.c_str(), e->d_name)) continue;
        std::string full = s->folder + e->d_name;
        struct stat st;
        int64_t birth = 0;
        if (!stat_birth(full, st, &birth) && lstat(full.c_str(), &st) != 0) continue;
        fill_data(e->d_name, st, data);
        if (birth) data->creation_time = birth;
        return true;
    }
    return false;
}

fs_find* fs_find_first(const char* pattern, fs_find_data* data) {
    std::string p;
    if (!data || !native_path(pattern, p) || p.empty() || p.size() > FS_MAX_PATH || (p.back() == '/' && p != "/")) return nullptr;
    size_t cut = p.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    if (p == "/" || name.find_first_of("*?") == std::string::npos) {
        if (!fs_stat(p.c_str(), data)) return nullptr;
        return new fs_find{nullptr, folder, std::string()};
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return nullptr;
    fs_find* s = new fs_find{dir, folder, name};
    if (!next_match(s, data)) {
        fs_find_close(s);
        return nullptr;
    }
    return s;
}

int fs_find_next(fs_find* search, fs_find_data* data) {
    if (!search || !search->dir || !data) return 0;
    return next_match(search, data) ? 1 : 0;
}

void fs_find_close(fs_find* search) {
    if (!search) return;
    if (search->dir) closedir(search->dir);
    delete search;
}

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
    uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    uint64_t bps = 512, spc = unit / 512;
    if (spc == 0) {
        bps = unit;
        spc = 1;
    }
    if (bytes_per_sector) *bytes_per_sector = bps;
    if (sectors_per_cluster) *sectors_per_cluster = spc;
    if (free_clusters) *free_clusters = sv.f_bavail;
    if (total_clusters) *total_clusters = sv.f_blocks;
    return 1;
}

static bool copy_file_across(const std::string& from, const std::string& to) {
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = fopen(to.c_str(), "wbx");
    if (!out) {
        fclose(in);
        return false;
    }
    char buf[65536];
    bool ok = true;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, n, out) != n) ok = false;
    if (ferror(in)) ok = false;
    fclose(in);
    if (fclose(out) != 0) ok = false;
    if (!ok || unlink(from.c_str()) != 0) {
        unlink(to.c_str());
        return false;
    }
    return true;
}

int fs_move(const char* source, const char* target) {
    std::string s, t;
    if (!native_path(source, s) || !native_path(target, t) || s.empty() || t.empty()) return 0;
    struct stat st;
    if (lstat(s.c_str(), &st) != 0) return 0;
    struct stat tt;
    if (lstat(t.c_str(), &tt) == 0) {
        errno = EEXIST;
        return 0;
    }
    if (rename(s.c_str(), t.c_str()) == 0) return 1;
    if (errno == EXDEV && S_ISREG(st.st_mode)) return copy_file_across(s, t) ? 1 : 0;
    return 0;
}

int fs_make_dir(const char* path) {
    std::string p;
    if (!native_path(path, p) || p.empty()) return 0;
    return mkdir(p.c_str(), 0777) == 0 ? 1 : 0;
}

size_t fs_module_path(const void* handle, char* output, size_t size) {
    if (output && size) output[0] = '\0';
    std::string path;
    if (!handle) {
        char buf[4096];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return 0;
        path.assign(buf, static_cast<size_t>(n));
    } else {
        struct link_map* map = nullptr;
        if (dlinfo(const_cast<void*>(handle), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
            return 0;
        path = map->l_name;
    }
    return copy_out(path, output, size) ? path.size() : 0;
}
