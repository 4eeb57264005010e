// Small routines that only plug-ins compile in (the asm, ftp, mail, zip, rlm, highlight and
// bignum plug-ins use them): number tests, in-place edits, number formatting, a serialised colour
// printf with its queue, an Esc check, a file lister, a dated log-line writer, whole-file readers
// and a few lookups.
#pragma once

#include <cstdint>

int is_exact_multiple(double a, double b);
int is_whole_number(double x);

// Moves the characters from position count places right inside the text (it keeps its length; its
// last count characters are lost) and fills the gap with fill (unless NUL).
char* insert_fill(char* buffer, int count, int position, char fill);
char* insert_char(char* buffer, char c, int position);
// Just after the text's last CR or LF; the text itself when it has none; NULL for NULL.
const char* last_line(const char* text);
// out (260 bytes): the part after the last ":" without the blanks after it, or the whole text.
char* value_after_colon(const char* text, char* out);
// Clears the read-only state of a file (its owner may write it again); 0 for no path.
int set_file_normal(const char* path);
// path (260 bytes) with name appended after one separator; every "\" and "/" becomes separator.
char* path_append(char* path, const char* name, char separator);

char* format_int64_commas(int64_t value, char* out, char c, int group, uint16_t sign);
char* format_double_commas(double value, char* out, int decimals, char c, int group, uint16_t sign);
char* format_double_commas_static(double value, int decimals, char c, int group, uint16_t sign);
// The digits of value in radix (2 to 36) in a module-wide buffer.
char* ltoa_static(long value, int radix);

// A bounded first-in, first-out queue of 32-bit values. keep: a full queue refuses new values
// (else it drops its oldest).
struct LongQueue {
    uint16_t keep;
    uint32_t* items;
    int count;
    int capacity;
    uint32_t allocated;
    explicit LongQueue(int capacity);
    ~LongQueue();
    LongQueue(const LongQueue&) = delete;
    LongQueue& operator=(const LongQueue&) = delete;
    int init(int capacity);
    void free();
    int push(uint32_t value);
    uint32_t pop();
};

// Prints prefix in colour (a background in 0xF0 replaces the current one), then the formatted
// text in grey. Callers print one at a time. Returns the calls still in progress.
int colour_printf(uint16_t colour, const char* prefix, const char* format, ...) __attribute__((format(printf, 3, 4)));
// 1 when a key waits and it is Esc (with verbose " * Cancelled *" is printed); another waiting
// key is taken.
int esc_pressed(uint16_t verbose);
// The files (no folders) of the folder or mask, each with the mask's folder in front, in *out (a
// heap array of heap texts, at most max_files; max_files <= 0 counts them first). The number
// stored; -2 or -3 when memory runs out.
int get_file_list(const char* mask, char*** out, int max_files);
// Appends one dated line of count fields to the log file in style 1 (CSV), 2 (tabs) or 3
// (blanks); a file past 1 MB is started again. 1 when a line was written.
int write_log_line(const char* path, int style, int count, ...);
// A new heap text of count copies of c; NULL for count <= 0, c NUL or no memory.
char* repeat_char(int count, char c);
// The file's bytes into *buffer (allocated, zero-filled, when NULL), at most max when max > 0;
// the number read.
int64_t read_file_to_buffer(const char* path, char** buffer, int64_t max, const char* mode);
// The whole file in base64 (line_length >= 4 breaks lines with CR LF) in a new heap text *out;
// NULL when *out is set already, or for an empty or unreadable file.
char* file_to_base64(const char* path, char** out, int line_length, int flags);
// The PHP-style date formatter of the header library for the time value given.
char* php_date_default_va(const char* format, ...);
int string_in_array(char** array, int count, const char* text, uint16_t nocase);
int is_month_abbrev(const char* text);
// The name of console colour 1 to 15; "0" for anything else.
const char* colour_name(int index);
int consists_of_char(const char* text, char c);
char* strdup_n(const char* text, int n);
char* append_char_in_place(char* buffer, char c);
