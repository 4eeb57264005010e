// The older library build's path, file, folder and stream routines. "\" and "/" both separate
// path parts; the separator written is "/". Sizes, offsets and counts of bytes are 64-bit, times
// are seconds since 1970.
#pragma once

#include <cstdint>
#include <cstdio>

namespace oldlib {

// ---- Path texts -------------------------------------------------------------------------------
char* file_ext_nodot(const char* path, char* out);  // out holds 261 bytes
char* file_ext_static_nodot(const char* path);
char* get_basename_static(const char* path);
char* strip_extension(const char* text, char* out, int size);  // out holds size bytes
char* strip_extension_static(const char* path);
char* value_after_colon_static(const char* text);
char* get_path_after_drive(const char* path, char* out);  // out holds 260 bytes
char* get_path_after_drive_static(const char* path);
char* drop_first_component(char* path);
char* parent_dir_text(char* path);
int ends_with_dotdot(const char* path);
int is_bare_drive(const char* path);
int is_full_path(const char* path);
int is_drive_rooted(const char* path);

// ---- File names -------------------------------------------------------------------------------
int is_filename_char(char c);
int is_valid_filename(const char* text);
char* clean_filename_static(const char* path);
char* replace_filename_chars(char* text, char replacement);
char* full_path_file_part(const char* path, char* scratch);
char* current_dir_static();

// ---- Drives, attributes, sizes and times ------------------------------------------------------
double drive_free_space(char drive_letter);
uint64_t bytes_to_kb(uint64_t n);
char* attribute_letters(int attributes, char fill);
int has_archive_attribute(const char* path);
int clear_file_attributes(const char* path);
int set_file_length(const char* path, int64_t length);
int64_t file_size_stat(const char* path);
int64_t file_mtime(const char* path);
// 100-nanosecond steps since 1601 (UTC), low word first.
struct FILETIME {
    uint32_t low;
    uint32_t high;
};
int64_t filetime_to_time_t(const FILETIME* time);
int file_changed(const char* path, int64_t* stamp);
int can_lock_file(const char* path, unsigned wait_ms, int tries);
int dir_exists_wide(const char16_t* path);
int matches_a_file(const char* path);
int matches_a_folder(const char* path);

// ---- Copying, moving and deleting -------------------------------------------------------------
int copy_stream(FILE* source, FILE* target, short append);
int copy_file(const char* source, const char* target, short overwrite);
// 1 when the target holds the whole source and the source was deleted; a source whose copy is
// not complete is never deleted.
int move_file(const char* source, const char* target, short overwrite);
int move_files_matching(const char* pattern, const char* target_folder);
int delete_all_in_folder(const char* pattern);
int delete_all_but_matching(const char* pattern, const char* keep_pattern);

// ---- Streams and text files -------------------------------------------------------------------
int64_t file_stream_length32(FILE* stream);  // rewinds; the whole 64-bit length
int peek_char(FILE* stream);
int char_at_offset(FILE* stream, int64_t offset);
int64_t copy_chars(FILE* in, FILE* out);
// The number of bytes read into *buffer (allocated, n + 1 bytes, when NULL); not terminated.
int64_t read_stream_alloc(char** buffer, FILE* stream, int64_t max);
// Position (1-based) of the last character of the first match, overlapping ones included.
int64_t find_in_stream(FILE* stream, const char* text);
int64_t seek_before_last_lines(FILE* stream, int n);
FILE* fopen_retry(const char* path, const char* mode, int tries, int wait_ms);
// The line ends + 1 for a file with any byte (a last line without a line end counts), else 0.
int64_t count_newlines_plus_one(const char* path, const char* mode);
int append_file_to_stream(const char* path, FILE* out, const char* mode);
int append_file_html_escaped(const char* path, FILE* out, const char* mode);
int write_lines(const char* path, char** lines, int count, int overwrite);

// ---- Wildcard matching of file names ----------------------------------------------------------
int simple_wildcard_match(const char* name, const char* pattern);
int name_ext_wildcard_match(const char* name, const char* pattern);

}  // namespace oldlib
