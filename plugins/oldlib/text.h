// The older library build's text routines: copies, searches, tests, small edits and hex texts.
// Positions are 1-based, 0 meaning "not found". A "held" text belongs to the routine that returned
// it and is freed by that routine's next call.
#pragma once

#include <cstdint>
#include <cstdio>

namespace oldlib {

// ---- Copying, lengths and single characters ---------------------------------------------------
int copy_n(char* dst, const char* src, int max);
char* strdup_plain(const char* text);
int strcpy_count(char* dst, const char* src);
char* strcpy_max_end(char* dst, const char* src, int max);
char* strncpy_plain(char* dst, const char* src, int max);
char16_t* wcscpy_max(char16_t* dst, const char16_t* src, int max);
char* strncat_end(char* dst, const char* src, int max);
char* strcat_end(char* dst, const char* src);
// The text pointer is passed by its address, so the call can change where it points. Go on with *s
// afterwards, and treat other copies of the old pointer as stale.
char* append_bytes_dynamic(char** s, const char* bytes, int n);
int strlen_safe(const char* text);
int strlen_nonnull(const char* text);
char* char_text_static(char c);
char* char_text(char c, char* out);

// ---- Searching --------------------------------------------------------------------------------
int instr_from(const char* text, const char* find, int start);
// The result counts from 1, so position 3 is text[2]. It can be tested as true or false, but
// subtract 1 before using it as an index.
int instr_from_cs(const char* text, const char* find, int start);
int InStrI_empty_one(const char* text, const char* find);
int instr_nocase_max(const char* text, const char* find, int max);
int rinstr_nocase_max(int max, const char* text, const char* find);
int find_n(const char* buffer, int length, const char* pattern, int pattern_length);
int find_n_nocase(const char* buffer, int length, const char* pattern, int pattern_length);
// Only the buffer comes with a length. The searched text has none, so it must end in a zero byte,
// unlike the counted pattern of the two routines above.
int find_text_nocase(const char* buffer, int length, const char* text);
int strchr_pos_from(const char* text, char c, int start);
int strchr_pos_int_from(const char* text, int c, int start);
int wcschr_pos_from(const char16_t* text, char16_t c, int start);
int wcsinstr(const char16_t* text, const char16_t* find);
int strrchr_pos_nocase(const char* text, char c);
int prefix_pos_nocase(const char* text, const char* prefix, int n);
// This gives back a character from the text and not a position, so the 1-based rule does not apply
// to its result.
char first_set_char(const char* text, const char* set);
char first_set_char_after_blanks(const char* text, const char* set);
char* strpbrk_ptr(const char* text, const char* set);
// The cursor is passed by address so that the call can move it. Keep a separate copy of the start
// if the whole text is needed later, for example to free it.
char* skip_chars_in_set(char** cursor, const char* set);

// ---- Tests ------------------------------------------------------------------------------------
int is_blank_text(const char* text);
int all_in_set(const char* text, const char* set);
int all_in_set_int(const char* text, const char* set);
int is_digit_pattern(const char* text);

// ---- Edits and pieces -------------------------------------------------------------------------
char* capitalise_words(char* text, uint16_t all);
char* insert_text_dynamic(char** text, const char* insert, int position);
char* insert_text_dynamic_clamped(char** text, const char* insert, int position);
// out holds size bytes; at most min(256, size - 1) characters go into it.
char* text_before_char(const char* text, char* out, int size, char c);
char* text_before_char_static(const char* text, char c);
char* text_after_char(const char* text, char* out, int size, char c);
char* text_after_char_static(const char* text, char c);

// ---- Hex texts and dumps ----------------------------------------------------------------------
int hex2_value(const char* text);
int hex_digit_value_or_zero(char c);
// No length comes back with the bytes. The caller has to derive it from the hex text, at two
// digits a byte: 8 digits stand for 4 bytes.
unsigned char* hex_to_bytes_alloc(const char* hex);
char* text_to_hex_held(const char* text);
// Since each call frees the text of the one before, two results of this routine cannot be used in
// one expression. Copy the first before asking for the second. The grouped routine below holds a
// text of its own, so the two do not disturb each other.
char* bytes_to_hex_held(const void* data, int length);
char* bytes_to_hex_grouped_held(const void* data, int length, int group);
void print_hex(const void* data, int length, short per_line);
void print_hex_html(const void* data, int length, int per_line);
int64_t stream_to_hex(FILE* in, FILE* out);

}  // namespace oldlib
