// File system stand-ins: synthesised file attributes, the directory search, full paths, the
// drive-letter table and disk geometry.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t FS_ATTR_READONLY = 0x01;
constexpr uint32_t FS_ATTR_HIDDEN = 0x02;
constexpr uint32_t FS_ATTR_SYSTEM = 0x04;
constexpr uint32_t FS_ATTR_DIRECTORY = 0x10;
constexpr uint32_t FS_ATTR_ARCHIVE = 0x20;
constexpr uint32_t FS_INVALID_ATTRIBUTES = 0xFFFFFFFFu;
constexpr size_t FS_MAX_PATH = 260;  // longest path text the system accepts

// Drive types.
constexpr int FS_DRIVE_NO_ROOT = 1, FS_DRIVE_REMOVABLE = 2, FS_DRIVE_FIXED = 3, FS_DRIVE_REMOTE = 4,
              FS_DRIVE_CDROM = 5;

struct fs_find_data {
    uint32_t attributes;
    int64_t size;
    int64_t creation_time;  // seconds since 1970: birth time, else modification time
    int64_t access_time;
    int64_t write_time;
    char name[FS_MAX_PATH + 1];
    char short_name[FS_MAX_PATH + 1];  // the same as name
    uint8_t is_link;  // the entry itself is a symbolic link (the rest describes its target)
};

struct fs_find;  // an open search

// Attributes of a path (drive forms map through the drive table), FS_INVALID_ATTRIBUTES when
// it does not exist.
uint32_t fs_get_attributes(const char* path);
// Fills data for a path; 1 when it exists.
int fs_stat(const char* path, fs_find_data* data);

// Searches the folder of pattern for names matching its last component ("*" and "?" ignoring
// case, "*.*" matching every name); a last component without wildcards names one entry. Names
// come in the order of their upper-case forms, as NTFS gives them. Returns NULL when nothing
// matches (or the pattern is too long or ends in a separator).
fs_find* fs_find_first(const char* pattern, fs_find_data* data);
int fs_find_next(fs_find* search, fs_find_data* data);
void fs_find_close(fs_find* search);
// Wildcard match of one name, ignoring case.
int fs_wildcard_match(const char* pattern, const char* name);

// Absolute form of path: relative to the current folder, "." and ".." resolved in the text, "\"
// written as "/", drive forms mapped. Returns the length, 0 on failure or when size is too small
// (the output is then the empty text).
size_t fs_full_path(const char* path, char* output, size_t size);

// The drive table: "C:" is "/", D: to Z: are the further block-device and network mounts.
// Root of a letter into output; 1 when the letter is mapped.
int fs_drive_root(char letter, char* output, size_t size);
int fs_drive_type(char letter);
// A path "X:rest" becomes root + rest; other paths are copied. 1 on success, 0 when the drive is
// unmapped or the result does not fit.
int fs_map_drive_path(const char* path, char* output, size_t size);
// Rebuilds the table from /proc/mounts (a test may pass another file).
void fs_reload_drives(const char* mounts_file);

// Disk geometry of the file system holding path: 1 on success.
int fs_disk_geometry(const char* path, uint64_t* bytes_per_sector, uint64_t* sectors_per_cluster,
                     uint64_t* free_clusters, uint64_t* total_clusters);

// Moves a file or folder; never replaces an existing target, unless replace is set and the target
// is a file that is not read-only (error 5 when it is). Moves files across file systems by
// copying. 1 on success.
int fs_move(const char* source, const char* target, bool replace = false);
// Creates one folder; 1 on success.
int fs_make_dir(const char* path);

// The operations below keep the last error (error_numbers.h) on failure, as the Windows calls
// they stand for do. A read-only file is refused with error 5 even for root.
// Deletes a file (a symbolic link itself, never its target); folders are refused. 1 on success.
int fs_delete_file(const char* path);
// Removes an empty folder; 1 on success.
int fs_remove_dir(const char* path);
// While it lives, a signal that ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT) first removes
// the temporary file that a writer fills beside its target, then takes its course as before: an
// interrupted copy or write leaves neither a cut target nor the half-written temporary behind.
class fs_temp_guard {
public:
    explicit fs_temp_guard(const char* temp_path);
    ~fs_temp_guard();
    fs_temp_guard(const fs_temp_guard&) = delete;
    fs_temp_guard& operator=(const fs_temp_guard&) = delete;
private:
    bool armed_ = false;
};
// Makes a new file ".moxel-TAG-XXXXXX" in target's folder for a writer to fill and rename into
// place: its descriptor (close-on-exec) with the name in *path, or -1 with errno.
int fs_make_temp_beside(const char* target, const char* tag, std::string* path);
// Holds those signals back from making the temporary until its guard stands (release), so that
// none can end the program in between and leave the temporary behind.
class fs_temp_signals_held {
public:
    fs_temp_signals_held();
    ~fs_temp_signals_held() { release(); }
    fs_temp_signals_held(const fs_temp_signals_held&) = delete;
    fs_temp_signals_held& operator=(const fs_temp_signals_held&) = delete;
    // Lets them through: one that came meanwhile is taken now.
    void release();
private:
    bool held_ = false;
    sigset_t before_;
};

// Copies a file with its permission bits and times. With fail_if_exists an existing target is
// never touched (error 183); otherwise it is replaced at once, after the whole copy succeeded, so a
// failed copy leaves the target as it was. 1 on success.
int fs_copy_file(const char* source, const char* target, int fail_if_exists);
// The current folder: 1 changed; and its path (length, 0 when it cannot be read or does not fit).
int fs_change_dir(const char* path);
size_t fs_current_dir(char* output, size_t size);
// 1 when the file exists and may be read (write: may be written; never a read-only file).
int fs_may_access(const char* path, int write);

// Status record of a path, as the run-time's stat gives it: drive numbers count from A = 0.
struct fs_status {
    int64_t size;
    int64_t access_time, write_time, creation_time;  // seconds since 1970
    uint64_t inode;
    uint32_t mode;  // the POSIX mode bits
    uint32_t links;
    int64_t uid, gid;
    int drive;  // the drive whose root holds the path (2 for C:)
};
int fs_status_of(const char* path, fs_status* status);
// The drive letter whose root holds the absolute path (the longest mounted root), 'C' at least.
char fs_drive_letter_of(const char* path);

// Path of the running program (handle NULL) or of a loaded library (a live dlopen handle). Returns the length, 0 on failure.
size_t fs_module_path(const void* handle, char* output, size_t size);
