// Console stream layer: standard output and error, written through one path.
//
// - "\r\n" is written as "\n"; a CR at the end of one write is held back until the next byte (a
//   flush, a key read or exit writes it).
// - On a terminal, text attributes (Windows nibbles, BGR order) become ANSI SGR sequences, and the
//   cursor, clearing and size use CSI sequences and TIOCGWINSZ. NO_COLOR turns colour off,
//   CLICOLOR_FORCE=1 turns it on for a stream that is not a terminal. Off a terminal no escape
//   sequence is written and the size is 80 x 25.
// - On a UTF-8 terminal each byte that is not part of valid UTF-8 shows as its CP437 glyph.
#pragma once

#include <cstddef>
#include <cstdint>

struct term_stream;

enum { TERM_STDOUT = 1, TERM_STDERR = 2 };

term_stream* term_stream_get(int which);  // TERM_STDOUT or TERM_STDERR; NULL otherwise
int term_fd(const term_stream* stream);
bool term_is_terminal(const term_stream* stream);
bool term_uses_colour(const term_stream* stream);
bool term_is_utf8(const term_stream* stream);
// False when the stream's descriptor is closed.
bool term_is_open(const term_stream* stream);

// Writes text with the line-end and glyph handling above; false when the system refused a write.
bool term_write(term_stream* stream, const char* data, size_t length);
bool term_puts(term_stream* stream, const char* text);
// Writes a held CR (and any held partial UTF-8 sequence).
bool term_flush(term_stream* stream);
void term_flush_all();

// Colours: the attribute is tracked even when nothing is written for it.
void term_set_attribute(term_stream* stream, uint16_t attribute);
uint16_t term_get_attribute(const term_stream* stream);
// SGR text for an attribute into out (at least 32 bytes); exposed for tests.
size_t term_sgr_for_attribute(uint16_t attribute, char* out, size_t size);

// Geometry. term_get_size gives 80 x 25 off a terminal; false when a terminal's size is unreadable.
bool term_get_size(term_stream* stream, int* columns, int* rows);
// The window in pixels as the terminal reports it; false when it does not (off a terminal).
bool term_get_pixels(term_stream* stream, int* width, int* height);
// 1-based cursor position asked of the terminal; false off a terminal or without an answer.
bool term_get_cursor(term_stream* stream, int* column, int* row);
bool term_goto(term_stream* stream, int column, int row);  // 1-based
bool term_clear_screen(term_stream* stream);                // whole screen, cursor home
bool term_clear_to_eol(term_stream* stream);
bool term_show_cursor(term_stream* stream, bool visible);
// Scrolls rows top..bottom (1-based, full width) by lines: down for lines > 0, up for lines < 0.
bool term_scroll_rows(term_stream* stream, int top, int bottom, int lines);
// The first title set saves the terminal's own on its title stack; term_restore_title (also run
// at exit) gives it back. False when the stream never had a title of ours.
bool term_set_title(term_stream* stream, const char* title);
bool term_restore_title(term_stream* stream);
bool term_resize(term_stream* stream, int columns, int rows);

// Points a stream at another descriptor and reads the environment again (tests use a pty).
void term_attach(term_stream* stream, int fd);

// The errno of the first write to the stream that failed (output was lost), else 0.
int term_lost_errno(const term_stream* stream);

// Async-signal-safe: writes a held CR, resets the colour to the normal one and writes text.
void term_signal_write(term_stream* stream, const char* text, bool reset_colour);
