// Terminal dialogs (see dialogs.h).
#include "platform/dialogs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/keys.h"
#include "platform/terminal.h"

namespace {

const uint16_t kTitleAttribute = 0x0F;  // bright white
const uint16_t kFocusAttribute = 0x70;  // black on grey: the focused button

// UTF-8 bytes after the first of a character have the top bits 10. For C3 A9 (é), A9 & C0 gives
// 80, while C3 gives C0 and so starts a character.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void put(term_stream* s, const char* text) { term_write(s, text, strlen(text)); }
void put(term_stream* s, const std::string& text) { term_write(s, text.data(), text.size()); }

void bell(term_stream* s) { put(s, "\a"); }

// Text in an attribute, the stream's attribute restored afterwards.
void put_in(term_stream* s, uint16_t attribute, const std::string& text) {
    uint16_t before = term_get_attribute(s);
    term_set_attribute(s, attribute);
    put(s, text);
    term_set_attribute(s, before);
}

// A failed size query or a width below 20 counts as 80 columns, so the layout sums built on this
// stay positive.
int columns_of(term_stream* s) {
    int columns = 80, rows = 25;
    if (!term_get_size(s, &columns, &rows) || columns < 20) columns = 80;
    return columns;
}

// Cursor to column (0-based) of the current row.
void to_column(term_stream* s, int column) {
    put(s, "\r");
    // Terminals read a count of 0 in this sequence as 1, so column 0 must be reached by the
    // carriage return alone.
    if (column > 0) {
        char text[24];
        snprintf(text, sizeof text, "\x1b[%dC", column);
        put(s, text);
    }
}

// The first n columns of text (whole characters).
std::string cut_columns(const std::string& text, int n) {
    std::string out;
    int columns = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!continuation(c)) {
            // The stop comes at the start of the next character, so the last one kept has all its
            // bytes: "aéb" cut to 2 columns gives "aé", three bytes.
            if (columns == n) break;
            ++columns;
        }
        out += text[i];
    }
    return out;
}

// One key with its second code (0 when it has none).
void read_key(int* code, int* second) {
    *code = keys_read();
    *second = 0;
    // Codes 0 and 224 are only prefixes. The second read must follow at once, or the key's second
    // code would be taken for a key of its own.
    if (*code == 0 || *code == 224) *second = keys_read();
}

// Holds the keyboard for the life of a dialog. The dialogs create it only after their early
// refusals, and the destructor releases the keys on the way out, whichever way the loop ended.
struct held_keys {
    held_keys() {
        keys_hold();
        // Keys typed before the dialog showed were meant for something else.
        keys_discard_pending();
    }
    ~held_keys() { keys_release(); }
};

}  // namespace

// Keys must come from the terminal, or there is no dialog at all. Standard error stands in when
// standard output is redirected; NULL makes the dialogs return 0 or false without showing
// anything.
term_stream* dlg_terminal() {
    if (!keys_from_terminal()) return nullptr;
    term_stream* out = term_stream_get(TERM_STDOUT);
    if (term_is_terminal(out)) return out;
    term_stream* err = term_stream_get(TERM_STDERR);
    if (term_is_terminal(err)) return err;
    return nullptr;
}

void dlg_notice(const char* format, ...) {
    char text[1100];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    // A negative result is a formatting error and nothing is written. Text that is too long is cut
    // by vsnprintf instead.
    if (n < 0) return;
    size_t length = strlen(text);
    // The newline takes the place of the terminator, so from here on the text is no longer a C
    // string and is written by its length.
    text[length] = '\n';
    term_flush_all();
    term_write(term_stream_get(TERM_STDERR), text, length + 1);
}

// Counts characters, one column each, by skipping continuation bytes: "né" is three bytes and two
// columns.
int dlg_text_columns(const char* text, size_t n) {
    int columns = 0;
    for (size_t i = 0; i < n; i++)
        if (!continuation(static_cast<unsigned char>(text[i]))) ++columns;
    return columns;
}

// ---- Edit field ---------------------------------------------------------------------------------

void dlg_field_init(dlg_field* f, const char* text, int limit, bool masked) {
    // Clears the scroll position and the count of bytes still to drop as well, so a field that is
    // filled again starts afresh.
    memset(f, 0, sizeof *f);
    // The limit counts bytes, not characters, and is held between 1 and DLG_FIELD_MAX.
    f->limit = limit < 1 ? 1 : (limit > DLG_FIELD_MAX ? DLG_FIELD_MAX : limit);
    f->masked = masked;
    if (text != nullptr) {
        // With a limit of 4, "abcé" (five bytes) first gives n = 4. The byte at 4 is the tail of
        // é, so n falls to 3 and "abc" is kept.
        size_t n = strnlen(text, static_cast<size_t>(f->limit));
        // Never keep half a character.
        while (n > 0 && n < strlen(text) && continuation(static_cast<unsigned char>(text[n]))) --n;
        memcpy(f->text, text, n);
        f->length = static_cast<int>(n);
    }
    f->text[f->length] = 0;
    f->caret = f->length;
}

// Works on byte offsets and takes typed text one byte per call. REFUSED means the key applies but
// cannot act here, as Left at the start; IGNORED means the key has no meaning for a field. Home
// and End answer CHANGED even when the caret stays put.
int dlg_field_key(dlg_field* f, int code, int second) {
    // Steps at least one byte back, then on to the first byte of that character. The caret must
    // not be at 0; both callers check that first.
    auto previous = [f](int at) {
        do --at;
        while (at > 0 && continuation(static_cast<unsigned char>(f->text[at])));
        return at;
    };
    // The counterpart to the right: the caret must be before the end, and the step stops at the
    // start of the next character or at the length.
    auto next = [f](int at) {
        do ++at;
        while (at < f->length && continuation(static_cast<unsigned char>(f->text[at])));
        return at;
    };
    if (code == 0 || code == 224) {
        switch (second) {
            case 75:  // Left
                if (f->caret == 0) return DLG_KEY_REFUSED;
                f->caret = previous(f->caret);
                return DLG_KEY_CHANGED;
            case 77:  // Right
                if (f->caret == f->length) return DLG_KEY_REFUSED;
                f->caret = next(f->caret);
                return DLG_KEY_CHANGED;
            case 71:  // Home
                f->caret = 0;
                return DLG_KEY_CHANGED;
            case 79:  // End
                f->caret = f->length;
                return DLG_KEY_CHANGED;
            case 83: {  // Delete
                if (f->caret == f->length) return DLG_KEY_REFUSED;
                int end = next(f->caret);
                // The extra byte moves the terminator along. In "abcd" with the caret at 1, end is
                // 2 and three bytes move: c, d and the terminator.
                memmove(f->text + f->caret, f->text + end, static_cast<size_t>(f->length - end + 1));
                f->length -= end - f->caret;
                return DLG_KEY_CHANGED;
            }
            default:
                return DLG_KEY_IGNORED;
        }
    }
    // Terminals send either 8 or 127 for Backspace, so both erase the character before the caret.
    if (code == 8 || code == 127) {
        if (f->caret == 0) return DLG_KEY_REFUSED;
        int start = previous(f->caret);
        memmove(f->text + start, f->text + f->caret, static_cast<size_t>(f->length - f->caret + 1));
        f->length -= f->caret - start;
        f->caret = start;
        return DLG_KEY_CHANGED;
    }
    // Other control codes and values beyond one byte are not text. Tab, Enter and Esc have to be
    // handled by the caller before this.
    if (code < 32 || code > 255) return DLG_KEY_IGNORED;
    unsigned char c = static_cast<unsigned char>(code);
    if (continuation(c)) {
        // These bytes belong to a character whose first byte was refused. Storing them would leave
        // a tail without its start.
        if (f->drop_tail > 0) {
            --f->drop_tail;
            return DLG_KEY_REFUSED;
        }
    } else {
        // A new first byte ends any dropping still under way, so a sequence that was cut short
        // cannot swallow part of the next character.
        f->drop_tail = 0;
        // A character of several bytes goes in whole or not at all.
        int size = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 1;
        // Room for the whole character is checked at its first byte. With one byte left, é needs
        // 2: C3 is refused, drop_tail becomes 1, and the A9 that follows is refused too.
        if (f->length + size > f->limit) {
            f->drop_tail = size - 1;
            return DLG_KEY_REFUSED;
        }
    }
    // A first byte has passed the check above; this one stops a continuation byte that arrives on
    // its own when the field is full.
    if (f->length >= f->limit) return DLG_KEY_REFUSED;
    // Opens a gap of one byte at the caret, with the terminator moving along, so the text stays
    // terminated after each byte.
    memmove(f->text + f->caret + 1, f->text + f->caret, static_cast<size_t>(f->length - f->caret + 1));
    f->text[f->caret] = static_cast<char>(c);
    f->length++;
    f->caret++;
    return DLG_KEY_CHANGED;
}

// Writes exactly width columns and answers the caret's column within them. The cursor is left
// behind the padding, so the caller has to place it.
int dlg_field_draw(term_stream* s, dlg_field* f, int width) {
    if (width < 1) width = 1;
    // A caret that moved left of the visible part pulls the view back to itself. Otherwise the
    // view moves only as far as needed: with width 10, scroll 0 and the caret after 12 letters,
    // scroll goes to 3 and the caret shows in column 9, the last one.
    if (f->caret < f->scroll) f->scroll = f->caret;
    // Scroll on until the caret stands inside the width.
    while (dlg_text_columns(f->text + f->scroll, static_cast<size_t>(f->caret - f->scroll)) > width - 1) {
        do ++f->scroll;
        while (f->scroll < f->caret && continuation(static_cast<unsigned char>(f->text[f->scroll])));
    }
    std::string shown;
    int columns = 0;
    for (int i = f->scroll; i < f->length; i++) {
        unsigned char c = static_cast<unsigned char>(f->text[i]);
        if (!continuation(c)) {
            if (columns == width) break;
            ++columns;
            // One star for each character rather than each byte, so the stars agree with the
            // column returned for the caret.
            if (f->masked) shown += '*';
        }
        if (!f->masked) shown += static_cast<char>(c);
    }
    // The blanks wipe what a longer text left on the screen. The count cannot be negative, as the
    // loop stops at width columns.
    shown.append(static_cast<size_t>(width - columns), ' ');
    put(s, shown);
    return dlg_text_columns(f->text + f->scroll, static_cast<size_t>(f->caret - f->scroll));
}

// ---- Message box --------------------------------------------------------------------------------

int dlg_message_buttons(uint32_t flags, int answers[3]) {
    // The row is the box type taken from the flags; the first number in a row is how many answers
    // follow it. The order is also the order on screen and the one the default button counts in.
    static const int sets[7][4] = {
        {1, DLG_IDOK},
        {2, DLG_IDOK, DLG_IDCANCEL},
        {3, DLG_IDABORT, DLG_IDRETRY, DLG_IDIGNORE},
        {3, DLG_IDYES, DLG_IDNO, DLG_IDCANCEL},
        {2, DLG_IDYES, DLG_IDNO},
        {2, DLG_IDRETRY, DLG_IDCANCEL},
        {3, DLG_IDCANCEL, DLG_IDTRYAGAIN, DLG_IDCONTINUE},
    };
    uint32_t type = flags & DLG_MB_TYPEMASK;
    // A type outside the table answers 0 and leaves answers untouched; callers take 0 as a box
    // that cannot be shown. For valid types only the entries below the returned count are set.
    if (type > 6) return 0;
    for (int i = 0; i < sets[type][0]; i++) answers[i] = sets[type][i + 1];
    return sets[type][0];
}

// An unknown answer gives an empty text, never NULL, because draw_buttons builds a string from the
// result.
const char* dlg_button_caption(int answer) {
    switch (answer) {
        case DLG_IDOK: return "OK";
        case DLG_IDCANCEL: return "Cancel";
        case DLG_IDABORT: return "Abort";
        case DLG_IDRETRY: return "Retry";
        case DLG_IDIGNORE: return "Ignore";
        case DLG_IDYES: return "Yes";
        case DLG_IDNO: return "No";
        case DLG_IDTRYAGAIN: return "Try Again";
        case DLG_IDCONTINUE: return "Continue";
        default: return "";
    }
}

int dlg_message_escape(uint32_t flags) {
    int answers[3];
    int n = dlg_message_buttons(flags, answers);
    for (int i = 0; i < n; i++)
        if (answers[i] == DLG_IDCANCEL) return DLG_IDCANCEL;
    // Without a Cancel button, Esc can only mean OK where that is the sole choice. Yes/No and
    // Abort/Retry/Ignore give 0, so the user has to choose.
    return n == 1 ? DLG_IDOK : 0;
}

// Picks an answer without asking anybody: the one Esc would give, else the default button. Yes/No
// with the second button as default gives No.
int dlg_message_unattended(uint32_t flags) {
    int answers[3];
    int n = dlg_message_buttons(flags, answers);
    if (n == 0) return 0;
    int escape = dlg_message_escape(flags);
    if (escape != 0) return escape;
    // The default button's index, from 0, starts at bit 8 of the flags. An index past the last
    // button falls back to the first.
    int chosen = static_cast<int>((flags & DLG_MB_DEFMASK) >> 8);
    return answers[chosen < n ? chosen : 0];
}

namespace {

// The letter that chooses a button, as the system underlines it; 0 for OK and Cancel.
int mnemonic_of(int answer) {
    // Lower case only, as dlg_message_box lowers typed letters before comparing. A letter must
    // stay unique within each row of the button table.
    switch (answer) {
        case DLG_IDABORT: return 'a';
        case DLG_IDRETRY: return 'r';
        case DLG_IDIGNORE: return 'i';
        case DLG_IDYES: return 'y';
        case DLG_IDNO: return 'n';
        case DLG_IDTRYAGAIN: return 't';
        case DLG_IDCONTINUE: return 'c';
        default: return 0;
    }
}

// A row of buttons with one focused; answers the column where the focused one starts.
int draw_buttons(term_stream* s, const char* const* captions, int count, int focus, int indent) {
    to_column(s, 0);
    std::string lead(static_cast<size_t>(indent), ' ');
    put(s, lead);
    int column = indent, focus_column = indent;
    for (int i = 0; i < count; i++) {
        std::string caption = captions[i];
        if (i == focus) {
            focus_column = column;
            // The brackets are as wide as the blanks around the other captions, so the row does
            // not shift when the focus moves.
            put_in(s, kFocusAttribute, "[ " + caption + " ]");
        } else {
            put(s, "  " + caption + "  ");
        }
        // Four columns for the brackets or blanks, then two for the gap. With indent 2, OK takes
        // columns 2 to 7 and Cancel starts at 10.
        column += dlg_text_columns(caption.data(), caption.size()) + 4;
        if (i + 1 < count) {
            put(s, "  ");
            column += 2;
        }
    }
    term_clear_to_eol(s);
    return focus_column;
}

const char* icon_mark(uint32_t flags) {
    switch (flags & DLG_MB_ICONMASK) {
        case DLG_MB_ICONERROR: return "(x) ";
        case DLG_MB_ICONQUESTION: return "(?) ";
        case DLG_MB_ICONWARNING: return "(!) ";
        case DLG_MB_ICONINFORMATION: return "(i) ";
        default: return "";
    }
}

}  // namespace

// Answers 0 only when nothing was shown: an unknown type or no terminal. Once the box is up, the
// loop ends only with a button's answer.
int dlg_message_box(const char* text, const char* title, uint32_t flags) {
    int answers[3];
    int count = dlg_message_buttons(flags, answers);
    term_stream* s = dlg_terminal();
    if (count == 0 || s == nullptr) return 0;
    held_keys hold;
    term_flush_all();
    if (title != nullptr && *title) {
        put_in(s, kTitleAttribute, title);
        put(s, "\r\n");
    }
    put(s, icon_mark(flags));
    if (text != nullptr) put(s, text);
    put(s, "\r\n");
    const char* captions[3];
    for (int i = 0; i < count; i++) captions[i] = dlg_button_caption(answers[i]);
    int focus = static_cast<int>((flags & DLG_MB_DEFMASK) >> 8);
    if (focus >= count) focus = 0;
    int escape = dlg_message_escape(flags);
    int answer = 0;
    while (answer == 0) {
        // Two columns further than the button's start, past the bracket and blank, so the cursor
        // stands on the caption's first letter.
        to_column(s, draw_buttons(s, captions, count, focus, 2) + 2);
        int code, second;
        read_key(&code, &second);
        int letter = 0;
        // Alt with a letter arrives as 0 plus a second code and is turned back into its letter.
        // Second code 15 is kept out because it steps the focus back below. Plain letters are
        // lowered, so "Y" and "y" both choose Yes.
        if (code == 0 && second != 15) letter = keys_alt_char(second);
        else if (code < 128 && code > 32) letter = code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
        if (code == 13 || code == 32) {
            answer = answers[focus];
        } else if (code == KEY_ESC) {
            // A box without an Esc answer rings and stays open.
            if (escape != 0)
                answer = escape;
            else
                bell(s);
        } else if (code == 9 || (code == 224 && (second == 77 || second == 80))) {
            focus = (focus + 1) % count;
        } else if ((code == 0 && second == 15) || (code == 224 && (second == 75 || second == 72))) {
            // Adding count - 1 steps back without going below zero: from 0 among three buttons, (0
            // + 2) % 3 is 2, the last.
            focus = (focus + count - 1) % count;
        } else if (letter != 0) {
            for (int i = 0; i < count; i++)
                if (mnemonic_of(answers[i]) == letter) answer = answers[i];
        }
    }
    // The answer may have come from a letter or Esc, so the focus moves to its button and the row
    // left on screen shows what was chosen.
    for (int i = 0; i < count; i++)
        if (answers[i] == answer) focus = i;
    draw_buttons(s, captions, count, focus, 2);
    put(s, "\r\n");
    term_flush(s);
    return answer;
}

// ---- Paths and completion -----------------------------------------------------------------------

bool dlg_resolve_path(const char* base, const char* typed, char* output, size_t size) {
    if (output == nullptr || size == 0) return false;
    // Emptied first, so each later failure leaves an empty text rather than an old path.
    output[0] = 0;
    if (typed == nullptr) return false;
    std::string joined;
    // A leading slash or backslash, or a colon as the second character, marks a path that stands
    // by itself. Everything else is joined to base, or to "." when there is none.
    if (typed[0] == '/' || typed[0] == '\\' || (typed[0] && typed[1] == ':')) {
        joined = typed;
    } else {
        joined = base != nullptr && *base ? base : ".";
        joined += "/";
        joined += typed;
    }
    char full[4096];
    if (joined.size() >= sizeof full || fs_full_path(joined.c_str(), full, sizeof full) == 0) return false;
    size_t n = strlen(full);
    // A folder is named without a separator at its end; the root keeps its one.
    while (n > 1 && full[n - 1] == '/') full[--n] = 0;
    // A path that does not fit is a failure and is never cut, since a shortened path would name
    // something else.
    if (n >= size) return false;
    memcpy(output, full, n + 1);
    return true;
}

namespace {

// Patterns are separated by semicolons, with blanks around each ignored: "*.txt; *.md" tries
// "*.txt" and then "*.md". No patterns at all lets every name through.
bool matches_patterns(const char* patterns, const char* name) {
    if (patterns == nullptr || *patterns == 0) return true;
    std::string all = patterns;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string one = all.substr(start, end - start);
        while (!one.empty() && one.front() == ' ') one.erase(0, 1);
        while (!one.empty() && one.back() == ' ') one.pop_back();
        if (!one.empty() && fs_wildcard_match(one.c_str(), name)) return true;
        start = end + 1;
    }
    return false;
}

bool is_folder(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

// Answers the number of candidates. The caller owns *names and frees each entry and then the
// array, as path_prompt::complete does; it stays NULL when nothing is found or the array cannot be
// allocated.
int dlg_complete_path(const char* base, const char* typed, const char* patterns, bool files, char* completed,
                      size_t size, char*** names) {
    if (names) *names = nullptr;
    if (typed == nullptr) typed = "";
    std::string text = typed;
    size_t slash = text.find_last_of('/');
    // Only the part after the last slash is completed. "src/ma" splits into "src/" and "ma"; with
    // base "/home" the folder read is "/home/src/".
    std::string head = slash == std::string::npos ? "" : text.substr(0, slash + 1);
    std::string part = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string folder;
    if (!head.empty() && head[0] == '/')
        folder = head;
    else
        folder = std::string(base != nullptr && *base ? base : ".") + "/" + head;
    std::vector<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // Names with a leading dot are offered only once the typed part starts with a dot
            // itself.
            if (name[0] == '.' && (part.empty() || part[0] != '.')) continue;
            if (name.compare(0, part.size(), part) != 0) continue;
            // The folder text ends in a slash in both cases above, so the name can simply be
            // added. Folders skip the patterns and gain a slash, which lets the next Tab carry on
            // inside them.
            if (is_folder(folder + name))
                found.push_back(name + "/");
            else if (files && matches_patterns(patterns, name.c_str()))
                found.push_back(name);
        }
        closedir(dir);
    }
    // readdir gives names in no fixed order; sorting makes the list shown to the user steady.
    std::sort(found.begin(), found.end());
    std::string shared = part;
    if (!found.empty()) {
        // Starts with the first name and shortens it against each one: "main.cpp" and "main.h"
        // leave "main.".
        shared = found[0];
        for (const std::string& name : found) {
            size_t k = 0;
            while (k < shared.size() && k < name.size() && shared[k] == name[k]) ++k;
            shared.resize(k);
        }
        // Never end inside a character.
        size_t k = shared.size();
        while (k > part.size() && k < found[0].size() && continuation(static_cast<unsigned char>(found[0][k]))) --k;
        // Each candidate begins with the typed part, so the completion never gets shorter than
        // what was typed.
        shared.resize(k < part.size() ? part.size() : k);
        if (shared.size() < part.size()) shared = part;
    }
    if (completed != nullptr && size > 0) {
        // The head goes back in front, so the result replaces the whole typed text. If that does
        // not fit, the typed text is handed back instead.
        std::string whole = head + shared;
        if (whole.size() < size)
            memcpy(completed, whole.c_str(), whole.size() + 1);
        else
            snprintf(completed, size, "%s", typed);
    }
    if (names != nullptr && !found.empty()) {
        char** list = static_cast<char**>(calloc(found.size(), sizeof(char*)));
        if (list != nullptr) {
            for (size_t i = 0; i < found.size(); i++) list[i] = strdup(found[i].c_str());
            *names = list;
        }
    }
    return static_cast<int>(found.size());
}

// ---- File name dialog and folder browser -------------------------------------------------------

namespace {

struct file_type {
    std::string description;
    std::string patterns;
};

std::vector<file_type> parse_filter(const char* filter) {
    std::vector<file_type> types;
    if (filter != nullptr) {
        // Pairs of NUL-terminated texts up to an empty one; a description without its pattern
        // is dropped.
        const char* p = filter;
        // Walks the pairs: for "Text", "*.txt" and an empty text, p passes each text and its
        // terminator, stores one type and stops at the empty one.
        while (*p) {
            file_type t;
            t.description = p;
            p += strlen(p) + 1;
            if (*p == 0) break;
            t.patterns = p;
            p += strlen(p) + 1;
            types.push_back(t);
        }
    }
    // The list is never empty: dlg_get_file_name indexes it and takes remainders by its size
    // without checking.
    if (types.empty()) types.push_back({"All Files (*.*)", "*.*"});
    return types;
}

// The input line shared by the file dialog and the folder browser. Their loops draw, read a key,
// deal with Esc and their own keys, pass the rest to own_key, and on Enter call resolve; close
// comes once, at the end.
struct path_prompt {
    term_stream* s;
    std::string folder;       // base of relative names
    dlg_field field;
    std::string label;
    // Borrowed, not copied: in the file dialog it points into the list of types, which must stay
    // unchanged while the prompt is in use.
    const char* patterns;     // for completion
    bool files;

    void draw() {
        int columns = columns_of(s);
        // The label gets at most a third of the row, so a long pattern list cannot push the field
        // off it.
        std::string shown = cut_columns(label, columns / 3);
        to_column(s, 0);
        put(s, shown);
        int lead = dlg_text_columns(shown.data(), shown.size());
        // One column stays free at the right, so the terminal does not wrap. At 80 columns the
        // label "Folder: " takes 8 and the field 71, columns 8 to 78.
        int caret = dlg_field_draw(s, &field, columns - lead - 1);
        term_clear_to_eol(s);
        to_column(s, lead + caret);
    }

    // Starts below the prompt's line and ends on a fresh one, where the next draw puts the prompt
    // again.
    void message(const std::string& text) {
        put(s, "\r\n");
        put(s, text);
        put(s, "\r\n");
    }

    void complete() {
        char completed[DLG_FIELD_MAX + 1];
        char** names = nullptr;
        int n = dlg_complete_path(folder.c_str(), field.text, patterns, files, completed, sizeof completed, &names);
        if (n == 0) {
            bell(s);
            return;
        }
        if (strcmp(completed, field.text) != 0) {
            // The limit is passed by value, so it survives the clearing of the field. The caret
            // ends up behind the completed text.
            dlg_field_init(&field, completed, field.limit, false);
        } else if (n > 1) {
            // Nothing more that every candidate shares: show them.
            std::string list;
            // At most 200 names are listed: of 250 found, the line ends with "(50 more)". All 250
            // are still freed below.
            int shown = std::min(n, 200);
            for (int i = 0; i < shown; i++) {
                if (i) list += "  ";
                list += names[i];
            }
            if (shown < n) list += "  ... (" + std::to_string(n - shown) + " more)";
            message(list);
        } else {
            bell(s);
        }
        for (int i = 0; i < n && names; i++) free(names[i]);
        free(names);
    }

    // The keys the prompt answers itself: Tab completes, every key but Enter edits the name (a
    // refused one rings), Enter rings while the name is empty. False for Enter with a name.
    bool own_key(int code, int second) {
        if (code == 9) {
            complete();
        } else if (code != 13) {
            // Only a refused key rings; one the field has no use for passes silently.
            if (dlg_field_key(&field, code, second) == DLG_KEY_REFUSED) bell(s);
        } else if (field.length == 0) {
            bell(s);
        } else {
            return false;
        }
        return true;
    }

    // The typed name as a full path in path (size bytes); false, after saying so, when it cannot
    // be resolved or is longer than room or a path may be.
    bool resolve(char* path, size_t size, size_t room, const char* too_long) {
        // Less than room, not equal to it, leaves a byte for the terminator. The dialogs copy the
        // path into the request's buffer without a further check and rely on this.
        if (dlg_resolve_path(folder.c_str(), field.text, path, size) && strlen(path) < room &&
            strlen(path) <= FS_MAX_PATH)
            return true;
        message(std::string(field.text) + too_long);
        return false;
    }

    // Leaves the prompt's line; answers chosen.
    bool close(bool chosen) {
        // Draws once more, so the line left on screen shows the final text, and then moves below
        // it.
        draw();
        put(s, "\r\n");
        term_flush(s);
        return chosen;
    }
};

// Asks a yes/no question; true for yes.
bool ask_yes(term_stream* s, const std::string& question) {
    put(s, "\r\n");
    put(s, question);
    put(s, " (y/n) ");
    for (;;) {
        int code, second;
        // Esc counts as no. Any other key, Enter included, is passed over, so a file is not
        // replaced by a stray key.
        read_key(&code, &second);
        if (code == 'y' || code == 'Y') {
            put(s, "y\r\n");
            return true;
        }
        if (code == 'n' || code == 'N' || code == KEY_ESC) {
            put(s, "n\r\n");
            return false;
        }
    }
}

std::string parent_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // A slash at the very start is the root itself: "/a" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string current_folder() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

}  // namespace

// The request's buffer is written only when the answer is true. False covers a bad request, no
// terminal and Esc alike.
bool dlg_get_file_name(dlg_file_request* r) {
    if (r == nullptr || r->file == nullptr || r->file_size == 0) return false;
    term_stream* s = dlg_terminal();
    if (s == nullptr) return false;
    std::vector<file_type> types = parse_filter(r->filter);
    size_t type = 0;
    char start[4096];
    path_prompt prompt{s, "", {}, "", nullptr, true};
    const char* initial = r->initial_dir != nullptr && *r->initial_dir ? r->initial_dir : ".";
    // Relative names are taken from this folder; if the initial one cannot be resolved, the
    // current folder serves.
    prompt.folder = dlg_resolve_path(nullptr, initial, start, sizeof start) ? start : current_folder();
    dlg_field_init(&prompt.field, "", DLG_FIELD_MAX, false);

    held_keys hold;
    term_flush_all();
    put_in(s, kTitleAttribute, r->title ? r->title : "");
    put(s, "\r\nFolder: " + prompt.folder + "\r\nTypes:");
    for (size_t i = 0; i < types.size(); i++) put(s, (i ? " | " : " ") + types[i].description);
    put(s, "\r\n(Enter chooses, Esc cancels, Tab completes, Up and Down change the type)\r\n");
    bool chosen = false;
    for (;;) {
        // Set on each turn, because Up and Down may have changed the type; both the label and Tab
        // completion follow it.
        prompt.patterns = types[type].patterns.c_str();
        prompt.label = "[" + types[type].patterns + "] File: ";
        prompt.draw();
        int code, second;
        read_key(&code, &second);
        // Esc and the arrows must be tested before own_key, which takes every key except Enter
        // with a name.
        if (code == KEY_ESC) break;
        if (code == 224 && (second == 72 || second == 80)) {
            // Up adds size - 1 because the index is unsigned and must not drop below 0: with three
            // types, Up from 0 gives 2.
            type = (type + (second == 80 ? 1 : types.size() - 1)) % types.size();
            continue;
        }
        if (prompt.own_key(code, second)) continue;
        char path[4096];
        if (!prompt.resolve(path, sizeof path, r->file_size, "\r\nThe file name is too long.")) continue;
        std::string full = path;
        if (is_folder(full)) {
            // A folder typed as the name opens it.
            prompt.folder = full;
            dlg_field_init(&prompt.field, "", DLG_FIELD_MAX, false);
            prompt.message("Folder: " + full);
            continue;
        }
        // The folder must exist for opening and saving alike; the file itself is looked at only
        // below, as the flags ask.
        if (!is_folder(parent_of(full))) {
            prompt.message(full + "\r\nPath does not exist.\r\nCheck the path and try again.");
            continue;
        }
        bool there = exists(full);
        if (!r->save && (r->flags & DLG_OFN_FILEMUSTEXIST) && !there) {
            prompt.message(full + "\r\nFile not found.\r\nCheck the file name and try again.");
            continue;
        }
        if (r->save && (r->flags & DLG_OFN_OVERWRITEPROMPT) && there) {
            prompt.draw();
            // A no goes back to the prompt with the name still in the field, ready to be changed.
            if (!ask_yes(s, full + " already exists.\r\nDo you want to replace it?")) continue;
        }
        memcpy(r->file, full.c_str(), full.size() + 1);
        chosen = true;
        break;
    }
    return prompt.close(chosen);
}

bool dlg_browse_folder(dlg_folder_request* r) {
    if (r == nullptr || r->folder == nullptr || r->folder_size == 0) return false;
    term_stream* s = dlg_terminal();
    if (s == nullptr) return false;
    // With this flag, files are offered by Tab and accepted as the answer too.
    bool with_files = (r->flags & DLG_BIF_BROWSEINCLUDEFILES) != 0;
    bool preset = r->start != nullptr && *r->start;
    path_prompt prompt{s, "", {}, "Folder: ", nullptr, with_files};
    char start[4096];
    prompt.folder = preset && dlg_resolve_path(nullptr, r->start, start, sizeof start) ? start : current_folder();
    // A preset start stands in the field as a full path, so Enter takes it at once. Without one
    // the field is empty and typed names are relative to the current folder.
    dlg_field_init(&prompt.field, preset ? prompt.folder.c_str() : "", DLG_FIELD_MAX, false);

    held_keys hold;
    term_flush_all();
    put_in(s, kTitleAttribute, r->caption ? r->caption : "");
    put(s, "\r\n");
    if (r->title && *r->title) put(s, std::string(r->title) + "\r\n");
    put(s, "(Enter chooses, Esc cancels, Tab completes)\r\n");
    bool chosen = false;
    for (;;) {
        prompt.draw();
        int code, second;
        read_key(&code, &second);
        if (code == KEY_ESC) break;
        if (prompt.own_key(code, second)) continue;
        char path[4096];
        if (!prompt.resolve(path, sizeof path, r->folder_size, "\r\nThe folder name is too long.")) continue;
        if (!(is_folder(path) || (with_files && exists(path)))) {
            prompt.message(std::string(path) + "\r\nThe folder does not exist.");
            continue;
        }
        // resolve has checked the length against folder_size, so the path and its terminator fit.
        memcpy(r->folder, path, strlen(path) + 1);
        chosen = true;
        break;
    }
    return prompt.close(chosen);
}
