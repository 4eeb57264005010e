// The parts of the zanfold front end that stand on their own: the key prompt, the blank-line
// test, the text cleaner and the batch file's fixed lines.
#pragma once

#include <cstdint>

// Times of day (hour, minute, second, millisecond) and the milliseconds between them.
struct Stopwatch {
    uint16_t start_time[4] = {0, 0, 0, 0};
    uint16_t end_time[4] = {0, 0, 0, 0};
    char text[256] = {0};
    void start();
    int32_t elapsed();
};

// Offers the keys of a key text (ranges such as a-c allowed) and waits for one of them, for Esc or
// Enter (unless no_esc) or for the time-out (seconds; 0: none). Returns the key code, upper case;
// 0 after a time-out; -4 no usable keys, -1 a range without its end, -2 a range end that is not a
// letter or digit, -3 a range that runs backwards. *index_out gets the 1-based position of the key.
int key_choice(const char* keys, int* index_out, uint16_t echo, uint32_t no_esc, int timeout_seconds,
               int colour_a, int colour_b);

// The expanded key list of a key text, or the negative code key_choice would return (out holds 257
// bytes).
int key_choice_keys(const char* keys, char* out);

// 1 for NULL, an empty line or a line of blanks and tabs only.
int is_blank_line(const char* line);

// The cleaned script: split at LF (a CR before it dropped), trailing white space removed, each run
// of blank lines made one empty line, every line ended with CR LF. *lines gets the line count.
// A new heap text.
char* zanfold_clean(const char* text, int32_t* lines);

constexpr double ZANFOLD_VERSION = 1.01;
// The whole batch file around the cleaned script; date_text is the "r" form of the current time.
char* zanfold_batch(const char* output_name, const char* date_text, const char* script);
