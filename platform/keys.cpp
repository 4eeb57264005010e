// POSIX key input (see keys.h).
#include "platform/keys.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace {

int g_fd = 0;
int g_queued = -1;  // second code of an extended key, or a byte read after a lone Esc
struct termios g_saved;
struct termios g_raw_settings;
volatile sig_atomic_t g_raw = 0;
int g_holds = 0;             // nesting of keys_hold
bool g_hold_entered = false;  // the outermost hold switched key mode on

bool is_tty() { return isatty(g_fd) == 1; }

void leave_raw() {
    if (g_raw) {
        tcsetattr(g_fd, TCSANOW, &g_saved);
        g_raw = 0;
    }
}

// A signal that ends or stops the process must not leave the terminal without echo. Only
// signals still at their default action are guarded: a program's own handlers stay in charge.
const int guarded_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP};

void on_guarded_signal(int sig) {
    int saved_errno = errno;
    bool was_raw = g_raw != 0;
    leave_raw();
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    if (sig == SIGTSTP) {
        // Stop now; when continued, take the guard and the key mode back.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(SIGTSTP);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        action.sa_handler = on_guarded_signal;
        action.sa_flags = SA_RESTART;
        sigaction(SIGTSTP, &action, nullptr);
        if (was_raw && tcsetattr(g_fd, TCSANOW, &g_raw_settings) == 0) g_raw = 1;
    } else {
        raise(sig);  // delivered with the default action once this handler returns
    }
    errno = saved_errno;
}

void restore_at_exit() { leave_raw(); }

void install_guards() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    atexit(restore_at_exit);
    for (int sig : guarded_signals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = on_guarded_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(sig, &action, nullptr);
    }
}

// False when key mode is already on (the caller did not switch it) or there is no terminal.
bool enter_raw() {
    if (g_raw || !is_tty()) return false;
    struct termios saved;
    if (tcgetattr(g_fd, &saved) != 0) return false;
    install_guards();
    struct termios raw = saved;
    // Signals stay on so that Ctrl+C still reaches the break handler.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter reads as 13, as on the Windows console
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_saved = saved;
    g_raw_settings = raw;
    // Marked before the switch: a signal arriving just after it must still find the settings to
    // put back (putting them back before the switch is harmless).
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_raw = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (tcsetattr(g_fd, TCSANOW, &raw) != 0) {
        g_raw = 0;
        return false;
    }
    return true;
}

bool g_input_ended = false;  // a read met the end of the input

// -1 at end of input or on an error.
int read_byte() {
    for (;;) {
        unsigned char c;
        ssize_t n = read(g_fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) g_input_ended = true;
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

// After an Esc from a terminal, a sequence that follows at once is one key.
int read_after_escape() {
    char tail[12];
    size_t n = 0;
    while (n < sizeof tail - 1 && readable_within(n == 0 ? 30 : 10)) {
        int c = read_byte();
        if (c < 0) break;
        tail[n++] = static_cast<char>(c);
        if (n == 1 && c != '[' && c != 'O') break;
        if (n == 2 && tail[0] == 'O') break;
        if (n > 1 && ((c >= 'A' && c <= 'Z') || c == '~')) break;
    }
    tail[n] = 0;
    if (n == 0) return KEY_ESC;
    int first = 0, second = 0;
    if (keys_decode_sequence(tail, &first, &second)) {
        g_queued = second;
        return first;
    }
    // Esc and then one byte that is no Alt key: both count, as typed.
    if (n == 1) g_queued = static_cast<unsigned char>(tail[0]);
    return KEY_ESC;  // an unknown longer sequence counts as Esc and is dropped
}

}  // namespace

void keys_attach(int fd) {
    g_fd = fd < 0 ? 0 : fd;
    g_queued = -1;
    g_input_ended = false;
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

bool keys_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

bool keys_input_ended() { return g_input_ended; }

int keys_read() {
    if (g_queued >= 0) {
        int c = g_queued;
        g_queued = -1;
        return c;
    }
    // A held CR belongs on the screen before the program waits.
    term_flush_all();
    bool entered = enter_raw();
    bool raw = g_raw != 0;
    int c = read_byte();
    if (c == KEY_ESC && raw) c = read_after_escape();
    // Enter typed while the terminal was still in line mode arrives as LF; it is still Enter.
    if (c == '\n' && raw) c = '\r';
    if (entered) leave_raw();
    return c < 0 ? KEY_ESC : c;
}

void keys_restore_terminal() { leave_raw(); }

void keys_hold() {
    if (g_holds++ == 0) g_hold_entered = enter_raw();
}

void keys_release() {
    if (g_holds == 0) return;
    if (--g_holds == 0 && g_hold_entered) {
        g_hold_entered = false;
        leave_raw();
    }
}

bool keys_from_terminal() { return is_tty(); }

// ---- Key sequences ------------------------------------------------------------------------------

namespace {

enum key_id { K_UP, K_DOWN, K_RIGHT, K_LEFT, K_HOME, K_END, K_INSERT, K_DELETE, K_PGUP, K_PGDN, K_F1 };

// The two codes of each key as the Windows run-time reads them: plain, with Shift, with Ctrl,
// with Alt.
const unsigned char gray_codes[K_F1][4][2] = {
    {{224, 72}, {224, 72}, {224, 141}, {0, 152}},  // Up
    {{224, 80}, {224, 80}, {224, 145}, {0, 160}},  // Down
    {{224, 77}, {224, 77}, {224, 116}, {0, 157}},  // Right
    {{224, 75}, {224, 75}, {224, 115}, {0, 155}},  // Left
    {{224, 71}, {224, 71}, {224, 119}, {0, 151}},  // Home
    {{224, 79}, {224, 79}, {224, 117}, {0, 159}},  // End
    {{224, 82}, {224, 82}, {224, 146}, {0, 162}},  // Insert
    {{224, 83}, {224, 83}, {224, 147}, {0, 163}},  // Delete
    {{224, 73}, {224, 73}, {224, 132}, {0, 153}},  // PgUp
    {{224, 81}, {224, 81}, {224, 118}, {0, 161}},  // PgDn
};

void codes_of(int key, int modifier, int* first, int* second) {
    if (key < K_F1) {
        *first = gray_codes[key][modifier][0];
        *second = gray_codes[key][modifier][1];
        return;
    }
    int f = key - K_F1;  // 0 for F1
    if (f < 10) {
        static const int base[4] = {59, 84, 94, 104};
        *first = 0;
        *second = base[modifier] + f;
    } else {
        static const int base[4] = {133, 135, 137, 139};
        *first = 224;
        *second = base[modifier] + (f - 10);
    }
}

// The xterm modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...) as an index into the code table;
// Ctrl wins over Alt, Alt over Shift, as one code can carry only one.
int modifier_index(int parameter) {
    if (parameter < 2) return 0;
    int bits = parameter - 1;
    if (bits & 4) return 2;
    if (bits & 2) return 3;
    return 1;
}

// The letters and digits by their Alt scan codes.
const char alt_letters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";  // from scan code 16
const int alt_letters_first = 16;

int alt_scan_code(int c) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c >= 'a' && c <= 'z') {
        for (int i = 0; i < static_cast<int>(sizeof alt_letters - 1); i++)
            if (alt_letters[i] == c) return alt_letters_first + i;
        return 0;
    }
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    if (c == '\r' || c == '\n') return 28;   // Alt+Enter
    if (c == 127 || c == 8) return 14;       // Alt+Backspace
    return 0;
}

}  // namespace

bool keys_decode_sequence(const char* tail, int* first, int* second) {
    if (tail == nullptr || first == nullptr || second == nullptr) return false;
    size_t n = strlen(tail);
    if (n == 1) {
        int scan = alt_scan_code(static_cast<unsigned char>(tail[0]));
        if (scan == 0) return false;
        *first = 0;
        *second = scan;
        return true;
    }
    if (n < 2 || (tail[0] != '[' && tail[0] != 'O')) return false;
    if (strcmp(tail, "[Z") == 0) {  // Shift+Tab
        *first = 0;
        *second = 15;
        return true;
    }
    char final_char = tail[n - 1];
    auto letter_key = [](char c) {
        switch (c) {
            case 'A': return static_cast<int>(K_UP);
            case 'B': return static_cast<int>(K_DOWN);
            case 'C': return static_cast<int>(K_RIGHT);
            case 'D': return static_cast<int>(K_LEFT);
            case 'H': return static_cast<int>(K_HOME);
            case 'F': return static_cast<int>(K_END);
            case 'P': return K_F1 + 0;
            case 'Q': return K_F1 + 1;
            case 'R': return K_F1 + 2;
            case 'S': return K_F1 + 3;
            default: return -1;
        }
    };
    if (tail[0] == 'O') {
        if (n != 2) return false;
        int key = letter_key(final_char);
        if (key < 0) return false;
        codes_of(key, 0, first, second);
        return true;
    }
    // "[[A" to "[[E": F1 to F5 of the Linux console.
    if (n == 3 && tail[1] == '[') {
        if (final_char < 'A' || final_char > 'E') return false;
        codes_of(K_F1 + (final_char - 'A'), 0, first, second);
        return true;
    }
    // "[" parameters (digits, at most one ";") and a final character.
    int params[2] = {-1, -1};
    int count = 0;
    for (size_t i = 1; i + 1 < n; i++) {
        char c = tail[i];
        if (c >= '0' && c <= '9') {
            if (count == 0) count = 1;
            int& p = params[count - 1];
            p = (p < 0 ? 0 : p) * 10 + (c - '0');
            if (p > 999) return false;
        } else if (c == ';' && count <= 1) {
            if (count == 0) params[0] = 1;
            count = 2;
        } else {
            return false;
        }
    }
    int modifier = modifier_index(count == 2 ? params[1] : 0);
    int key = -1;
    if (final_char == '~') {
        switch (params[0]) {
            case 1: case 7: key = K_HOME; break;
            case 2: key = K_INSERT; break;
            case 3: key = K_DELETE; break;
            case 4: case 8: key = K_END; break;
            case 5: key = K_PGUP; break;
            case 6: key = K_PGDN; break;
            case 11: case 12: case 13: case 14: case 15: key = K_F1 + (params[0] - 11); break;
            case 17: case 18: case 19: case 20: case 21: key = K_F1 + 5 + (params[0] - 17); break;
            case 23: case 24: key = K_F1 + 10 + (params[0] - 23); break;
            default: return false;
        }
    } else {
        key = letter_key(final_char);
        if (key < 0 || (params[0] > 1)) return false;
    }
    codes_of(key, modifier, first, second);
    return true;
}

int keys_alt_char(int scan_code) {
    if (scan_code >= alt_letters_first && scan_code < alt_letters_first + static_cast<int>(sizeof alt_letters - 1))
        return alt_letters[scan_code - alt_letters_first];
    if (scan_code >= 120 && scan_code <= 128) return '1' + (scan_code - 120);
    if (scan_code == 129) return '0';
    return 0;
}
