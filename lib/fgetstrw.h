// Line input: a line from a stream (fgetstr), a line edited in place at the console with an
// optional password mask (console_read_line), and a remembered cursor position (CursorPos).
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one line of at most size characters into buffer (size + 1 bytes). CR is dropped; a tab
// becomes tab_width blanks when tab_width >= 1. With discard set the rest of a longer line is
// dropped; without it the rest is read by the next call. Answers 10 for a line (also a last one
// without LF), -1 at end of input (the buffer is then left alone when the end was already met),
// 0 for a NULL buffer, or the code of the last character read when the buffer filled up without
// discarding (9 when a tab's blanks filled it).
int fgetstr(FILE* stream, char* buffer, int size, int tab_width, int discard);

// Lets the person edit a line of at most maximum characters (1..255); buffer holds the initial
// text and must hold maximum + 1 bytes. Answers the ending key: 13 Enter, 9 Tab, 26 Ctrl+Z, 0 a
// function key (the text is stored), 27 for Esc or F10 and 3 for Ctrl+C (buffer left as it was),
// 10 when the edited text is empty (buffer cleared). When standard input is not a terminal a
// plain line is read instead: its end answers 13, the end of input 27.
uint8_t console_read_line(char* buffer, int maximum, int mask, char mask_char);

// Console cursor positions (1-based).
struct CursorPos {
    int32_t column;
    int32_t row;
    int32_t saved_column;
    int32_t saved_row;
    CursorPos();  // the cursor's current position, nothing saved
};

enum : int {
    CURSOR_SAVE = 1,
    CURSOR_RESTORE = 2,
    CURSOR_RIGHT = 4,
    CURSOR_LEFT = 8,
    CURSOR_UP = 16,
    CURSOR_DOWN = 32,
    CURSOR_LINE_START = 0x100,
    CURSOR_LINE_END = 0x200,
};
// Carries out the operations of the flag bits in this order: restore; one of right, left, line
// start, line end; one of up, down; save.
void cursor_move(CursorPos* position, int flags);
