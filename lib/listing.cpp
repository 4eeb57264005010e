// Listing support (see listing.h).
#include "lib/listing.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/console.h"
#include "lib/files.h"
#include "lib/random.h"
#include "lib/strings.h"
#include "platform/filesystem.h"
#include "platform/random_source.h"
#include "platform/keys.h"
#include "platform/terminal.h"

// Colours script text, pages listings on a terminal, prints a banner, sums a process's private
// memory and finds unused temporary names. The pager hands lines to the colourer, which gathers
// characters in a line_writer and sends them out at colour changes. Whether a string or block
// comment is open lives in two file-level flags, so lines must come in order and the state must be
// reset before a new listing or a jump backwards. Direct writes go to the console's chosen stream,
// or to standard output when there is none. The memory and name functions share nothing with the
// pager.
const char* const moxel_banner_text = " Moxel v1.27 - 6th June 2022";

namespace {

// Carried from line to line.
int s_in_string = 0;
// Shared by all callers of colour_script_line, so two listings cannot be coloured in alternation
// without mixing their states.
int s_in_comment = 0;

// Looked up afresh on each call, so a change of g_console.output takes effect at the next write.
term_stream* out_stream() { return g_console.output ? g_console.output : term_stream_get(TERM_STDOUT); }

// Text of one colour run is gathered and written in one piece before each colour change.
struct line_writer {
    // Nothing writes this text on destruction: whatever is put after the last colour change needs
    // an explicit flush or it is lost.
    std::string text;
    void put(char c) { text.push_back(c); }
    void put(const char* s, size_t n) { text.append(s, n); }
    void flush() {
        if (!text.empty()) term_write(out_stream(), text.data(), text.size());
        text.clear();
    }
    // The flush must come first, because the waiting text belongs to the previous colour and would
    // otherwise appear in the new one.
    void colour(int attribute) {
        flush();
        SetTextAttribute(static_cast<uint16_t>(attribute & 0xFFFF));
    }
    void reset() {
        flush();
        ClearConsoleAttributes();
    }
};

// OR with 0x20 folds ASCII capitals onto small letters ('A' 0x41 becomes 0x61). Bytes from 0x80 up
// stay above 'z', so they count as neither letter nor digit, whatever the locale.
bool is_alnum(unsigned char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }
bool is_word_char(unsigned char c) { return is_alnum(c) || c == '_'; }
// strchr also finds the terminating zero of the set, so without the test for 0 the number loop
// would run past the end of the line.
bool in_set(const char* set, char c) { return c != 0 && strchr(set, c) != nullptr; }

const char number_start[] = "01234567890.";
// Accepts hex digits, the point and the letters x, o and b, so 0x1F and 1.5 are each taken whole.
// The run is not checked for being a valid number.
const char number_body[] = "0123456789abcdefABCDEF.xob";
const char brackets[] = "[]{}();";
const char operators[] = "+-*/%^~!<>=?";

// Length of the word-list entry matching at text (0: none); *proc set for a "#" entry.
size_t match_word(const char* text, char** words, int count, int nocase, int* index) {
    // The first character is compared before strlen and the full comparison, which rejects most
    // entries cheaply. Entries are tried in list order and the first match wins, not the longest.
    unsigned char first = static_cast<unsigned char>(*text);
    for (int k = 0; k < count; ++k) {
        const char* entry = words[k];
        if (entry == nullptr || *entry == 0) continue;
        bool proc = entry[0] == '#';
        const char* word = proc ? entry + 1 : entry;
        if (*word == 0) continue;
        unsigned char w = static_cast<unsigned char>(*word);
        if (nocase ? tolower_ascii(w) != tolower_ascii(first) : w != first) continue;
        size_t n = strlen(word);
        if ((nocase ? strncasecmp(text, word, n) : strncmp(text, word, n)) != 0) continue;
        // A word must end where the match ends: "if" does not match in "iffy" or "if.x". Entries
        // that is_operator_char accepts skip this test, as they may touch the next word; "#"
        // entries always undergo it.
        if (proc || !is_operator_char(word)) {
            unsigned char after = static_cast<unsigned char>(text[n]);
            if (is_word_char(after) || after == '.') continue;
        }
        *index = k;
        return n;
    }
    return 0;
}

// After a backslash handled as plain text, a second one cancels it.
unsigned char next_prev(unsigned char prev, unsigned char c) { return c == '\\' && prev == '\\' ? 0 : c; }

bool stdout_is_terminal() { return term_is_terminal(out_stream()); }

// Blanks the rest of the row on a terminal; redirected output gets no padding.
void blank_line_rest() {
    if (stdout_is_terminal()) term_clear_to_eol(out_stream());
}

void print_text(const char* text) { term_puts(out_stream(), text); }

// Two rows are kept free: a height of 25 gives pages of 23 lines. The result is at least 1,
// because page_lines uses it as a divisor.
int page_size(int count) {
    int size = ConsoleHeight() - 2;
    if (size > count) size = count;
    return size < 1 ? 1 : size;
}

// A key; extended keys come back as 0x100 + their second code.
int read_key(bool prompt_more) {
    int key = prompt_more ? WaitKey("-- More (PgUp, PgDn, Home, End, Esc quits) --", 0) : WaitKey(nullptr, 0);
    // An extended key arrives as a prefix of 224 or 0 followed by a second code, which must be
    // read here or it would be taken for the next key press. The offset keeps it apart from
    // characters: 71 alone is 'G', while 0x100 + 71 is Home.
    if (key == 224 || key == 0) key = 0x100 + keys_read();
    return key;
}

enum { KEY_HOME = 0x100 + 71, KEY_UP = 0x100 + 72, KEY_PGUP = 0x100 + 73, KEY_END = 0x100 + 79,
       KEY_DOWN = 0x100 + 80, KEY_PGDN = 0x100 + 81 };

void clear_screen() { ClearConsole(' ', -1); }

}  // namespace

// Makes one pass in which the first matching test decides the colour, so the order of the tests
// matters: comments, numbers, brackets, variables, quotes, string contents, operators, words, then
// plain text. prev holds the preceding significant character, or 0, and tells whether a word or an
// escape is in progress. The result is 0 in every case.
int colour_script_line(int reset, char** words, int word_count, const char* line, int end_mark,
                       int word_colour, int background, int string_colour, int nocase) {
    // Returns before anything is printed, so a reset call adds no empty line to the listing.
    if (reset) {
        s_in_string = 0;
        s_in_comment = 0;
        return 0;
    }
    line_writer w;
    if (words == nullptr) word_count = 0;
    // A null or empty line skips the scan but still gets its end mark and line break.
    if (line != nullptr && *line != 0) {
        // Each line ends with a colour reset, so a string or comment left open by the previous
        // line needs its colour set again here.
        if (s_in_string)
            w.colour(string_colour);
        else if (s_in_comment)
            w.colour(2);
        unsigned char prev = 0;
        size_t i = 0;
        while (line[i] != 0) {
            unsigned char c = static_cast<unsigned char>(line[i]);
            char next = line[i + 1];
            if (!s_in_string && c == '#') {
                w.colour(2);
                while (line[i] != 0 && line[i] != '\r') w.put(line[i++]);
                w.reset();
                if (line[i] == '\r') ++i;
                // The reset above also ended the colour of an enclosing block comment, so it is
                // put back.
                if (s_in_comment) w.colour(2);
                continue;
            }
            if (s_in_comment) {
                if (c == '*' && next == '/') {
                    w.put("*/", 2);
                    w.reset();
                    s_in_comment = 0;
                    i += 2;
                } else {
                    w.put(static_cast<char>(c));
                    ++i;
                }
                continue;
            }
            if (!s_in_string && c == '/' && next == '*') {
                w.colour(2);
                w.put('/');
                // Set before the search for the end, so that a comment not closed on this line
                // stays open for the next call.
                s_in_comment = 1;
                ++i;
                while (line[i] != 0) {
                    if (line[i] == '*' && line[i + 1] == '/') {
                        w.put("*/", 2);
                        w.reset();
                        s_in_comment = 0;
                        i += 2;
                        break;
                    }
                    w.put(line[i++]);
                }
                continue;
            }
            // The test of prev keeps digits inside names plain: in "item2" the 2 follows 'm' and
            // is not taken as a number.
            if (!s_in_string && !is_word_char(prev) && in_set(number_start, static_cast<char>(c))) {
                w.colour(6);
                w.put(static_cast<char>(c));
                for (++i; in_set(number_body, line[i]); ++i) w.put(line[i]);
                w.reset();
                continue;
            }
            if (!s_in_string && in_set(brackets, static_cast<char>(c))) {
                w.colour(15);
                w.put(static_cast<char>(c));
                w.reset();
                prev = c;
                ++i;
                continue;
            }
            // A variable runs over letters, digits and "$:_." and, between braces, over anything
            // up to the line end. In "${my var}x" the depth goes to 1 at '{', the blank is
            // accepted, '}' brings it back to 0 and x still belongs to the variable.
            if (!s_in_string && c == '$') {
                w.colour(10);
                int depth = 0;
                while (line[i] != 0) {
                    char v = line[i];
                    if (depth > 0) {
                        if (v == '\r' || v == '\n') break;
                        if (v == '{') ++depth;
                        if (v == '}') --depth;
                    } else if (v == '}') {
                        break;
                    } else if (v == '{') {
                        ++depth;
                    } else if (!(is_alnum(static_cast<unsigned char>(v)) || v == '$' || v == ':' || v == '_' ||
                                 v == '.')) {
                        break;
                    }
                    w.put(v);
                    ++i;
                }
                w.reset();
                // Lets the character after the variable be judged afresh, as at the start of a
                // line.
                prev = 0;
                continue;
            }
            // Stands before the string branch, which would otherwise swallow the closing quote. An
            // escaped quote falls through and is printed as ordinary text.
            if (c == '"' && prev != '\\') {
                if (!s_in_string) {
                    w.colour(string_colour);
                    w.put('"');
                    s_in_string = 1;
                } else {
                    w.put('"');
                    w.reset();
                    s_in_string = 0;
                }
                ++i;
                continue;
            }
            if (s_in_string) {
                // Line-break characters inside a string are shown as visible two-character
                // escapes, so they cannot break up the listing.
                if (c == '\r')
                    w.put("\\r", 2);
                else if (c == '\n')
                    w.put("\\n", 2);
                else
                    w.put(static_cast<char>(c));
                prev = next_prev(prev, c);
                ++i;
                continue;
            }
            if (in_set(operators, static_cast<char>(c))) {
                w.colour(background | 11);
                w.put(static_cast<char>(c));
                w.reset();
                prev = c;
                ++i;
                continue;
            }
            // Words are looked up only where one can begin: with "if" in the list, the "if" in
            // "notify" is passed over because prev is 't'.
            if (!is_word_char(prev) && word_count > 0) {
                int index = -1;
                size_t n = match_word(line + i, words, word_count, nocase, &index);
                if (n > 0) {
                    if (words[index][0] == '#') {
                        w.colour(background | 13);
                        // Prints the list's own spelling without the '#', so with nocase set the
                        // procedure name may appear in other capitals than in the line. Ordinary
                        // words keep the spelling of the line.
                        w.put(words[index] + 1, n);
                    } else {
                        w.colour(word_colour | background);
                        w.put(line + i, n);
                    }
                    w.reset();
                    i += n;
                    continue;
                }
            }
            w.put(static_cast<char>(c));
            prev = next_prev(prev, c);
            ++i;
        }
    }
    if (end_mark) {
        w.colour(15);
        w.put("\x11\xD9", 2);
    }
    // Writes the pending text and drops the colour before the line break, so no background runs
    // into the next row.
    w.reset();
    w.put("\r\n", 2);
    w.flush();
    return 0;
}

int page_lines(char** lines, int count, int title_colour, int, int, int end_mark, int paging, int title,
               char** words, int word_count) {
    if (lines == nullptr || count < 1 || lines[0] == nullptr) return 0;
    // Output to a file or a pipe is listed whole: nobody is there to turn the pages.
    if (!stdout_is_terminal()) paging = 0;
    bool colour = words != nullptr && word_count > 0;
    int title_attr = title_colour;
    // Forces foreground 15 unless bit 0x80 is set and both bits of 0x18 are clear: 0x10 becomes
    // 0x1F and 0x90 becomes 0x9F, but 0xE0 is left as it is.
    if (!((title_attr & 0x80) && !(title_attr & 0x18))) title_attr |= 15;
    ClearConsoleAttributes();
    clear_screen();
    // Drops a string or comment left open by an earlier listing, which would colour the first
    // lines wrongly.
    colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    int start = 0;
    int key = 0;
    for (;;) {
        for (int i = start; i < count; ++i) {
            // Computed for each line, so a changed console height counts from the next line on.
            int page = page_size(count);
            const char* line = lines[i] ? lines[i] : "";
            if (i == 0 && title) {
                SetTextAttribute(static_cast<uint16_t>(title_attr & 0xFFFF));
                // Padding to 79 columns extends the title colour into a bar; a longer title is not
                // cut.
                ConsolePrintf("%-79s", line);
                ClearConsoleAttributes();
                print_text("\r\n");
            } else if (colour) {
                colour_script_line(0, words, word_count, line, end_mark, 11, 0, 14, 0);
            } else {
                ConsolePrintf("%s\r\n", line);
            }
            term_flush(out_stream());
            if (!paging || i == 0 || (i + 1) % page != 0) continue;
            key = read_key(true);
            // The prompt row is blanked and the listing goes on where it stood.
            print_text("\r");
            blank_line_rest();
            switch (key) {
            case KEY_HOME:
                clear_screen();
                colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
                // The loop's own increment turns -1 into 0. The other jumps below likewise store
                // one less than the line to show next.
                i = -1;
                break;
            case KEY_PGDN:
            case KEY_DOWN:
                clear_screen();
                break;
            case KEY_END:
                clear_screen();
                i = count - (count % page) - 1;
                break;
            case KEY_PGUP:
            case KEY_UP:
                clear_screen();
                // Steps back to the start of the page before the one just shown: at i = 68 with 23
                // lines a page, 69 - 46 = 23. Near the top the result is held at 0.
                i = i + 1 - 2 * page;
                if (i < 0) i = 0;
                i -= 1;
                colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
                break;
            case KEY_ESC:
                return KEY_ESC;
            default:
                break;
            }
        }
        term_flush(out_stream());
        // With paging on, the listing is left only through Esc; other keys at the end prompt draw
        // it again from start.
        if (!paging) return 0;
        SetTextAttribute(0x70);
        print_text("-- End - ESC to Close --");
        ClearConsoleAttributes();
        blank_line_rest();
        key = read_key(false);
        if (key == KEY_ESC) {
            print_text("\r");
            blank_line_rest();
            return KEY_ESC;
        }
        int page = page_size(count);
        if (key == KEY_PGUP || key == KEY_UP) {
            // Shows the full page before the last partial one: 50 lines in pages of 23 give 50 - 4
            // - 23 = 23. Keys not handled here leave start as it was.
            start = count - (count % page) - (count < page ? count : page);
            if (start < 0) start = 0;
        } else if (key == KEY_HOME) {
            start = 0;
        }
        print_text("\r");
        ClearConsoleAttributes();
        clear_screen();
        colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    }
}

int page_lines_hook(char** lines, int count, int colour1, int colour2, intptr_t a, intptr_t b, char** words,
                    int word_count) {
    return page_lines(lines, count, colour1, colour2, 0, a != 0, b != 0, 0, words, word_count);
}

void print_banner(int background, int colour_after1, int colour_after2) {
    SetTextAttribute(static_cast<uint16_t>((background | 15) & 0xFFFF));
    ConsolePrintf("%-79s", moxel_banner_text);
    SetTextAttribute(static_cast<uint16_t>((colour_after1 | colour_after2) & 0xFFFF));
    print_text("\r\n\r\n");
}

int32_t query_working_set(int64_t pid) {
    // Probing the process's own file tells a system without these figures (-2) from a process that
    // has gone or may not be read (0).
    if (access("/proc/self/smaps_rollup", R_OK) != 0) return -2;
    char path[64];
    if (pid == 0)
        snprintf(path, sizeof path, "/proc/self/smaps_rollup");
    else
        snprintf(path, sizeof path, "/proc/%" PRId64 "/smaps_rollup", pid);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    char line[256];
    int64_t private_kb = 0;
    bool seen = false;
    while (fgets(line, sizeof line, f)) {
        long long kb = 0;
        // The count of 1 covers the number alone, since the literal "kB" adds nothing to sscanf's
        // result. Clean and dirty pages are summed: 120 and 900 give 1020.
        if (sscanf(line, "Private_Clean: %lld kB", &kb) == 1 || sscanf(line, "Private_Dirty: %lld kB", &kb) == 1) {
            private_kb += kb;
            seen = true;
        }
    }
    fclose(f);
    if (!seen) return 0;
    // Held at the largest 32-bit value, as a plain cast could turn a huge sum negative.
    return private_kb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(private_kb);
}

// Lower-case letters of a temporary name come from the system's random source, so that another
// program cannot foresee the name from the clock; other classes (and a source that fails) use
// the generators.
static void temp_name_letters(char* name, int length, int char_class) {
    // Bytes of 234 and above are thrown away, since 234 to 255 would give 'a' to 'v' a tenth
    // chance against nine for the other letters. Several batches may therefore be needed. If the
    // source fails midway, random_string is asked for the whole name again.
    if (char_class == 1 && length > 0) {
        int i = 0;
        unsigned char bytes[64];
        while (i < length && sys_random_bytes(bytes, sizeof bytes))
            for (size_t k = 0; k < sizeof bytes && i < length; ++k)
                if (bytes[k] < 234) name[i++] = static_cast<char>('a' + bytes[k] % 26);  // 234 = 9 * 26: no bias
        if (i == length) {
            name[i] = '\0';
            return;
        }
    }
    random_string(name, length, char_class, 1);
}

char* make_temp_name(const char* folder, const char* extension, int length, int create, int char_class) {
    static char result[MAX_PATH_TEXT + 1];
    if (length >= 260) length = 260;
    std::string dir;
    auto is_sep = [](char c) { return c == '/' || c == '\\'; };
    // A path starting with two separators, such as a network share, is refused.
    if (folder != nullptr && is_sep(folder[0]) && is_sep(folder[1])) return nullptr;
    if (folder == nullptr || *folder == 0) {
        const char* temp = getenv("TEMP");
        if (!temp || !*temp) temp = getenv("temp");
        if (!temp || !*temp) temp = getenv("TMPDIR");
        if (temp && *temp) {
            if (!is_dir(temp)) return nullptr;
            dir = temp;
        } else if (is_dir("/tmp")) {
            dir = "/tmp";
        } else {
            dir = "/";
        }
    } else if (folder[0] == '.') {
        char cwd[MAX_PATH_TEXT + 1];
        if (fs_current_dir(cwd, sizeof cwd)) dir = cwd;
    } else {
        const char* colon = strchr(folder, ':');
        // A colon is accepted only as the second character, after a drive letter.
        if (colon && colon != folder + 1) return nullptr;
        const char* rest = folder;
        if (colon) {
            char root[MAX_PATH_TEXT + 1];
            if (!fs_drive_root(folder[0], root, sizeof root)) return nullptr;
            dir = root;
            // The path after the colon is taken from the drive's root: "d:\x\y" becomes the root
            // of d, a slash and "x/y".
            rest = folder + 2;
            while (is_sep(*rest)) ++rest;
        } else if (!is_sep(folder[0])) {
            char cwd[MAX_PATH_TEXT + 1];
            if (fs_current_dir(cwd, sizeof cwd)) dir = std::string(cwd) + "/";
        } else {
            while (is_sep(rest[1])) ++rest;
        }
        if (!dir.empty() && dir.back() != '/' && *rest) dir += '/';
        for (const char* p = rest; *p; ++p) dir += *p == '\\' ? '/' : *p;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (dir.size() > MAX_PATH_TEXT) return nullptr;
        if (!file_exists(dir.c_str()) && !is_dir(dir.c_str())) {
            if (create) MKDirs(dir.c_str());
            // Checked again whether or not creation was asked for, so a failed MKDirs ends in
            // NULL.
            if (!is_dir(dir.c_str())) return nullptr;
        }
    }
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // Ensures folder and name fit the buffer before any name is made; the extension is left to
    // add_extension, whose failure ends the search.
    if (dir.size() + static_cast<size_t>(length > 0 ? length : 0) > MAX_PATH_TEXT) return nullptr;
    seed_rand(0);
    char name[MAX_PATH_TEXT + 1];
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name_letters(name, length, char_class);
        strcpy_max(result, dir.c_str(), MAX_PATH_TEXT);
        strcat_max(result, name, static_cast<int64_t>(MAX_PATH_TEXT - strlen(result)));
        if (extension && *extension && !add_extension(result, extension)) return nullptr;
        struct stat st;
        // lstat does not follow links, so a dangling link counts as taken. Only ENOENT means free:
        // a refused access or a file standing in the folder's place uses up the attempts and ends
        // in NULL. No file is created here.
        if (lstat(result, &st) != 0 && errno == ENOENT) return result;
    }
    return nullptr;
}
