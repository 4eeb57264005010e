// ANSI control sequences (ESC "[" parameters final) obeyed on the console: parsing, the colour
// rules of "m", the cursor and erase sequences, the box-drawing fix tables, and backslash removal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/fgetstrw.h"

struct ansi_params {
    long value[5];
    int count;
};

// The length of a sequence whose text starts at p (just after ESC "["): up to and including the
// first character 0x40 to 0x7E, or up to the end of the text.
size_t ansi_sequence_length(const char* p);
// The parameter text (the sequence without its final letter, length bytes) cut at ";" into at
// most five numbers; an empty text gives none.
ansi_params ansi_parse_params(const char* text, size_t length);
// The colour rules of a final "m"; tracked is the command's copy of the console attribute, and
// the new one is returned.
uint16_t ansi_apply_colour(const ansi_params& params, uint16_t tracked);
// A cursor or erase sequence; other final letters do nothing.
void ansi_apply_cursor(char final, const ansi_params& params, CursorPos* cursor);
// A byte of code page 437 after the single-line (fix) or double-line (fix2) table; fix wins.
unsigned char ansi_fix_char(unsigned char c, bool fix, bool fix2);
// Deletes every backslash that is followed by a character and passes over that character, in
// place. The position of the terminating zero; NULL for NULL.
char* remove_backslash_escapes(char* text);
