// Input box (see inputbox.h).
//
// Keys of the three controls (key-down messages and Alt characters):
//
//   control        Tab                Enter    Esc      Alt+C    Alt+O
//   edit field     focus to OK        OK       Cancel   Cancel   OK
//   OK button      focus to Cancel    OK       Cancel   Cancel   OK
//   Cancel button  focus to the edit  Cancel   Cancel   Cancel   OK
//
// OK and Cancel send the box its private command with that code and answer 1; after a Tab, and
// for every other message, the control's own handling follows. In the edit field any other Alt
// character then counts as a key press of that code, so Alt+Enter acts as Enter.
#include "lib/inputbox.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/strings.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

// Virtual key codes of the keys the controls handle.
enum : unsigned {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_END = 0x23,
    VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E,
};

int send_private(inputbox_state* box, int code) {
    return InputBoxWndProc(box, INPUTBOX_WM_PRIVATE, static_cast<uintptr_t>(code));
}

char* copy_text(const dlg_field& field) {
    char* text = static_cast<char*>(malloc(INPUTBOX_TEXT_MAX + 2));
    if (text == nullptr) fatal_exit("FATAL: Out of memory in the input box\n", MOXEL_FATAL_EXIT);
    size_t n = static_cast<size_t>(field.length);
    if (n > INPUTBOX_TEXT_MAX) n = INPUTBOX_TEXT_MAX;
    memcpy(text, field.text, n);
    text[n] = 0;
    return text;
}

void set_result(inputbox_state* box, char* text) {
    free(box->result);
    box->result = text;
}

// The edit field's own handling: characters and the cursor keys.
int edit_default(inputbox_state* box, unsigned message, uintptr_t first) {
    if (message == INPUTBOX_WM_CHAR) {
        dlg_field_key(&box->edit, static_cast<int>(first & 0xFF), 0);
        return 0;
    }
    if (message == INPUTBOX_WM_KEYDOWN) {
        int scan = 0;
        switch (first & 0xFF) {
            case VK_LEFT: scan = 75; break;
            case VK_RIGHT: scan = 77; break;
            case VK_HOME: scan = 71; break;
            case VK_END: scan = 79; break;
            case VK_DELETE: scan = 83; break;
            default: return 0;
        }
        dlg_field_key(&box->edit, 224, scan);
    }
    return 0;
}

// The keys of the table above that end at the box: Enter (the enter code), Esc and the two Alt
// codes. True with the answer when the key ended there; a Tab moves the focus to next and, like
// every other key, is left to the control.
bool box_key(inputbox_state* box, unsigned message, uintptr_t first, int next, int enter_code, int* answer) {
    if (message == INPUTBOX_WM_KEYDOWN) {
        switch (first & 0xFF) {
            case VK_TAB: box->focus = next; return false;
            case VK_RETURN: *answer = send_private(box, enter_code); return true;
            case VK_ESCAPE: *answer = send_private(box, INPUTBOX_CODE_CANCEL); return true;
            default: return false;
        }
    }
    if (message == INPUTBOX_WM_SYSCHAR) {
        unsigned c = static_cast<unsigned>(first & 0xFFFF);
        if (c == INPUTBOX_CODE_CANCEL || c == INPUTBOX_CODE_OK) {
            *answer = send_private(box, static_cast<int>(c));
            return true;
        }
    }
    return false;
}

// A button's own handling: Space clicks it.
int button_default(inputbox_state* box, int id, unsigned message, uintptr_t first) {
    if (message == INPUTBOX_WM_KEYDOWN && (first & 0xFF) == VK_SPACE)
        InputBoxWndProc(box, INPUTBOX_WM_COMMAND, static_cast<uintptr_t>(id));
    return 0;
}

}  // namespace

void inputbox_reset(inputbox_state* box, const char* default_text, bool password) {
    box->focus = INPUTBOX_EDIT;
    dlg_field_init(&box->edit, default_text, INPUTBOX_TEXT_MAX, password);
    box->open = true;
    box->result = nullptr;
}

void inputbox_discard(inputbox_state* box) { set_result(box, nullptr); }

int InputBoxWndProc(inputbox_state* box, unsigned message, uintptr_t first) {
    switch (message) {
        case INPUTBOX_WM_COMMAND:
            if (first == INPUTBOX_OK) {
                set_result(box, copy_text(box->edit));
                box->open = false;
            } else if (first == INPUTBOX_CANCEL) {
                box->open = false;
            }
            return 0;
        case INPUTBOX_WM_PRIVATE:
            if (first == INPUTBOX_CODE_CANCEL) {
                box->open = false;
                return 1;
            }
            if (first == INPUTBOX_CODE_OK) {
                if (box->edit.length > 0) set_result(box, copy_text(box->edit));
                box->open = false;
                return 1;
            }
            return 0;
        case INPUTBOX_WM_CLOSE:
            box->open = false;
            return 0;
        default:
            return 0;
    }
}

int InputBoxEditProc(inputbox_state* box, unsigned message, uintptr_t first) {
    int answer;
    if (box_key(box, message, first, INPUTBOX_OK, INPUTBOX_CODE_OK, &answer)) return answer;
    if (message == INPUTBOX_WM_SYSCHAR) {
        edit_default(box, message, first);
        return InputBoxEditProc(box, INPUTBOX_WM_KEYDOWN, first & 0xFFFF);
    }
    return edit_default(box, message, first);
}

int InputBoxOkButtonProc(inputbox_state* box, unsigned message, uintptr_t first) {
    int answer;
    if (box_key(box, message, first, INPUTBOX_CANCEL, INPUTBOX_CODE_OK, &answer)) return answer;
    return button_default(box, INPUTBOX_OK, message, first);
}

int InputBoxCancelButtonProc(inputbox_state* box, unsigned message, uintptr_t first) {
    int answer;
    if (box_key(box, message, first, INPUTBOX_EDIT, INPUTBOX_CODE_CANCEL, &answer)) return answer;
    return button_default(box, INPUTBOX_CANCEL, message, first);
}

void inputbox_key(inputbox_state* box, int code, int second) {
    int (*proc)(inputbox_state*, unsigned, uintptr_t) = box->focus == INPUTBOX_OK       ? InputBoxOkButtonProc
                                                        : box->focus == INPUTBOX_CANCEL ? InputBoxCancelButtonProc
                                                                                        : InputBoxEditProc;
    auto send = [&](unsigned message, unsigned value) { proc(box, message, value); };
    if (code == 0 || code == 224) {
        switch (second) {
            case 75: send(INPUTBOX_WM_KEYDOWN, VK_LEFT); return;
            case 77: send(INPUTBOX_WM_KEYDOWN, VK_RIGHT); return;
            case 72: send(INPUTBOX_WM_KEYDOWN, VK_UP); return;
            case 80: send(INPUTBOX_WM_KEYDOWN, VK_DOWN); return;
            case 71: send(INPUTBOX_WM_KEYDOWN, VK_HOME); return;
            case 79: send(INPUTBOX_WM_KEYDOWN, VK_END); return;
            case 83: send(INPUTBOX_WM_KEYDOWN, VK_DELETE); return;
            default: break;
        }
        if (code != 0) return;
        if (second == 15) {  // Shift+Tab: a Tab key as far as the controls go
            send(INPUTBOX_WM_KEYDOWN, VK_TAB);
            return;
        }
        int c = keys_alt_char(second);
        if (second == 28) c = '\r';      // Alt+Enter
        if (second == 14) c = '\b';      // Alt+Backspace
        if (c != 0) send(INPUTBOX_WM_SYSCHAR, static_cast<unsigned>(c));
        return;
    }
    switch (code) {
        case 9: send(INPUTBOX_WM_KEYDOWN, VK_TAB); return;
        case 13: send(INPUTBOX_WM_KEYDOWN, VK_RETURN); return;
        case 27: send(INPUTBOX_WM_KEYDOWN, VK_ESCAPE); return;
        case 8:
        case 127:
            send(INPUTBOX_WM_KEYDOWN, VK_BACK);
            send(INPUTBOX_WM_CHAR, 8);
            return;
        default: break;
    }
    if (code == ' ') send(INPUTBOX_WM_KEYDOWN, VK_SPACE);
    if (code >= 32 && code <= 255) send(INPUTBOX_WM_CHAR, static_cast<unsigned>(code));
}

void inputbox_layout(int desktop_width, int desktop_height, int x, int y, int width, int height,
                     inputbox_geometry* g) {
    if (width < 2)
        width = static_cast<int>(static_cast<int64_t>(desktop_width) * 30 / 100);
    else if (width < 250)
        width = 250;
    if (height < 2)
        height = 130;
    else if (height < 120)
        height = 120;
    if (x < 0) x = desktop_width / 2 - width / 2;
    if (y < 0) y = desktop_height / 2 - height / 2;
    g->x = x;
    g->y = y;
    g->width = width;
    g->height = height;
    g->prompt_x = 5;
    g->prompt_y = 5;
    g->prompt_width = width - 10;
    g->prompt_height = 24;
    g->edit_x = 5;
    g->edit_y = 29;
    g->edit_width = width - 20;
    g->edit_height = 24;
    g->ok_x = width / 2 - 105;
    g->cancel_x = width / 2 + 25;
    g->button_y = height - 60;
    g->button_width = 75;
    g->button_height = 24;
}

// ---- The box on the terminal ---------------------------------------------------------------------

namespace {

const int kCellWidth = 8, kCellHeight = 16;

void put(term_stream* s, const std::string& text) { term_write(s, text.data(), text.size()); }

void put_in(term_stream* s, uint16_t attribute, const std::string& text) {
    uint16_t before = term_get_attribute(s);
    term_set_attribute(s, attribute);
    put(s, text);
    term_set_attribute(s, before);
}

// "[field]  [ Ok ]    Cancel  ": answers the column the cursor belongs in.
int draw_line(term_stream* s, inputbox_state* box, int field_columns) {
    put(s, "\r[");
    int caret = dlg_field_draw(s, &box->edit, field_columns);
    put(s, "]  ");
    int ok_column = field_columns + 4;
    int cancel_column = ok_column + 8;
    if (box->focus == INPUTBOX_OK)
        put_in(s, 0x70, "[ Ok ]");
    else
        put(s, "  Ok  ");
    put(s, "  ");
    if (box->focus == INPUTBOX_CANCEL)
        put_in(s, 0x70, "[ Cancel ]");
    else
        put(s, "  Cancel  ");
    term_clear_to_eol(s);
    if (box->focus == INPUTBOX_OK) return ok_column + 2;
    if (box->focus == INPUTBOX_CANCEL) return cancel_column + 2;
    return 1 + caret;
}

void to_column(term_stream* s, int column) {
    put(s, "\r");
    if (column > 0) put(s, "\x1b[" + std::to_string(column) + "C");
}

}  // namespace

char* InputBox(console_window, const char* prompt, const char* default_text, const char* title, int x, int y,
               int width, int height, int, int, int password) {
    term_stream* s = dlg_terminal();
    if (s == nullptr) {
        dlg_notice("input box \"%s\": no terminal to answer on; cancelled", title ? title : "");
        return nullptr;
    }
    int columns = 80, rows = 25;
    if (!term_get_size(s, &columns, &rows) || columns < 30) columns = 80;
    inputbox_geometry g;
    inputbox_layout(columns * kCellWidth, rows * kCellHeight, x, y, width, height, &g);
    // The field as wide as the box makes it, the buttons still on the line.
    int field_columns = g.edit_width / kCellWidth;
    int room = columns - 1 - 2 - 20;
    if (field_columns > room) field_columns = room;
    if (field_columns < 8) field_columns = 8;

    inputbox_state box;
    inputbox_reset(&box, default_text, password != 0);
    keys_hold();
    keys_discard_pending();  // type-ahead was meant for something else
    term_flush_all();
    if (title != nullptr && *title) {
        put_in(s, 0x0F, title);
        put(s, "\r\n");
    }
    if (prompt != nullptr && *prompt) {
        put(s, prompt);
        put(s, "\r\n");
    }
    while (box.open) {
        to_column(s, draw_line(s, &box, field_columns));
        int code = keys_read();
        int second = code == 0 || code == 224 ? keys_read() : 0;
        int before = box.edit.length;
        int caret = box.edit.caret;
        inputbox_key(&box, code, second);
        // A key the field could not take rings the bell.
        bool text_key = code >= 32 && code != 127 && code != 224;
        if (box.open && box.focus == INPUTBOX_EDIT && text_key && box.edit.length == before && box.edit.caret == caret)
            put(s, "\a");
    }
    box.focus = -1;
    draw_line(s, &box, field_columns);
    put(s, "\r\n");
    term_flush(s);
    keys_release();
    return box.result;
}
