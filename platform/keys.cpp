// POSIX key input (see keys.h).
#include "platform/keys.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace {

int g_fd = 0;
int g_queued = -1;  // second code of an extended key
struct termios g_saved;
volatile sig_atomic_t g_raw = 0;

bool is_tty() { return isatty(g_fd) == 1; }

bool enter_raw() {
    if (!is_tty()) return false;
    if (tcgetattr(g_fd, &g_saved) != 0) return false;
    struct termios raw = g_saved;
    // Signals stay on so that Ctrl+C still reaches the break handler.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter reads as 13, as on the Windows console
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(g_fd, TCSANOW, &raw) != 0) return false;
    g_raw = 1;
    return true;
}

void leave_raw() {
    if (g_raw) {
        tcsetattr(g_fd, TCSANOW, &g_saved);
        g_raw = 0;
    }
}

// -1 at end of input or on an error.
int read_byte() {
    for (;;) {
        unsigned char c;
        ssize_t n = read(g_fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool readable_within(int timeout_ms) {
    struct pollfd p = {g_fd, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

struct sequence_key {
    const char* tail;  // bytes after ESC
    int prefix;
    int code;
};

const sequence_key sequence_keys[] = {
    {"[A", 224, 72},  {"[B", 224, 80},  {"[C", 224, 77},  {"[D", 224, 75},  {"OA", 224, 72},
    {"OB", 224, 80},  {"OC", 224, 77},  {"OD", 224, 75},  {"[H", 224, 71},  {"[F", 224, 79},
    {"OH", 224, 71},  {"OF", 224, 79},  {"[1~", 224, 71}, {"[4~", 224, 79}, {"[2~", 224, 82},
    {"[3~", 224, 83}, {"[5~", 224, 73}, {"[6~", 224, 81}, {"OP", 0, 59},    {"OQ", 0, 60},
    {"OR", 0, 61},    {"OS", 0, 62},    {"[15~", 0, 63},  {"[17~", 0, 64},  {"[18~", 0, 65},
    {"[19~", 0, 66},  {"[20~", 0, 67},  {"[21~", 0, 68},  {"[23~", 224, 133}, {"[24~", 224, 134},
};

// After an Esc from a terminal, a sequence that follows at once is one key.
int read_after_escape() {
    char tail[8];
    size_t n = 0;
    while (n < sizeof tail - 1 && readable_within(n == 0 ? 30 : 10)) {
        int c = read_byte();
        if (c < 0) break;
        tail[n++] = static_cast<char>(c);
        if (n == 1 && c != '[' && c != 'O') break;
        if (n > 1 && ((c >= 'A' && c <= 'Z') || c == '~')) break;
    }
    tail[n] = 0;
    if (n == 0) return KEY_ESC;
    for (const sequence_key& k : sequence_keys) {
        if (strcmp(k.tail, tail) == 0) {
            g_queued = k.code;
            return k.prefix;
        }
    }
    return KEY_ESC;  // an unknown sequence counts as Esc and is dropped
}

}  // namespace

void keys_attach(int fd) {
    g_fd = fd < 0 ? 0 : fd;
    g_queued = -1;
}

void keys_discard_pending() {
    g_queued = -1;
    if (is_tty()) tcflush(g_fd, TCIFLUSH);
}

// A terminal in line mode would hold the key back until Enter: wait in key mode.
bool keys_wait(int timeout_ms) {
    if (g_queued >= 0) return true;
    bool raw = !g_raw && enter_raw();
    bool ready = readable_within(timeout_ms);
    if (raw) leave_raw();
    return ready;
}

bool keys_pending() { return keys_wait(0); }

int keys_read() {
    if (g_queued >= 0) {
        int c = g_queued;
        g_queued = -1;
        return c;
    }
    // A held CR belongs on the screen before the program waits.
    term_flush_all();
    bool raw = enter_raw();
    int c = read_byte();
    if (c == KEY_ESC && raw) c = read_after_escape();
    // Enter typed while the terminal was still in line mode arrives as LF; it is still Enter.
    if (c == '\n' && raw) c = '\r';
    leave_raw();
    return c < 0 ? KEY_ESC : c;
}

void keys_restore_terminal() { leave_raw(); }
