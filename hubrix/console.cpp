// The console exports: one console record for the whole library, over the platform's console
// stream layer (SGR and CSI sequences on a terminal, plain text otherwise) and its key input.
//
// This platform has no console to allocate and no console window: OpenConsole finds the
// standard streams the process already has, and the window exports give the answers of a
// machine without a console window (no handle, nothing shown or hidden).
#include "hubrix/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/keys.h"
#include "platform/terminal.h"
#include "hubrix/hubrix145.h"
#include "hubrix/ole.h"

namespace hubrix {

namespace {

struct console_state {
    int16_t allocated = 0;  // never set here: the process always had its streams
    int16_t open = 0;
    int16_t html = 0;
    int input = -1;                  // descriptor of standard input, -1 when none is stored
    term_stream* output = nullptr;   // every write, colour and cursor call uses it
    term_stream* error = nullptr;
    bool cursor_visible = true;
    std::string title;
};

console_state g_console;
int g_input_fd = 0;  // tests read from a pipe instead

term_stream* standard_output() {
    term_stream* s = term_stream_get(TERM_STDOUT);
    return s && term_is_open(s) ? s : nullptr;
}

bool write_bytes(const char* data, size_t length) {
    if (!g_console.output || length == 0) return false;
    return term_write(g_console.output, data, length);
}

}  // namespace

void console_attach_input(int fd) {
    g_input_fd = fd < 0 ? 0 : fd;
    keys_attach(fd);
}

void console_reset() { g_console = console_state(); }

bool console_write(const char* data, size_t length) { return data && write_bytes(data, length); }

bool console_input_is_terminal() { return isatty(g_input_fd) == 1; }

intptr_t OpenConsole(void) {
    g_console.input = fcntl(g_input_fd, F_GETFD) != -1 ? g_input_fd : -1;
    g_console.error = term_stream_get(TERM_STDERR);
    term_stream* out = standard_output();
    if (!out) return 0;
    g_console.output = out;
    g_console.open = 1;
    return reinterpret_cast<intptr_t>(out);
}

int32_t CloseConsole(void) {
    g_console.open = 0;
    g_console.allocated = 0;
    if (g_console.output) term_flush(g_console.output);
    // The streams stay the process's own; later writes go nowhere until the console is opened again.
    g_console.output = nullptr;
    g_console.error = nullptr;
    g_console.input = -1;
    return 0;  // there was no allocated console to free
}

VARIANT_BOOL ConsoleOpen(void) { return vb_bool(g_console.open != 0); }
VARIANT_BOOL InNativeConsole(void) { return vb_bool(g_console.allocated == 0); }
intptr_t GetConsoleHandle(void) { return 0; }

int16_t SetConsoleHTML(int32_t flag) {
    g_console.html = flag_set(flag) ? 1 : 0;
    return g_console.html;
}

VARIANT_BOOL Writes(const char* text) {
    if (!g_console.output || !text) return VB_FALSE;
    return vb_bool(write_bytes(text, strlen(text)));
}

VARIANT_BOOL WriteLn(const char* text) {
    if (!g_console.output) return VB_FALSE;
    if (text) write_bytes(text, strlen(text));
    const char* end = g_console.html ? "<br>\r\n" : "\r\n";
    return vb_bool(write_bytes(end, strlen(end)));
}

VARIANT_BOOL WriteF(const char* format, ...) {
    if (!format || !g_console.output) return VB_FALSE;
    char buffer[1025] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);  // longer output is cut at 1024 bytes
    va_end(args);
    return vb_bool(write_bytes(buffer, strlen(buffer)));
}

BSTR ReadLn(int32_t maximum) {
    if (g_console.input < 0 || maximum <= 0) return nullptr;
    SetLastError(0);
    term_flush_all();
    std::string bytes;
    while (bytes.size() < static_cast<size_t>(maximum)) {
        char c;
        ssize_t n = read(g_console.input, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1) break;  // end of input, or a read that failed: nothing more was read
        bytes.push_back(c);
    }
    return bstr_of(bytes.c_str());  // up to the first zero byte
}

int16_t InKey(int32_t) {
    if (g_console.input < 0) return 0;
    return keys_pending() ? 1 : 0;
}

int16_t Pause(const char* message) {
    if (!g_console.output) return -1;
    if (message && *message) WriteLn(message);
    // Without an input handle no key can ever come.
    if (g_console.input < 0) return 0;
    term_flush_all();
    while (!keys_wait(100)) {
    }
    WriteLn("");
    return 1;
}

int32_t Cls(void) {
    if (!g_console.output) {
        g_console.output = standard_output();
        g_console.error = term_stream_get(TERM_STDERR);
        if (g_console.output) g_console.open = 1;
    }
    if (!g_console.output) return 0;
    return term_clear_screen(g_console.output) ? 1 : 0;
}

int32_t SetConsoleAttributes(int32_t foreground, int32_t background) {
    if (!g_console.output) g_console.output = standard_output();
    if (!g_console.output) return 0;
    term_set_attribute(g_console.output, static_cast<uint16_t>((foreground & 0x0F) | (background & 0xF0)));
    return 1;
}

int32_t ClearConsoleAttributes(void) { return SetConsoleAttributes(7, 0); }

VARIANT_BOOL setConsoleTitle(const char* text) {
    if (!text || !*text) return VB_FALSE;
    g_console.title = text;
    term_stream* out = g_console.output ? g_console.output : standard_output();
    if (out) term_set_title(out, text);
    return VB_TRUE;
}

BSTR getConsoleTitle(void) {
    // A terminal's title cannot be read back: the library answers the one it set.
    return bstr_of(g_console.title.substr(0, 1023).c_str());
}

int32_t ShowConsole(void) { return 0; }
int32_t HideConsole(void) { return 0; }
int32_t SetConsoleVisible(int32_t) { return 0; }
VARIANT_BOOL IsConsoleVisible(void) { return VB_FALSE; }

int16_t WhereX(void) {
    int column = 0, row = 0;
    if (!g_console.output || !term_get_cursor(g_console.output, &column, &row)) return 0;
    return static_cast<int16_t>(column);
}

int16_t WhereY(void) {
    int column = 0, row = 0;
    if (!g_console.output || !term_get_cursor(g_console.output, &column, &row)) return 0;
    return static_cast<int16_t>(row);
}

int32_t GotoXY(int32_t column, int32_t row) {
    if (!g_console.output) return 0;
    int16_t x = low16(column), y = low16(row);
    return term_goto(g_console.output, x < 1 ? 1 : x, y < 1 ? 1 : y) ? 1 : 0;
}

int32_t SetCursorVisible(int32_t flag) {
    if (!g_console.output) return 0;
    g_console.cursor_visible = flag_set(flag);
    return term_show_cursor(g_console.output, g_console.cursor_visible) ? 1 : 0;
}

VARIANT_BOOL IsCursorVisible(void) { return vb_bool(g_console.output && g_console.cursor_visible); }

int32_t FlushConsole(void) {
    if (!g_console.output) return 0;
    return term_flush(g_console.output) ? 1 : 0;
}

void PrintDebug(const char*) {
    // No debugger listens for debug strings on this platform.
}

void ExitProgram(int32_t code) {
    CloseConsole();
    term_flush_all();
    exit(code);
}

}  // namespace hubrix
