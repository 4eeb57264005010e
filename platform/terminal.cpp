// POSIX console stream layer (see terminal.h).
#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// Turns program text and console operations into bytes for standard output and standard error,
// with one state record per stream. Text passes through term_write, which joins CR LF, holds back
// an unfinished UTF-8 sequence and collects output in out_buffer; cursor movement, colour and
// title operations build an escape sequence and send it through write_escape, which first settles
// what is held. Both flush stdio before writing, so that mixed output keeps its order. init
// examines the descriptor and the environment at first use and registers the exit flush;
// term_attach makes it run again.
struct term_stream {
    int fd;
    int which;
    bool ready;
    bool tty;
    bool colour;
    bool utf8;
    uint16_t attribute;
    volatile sig_atomic_t held_cr;
    unsigned char partial[4];  // start of a UTF-8 sequence cut by the end of a write
    int partial_len;
    int partial_need;
    int lost_errno;  // why the first write that failed failed; 0 while nothing was lost
};

namespace {

term_stream g_out = {1, TERM_STDOUT, false, false, false, false, 7, 0, {0, 0, 0, 0}, 0, 0, 0};
term_stream g_err = {2, TERM_STDERR, false, false, false, false, 7, 0, {0, 0, 0, 0}, 0, 0, 0};
bool g_exit_hook = false;

// Glyphs of CP437 bytes 0x80-0xFF as UTF-8.
const char* const cp437_high[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\xC2\xA0",
};

// The first of the three variables that is set and not empty decides alone: with LC_ALL=C, a LANG
// of en_US.UTF-8 is not looked at. Both "utf8" and "UTF-8" are accepted, in either case.
bool env_says_utf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* v = getenv(name);
        if (v == nullptr || *v == 0) continue;
        for (const char* p = v; *p; ++p) {
            if ((p[0] == 'u' || p[0] == 'U') && (p[1] == 't' || p[1] == 'T') && (p[2] == 'f' || p[2] == 'F')) {
                const char* q = p + 3;
                if (*q == '-') ++q;
                if (*q == '8') return true;
            }
        }
        return false;
    }
    return false;
}

// Streams that were never used are skipped, so exit neither examines them nor writes to them. The
// flush comes before the colour reset because the reset would leave a held CR in place.
void exit_flush() {
    term_stream* streams[] = {&g_out, &g_err};
    for (term_stream* s : streams) {
        if (!s->ready) continue;
        term_flush(s);
        if (s->colour && s->attribute != 7) term_set_attribute(s, 7);
    }
}

void init(term_stream* s) {
    if (s->ready) return;
    s->ready = true;
    int saved_errno = errno;  // asking is no failure: the last error stays what it was
    s->tty = isatty(s->fd) == 1;
    errno = saved_errno;
    const char* no_colour = getenv("NO_COLOR");
    const char* force = getenv("CLICOLOR_FORCE");
    // NO_COLOR wins over CLICOLOR_FORCE when both are set, and a force value of "0" counts as
    // unset.
    if (no_colour != nullptr && *no_colour != 0)
        s->colour = false;
    else if (force != nullptr && *force != 0 && strcmp(force, "0") != 0)
        s->colour = true;
    else
        s->colour = s->tty;
    s->utf8 = s->tty && env_says_utf8();
    if (!g_exit_hook) {
        g_exit_hook = true;
        atexit(exit_flush);
    }
}

// Keeps the order with anything written through stdio on the same descriptor.
void sync_stdio(const term_stream* s) {
    if (s->fd == 1) fflush(stdout);
    if (s->fd == 2) fflush(stderr);
}

// write may take only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. On false, part of the data may already be out.
bool write_all(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes to the stream's descriptor; a failure is kept so that the program can say so at the end.
bool stream_write(term_stream* s, const char* data, size_t length) {
    if (write_all(s->fd, data, length)) return true;
    // Later failures do not replace the first cause. EIO stands in if errno holds 0, since 0 here
    // means that nothing was lost.
    if (s->lost_errno == 0) s->lost_errno = errno != 0 ? errno : EIO;
    return false;
}

// Collects output bytes and writes them in chunks.
struct out_buffer {
    term_stream* s;
    char data[4096];
    size_t used;
    bool ok;
    // Fills the buffer and writes it out each time it becomes full, so input longer than the
    // buffer is no problem. No destructor flushes the rest: whoever uses the object must call
    // flush at the end and then read ok.
    void put(const char* p, size_t n) {
        while (n > 0) {
            size_t room = sizeof data - used;
            size_t take = n < room ? n : room;
            memcpy(data + used, p, take);
            used += take;
            p += take;
            n -= take;
            if (used == sizeof data) flush();
        }
    }
    void put(char c) { put(&c, 1); }
    void glyph(unsigned char b) {
        if (b >= 0x80) {
            const char* g = cp437_high[b - 0x80];
            put(g, strlen(g));
        } else {
            put(static_cast<char>(b));
        }
    }
    void flush() {
        if (used > 0 && !stream_write(s, data, used)) ok = false;
        used = 0;
    }
};

// A sequence that turned out broken shows byte by byte as CP437: a held 0xC3 followed by "A" comes
// out as "├", and the "A" then takes term_write's normal path.
void drop_partial(term_stream* s, out_buffer& ob) {
    for (int i = 0; i < s->partial_len; ++i) ob.glyph(s->partial[i]);
    s->partial_len = 0;
    s->partial_need = 0;
}

// After four of the lead bytes the second byte has a narrower range: 0xE0 and 0xF0 would otherwise
// allow overlong forms, 0xED surrogates (0xED 0xA0 starts U+D800) and 0xF4 values above U+10FFFF.
// Later bytes need only lie in 0x80-0xBF.
bool continuation_fits(const term_stream* s, unsigned char b) {
    if (b < 0x80 || b > 0xBF) return false;
    if (s->partial_len != 1) return true;
    switch (s->partial[0]) {
    case 0xE0: return b >= 0xA0;
    case 0xED: return b <= 0x9F;
    case 0xF0: return b >= 0x90;
    case 0xF4: return b <= 0x8F;
    default: return true;
    }
}

// 0 marks a byte that cannot start a sequence: a stray continuation byte, 0xC0 and 0xC1 (overlong
// forms only) or 0xF5 and above. ASCII also gives 0, but term_write has dealt with it before
// asking.
int sequence_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// A held-back CR goes out first unless the sequence is a colour change: clearing to the end of
// the line or moving the cursor after "\r" must act at the start of the row. A colour change does
// not move the cursor, so "\r", colour, "\n" still joins into one line end.
bool write_escape(term_stream* s, const char* text, bool keep_cr = false) {
    init(s);
    if (s->partial_len > 0 || (s->held_cr && !keep_cr)) {
        out_buffer ob{s, {}, 0, true};
        drop_partial(s, ob);
        if (s->held_cr && !keep_cr) {
            s->held_cr = 0;
            ob.put('\r');
        }
        ob.flush();
    }
    sync_stdio(s);
    return stream_write(s, text, strlen(text));
}

// The terminal's line discipline must not echo or wait for a line while it answers a query.
bool query_cursor(int fd, int* column, int* row) {
    struct termios saved;
    if (tcgetattr(fd, &saved) != 0) return false;
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0, read returns at once with what is there; the waiting is left to poll, which
    // can keep to a deadline.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
    bool ok = write_all(fd, "\x1b[6n", 4);
    char reply[32];
    size_t got = 0;
    bool done = false;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (ok && !done && got < sizeof reply - 1) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        // The 300 ms cover the whole reply and not each byte, so a terminal that does not answer,
        // or keeps sending other input, cannot hold the program longer.
        if (elapsed >= 300) break;
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(300 - elapsed));
        if (r <= 0) {
            if (r < 0 && errno == EINTR) continue;
            break;
        }
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) break;
        if (got == 0 && c != '\x1b') continue;  // typed ahead: not ours
        reply[got++] = c;
        if (c == 'R') done = true;
    }
    tcsetattr(fd, TCSANOW, &saved);
    if (!done) return false;
    reply[got] = 0;
    int r = 0, c = 0;
    if (sscanf(reply, "\x1b[%d;%dR", &r, &c) != 2 || r < 1 || c < 1) return false;
    *row = r;
    *column = c;
    return true;
}

}  // namespace

term_stream* term_stream_get(int which) {
    term_stream* s = which == TERM_STDOUT ? &g_out : which == TERM_STDERR ? &g_err : nullptr;
    if (s != nullptr) init(s);
    return s;
}

int term_fd(const term_stream* stream) { return stream != nullptr ? stream->fd : -1; }

bool term_is_terminal(const term_stream* stream) {
    if (stream == nullptr) return false;
    init(const_cast<term_stream*>(stream));
    return stream->tty;
}

bool term_uses_colour(const term_stream* stream) {
    if (stream == nullptr) return false;
    init(const_cast<term_stream*>(stream));
    return stream->colour;
}

bool term_is_utf8(const term_stream* stream) {
    if (stream == nullptr) return false;
    init(const_cast<term_stream*>(stream));
    return stream->utf8;
}

bool term_is_open(const term_stream* stream) {
    return stream != nullptr && fcntl(stream->fd, F_GETFD) != -1;
}

bool term_write(term_stream* s, const char* data, size_t length) {
    if (s == nullptr || (data == nullptr && length > 0)) return false;
    init(s);
    sync_stdio(s);
    out_buffer ob{s, {}, 0, true};
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        // A partial sequence is settled before the CR logic. The byte that breaks it is not lost:
        // it falls through and is handled as a fresh one, so a broken sequence followed by "\r"
        // still holds the CR.
        if (s->partial_len > 0) {
            if (continuation_fits(s, b)) {
                s->partial[s->partial_len++] = b;
                if (s->partial_len == s->partial_need) {
                    ob.put(reinterpret_cast<const char*>(s->partial), static_cast<size_t>(s->partial_len));
                    s->partial_len = 0;
                    s->partial_need = 0;
                }
                continue;
            }
            drop_partial(s, ob);
        }
        // Only a CR directly before LF disappears: for "\r\r\n" the first CR is written when the
        // second arrives, the second is then held and joined, and the output is "\r\n".
        if (s->held_cr) {
            s->held_cr = 0;
            if (b == '\n') {
                ob.put('\n');
                continue;
            }
            ob.put('\r');
        }
        if (b == '\r') {
            s->held_cr = 1;
            continue;
        }
        if (b < 0x80 || !s->utf8) {
            ob.put(static_cast<char>(b));
            continue;
        }
        int need = sequence_length(b);
        if (need == 0) {
            ob.glyph(b);
            continue;
        }
        // From here the sequence waits in the stream, not in this call, so a character split
        // between two writes still comes out whole.
        s->partial[0] = b;
        s->partial_len = 1;
        s->partial_need = need;
    }
    ob.flush();
    return ob.ok;
}

bool term_puts(term_stream* stream, const char* text) {
    if (text == nullptr) return false;
    return term_write(stream, text, strlen(text));
}

bool term_flush(term_stream* s) {
    if (s == nullptr) return false;
    init(s);
    sync_stdio(s);
    out_buffer ob{s, {}, 0, true};
    drop_partial(s, ob);
    if (s->held_cr) {
        s->held_cr = 0;
        ob.put('\r');
    }
    ob.flush();
    return ob.ok;
}

int term_lost_errno(const term_stream* s) { return s != nullptr ? s->lost_errno : 0; }

void term_flush_all() {
    term_flush(&g_out);
    term_flush(&g_err);
}

size_t term_sgr_for_attribute(uint16_t attribute, char* out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    // Windows nibbles are BGR with intensity in bit 3; ANSI indexes are RGB.
    auto rgb = [](unsigned v) { return ((v & 1u) << 2) | (v & 2u) | ((v & 4u) >> 2); };
    unsigned fg = attribute & 0x0Fu;
    unsigned bg = (attribute >> 4) & 0x0Fu;
    // The leading 0 resets everything, so a sequence does not depend on the colours before it.
    // Attribute 0x1E has fg 14 and bg 1: rgb gives 3 and 4, the codes are 93 and 44, and the text
    // is ESC "[0;93;44m".
    char text[48] = "\x1b[0";
    size_t n = 3;
    auto add = [&](unsigned code) { n += static_cast<size_t>(snprintf(text + n, sizeof text - n, ";%u", code)); };
    // Grey on black is the normal colour: it leaves the terminal's own colours.
    if (fg != 7 || bg != 0) add((fg & 8u) ? 90 + rgb(fg) : 30 + rgb(fg));
    if (bg != 0) add((bg & 8u) ? 100 + rgb(bg) : 40 + rgb(bg));
    if (attribute & 0x8000u) add(4);  // underscore
    if (attribute & 0x4000u) add(7);  // reverse video
    text[n++] = 'm';
    text[n] = 0;
    size_t copy = n < size - 1 ? n : size - 1;
    memcpy(out, text, copy);
    out[copy] = 0;
    return copy;
}

void term_set_attribute(term_stream* s, uint16_t attribute) {
    if (s == nullptr) return;
    init(s);
    s->attribute = attribute;
    if (!s->colour) return;
    char sgr[48];
    term_sgr_for_attribute(attribute, sgr, sizeof sgr);
    write_escape(s, sgr, true);
}

uint16_t term_get_attribute(const term_stream* s) { return s != nullptr ? s->attribute : 0; }

bool term_get_size(term_stream* s, int* columns, int* rows) {
    if (s == nullptr) return false;
    init(s);
    int c = 80, r = 25;
    if (s->tty) {
        struct winsize ws;
        // A size of 0 in either direction counts as unknown. The caller's values are then left
        // unchanged, and the 80 x 25 default is not used for a terminal.
        if (ioctl(s->fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
        c = ws.ws_col;
        r = ws.ws_row;
    }
    if (columns) *columns = c;
    if (rows) *rows = r;
    return true;
}

bool term_get_pixels(term_stream* s, int* width, int* height) {
    struct winsize ws;
    memset(&ws, 0, sizeof ws);
    if (ioctl(term_fd(s), TIOCGWINSZ, &ws) != 0) return false;
    if (width) *width = ws.ws_xpixel;
    if (height) *height = ws.ws_ypixel;
    return true;
}

bool term_get_cursor(term_stream* s, int* column, int* row) {
    if (s == nullptr || column == nullptr || row == nullptr) return false;
    init(s);
    if (!s->tty) return false;
    // Held bytes must go out first, or the position reported would be the one before them.
    term_flush(s);
    return query_cursor(s->fd, column, row);
}

bool term_goto(term_stream* s, int column, int row) {
    if (s == nullptr || !term_is_terminal(s)) return false;
    if (column < 1) column = 1;
    if (row < 1) row = 1;
    char text[40];
    snprintf(text, sizeof text, "\x1b[%d;%dH", row, column);
    return write_escape(s, text);
}

bool term_clear_screen(term_stream* s) {
    if (s == nullptr || !term_is_terminal(s)) return false;
    return write_escape(s, "\x1b[2J\x1b[H");
}

bool term_clear_to_eol(term_stream* s) {
    if (s == nullptr || !term_is_terminal(s)) return false;
    return write_escape(s, "\x1b[K");
}

bool term_show_cursor(term_stream* s, bool visible) {
    if (s == nullptr || !term_is_terminal(s)) return false;
    return write_escape(s, visible ? "\x1b[?25h" : "\x1b[?25l");
}

bool term_scroll_rows(term_stream* s, int top, int bottom, int lines) {
    if (s == nullptr || !term_is_terminal(s)) return false;
    if (top < 1 || bottom < top || lines == 0) return false;
    int n = lines < 0 ? -lines : lines;
    // The literals below are split because "\x1b7" would be read as one hexadecimal escape. For
    // rows 2 to 10 and lines -3 the text is ESC "7", ESC "[2;10r", ESC "[3S", ESC "[r", ESC "8".
    char text[80];
    // The scroll region moves the cursor home; save and restore it around the scroll.
    snprintf(text, sizeof text, "\x1b" "7\x1b[%d;%dr\x1b[%d%c\x1b[r\x1b" "8", top, bottom, n, lines < 0 ? 'S' : 'T');
    return write_escape(s, text);
}

namespace {

// The stream whose title we changed; the terminal keeps the title it had on its title stack.
term_stream* g_titled = nullptr;

// Registered after exit_flush, it runs before it, as atexit handlers run in reverse order. After
// an explicit restore g_titled is null and this does nothing.
void restore_title_at_exit() { term_restore_title(g_titled); }

}  // namespace

bool term_set_title(term_stream* s, const char* title) {
    if (s == nullptr || title == nullptr || !term_is_terminal(s)) return false;
    if (g_titled == nullptr) {
        // Push the user's title once; it comes back when the program ends, whichever way.
        if (!write_escape(s, "\x1b[22;0t")) return false;
        g_titled = s;
        atexit(restore_title_at_exit);
    }
    char text[300] = "\x1b]0;";
    size_t n = 4;
    // Control characters are left out, since a BEL or ESC in the title would end the sequence
    // early. Two places stay free for the closing BEL and the terminator, which leaves 294 bytes
    // of title.
    for (const char* p = title; *p && n < sizeof text - 2; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7f) text[n++] = *p;
    text[n++] = '\a';
    text[n] = 0;
    return write_escape(s, text);
}

bool term_restore_title(term_stream* s) {
    if (s == nullptr || s != g_titled) return false;
    g_titled = nullptr;
    return write_escape(s, "\x1b[23;0t");
}

bool term_resize(term_stream* s, int columns, int rows) {
    if (s == nullptr || !term_is_terminal(s) || columns < 1 || rows < 1) return false;
    char text[48];
    snprintf(text, sizeof text, "\x1b[8;%d;%dt", rows, columns);
    return write_escape(s, text);
}

void term_attach(term_stream* s, int fd) {
    if (s == nullptr) return;
    s->fd = fd;
    // Makes the init below look at the new descriptor; without this it would return at once. What
    // was held for the old descriptor is dropped, not written.
    s->ready = false;
    s->lost_errno = 0;
    s->held_cr = 0;
    s->partial_len = 0;
    s->partial_need = 0;
    s->attribute = 7;
    init(s);
}

// Goes straight to write, without stdio, init or out_buffer, since the signal may have interrupted
// any of them. A stream not yet set up gets no colour reset, as its colour flag is not known.
void term_signal_write(term_stream* s, const char* text, bool reset_colour) {
    if (s == nullptr) return;
    if (s->held_cr) {
        s->held_cr = 0;
        (void)!write(s->fd, "\r", 1);
    }
    if (reset_colour) {
        s->attribute = 7;
        if (s->ready && s->colour) (void)!write(s->fd, "\x1b[0m", 4);
    }
    if (text != nullptr) {
        size_t n = 0;
        while (text[n]) ++n;
        write_all(s->fd, text, n);
    }
}
