// Heap strings, string arrays, bounded copies, and the text toolkit: search, counting, trimming,
// in-place editing, replacing, sorting and splitting.
//
// Texts are NUL-terminated 8-bit strings; heap texts come from malloc and go back with free.
// Positions are 1-based, 0 meaning "not found". A `dynamic_string` is a char* that starts NULL
// and grows through append_dynamic; a `string_array` is a char** heap array of heap texts whose
// count the caller keeps beside it (NULL entries allowed).
#pragma once

#include <cstddef>
#include <cstdint>

// Exit code of every fatal path of the system (no ordinary exit uses it).
constexpr int MOXEL_FATAL_EXIT = 70;

// The longest value (in bytes, without its terminator) a variable or the interpreter's result may
// hold: its length plus one still fits the 32-bit signed sizes they record.
constexpr size_t MOXEL_MAX_VALUE = 0x7fffffffu - 1;
// The limit in force: MOXEL_MAX_VALUE unless a test lowers it. The string builders below refuse
// to grow a text past it.
extern size_t g_moxel_value_limit;

using dynamic_string = char*;
using string_array = char**;

// ---- Fixed buffers --------------------------------------------------------------------------------
// Copies at most max characters and always terminates: dest needs max + 1 bytes. max <= 0 gives
// the empty text. Nothing is written when either pointer is NULL. Returns dest.
char* strcpy_max(char* dest, const char* src, int64_t max);
// Appends at most max characters behind dest's text and terminates.
void strcat_max(char* dest, const char* src, int64_t max);
// New buffer of length fill characters and a terminator (length 0 counts as 1), stored in *target,
// which must be NULL (else a fatal stop). NULL on allocation failure, a negative length or one past
// the value limit.
char* makestr(char** target, int64_t length, char fill);

// ---- Dynamic strings --------------------------------------------------------------------------------
// Appends the first n characters of text (all of it for n < 1, never more than it holds); the block
// is (re)allocated to exactly the new length + 1. A NULL text changes nothing. On allocation
// failure *str becomes NULL (the old block is freed) and NULL is returned. A string that would
// pass the value limit is refused: NULL is returned and *str is left as it was (still the
// caller's to free).
char* append_dynamic(char** str, const char* text, int64_t n);
char* append_char_dynamic(char** str, char c);
// Frees *str (when not NULL), sets it NULL, returns NULL.
char* free_dynamic(char** str);

// ---- String arrays ----------------------------------------------------------------------------------
// New array of n entries in *array (an old one is not freed); entries NULL, or empty buffers of
// length + 1 zero bytes when length > 0. n < 1 returns *array unchanged. NULL on failure.
char** alloc_string_array(char*** array, int n, int64_t length);
// Appends copies of the first n texts of source (limit > 0 caps the count). With source NULL the
// array is rebuilt with n more NULL entries. Returns the new count (the old count on failure).
int append_string_array(char*** array, int count, const char* const* source, int n, int limit);
// Removes the first entry equal to text (ASCII case-insensitive when nocase); the last entry takes
// its slot. Returns the new count, also stored in *count.
int remove_string_from_array(char*** array, int* count, const char* text, uint16_t nocase);
// Frees the first n non-NULL entries and the array; *array becomes NULL.
void free_string_array(char*** array, int n);

// ---- Process stop and hooks -----------------------------------------------------------------------
// Writes msg (unless NULL or empty) to standard output as it is and ends the process through exit.
[[noreturn]] void fatal_exit(const char* msg, int code);
// Heap-consistency hook; does nothing in this build.
void checkheap(int32_t line);

// ---- Character case (ASCII only) ------------------------------------------------------------------
int toupper_ascii(int c);
int casefold_ascii(int c);
int tolower_ascii(int c);

// ---- Positions of characters ----------------------------------------------------------------------
int strchr_pos(const char* text, char c);
int strchr_pos_nocase(const char* text, char c);
int strchr_pos_int(const char* text, int32_t c);  // compares signed byte values
int strrchr_pos(const char* text, char c);         // c == 0: length + 1
int strpbrk_pos(const char* text, const char* set);
int StrCSpan(const char* text, const char* set);
int first_of_set_pos(const char* text, const char* set);
int strpbrk_pos_nocase(const char* text, const char* set);
int strrpbrk_pos(const char* text, const char* set);
int strrpbrk_pos_nocase(const char* text, const char* set);

// ---- Positions of texts ---------------------------------------------------------------------------
int instr(const char* text, const char* find);
int InStrI(const char* text, const char* find);
int rinstr(const char* text, const char* find);
int rinstr_nocase(const char* text, const char* find);

// ---- Lengths and counts ---------------------------------------------------------------------------
int64_t strlen_max(const char* text, int64_t max);
int64_t strlen_limit(const char* text, int64_t max);
int count_char(const char* text, char c);
int count_chars_in_set(const char* text, const char* set);
int count_chars_in_set_nocase(const char* text, const char* set);
int MatchBrackets(const char* text, const char* open, const char* close);
// Position of the character after which the depth drops below 1; -1 never, -3 NULL or empty text,
// -4 open == close.
int bracket_match(const char* text, char open, char close);
// Position after which the depth is exactly 0; 0 when never.
int bracket_end(const char* text, char open, char close);
// The character closing the bracket at text[0], nesting counted; NULL when it never closes.
const char* find_closing(const char* text, char open, char close);
int is_operator_char(const char* text);
// Copies text up to the first character of set (at most max characters when max > 0) and
// terminates; out needs max + 1 bytes. Returns out.
char* copy_until_any(char* out, const char* text, const char* set, int64_t max);

// ---- Trimming and deleting in place ---------------------------------------------------------------
char* ltrim_set(char* text, const char* set);
char* rtrim_set(char* text, const char* set);
char* trim_set(char* text, const char* set);  // NULL for a NULL text or set
void ltrim_char(char* text, char c);
void rtrim_char(char* text, char c);
char* remove_first_if_in(char* text, const char* set);
char* remove_last_if_in(char* text, const char* set);
char* delete_left(char* text, int64_t n, char fill);
// Turns each pair of adjacent c into one c; returns a pointer to the text's terminator.
char* collapse_char(char* text, char c);
char* replace_char(char* text, char from, char to);
char* replace_chars(char* text, const char* set, char replacement);  // replacement 0 deletes

// ---- Replacing texts ------------------------------------------------------------------------------
// First occurrence (ignoring case) replaced inside a buffer of size bytes; NULL when find does not
// occur or the result would not fit.
char* replace_first_in_place(char* buffer, int64_t size, const char* find, const char* replacement);
char* replace_first_checked(char* buffer, int64_t size, const char* find, const char* replacement);
// First occurrence (ignoring case) in a heap text, grown as needed; returns the new length or 0.
int64_t replace_first_alloc(char** text, const char* find, const char* replacement);
// Every occurrence (ignoring case) in a heap text; returns *text.
char* replace_all_alloc(char** text, const char* find, const char* replacement);
// Every occurrence (byte-wise, left to right) in a new heap text stored in *text; returns it.
char* replaces_all_dynamic(char** text, const char* find, const char* replacement);
// Every occurrence in place when the replacement is not longer than find; returns buffer.
char* replace_all(char* buffer, const char* find, const char* replacement, int nocase);

// ---- Sorting ------------------------------------------------------------------------------------------
// order 1 ascending, else descending; entries must not be NULL.
void sort_strings(char** array, int count, int order, int nocase);
int cmp_str_asc(const void* a, const void* b);
int cmp_str_desc(const void* a, const void* b);
int cmp_stri_asc(const void* a, const void* b);
int cmp_stri_desc(const void* a, const void* b);

// ---- Splitting (each stores a new string_array in *array and returns its count) -------------------
int split_tokens(const char* text, char*** array, const char* delimiters);
int split_chars(const char* text, char*** array, const char* delimiters);
int split_string(const char* text, char*** array, const char* delimiter, int keep_empty);
int split_string_nocase(const char* text, char*** array, const char* delimiter);
int split_strtok(const char* text, char*** array, const char* delimiters);
// *array must be NULL on entry. The separator is always the comma.
int split_csv(const char* line, char*** array, const char* separator, int max_fields);
