// Path texts, existence and sizes, disks, creating and moving, reading and writing whole files,
// and shell-link (.lnk) targets. Paths are texts of at most 260 characters; "\" and "/" both count
// as separators; a path past the limit is refused, never used cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t MAX_PATH_TEXT = 260;

// ---- Path texts -------------------------------------------------------------------------------
char* get_path(const char* path, char* output, size_t size);  // output holds size + 1 bytes
char* get_path_static(const char* path);
char* get_filename(const char* path, char* output);           // output holds 260 bytes
char* get_filename_static(const char* path);
char* get_basename(const char* path, char* output);           // output holds 261 bytes
char* get_file_ext(const char* path, char* output);           // output holds 261 bytes
char* get_file_ext_static(const char* path);
// path is a buffer of 261 bytes; 0 (path unchanged) when the result would pass 260 characters.
int add_extension(char* path, const char* extension);
int add_trailing_char(char* path, char c);
void strip_path_levels(char* path, int n);
int is_root_path(const char* path);
int has_wildcard(const char* text);
char* get_full_path(const char* path, char* output);          // output holds 260 bytes
char* get_module_dir(const void* module);                     // heap text or NULL

// ---- Existence and sizes ----------------------------------------------------------------------
int file_exists(const char* path);
int is_dir(const char* path);
int DirExists(const char* path);
int dir_exists_nowild(const char* path);
int64_t get_file_size64(const char* path);
uint32_t get_file_size(const char* path);
uint32_t FileLength(const char* path);
int64_t get_file_length_fseek(const char* path);
int64_t file_stream_length(FILE* stream);
int is_stream_open(FILE* stream);

// ---- Disks ------------------------------------------------------------------------------------
int64_t get_disk_free_space(const char* path);
int64_t get_disk_size(const char* path);
int GetDiskType(const char* drive);
int IsValidDisk(const char* drive);

// ---- Changing the file system -----------------------------------------------------------------
int MKDirs(const char* path);
int move_path(const char* source, const char* target, int overwrite);
int write_file(const char* path, const void* data, size_t length, int overwrite);

// ---- Reading files ----------------------------------------------------------------------------
// *buffer NULL: a zero-filled block of size + 1 bytes is allocated (malloc). A caller's own buffer
// must come with max_length >= 1, its capacity.
int64_t read_whole_file(const char* path, char** buffer, int64_t max_length, const char* mode, int retries);
// *lines receives a heap array of heap strings (free each and the array); returns the count.
int32_t read_file_lines(const char* path, char*** lines, uint16_t* error, int unused, const char* mode,
                        const char* prefix, int keep_empty, int retries);

// The bytes of a file (at most max_length when that is 1 or more), read to its end, so files
// whose size the system does not know (/proc) come whole. *data receives a terminated heap block
// (malloc) and *length its byte count. 1 done; 0 when the file cannot be read (a folder, a
// missing or unreadable file: the last error tells why); -1 when it holds more than limit bytes.
int read_file_all(const char* path, int64_t max_length, size_t limit, char** data, size_t* length);

// ---- Executable types -------------------------------------------------------------------------
// GetBinaryType's answer from the file's header: 0 a 32-bit Windows program, 1 DOS, 2 16-bit
// Windows, 3 PIF, 4 POSIX subsystem, 5 16-bit OS/2, 6 64-bit Windows; -1 for anything else (ELF
// programs included); -2 when the file cannot be opened.
enum : int32_t {
    BINARY_32BIT = 0, BINARY_DOS = 1, BINARY_WOW = 2, BINARY_PIF = 3, BINARY_POSIX = 4, BINARY_OS216 = 5,
    BINARY_64BIT = 6, BINARY_NONE = -1, BINARY_UNREADABLE = -2,
};
int32_t get_binary_type(const char* path);

// ---- Shell links ------------------------------------------------------------------------------
// Target of a .lnk file as a heap text (malloc; "\" written as "/"), NULL when it cannot be read.
char* GetLinkTarget(const char* path);
int get_shortcut_target(const char* path, char* output, size_t size);
