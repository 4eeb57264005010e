// Line input (see fgetstrw.h).
#include "lib/fgetstrw.h"

#include <cstring>
#include <unistd.h>

#include "lib/console.h"
#include "platform/keys.h"
#include "platform/terminal.h"

// Reads lines from a stdio stream or from the key layer, and moves the console cursor with one
// remembered place. fgetstr fills the caller's buffer directly and, once it is full, looks ahead
// for the line end. console_read_line collects into a local array and touches the caller's buffer
// only after the ending key is known; it takes the plain path or the echoing editor depending on
// where keys come from. cursor_move works on a CursorPos, reading the real position before each
// move.
int fgetstr(FILE* stream, char* buffer, int size, int tab_width, int discard) {
    if (stream == nullptr || feof(stream)) return -1;
    if (buffer == nullptr) return 0;
    buffer[0] = 0;
    if (size < 0) size = 0;
    int stored = 0;
    int last = 0;
    bool at_line_end = false;
    while (stored < size) {
        int c = getc(stream);
        last = c;
        if (c == EOF) break;
        if (c == '\n') {
            at_line_end = true;
            break;
        }
        if (c == '\r') continue;
        if (c == '\t' && tab_width >= 1) {
            // Blanks stop at size: with 3 of 5 characters stored, a tab of width 4 adds 2. The
            // loop then ends with last still 9.
            for (int k = 0; k < tab_width && stored < size; ++k) buffer[stored++] = ' ';
            continue;
        }
        buffer[stored++] = static_cast<char>(c);
    }
    // With size 3 and "abc" plus LF, the loop stops before the LF. Taking it here makes this call
    // answer 10 and keeps the next from seeing an empty line.
    if (!at_line_end && last != EOF && stored >= size) {
        // A line of exactly size characters: its line end belongs to it, not to an empty line.
        int c = getc(stream);
        if (c == '\r') c = getc(stream);
        if (c == '\n' || c == EOF) {
            at_line_end = c == '\n';
            last = c;
        } else {
            // One character is put back, the one pushback that stdio guarantees; a CR read before
            // it stays dropped.
            ungetc(c, stream);
        }
    }
    if (discard && !at_line_end && last != EOF) {
        int c;
        while ((c = getc(stream)) != EOF && c != '\n') {
        }
        last = c;
    }
    buffer[stored] = 0;
    // Characters followed by the end of input still make a line; only an end with nothing stored
    // answers -1.
    if (stored > 0 && last == EOF) return 10;
    if (last == EOF) return -1;
    return last == '\n' ? 10 : last;
}

// ---- Console line editing ---------------------------------------------------------------------

namespace {

void echo_text(const char* text, size_t length) {
    term_write(g_console.open && g_console.output ? g_console.output : term_stream_get(TERM_STDOUT), text, length);
}

void echo_char(char c) { echo_text(&c, 1); }

// Input that is no terminal gives plain lines: the line end answers Enter, the end of input Esc.
int read_plain_line(char* work, int maximum, int* length) {
    int n = 0;
    for (;;) {
        int c = keys_read();
        if (c == KEY_ESC) {
            *length = n;
            // An end of input after some characters answers as Enter, so a last line without a
            // line end is not lost.
            return n > 0 ? 13 : KEY_ESC;
        }
        if (c == '\n') break;
        if (c < 32) continue;
        // Characters past the maximum are read and dropped, so they do not turn up as the next
        // line.
        if (n < maximum) work[n++] = static_cast<char>(c);
    }
    *length = n;
    return 13;
}

}  // namespace

uint8_t console_read_line(char* buffer, int maximum, int mask, char mask_char) {
    if (maximum < 1) maximum = 1;
    // work has 256 bytes: 255 characters and the terminator.
    if (maximum > 255) maximum = 255;
    char work[256];
    int pos = 0;
    int key = 0;
    // Keys and the plain-line reading follow where the key layer reads (standard input, or what a
    // test attached).
    if (!keys_from_terminal()) {
        key = read_plain_line(work, maximum, &pos);
    } else {
        // Keys typed between two reads are neither echoed by the terminal nor held for a line.
        keys_hold();
        if (buffer != nullptr && buffer[0] != 0) {
            size_t n = strnlen(buffer, static_cast<size_t>(maximum));
            memcpy(work, buffer, n);
            pos = static_cast<int>(n);
            if (mask) {
                // A masked initial text is shown as masks too (the trailing blanks as blanks).
                size_t shown = n;
                while (shown > 0 && (work[shown - 1] == ' ' || work[shown - 1] == '\t')) --shown;
                for (size_t i = 0; i < n; i++) echo_char(i < shown ? mask_char : work[i]);
            } else {
                echo_text(work, n);
            }
            // Trailing blanks are given back: the cursor stands after the last other character.
            while (pos > 0 && (work[pos - 1] == ' ' || work[pos - 1] == '\t')) {
                // For "ab" and two blanks, all four are shown, then two backspaces leave pos at 2,
                // so typing overwrites the blanks.
                --pos;
                echo_char('\b');
            }
        }
        for (;;) {
            int c = keys_read();
            // 224 announces a two-part key; its second code is swallowed so that it is not taken
            // as a typed character.
            if (c == 224) {
                keys_read();
                continue;
            }
            if (c == 0) {
                int second = keys_read();
                // After a 0 the second code names the key: 68 is F10 and counts as Esc, while
                // others end the edit with 0 and keep the text.
                key = second == 68 ? KEY_ESC : 0;
                break;
            }
            if (c == 127) c = 8;  // the Backspace key of a terminal
            if (c == 8) {
                if (pos == 0) {
                    echo_char('\a');
                } else {
                    // Step back, overwrite with a blank, step back again: a backspace alone would
                    // leave the character visible.
                    echo_text("\b \b", 3);
                    --pos;
                }
                continue;
            }
            // This test must come before the one for codes below 32, which would drop these ending
            // keys.
            if (c == 13 || c == 9 || c == 26 || c == KEY_ESC || c == 3) {
                key = c;
                break;
            }
            if (c < 32) continue;
            if (pos < maximum) {
                work[pos++] = static_cast<char>(c);
                echo_char(mask ? mask_char : static_cast<char>(c));
            } else {
                echo_char('\a');
            }
        }
        term_flush(term_stream_get(TERM_STDOUT));
        // The loop is left only by break, so each keys_hold above is paired with this release.
        keys_release();
    }
    work[pos] = 0;
    // Leaving before any write to buffer is what keeps the initial text after a cancel.
    if (key == KEY_ESC || key == 3) return static_cast<uint8_t>(key);
    if (buffer == nullptr) return static_cast<uint8_t>(pos == 0 ? 10 : key);
    if (pos == 0) {
        memset(buffer, 0, static_cast<size_t>(maximum));
        return 10;
    }
    // The extra byte is the terminator; pos is at most maximum, hence the maximum + 1 bytes asked
    // of the caller.
    memcpy(buffer, work, static_cast<size_t>(pos) + 1);
    return static_cast<uint8_t>(key);
}

// ---- Cursor positions -------------------------------------------------------------------------

CursorPos::CursorPos() : column(WhereX()), row(WhereY()), saved_column(0), saved_row(0) {}

void cursor_move(CursorPos* p, int flags) {
    if (p == nullptr) return;
    if (flags & CURSOR_RESTORE) GotoXY(p->saved_column, p->saved_row);
    auto refresh = [p]() {
        p->column = WhereX();
        p->row = WhereY();
    };
    auto go = [p]() { GotoXY(p->column, p->row); };
    if (flags & (CURSOR_RIGHT | CURSOR_LEFT | CURSOR_LINE_START | CURSOR_LINE_END)) {
        // The position is read anew after a restore, so restoring column 10 together with
        // CURSOR_LEFT ends at column 9.
        refresh();
        if (flags & CURSOR_RIGHT)
            ++p->column;
        else if (flags & CURSOR_LEFT) {
            // Positions start at 1, so a move left stops there.
            if (p->column > 1) --p->column;
        } else if (flags & CURSOR_LINE_START)
            p->column = 1;
        else
            p->column = ConsoleWidth();
        go();
    }
    if (flags & (CURSOR_UP | CURSOR_DOWN)) {
        refresh();
        if (flags & CURSOR_UP) {
            if (p->row > 1) --p->row;
        } else {
            ++p->row;
        }
        go();
    }
    // Saving comes after the moves: CURSOR_RIGHT with CURSOR_SAVE at column 5 saves 6.
    if (flags & CURSOR_SAVE) {
        p->saved_column = p->column;
        p->saved_row = p->row;
    }
}
