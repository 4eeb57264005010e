// Console library over the terminal layer (see console.h).
#include "lib/console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/numbers.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/keys.h"

// Gives programs coloured text, cursor control, clearing, scrolling, key waits and an interrupt
// message on a terminal, by turning requests into calls on the terminal stream kept in g_console.
// EnsureConsole fills that state; colour and cursor routines reach the stream through
// output_stream, which falls back to standard output, so they can run before it was called.
// Formatted text passes from ConsolePrintf through ConsoleVPrintf to SafeWriteFile. Colours form
// one attribute, foreground in the low four bits and background in the next four, which the colour
// routines read and rewrite. Requests that need a window or the screen's contents return failure
// values.
console_state g_console = {0, nullptr, nullptr, nullptr, {0}, 0, 20};

const char* const console_colour_names[16] = {
    "BLACK",    "DARKBLUE", "DARKGREEN", "DARKCYAN", "DARKRED", "DARKMAGENTA", "DARKYELLOW", "GREY",
    "DARKGREY", "BLUE",     "GREEN",     "CYAN",     "RED",     "MAGENTA",     "YELLOW",     "WHITE",
};

namespace {

const int printf_limit = 10204;
const size_t write_piece = 52224;

// Stores the stream without setting open, so output being set does not mean that EnsureConsole
// succeeded.
console_handle output_stream() {
    if (g_console.output == nullptr) g_console.output = term_stream_get(TERM_STDOUT);
    return g_console.output;
}

// Opens the console when no output is stored; false (after the report) when there is none.
bool have_output() {
    if (g_console.output == nullptr && EnsureConsole(0) == nullptr) {
        ShowLastError("Failed to open the console", 1);
        return false;
    }
    return true;
}

bool ascii_equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower_ascii(static_cast<unsigned char>(*a)) != tolower_ascii(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

void sleep_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time still left back into t, so a sleep cut short by a signal goes on
    // with the remainder.
    while (nanosleep(&t, &t) != 0) {
    }
}

// The key settings are restored first because the process ends here without its normal clean-up.
// CtrlBreakHandler answers 0 for event 1, so the default action is put back and SIGINT raised
// again; it stays blocked until this handler returns and then ends the program as a real
// interrupt, which the parent process can see.
void on_interrupt(int) {
    keys_restore_terminal();
    if (CtrlBreakHandler(1)) return;
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
}

}  // namespace

// ---- Opening and handles ----------------------------------------------------------------------

console_handle EnsureConsole(int force) {
    if (g_console.open && !force) return g_console.output;
    term_stream* out = term_stream_get(TERM_STDOUT);
    g_console.window = GetConsoleHwnd();
    g_console.input = nullptr;
    // Stored even when the stream turns out not to be open, whereas open is then 0, so a later
    // call looks at the stream again.
    g_console.output = out;
    if (!term_is_open(out)) {
        g_console.open = 0;
        return nullptr;
    }
    g_console.open = 1;
    return out;
}

// Clears only the flag: the stream stays stored, and the next EnsureConsole fills the state anew.
void CloseConsole() { g_console.open = 0; }

console_window GetConsoleHwnd() { return FindConsoleWindow(); }

// A terminal has no window that the program could find or move.
console_window FindConsoleWindow() { return nullptr; }

// The title the user had before ours, not a name of ours: the program is ending.
void ResetConsoleTitle() { term_restore_title(output_stream()); }

int ConsoleExitCode(const char* program, int code) {
    term_stream* out = term_stream_get(TERM_STDOUT);
    term_flush_all();
    int lost = term_lost_errno(out);
    // Text printed through stdio has its own buffer, so it is flushed and checked separately. EIO
    // stands in when errno holds no reason.
    if (lost == 0 && (fflush(stdout) != 0 || ferror(stdout))) lost = errno != 0 ? errno : EIO;
    if (lost == 0) return code;
    char text[512];
    snprintf(text, sizeof text, "%s: output lost: cannot write standard output: %s\n", program ? program : "moxel",
             strerror(lost));
    term_stream* err = term_stream_get(TERM_STDERR);
    term_puts(err, text);
    term_flush(err);
    return code == 0 ? 1 : code;
}

// ---- Output -----------------------------------------------------------------------------------

int ConsoleVPrintf(const char* format, va_list args) {
    if (!have_output()) return 0;
    if (format == nullptr) return 0;
    char* buffer = static_cast<char*>(calloc(printf_limit + 1, 1));
    if (buffer == nullptr) return 0;
    // vsnprintf returns the full length the text would need: 10204 fits exactly, 10205 writes the
    // first 10204 characters and makes the result -1. The result speaks of formatting only, not of
    // whether the write succeeded.
    int n = vsnprintf(buffer, printf_limit + 1, format, args);
    int result = n;
    if (n < 0) {
        buffer[0] = 0;
        result = -1;
    } else if (n > printf_limit) {
        result = -1;  // cut to the buffer
    }
    SafeWriteFile(buffer);
    free(buffer);
    return result;
}

int ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = ConsoleVPrintf(format, args);
    va_end(args);
    return n;
}

bool SafeWriteFile(const char* text) {
    if (!have_output()) return false;
    if (text == nullptr) return false;
    size_t length = strlen(text);
    size_t done = 0;
    // The test comes last, so term_write is called once even for an empty text. A text of 60000
    // bytes goes out as 52224 and then 7776.
    do {
        size_t piece = length - done < write_piece ? length - done : write_piece;
        if (!term_write(g_console.output, text + done, piece)) {
            ShowLastError("SafeWriteFile: Console not open", 1);
            return false;
        }
        done += piece;
    } while (done < length);
    return true;
}

void print_repeat(char c, int count, int newline) {
    term_stream* out = term_stream_get(TERM_STDOUT);
    if (count > 0) {
        char* buffer = static_cast<char*>(malloc(static_cast<size_t>(count)));
        if (buffer != nullptr) {
            memset(buffer, c, static_cast<size_t>(count));
            term_write(out, buffer, static_cast<size_t>(count));
            free(buffer);
        } else {
            for (int i = 0; i < count; ++i) term_write(out, &c, 1);
        }
    }
    if (newline) term_write(out, "\n", 1);
}

// ---- Colours ----------------------------------------------------------------------------------

uint8_t ColourFromName(const char* name) {
    if (name == nullptr || *name == 0) return 0;
    if (ascii_equal_nocase(name, "white")) return 15;
    if (ascii_equal_nocase(name, "gray") || ascii_equal_nocase(name, "grey")) return 7;
    if (ascii_equal_nocase(name, "darkgrey") || ascii_equal_nocase(name, "darkgray")) return 8;
    for (int i = 0; i < 16; ++i)
        if (ascii_equal_nocase(name, console_colour_names[i])) return static_cast<uint8_t>(i);
    // Numbers are cut to 8 bits: "300" gives 44 and "-1" gives 255. A name that is neither known
    // nor numeric ends as 7, grey, while an empty one gave 0, black.
    if (is_numeric_text(name)) {
        unsigned long long v = strtoull(name, nullptr, 10);
        if (*name == '-') v = 0ULL - strtoull(name + 1, nullptr, 10);
        return static_cast<uint8_t>(v & 0xFFu);
    }
    return 7;
}

// Only the low four bits of the colour survive the shift: 4 becomes 64, and 17 becomes 16, the
// same as 1.
uint8_t BackgroundFromName(const char* name) { return static_cast<uint8_t>((ColourFromName(name) * 16u) & 0xFFu); }

void SetTextAttribute(uint16_t attribute) { term_set_attribute(output_stream(), attribute); }

uint16_t GetTextAttribute() { return term_get_attribute(output_stream()); }

// The background bits are read back and kept. foreground is not masked, so a value above 15 also
// sets background bits.
void SetTextColour(uint16_t foreground) {
    SetTextAttribute(static_cast<uint16_t>(foreground | (GetTextAttribute() & 0xF0u)));
}

void SetTextBackground(uint8_t background) {
    SetTextAttribute(static_cast<uint16_t>((GetTextAttribute() & 0x0Fu) | background));
}

void ClearConsoleAttributes() { SetTextAttribute(7); }

// ---- Cursor, geometry and clearing ------------------------------------------------------------

int WhereX() {
    int column = 0, row = 0;
    return term_get_cursor(output_stream(), &column, &row) ? column : 0;
}

int WhereY() {
    int column = 0, row = 0;
    return term_get_cursor(output_stream(), &column, &row) ? row : 0;
}

void GotoXY(int column, int row) { term_goto(output_stream(), column < 1 ? 1 : column, row < 1 ? 1 : row); }

// 80 columns here, and 24 rows in ConsoleHeight, stand in when the size cannot be learned.
int ConsoleWidth() {
    if (g_console.output == nullptr) EnsureConsole(0);
    int columns = 0, rows = 0;
    return term_get_size(output_stream(), &columns, &rows) ? columns : 80;
}

int ConsoleHeight() {
    if (g_console.output == nullptr) EnsureConsole(0);
    int columns = 0, rows = 0;
    return term_get_size(output_stream(), &columns, &rows) ? rows : 24;
}

int GetConsoleTextInfo(ConsoleTextInfo* info) {
    if (info == nullptr) return 0;
    if (!g_console.open) EnsureConsole(0);
    int columns = 0, rows = 0;
    if (!term_get_size(output_stream(), &columns, &rows)) return 0;
    int x = 0, y = 0;
    if (!term_get_cursor(output_stream(), &x, &y)) x = y = 0;  // 0: position unknown
    info->winleft = 0;
    info->wintop = 0;
    info->winright = static_cast<uint8_t>((columns - 1) & 0xFF);
    info->winbottom = static_cast<uint8_t>((rows - 1) & 0xFF);
    info->attribute = static_cast<uint8_t>(GetTextAttribute() & 0xFFu);
    info->normattr = 0;
    info->currmode = 255;
    info->screenheight = static_cast<uint8_t>(rows & 0xFF);
    info->screenwidth = static_cast<uint8_t>(columns & 0xFF);
    info->curx = static_cast<uint8_t>(x & 0xFF);
    info->cury = static_cast<uint8_t>(y & 0xFF);
    return 1;
}

void ClearConsole(char fill, int attribute) {
    // Set before the clearing, so that the fill characters are drawn in it. At the end the
    // attribute becomes 7, not the one in force before the call.
    if (attribute >= 0) SetTextAttribute(static_cast<uint16_t>(attribute & 0xFFFF));
    term_stream* out = output_stream();
    if (term_is_terminal(out)) {
        if (fill == ' ' || fill == 0) {
            term_clear_screen(out);
        } else {
            int columns = 0, rows = 0;
            if (term_get_size(out, &columns, &rows)) {
                size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
                char* buffer = static_cast<char*>(malloc(cells));
                if (buffer != nullptr) {
                    memset(buffer, fill, cells);
                    term_goto(out, 1, 1);
                    term_write(out, buffer, cells);
                    free(buffer);
                }
            }
            term_goto(out, 1, 1);
        }
    }
    if (attribute >= 0) ClearConsoleAttributes();
}

void ClearToEol(char c) {
    if (c == 0) c = ' ';
    int width = ConsoleWidth();
    int column = WhereX();
    // column counts from 1, so at column 10 of 80 this gives 70 characters, columns 10 to 79; the
    // last column is not written.
    int count = width > 0 ? width - column : 79 - column;
    if (count > 0) print_repeat(c, count, 0);
}

void HideConsoleCursor() {
    if (g_console.saved_cursor_size == 0) g_console.saved_cursor_size = 20;
    term_show_cursor(output_stream(), false);
}

void ShowConsoleCursor() {
    if (g_console.saved_cursor_size == 0) g_console.saved_cursor_size = 50;
    term_show_cursor(output_stream(), true);
}

// Clips the moved rectangle to the window and finds where it lands, a pure calculation that does
// not touch the terminal. Moving rows 1 to 24 of an 80 by 24 window down by 3 gives source rows 0
// to 20 and destination row 3; up by 3 gives source rows 3 to 23 and destination row 0. The plan
// is filled in even when the answer is false, so its values count only after true.
bool plan_console_scroll(int column, int row, int width, int height, int lines, int window_width,
                         int window_height, console_scroll_plan* plan) {
    if (plan == nullptr) return false;
    int left = column - 1 < 0 ? 0 : column - 1;
    int top = row - 1 < 0 ? 0 : row - 1;
    int w = width < 0 ? 0 : width;
    int h = height < 0 ? 0 : height;
    // |lines| in 64 bits: INT_MIN has no 32-bit opposite.
    int64_t n64 = lines < 0 ? -static_cast<int64_t>(lines) : lines;
    // Held to h so that the edge sums below cannot run far past the rectangle. The return line
    // still tests the unclipped n64, so a move by the whole height or more reports that nothing
    // moves.
    int n = n64 > h ? h : static_cast<int>(n64);
    bool down = lines >= 0;
    plan->src_left = left;
    plan->src_right = left + w - 1 < window_width - 1 ? left + w - 1 : window_width - 1;
    if (down) {
        plan->src_top = top;
        plan->src_bottom = top + h - n - 1 < window_height - 1 ? top + h - n - 1 : window_height - 1;
        plan->dest_top = top + n < plan->src_bottom ? top + n : plan->src_bottom;
    } else {
        plan->src_top = top + n;
        plan->src_bottom = top + h - 1 < window_height - 1 ? top + h - 1 : window_height - 1;
        plan->dest_top = top;
    }
    plan->dest_left = left;
    return n64 < h && plan->src_right >= plan->src_left && plan->src_bottom >= plan->src_top;
}

int ScrollConsole(int column, int row, int width, int height, int lines) {
    ConsoleTextInfo info;
    if (!GetConsoleTextInfo(&info)) return 0;
    int ww = info.winright + 1, wh = info.winbottom + 1;
    console_scroll_plan plan;
    if (!plan_console_scroll(column, row, width, height, lines, ww, wh, &plan)) return 0;
    // A terminal scrolls whole rows only.
    if (plan.src_left != 0 || plan.src_right != ww - 1) return 0;
    term_stream* out = output_stream();
    if (!term_is_terminal(out)) return 0;
    int first, last, shift;
    // The terminal scrolls a band that holds source and destination together. Down by 3 in 24
    // rows: shift 3, first 0, last 20 + 3 = 23. Up by 3: shift -3, first 0, last 23.
    if (lines >= 0) {
        shift = plan.dest_top - plan.src_top;
        first = plan.src_top;
        last = plan.src_bottom + shift < wh - 1 ? plan.src_bottom + shift : wh - 1;
    } else {
        shift = -(plan.src_top - plan.dest_top);
        first = plan.dest_top;
        last = plan.src_bottom;
    }
    if (shift == 0) return 1;
    uint16_t attribute = GetTextAttribute();
    SetTextAttribute(8);  // uncovered cells: blanks in dark grey on black
    bool ok = term_scroll_rows(out, first + 1, last + 1, shift);
    SetTextAttribute(attribute);
    return ok ? 1 : 0;
}

// ---- Screen contents: a terminal cannot be read back ------------------------------------------

char* GetConsoleText(int) { return nullptr; }

uint16_t* ReadConsoleAttributes(uint32_t* count) {
    if (count != nullptr) *count = 0;
    return nullptr;
}

uint32_t WriteConsoleAttributes(const uint16_t*, uint32_t* count) {
    if (count != nullptr) *count = 0;
    return 0;
}

// ---- Window control: no window to control -----------------------------------------------------

int ShowConsole() {
    // Opens the console as a side effect, yet the answer is 0 because FindConsoleWindow returns
    // NULL; the routines below that forward here do the same.
    EnsureConsole(0);
    return GetConsoleHwnd() != nullptr;
}
int FocusConsole() { return ShowConsole(); }
int MaximiseConsole() { return ShowConsole(); }
int MinimiseConsole() { return ShowConsole(); }
int HideConsole() { return 0; }
int IsConsoleVisible() { return 0; }
int FullScreenConsole() { return 0; }
int SetConsoleBorders(int) { return ShowConsole(); }
int CentreConsole() { return ShowConsole(); }

// ---- Size -------------------------------------------------------------------------------------

int SetConsoleBufferSize(int, int) { return 0; }

int ResizeConsoleWindow(console_handle output, int columns, int rows) {
    if (output == nullptr || columns < 1 || rows < 1) return 0;
    int current_columns = 0, current_rows = 0;
    if (!term_get_size(output, &current_columns, &current_rows)) return 0;
    // Both dimensions are compared: an equal cell count in another shape is still a change.
    if (current_columns == columns && current_rows == rows) return 1;
    return term_resize(output, columns, rows) ? 1 : 0;
}

int SetConsoleSize(int columns, int rows) { return ResizeConsoleWindow(output_stream(), columns, rows); }

// ---- Keys -------------------------------------------------------------------------------------

int WaitKey(const char* message, int newline) {
    // Keys typed before the prompt are thrown away, so they cannot answer a question the user has
    // not seen.
    keys_discard_pending();
    if (message != nullptr && *message != 0) {
        // With the console closed the text goes straight to the stream, so that ConsolePrintf does
        // not open it as a side effect.
        if (g_console.open)
            ConsolePrintf("%s", message);
        else
            term_puts(term_stream_get(TERM_STDOUT), message);
    }
    while (!keys_wait(50)) {
    }
    int key = keys_read();
    if (newline) {
        if (g_console.open)
            ConsolePrintf("\r\n");
        else
            term_puts(term_stream_get(TERM_STDOUT), "\n");
    }
    return key;
}

int KeyPrompt(const char* message, int, int) { return WaitKey(message, 1); }

// ---- Control handler --------------------------------------------------------------------------

int SetCtrlBreakHandler(const char* message) {
    if (message == nullptr) message = "";
    // Stored before the handler is installed, so an early interrupt finds the whole message.
    strcpy_max(g_console.break_message, message, 256);
    // The terminal layer must know its streams before a signal can arrive.
    term_stream_get(TERM_STDOUT);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 ? -1 : 0;
}

// Runs in a signal handler: only async-signal-safe calls.
int CtrlBreakHandler(uint32_t event) {
    term_stream* out = term_stream_get(TERM_STDOUT);
    // Event 0 prints the message only if one was set and lets the program go on; event 1 falls
    // back to a fixed text and lets it end. The closing events wait two seconds and then also
    // answer 0.
    switch (event) {
    case 0:
        if (g_console.break_message[0] != 0) term_signal_write(out, g_console.break_message, false);
        return 1;
    case 1:
        term_signal_write(out, g_console.break_message[0] != 0 ? g_console.break_message : "Ctrl+Break\n", true);
        return 0;
    case 2:
    case 5:
    case 6:
        sleep_ms(2000);
        return 0;
    default:
        return 0;
    }
}
