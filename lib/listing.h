// Listing support: the script-line colourer, the pager, the banner line, the private working set
// of a process and unused temporary names.
#pragma once

#include <cstdint>

// Prints one line of script text in colours and ends it with "\r\n" (preceded by the end-of-line
// mark 0x11 0xD9 in colour 15 when end_mark is set). Open strings and block comments carry over
// to the next call; reset set only clears that state. Word list entries are highlighted in
// word_colour | background; an entry "#name" names a procedure, shown in background | 13.
int colour_script_line(int reset, char** words, int word_count, const char* line, int end_mark,
                       int word_colour, int background, int string_colour, int nocase);

// Shows lines a screen at a time (with paging: PgUp, PgDn, Home, End, Esc). Line 0 is a title
// bar in title_colour when title is set. With a word list, lines are syntax-coloured. Answers the
// last key read (27 after Esc) or 0.
int page_lines(char** lines, int count, int title_colour, int unused1, int unused2, int end_mark,
               int paging, int title, char** words, int word_count);
// The interpreter's pager seam: a and b are the end-mark and paging flags.
int page_lines_hook(char** lines, int count, int colour1, int colour2, intptr_t a, intptr_t b,
                    char** words, int word_count);

// The banner line (white on the banner background, 79 columns) and a blank line.
void print_banner(int background, int colour_after1, int colour_after2);
extern const char* const moxel_banner_text;

// Kilobytes of the process's working set that no other process shares (0: the calling one);
// 0 when the process cannot be read, -2 when the figures are not available on this system.
int32_t query_working_set(int64_t pid);

// A name in folder (NULL/empty: the temporary folder; ".": the current one) made of length
// characters of the class (random.h) and the extension, that no file or folder has yet. The
// folder is created when missing and create is set. Answers a module buffer (overwritten by each
// call) or NULL.
char* make_temp_name(const char* folder, const char* extension, int length, int create, int char_class);
