// Console library: coloured output, cursor and window, keys and the Ctrl+C / Ctrl+Break handler.
// Everything goes through the terminal layer of platform/terminal.h, so the ordering of all output
// on standard output is kept whatever routine wrote it.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/terminal.h"

// A console handle is the terminal stream it writes to; NULL means none.
typedef term_stream* console_handle;
// There is no console window on a terminal; routines that want one find none.
typedef void* console_window;

struct console_state {
    int16_t open;               // set by EnsureConsole when standard output was obtained
    console_handle input;       // standard input (NULL: keys are read through platform/keys.h)
    console_handle output;      // the stream every output, colour and cursor routine uses
    console_window window;
    char break_message[257];    // printed by the Ctrl+C / Ctrl+Break handler, empty by default
    uint32_t saved_style;
    uint32_t saved_cursor_size;  // 20 at start
};

extern console_state g_console;

extern const char* const console_colour_names[16];

// Window left, top, right, bottom (0-based), attribute, normal attribute (0), mode (255),
// screen height and width, cursor column and row (1-based). Each value is cut to 8 bits.
struct ConsoleTextInfo {
    uint8_t winleft;
    uint8_t wintop;
    uint8_t winright;
    uint8_t winbottom;
    uint8_t attribute;
    uint8_t normattr;
    uint8_t currmode;
    uint8_t screenheight;
    uint8_t screenwidth;
    uint8_t curx;
    uint8_t cury;
};

// Opening and handles
console_handle EnsureConsole(int force);
void CloseConsole();
console_window GetConsoleHwnd();
console_window FindConsoleWindow();
void ResetConsoleTitle();
// The exit code a program ends with: everything is written out first, and when output to standard
// output was lost (a full disk, a closed descriptor) standard error says so and a code of 0
// becomes 1. program names the program in that message.
int ConsoleExitCode(const char* program, int code);

// Output
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ConsoleVPrintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
bool SafeWriteFile(const char* text);
void print_repeat(char c, int count, int newline);

// Colours
uint8_t ColourFromName(const char* name);
uint8_t BackgroundFromName(const char* name);
void SetTextAttribute(uint16_t attribute);
uint16_t GetTextAttribute();
void SetTextColour(uint16_t foreground);
void SetTextBackground(uint8_t background);  // already shifted into bits 4-7
void ClearConsoleAttributes();

// Cursor, geometry and clearing
int WhereX();
int WhereY();
void GotoXY(int column, int row);
int ConsoleWidth();
int ConsoleHeight();
int GetConsoleTextInfo(ConsoleTextInfo* info);
void ClearConsole(char fill, int attribute);  // attribute -1: keep the current one
void ClearToEol(char c);                       // c 0: blank
void HideConsoleCursor();
void ShowConsoleCursor();
int ScrollConsole(int column, int row, int width, int height, int lines);

// What ScrollConsole does, worked out from the window size (all 0-based, inclusive edges).
// Returns false when the source rectangle is empty and nothing moves.
struct console_scroll_plan {
    int src_left, src_top, src_right, src_bottom;
    int dest_left, dest_top;
};
bool plan_console_scroll(int column, int row, int width, int height, int lines, int window_width,
                         int window_height, console_scroll_plan* plan);

// Screen contents (a terminal cannot be read back: these answer their failure values)
char* GetConsoleText(int wrap);
uint16_t* ReadConsoleAttributes(uint32_t* count);
uint32_t WriteConsoleAttributes(const uint16_t* attributes, uint32_t* count);

// Window control
int ShowConsole();
int FocusConsole();
int MaximiseConsole();
int MinimiseConsole();
int HideConsole();
int IsConsoleVisible();
int FullScreenConsole();
int SetConsoleBorders(int flag);
int CentreConsole();

// Size
int SetConsoleBufferSize(int columns, int rows);
int ResizeConsoleWindow(console_handle output, int columns, int rows);
int SetConsoleSize(int columns, int rows);

// Keys
int WaitKey(const char* message, int newline);
int KeyPrompt(const char* message, int colour, int reserved);

// Control handler. Events: 0 Ctrl+C, 1 Ctrl+Break, 2 close, 5 log-off, 6 shut-down.
// SetCtrlBreakHandler returns -1 on success, 0 on failure.
int SetCtrlBreakHandler(const char* message);
// Answers 1 when the event is handled (the program goes on), 0 when it is not (the program ends).
int CtrlBreakHandler(uint32_t event);
