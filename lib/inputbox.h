// Input box: the system's small window with a prompt, an edit field and the buttons OK and
// Cancel, shown here as a prompt on the terminal (platform/dialogs.h).
//
// The window procedures keep their roles: each control's procedure turns Tab, Enter, Esc and
// Alt+O / Alt+C into a focus change or the box's private command (OK or Cancel), and the box's
// procedure leaves the result and ends the box. Keys reach the procedures as the window messages
// they would be: Enter, Esc, Tab and the cursor keys as key-down messages, text as character
// messages, Alt with a key as a system character, Space on a button as its click.
#pragma once

#include <cstdint>

#include "lib/console.h"
#include "platform/dialogs.h"

enum { INPUTBOX_EDIT = 1001, INPUTBOX_OK = 1002, INPUTBOX_CANCEL = 1003 };

enum : unsigned {
    INPUTBOX_WM_CLOSE = 0x0010,
    INPUTBOX_WM_KEYDOWN = 0x0100,
    INPUTBOX_WM_CHAR = 0x0102,
    INPUTBOX_WM_SYSCHAR = 0x0106,
    INPUTBOX_WM_COMMAND = 0x0111,  // first parameter: the control clicked
    INPUTBOX_WM_PRIVATE = 0x0120,  // the box's own command: 'o' OK, 'c' Cancel
};
enum { INPUTBOX_CODE_OK = 111, INPUTBOX_CODE_CANCEL = 99 };
enum { INPUTBOX_TEXT_MAX = 255 };  // characters the box hands on

// One box: the control with the focus, the edit field, whether the box still stands, and the
// heap text it leaves (NULL when none).
struct inputbox_state {
    int focus;
    dlg_field edit;
    bool open;
    char* result;
};

// A box with the default text in its edit field and the focus there; password: shown as "*".
void inputbox_reset(inputbox_state* box, const char* default_text, bool password);
// Frees a result the box still holds.
void inputbox_discard(inputbox_state* box);

// The window procedure: a click on OK (WM_COMMAND 1002) leaves the field's text, also an empty
// one; a click on Cancel or WM_CLOSE leaves none; the private command 'o' leaves the text only
// when it is not empty, 'c' none, and both answer 1 (other codes 0). Each of these ends the box.
int InputBoxWndProc(inputbox_state* box, unsigned message, uintptr_t first);
// The control procedures (see the table in the file comment of inputbox.cpp).
int InputBoxEditProc(inputbox_state* box, unsigned message, uintptr_t first);
int InputBoxOkButtonProc(inputbox_state* box, unsigned message, uintptr_t first);
int InputBoxCancelButtonProc(inputbox_state* box, unsigned message, uintptr_t first);
// One key as keys_read gives it (second: the code after 0 or 224) sent as its messages to the
// control with the focus.
void inputbox_key(inputbox_state* box, int code, int second);

// Where the box and its controls stand, in pixels.
struct inputbox_geometry {
    int x, y, width, height;
    int prompt_x, prompt_y, prompt_width, prompt_height;
    int edit_x, edit_y, edit_width, edit_height;
    int ok_x, cancel_x, button_y, button_width, button_height;
};
// Width below 2: 30 percent of the desktop's; 2 to 249: 250. Height below 2: 130; 2 to 119: 120.
// A negative x or y centres the box on the desktop.
void inputbox_layout(int desktop_width, int desktop_height, int x, int y, int width, int height,
                     inputbox_geometry* out);

// Shows the box and answers the text entered, a heap text the caller frees with free(); NULL
// when it was cancelled or there is no terminal (said on standard error). On the terminal a
// character cell counts as 8 x 16 pixels of the desktop: the width gives the edit field's
// columns; the position, the height, the owner and the background colour have no bearing there.
char* InputBox(console_window owner, const char* prompt, const char* default_text, const char* title, int x, int y,
               int width, int height, int reserved, int background, int password);
