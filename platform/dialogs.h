// Dialogs without a window system: the message box, the file name dialog and the folder browser
// are prompts on the terminal, and the one-line edit field they share with the input box.
//
// A dialog is drawn on standard output when it is a terminal, else on standard error when that
// one is, and answered with keys (platform/keys.h); without a terminal for keys and one to draw
// on, dlg_terminal() answers NULL and the callers take their cancel answer (dlg_notice says so on
// standard error).
#pragma once

#include <cstddef>
#include <cstdint>

struct term_stream;

// The stream a dialog is drawn on, NULL when there is no terminal to ask on.
term_stream* dlg_terminal();
// One line on standard error ("\n" added), for a dialog answered without a terminal.
void dlg_notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Display columns of n bytes of text: UTF-8 continuation bytes take none.
int dlg_text_columns(const char* text, size_t n);

// ---- One-line edit field ------------------------------------------------------------------------

enum { DLG_FIELD_MAX = 260 };

struct dlg_field {
    char text[DLG_FIELD_MAX + 1];
    int length;       // bytes
    int caret;        // byte offset, always at the start of a character
    int limit;        // most bytes the field takes (1 .. DLG_FIELD_MAX)
    int scroll;       // first byte shown
    int drop_tail;    // continuation bytes still to drop after a refused character
    bool masked;      // every character shown as "*"
};

enum { DLG_KEY_IGNORED = 0, DLG_KEY_CHANGED = 1, DLG_KEY_REFUSED = 2 };

void dlg_field_init(dlg_field* field, const char* text, int limit, bool masked);
// Editing keys, as keys_read gives them (second: the code after a 0 or 224 prefix): a byte of
// 32 or more other than 127 goes in at the caret, Backspace (8, 127) removes the character
// before it, Delete the one after; Left, Right, Home and End move it. DLG_KEY_REFUSED: the field
// is full or the caret cannot move (the caller rings the bell); DLG_KEY_IGNORED: no editing key.
int dlg_field_key(dlg_field* field, int code, int second);
// Draws the field width columns wide at the cursor, scrolled so that the caret shows; answers
// the caret's column within it.
int dlg_field_draw(term_stream* stream, dlg_field* field, int width);

// ---- Message box --------------------------------------------------------------------------------

enum : uint32_t {
    DLG_MB_OK = 0, DLG_MB_OKCANCEL = 1, DLG_MB_ABORTRETRYIGNORE = 2, DLG_MB_YESNOCANCEL = 3,
    DLG_MB_YESNO = 4, DLG_MB_RETRYCANCEL = 5, DLG_MB_CANCELTRYCONTINUE = 6,
    DLG_MB_TYPEMASK = 0xF, DLG_MB_ICONMASK = 0xF0, DLG_MB_DEFMASK = 0xF00,
    DLG_MB_ICONERROR = 0x10, DLG_MB_ICONQUESTION = 0x20, DLG_MB_ICONWARNING = 0x30, DLG_MB_ICONINFORMATION = 0x40,
};
enum {
    DLG_IDOK = 1, DLG_IDCANCEL = 2, DLG_IDABORT = 3, DLG_IDRETRY = 4, DLG_IDIGNORE = 5, DLG_IDYES = 6,
    DLG_IDNO = 7, DLG_IDTRYAGAIN = 10, DLG_IDCONTINUE = 11,
};

// The answers of the buttons of a box type, in their order (at most 3); 0 for an unknown type.
int dlg_message_buttons(uint32_t flags, int answers[3]);
// The button's caption ("OK", "Try Again", ...), "" for an unknown answer.
const char* dlg_button_caption(int answer);
// What Esc answers: Cancel where the box has one, OK for a box with OK alone, else 0 (no effect).
int dlg_message_escape(uint32_t flags);
// The answer taken without a person: the Esc answer, else the default button (bits 8-11).
int dlg_message_unattended(uint32_t flags);
// Shows the box on the terminal and answers the button chosen; 0 when the type is unknown or
// there is no terminal.
int dlg_message_box(const char* text, const char* title, uint32_t flags);

// ---- File name dialog and folder browser -------------------------------------------------------

enum : uint32_t {
    DLG_OFN_OVERWRITEPROMPT = 0x2,
    DLG_OFN_PATHMUSTEXIST = 0x800,
    DLG_OFN_FILEMUSTEXIST = 0x1000,
    DLG_BIF_BROWSEINCLUDEFILES = 0x4000,
};

struct dlg_file_request {
    const char* filter;       // description NUL pattern NUL ... NUL NUL; NULL for every file
    const char* title;
    const char* initial_dir;  // relative names start here
    uint32_t flags;
    bool save;
    char* file;               // receives the chosen full path
    size_t file_size;
};
// Asks for a file name; false when cancelled or without a terminal. The folder of the name must
// exist; a folder typed as the name becomes the dialog's folder. FILEMUSTEXIST refuses a missing
// file, OVERWRITEPROMPT asks before an existing one is chosen to be saved.
bool dlg_get_file_name(dlg_file_request* request);

struct dlg_folder_request {
    const char* caption;
    const char* title;      // the line of text above the field
    const char* start;      // the folder preset in the field (NULL or empty: none)
    uint32_t flags;
    char* folder;           // receives the chosen full path
    size_t folder_size;
};
// Asks for an existing folder (a file too with BROWSEINCLUDEFILES); false when cancelled.
bool dlg_browse_folder(dlg_folder_request* request);

// The full path of typed, relative to base unless absolute; false (output empty) when it does
// not fit size bytes.
bool dlg_resolve_path(const char* base, const char* typed, char* output, size_t size);
// Tab completion of a typed path against its folder's entries (a relative folder starts at base):
// names beginning with the typed last part, folders with a "/" after them, files only when files
// is set and they match one of the patterns ("*.txt;*.log", NULL or empty: all); names with a
// leading "." only when the typed part has one. completed receives typed extended by what every
// candidate shares. Answers the number of candidates; names (when not NULL) receives them sorted,
// the array and each name freed with free().
int dlg_complete_path(const char* base, const char* typed, const char* patterns, bool files, char* completed,
                      size_t size, char*** names);
