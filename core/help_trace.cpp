// The help reader and the trace-log writer (see help_trace.h).
#include "core/help_trace.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/eval.h"
#include "core/options.h"
#include "lib/console.h"
#include "lib/dates.h"
#include "lib/fgetstrw.h"
#include "lib/files.h"
#include "lib/listing.h"
#include "lib/strings.h"
#include "platform/keys.h"
#include "platform/system_info.h"
#include "platform/terminal.h"

namespace {

// Shows help topics from a text file, and prints what the evaluator reports while tracing and
// single-stepping. The reader makes one pass over the file: a line first goes through the markup
// step, which sets colours and the block flags kept for that pass, and what is left is either
// printed as part of the wanted topic or searched for a keyword. The trace routines join a
// command's words with secrets masked and send them to the console or, through a hook, to the log.
// The step prompt loops until a key lets the command run or stops the script.
const char* const expression_words[] = {
    "abs",   "acos",  "asin",     "atan", "bool",  "ceil",  "decr",  "div",   "cos",  "cosh", "degrees",
    "double", "exp",  "fib",      "fix",  "floor", "fmod",  "fraction", "hypot", "incr", "int", "integral",
    "log",   "log10", "max",      "min",  "mul",   "pow",   "rand",  "rnd",   "round", "sgn", "sin",
    "sinh",  "sqr",   "sqrt",     "srand", "tan",  "tanh",  "wide",  "error",
};

const char* const batch_words[] = {
    "ASSOC",  "ATTRIB",   "BREAK",    "CALL",     "CD",       "CHCP",  "CHDIR",   "CHKDSK",  "CLS",      "CMD",
    "COLOR",  "COMP",     "COPY",     "DATE",     "DEFINED",  "DEL",   "DIR",     "DO",      "ECHO",     "ELSE",
    "ENDLOCAL", "ERRORLEVEL", "ERASE", "EXIST",   "EXIT",     "FIND",  "FINDSTR", "FOR",     "GOTO",     "IF",
    "IN",     "LABEL",    "MD",       "MKDIR",    "MKLINK",   "MODE",  "MORE",    "MOVE",    "NOT",      "OFF",
    "ON",     "PATH",     "PAUSE",    "POPD",     "PROMPT",   "PUSHD", "RD",      "REM",     "REN",      "RENAME",
    "REPLACE", "RMDIR",   "ROBOCOPY", "SET",      "SETLOCAL", "SC",    "SHIFT",   "SHUTDOWN", "SORT",    "START",
    "SUBST",  "SYSTEMINF", "TASKLIST", "TASKKILL", "TIME",    "TITLE", "TREE",    "TYPE",    "VER",      "VERIFY",
    "VOL",    "XCOPY",    "WMIC",     "EQU",      "NEQ",      "LSS",   "LEQ",     "GTR",     "GEQ",
};
constexpr int batch_word_count = sizeof batch_words / sizeof batch_words[0];

constexpr int LINE_SIZE = 256;

bool empty(const char* text) { return text == nullptr || *text == 0; }

// Script-syntax words: every command, "at_exit" and the expression words.
void build_script_words(moxelInterp* interp, char*** words, int* count) {
    *count = 0;
    // An interpreter without a command table still gives the fixed words, so code blocks are
    // coloured in that case too.
    int commands = interp && interp->commands ? interp->command_count : 0;
    int n = commands + 1 + static_cast<int>(sizeof expression_words / sizeof expression_words[0]);
    *words = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(n)));
    // Without memory the count stays 0 and the pointer null; the topic is then shown with no words
    // to colour.
    if (!*words) return;
    int k = 0;
    // The array borrows the names from the command table and from literals. The caller frees the
    // array alone, and has to use it before a command is unregistered.
    for (int i = 0; i < commands; ++i) (*words)[k++] = interp->commands[i].name;
    (*words)[k++] = const_cast<char*>("at_exit");
    for (const char* w : expression_words) (*words)[k++] = const_cast<char*>(w);
    *count = k;
}

// A help file named without a folder lives beside the program; the current folder is the
// fallback.
FILE* open_help_file(const char* file_name) {
    // A name with either kind of slash is opened exactly as given; the program's folder is tried
    // for bare names alone.
    if (!strchr(file_name, '/') && !strchr(file_name, '\\')) {
        char program[1024];
        if (sys_program_path(program, sizeof program)) {
            char* slash = strrchr(program, '/');
            if (slash) {
                // The + 1 keeps the slash: for a program at /opt/m/moxel the path starts as
                // /opt/m/ and the file name follows directly.
                std::string path(program, static_cast<size_t>(slash - program + 1));
                path += file_name;
                FILE* f = fopen(path.c_str(), "rb");
                if (f) return f;
            }
        }
    }
    return fopen(file_name, "rb");
}

bool starts_nocase(const char* text, const char* prefix) { return strncasecmp(text, prefix, strlen(prefix)) == 0; }
bool equal_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Extends the current background colour to the right edge. Output that goes to a file or a pipe is
// left alone, so no terminal control ends up in it.
void blank_rest() {
    term_stream* out = g_console.output ? g_console.output : term_stream_get(TERM_STDOUT);
    if (term_is_terminal(out)) term_clear_to_eol(out);
}

// The blocks open at the current line. A colour block may lie inside a code block, so both flags
// can be set at once; batch has a meaning only while code_block is set and picks the word list.
struct reader_state {
    bool colour_block = false;
    bool code_block = false;
    bool batch = false;
    bool link_block = false;
};

// MARKUP_STATE means the line is used up, MARKUP_END_TOPIC that the shown topic is over, and
// MARKUP_LINE that the caller still has to deal with the line.
enum markup_result { MARKUP_STATE, MARKUP_END_TOPIC, MARKUP_LINE };

// Applies a markup line; MARKUP_LINE when the line goes on as an ordinary line.
markup_result apply_markup(reader_state& s, const char* line, int code_colour, bool showing) {
    if (line[0] != '.' || line[1] != '.') return MARKUP_LINE;
    // Tested before the general "..end" below: the end of a link block must close neither a colour
    // block around it nor the topic itself.
    if (s.link_block && equal_nocase(line, "..end")) {
        s.link_block = false;
        return MARKUP_STATE;
    }
    static const struct {
        const char* word;
        int colour;
    } colours[] = {{"..red", 12}, {"..yellow", 14}, {"..orange", 6}, {"..magenta", 13},
                   {"..cyan", 11}, {"..white", 15}, {"..green", 10}};
    for (const auto& c : colours) {
        if (equal_nocase(line, c.word)) {
            SetTextAttribute(static_cast<uint16_t>(c.colour));
            s.colour_block = true;
            return MARKUP_STATE;
        }
    }
    if (equal_nocase(line, "..grey")) {
        ClearConsoleAttributes();
        s.colour_block = true;
        return MARKUP_STATE;
    }
    // The three marks differ in the word list alone: "..bat" selects batch_words, the other two
    // the script words. Setting batch anew each time drops the value of an earlier block.
    if (equal_nocase(line, "..bat") || equal_nocase(line, "..code") || equal_nocase(line, "..html")) {
        SetTextAttribute(static_cast<uint16_t>(code_colour & 0xFFFF));
        s.code_block = true;
        s.batch = equal_nocase(line, "..bat");
        return MARKUP_STATE;
    }
    // Compared as a prefix, because text may follow the mark on the same line; that text is
    // dropped with the line.
    if (starts_nocase(line, "..url")) {
        SetTextAttribute(9);
        s.colour_block = true;
        return MARKUP_STATE;
    }
    if (equal_nocase(line, "..end")) {
        if (s.colour_block || s.code_block) {
            ClearConsoleAttributes();
            // Closes one block per "..end", colour before code. After "..code" and "..red", the
            // first "..end" closes the red part and the code block goes on; the second closes the
            // code block.
            if (s.colour_block) {
                s.colour_block = false;
            } else {
                s.code_block = false;
                s.batch = false;
            }
            colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
            return MARKUP_STATE;
        }
        // With no block open, "..end" finishes the topic being displayed. While the topic is still
        // being looked for, and in a keyword search, it is an ordinary line, so the pass over the
        // file goes on.
        if (showing) return MARKUP_END_TOPIC;
        return MARKUP_LINE;
    }
    // The mark itself goes back as a line, and the reader skips it for its leading dots. What
    // matters here is that the next "..end" is known to belong to the link.
    if (starts_nocase(line, "..link") || starts_nocase(line, "..a")) s.link_block = true;
    return MARKUP_LINE;
}

}  // namespace

// Both modes share the loop over the file but keep separate state: a topic display uses showing
// and shown, a search uses current_topic and results. The screen is cleared before the file is
// opened, so a return of -1 also leaves an empty screen.
int moxelHelpReader(moxelInterp* interp, const char* file_name, const char* topic, uint16_t find_mode,
                    uint16_t skip_see_also, int code_colour) {
    if (empty(file_name) || empty(topic)) return 0;
    char** words = nullptr;
    int word_count = 0;
    if (!find_mode) build_script_words(interp, &words, &word_count);

    ClearConsole(' ', -1);
    // Room for the leading dot, LINE_SIZE characters and the terminator.
    char search[LINE_SIZE + 2];
    if (find_mode) {
        SetTextAttribute(62);
        ConsolePrintf("Topic                     Text");
        blank_rest();
        ClearConsoleAttributes();
        ConsolePrintf("\r\n\r\n");
        const char* t = topic;
        // The keyword may come in double quotes, which are taken off here. Blanks are not trimmed
        // in this mode, so a quoted keyword can begin or end with a space that has to match as
        // well.
        if (*t == '"') ++t;
        strcpy_max(search, t, LINE_SIZE);
        rtrim_set(search, "\t\r\n");
        size_t n = strlen(search);
        if (n > 0 && search[n - 1] == '"') search[n - 1] = 0;
        rtrim_set(search, "\t\r\n");
    } else {
        // The dot is put in front so that a whole heading line can be compared at once: topic
        // "puts" looks for the line ".puts".
        search[0] = '.';
        strcpy_max(search + 1, topic, LINE_SIZE);
        rtrim_set(search, "\t\r\n ");
    }

    FILE* f = open_help_file(file_name);
    if (!f) {
        free(words);
        return -1;
    }
    int page = ConsoleHeight() - 2;
    if (page < 1) page = 1;
    int page_counter = 0;
    // Pages are turned only on a terminal: output to a file or a pipe gets the whole topic.
    const bool paging = term_is_terminal(g_console.output ? g_console.output : term_stream_get(TERM_STDOUT));
    reader_state s;
    bool showing = false;
    int shown = 0;
    char current_topic[LINE_SIZE + 1] = "";
    char** results = nullptr;
    int result_count = 0;
    char line[LINE_SIZE + 1];
    colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);

    // The loop ends at the end of the file, at the end of the shown topic or when Esc is pressed
    // at the page prompt.
    while (fgetstr(f, line, LINE_SIZE, 2, 0) != -1) {
        // Trailing blanks must go first, since headings and most marks are compared as whole
        // lines.
        rtrim_set(line, " \t");
        markup_result m = apply_markup(s, line, code_colour, showing && !find_mode);
        if (m == MARKUP_STATE) continue;
        if (m == MARKUP_END_TOPIC) break;
        if (!find_mode) {
            if (showing) {
                // A heading inside a shown topic is skipped and does not end it, so headings
                // placed one after another can share the same text.
                if (line[0] == '.') continue;
                // The first text line becomes the title bar, padded or cut to 79 columns, even
                // when a code block is already open.
                if (shown == 0) {
                    SetTextAttribute(62);
                    ConsolePrintf("%-79.79s", line);
                    SetTextAttribute(7);
                    ConsolePrintf("\r\n");
                } else if (s.code_block) {
                    if (s.batch)
                        colour_script_line(0, const_cast<char**>(batch_words), batch_word_count, line, 0, 13, 0, 14, 1);
                    else
                        colour_script_line(0, words, word_count, line, 0, 11, 0, 14, 0);
                } else {
                    ConsolePrintf("%s\r\n", line);
                }
                ++shown;
                // With 25 rows page is 23: the first prompt comes after 23 lines. The counter then
                // restarts at -1, so the next prompts come after 24 lines. The counter also runs
                // without paging, where no prompt is shown.
                if (++page_counter >= page && paging) {
                    int key = WaitKey("-- more --", 0);
                    ConsolePrintf("\r");
                    blank_rest();
                    ConsolePrintf("\r");
                    if (key == 27) break;
                    page_counter = -1;
                }
            } else if (line[0] == '.' && equal_nocase(line, search)) {
                // The heading is not printed; the display starts with the line after it.
                showing = true;
            }
            continue;
        }
        if (line[0] == '.' && line[1] != '.') {
            strcpy_max(current_topic, line + 1, LINE_SIZE);
            continue;
        }
        // An empty current_topic means that no heading was read yet or that this topic is already
        // listed. A topic therefore appears once, with its first matching line.
        if (current_topic[0] == 0 || (line[0] == '.' && line[1] == '.')) continue;
        if (!InStrI(line, search)) continue;
        // Passes over this line only; a later line of the same topic can still put it on the list.
        if (skip_see_also && InStrI(line, "see also")) continue;
        const char* text = line;
        while (*text == ' ' || *text == '\t') ++text;
        char entry[LINE_SIZE + 1];
        // The topic fills columns 0 to 24, column 25 is a blank and the text starts at offset 26.
        // The listing below cuts the entry by these widths, so change them together.
        snprintf(entry, sizeof entry, "%-25.25s %-54.54s", current_topic, text);
        const char* e = entry;
        result_count = append_string_array(&results, result_count, &e, 1, 0);
        current_topic[0] = 0;
    }
    fclose(f);
    free(words);
    if (!find_mode) return showing ? 1 : 0;

    if (result_count > 0) {
        sort_strings(results, result_count, 1, 1);
        for (int i = 0; i < result_count; ++i) {
            if (g_console.open) {
                SetTextAttribute(15);
                ConsolePrintf("%.25s", results[i]);
                ClearConsoleAttributes();
                ConsolePrintf("%s\r\n", strlen(results[i]) > 26 ? results[i] + 26 : "");
            } else {
                ConsolePrintf("%s\r\n", results[i]);
            }
        }
    }
    free_string_array(&results, result_count);
    return result_count;
}

void moxelTraceLogLine(const char* file_name, char** items, int count) {
    if (items == nullptr || empty(file_name)) return;
    time_t now = time(nullptr);
    struct tm local;
    char stamp[PHP_DATE_SIZE];
    // Stays empty when the local time cannot be worked out; the line then starts with an empty
    // quoted field and keeps its column count.
    stamp[0] = 0;
    if (localtime_r(&now, &local)) php_date("Y-m-d@h:i:s", stamp, &local);
    std::string out;
    out.reserve(64);
    out += '"';
    out += stamp;
    out += "\",";
    for (int i = 0; i < count; ++i) {
        out += '"';
        // A double quote inside an item is doubled, so that CSV readers give the item back.
        const char* item = items[i] ? items[i] : "";
        // An item showing a command never shows its secrets.
        std::string shown = moxelMaskSecrets(item, strlen(item));
        // Runs on the masked text, after the masking, so that the doubled quotes cannot hide a
        // secret's form from moxelMaskSecrets. The item say "hi" is written as "say ""hi""".
        for (const char* p = shown.c_str(); *p; ++p) {
            if (*p == '"') out += '"';
            out += *p;
        }
        out += '"';
        if (i + 1 < count) out += ',';
    }
    out += "\r\n";
    write_file(file_name, out.data(), out.size(), 0);
}

// ---- The tracer and the step prompt of the evaluator ---------------------------------------------

bool moxelTraceMatches(moxelInterp* interp, const char* word) {
    if (!interp->trace_on || !interp->trace_names) return false;
    for (int i = 0; i < interp->trace_count; ++i) {
        const char* t = interp->trace_names[i];
        if (t && (std::strcmp(t, "*") == 0 || std::strcmp(t, word) == 0)) return true;
    }
    return false;
}

// Works on a second array of word pointers, so argv keeps the real values for the run that
// follows. The joined text lives in interp->trace_text and is released again before returning.
void moxelTraceExec(moxelInterp* interp, int argc, char** argv) {
    std::free(interp->trace_text);
    interp->trace_text = nullptr;
    // Secrets show as "********": the command's own and those of the scripts in its words.
    std::vector<std::string> words(static_cast<size_t>(argc));
    std::vector<char*> shown(argv, argv + argc);
    // shown points into the strings of words, which is why words gets its full size beforehand:
    // growing it here could move strings that are already pointed to. Word 0, the command name, is
    // shown as it is.
    for (int i = 1; i < argc; ++i) shown[i] = (words[i] = moxelShownWord(argc, argv, i)).data();
    moxelJoinWords(&interp->trace_text, argc, shown.data());
    const char* text = interp->trace_text && *interp->trace_text ? interp->trace_text : "{}";
    if (!g_trace_to_log) {
        SetTextAttribute(11);
        ConsolePrintf("Exec %" PRId32 " (%d)> '%s'", static_cast<int32_t>(interp->command_counter), interp->level,
                      text);
        ClearConsoleAttributes();
        ClearToEol(0);
        ConsolePrintf("\r\n");
        // In log mode a line is written only with a log name, a text that is not empty and the
        // hook set; otherwise the command leaves no trace line.
        term_flush_all();
    } else if (g_trace_log_name && *g_trace_log_name && interp->trace_text && *interp->trace_text &&
               g_eval_hooks.trace_log_line) {
        g_eval_hooks.trace_log_line(g_trace_log_name, &interp->trace_text, 1);
    }
    std::free(interp->trace_text);
    interp->trace_text = nullptr;
}

// Goes to the console whatever g_trace_to_log says. It reads interp->result directly, so a result
// still held in result_var has to be copied by moxelResolveResult beforehand.
void moxelTraceReturn(moxelInterp* interp, uint32_t counter, const char* word) {
    const char* result = interp->result && *interp->result ? interp->result : "{}";
    SetTextAttribute(13);
    ConsolePrintf("Retn %" PRId32 " (%d)> '%s' -> '%s'", static_cast<int32_t>(counter), interp->level, word, result);
    ClearConsoleAttributes();
    ClearToEol(0);
    ConsolePrintf("\r\n");
    term_flush_all();
}

// Each round prints the watched variables anew and reads one key. Keys that only show or switch
// something set again and lead to another round; the others return, with true for quitting.
bool moxelStepPrompt(moxelInterp* interp, const char* word) {
    for (;;) {
        if (interp->watch_on && interp->watch_names && interp->watch_count > 0) {
            for (int i = 0; i < interp->watch_count; ++i) {
                const char* name = interp->watch_names[i] ? interp->watch_names[i] : "";
                char* value = nullptr;
                // Without the hook the name counts as not found. The value handed back belongs to
                // this loop and is freed after it is shown.
                int found = g_eval_hooks.var_value ? g_eval_hooks.var_value(interp, name, &value) : 1;
                SetTextAttribute(0xE0);
                ConsolePrintf("Watch:");
                ClearConsoleAttributes();
                ConsolePrintf(" ");
                SetTextAttribute(0x3E);
                if (found != 0 || !value || !*value) {
                    SetTextAttribute(0x4F);
                    ConsolePrintf("'%s' is out of scope ", name);
                } else {
                    ConsolePrintf("'%-.30s'->", name);
                    // A value of up to 38 characters is shown whole; one of 39 or more is cut to
                    // 34 and gets three dots.
                    if (std::strlen(value) < 39) ConsolePrintf("'%-.38s'", value);
                    else ConsolePrintf("'%-.34s'...", value);
                }
                std::free(value);
                ClearConsoleAttributes();
                ConsolePrintf("\r\n");
            }
        }
        SetTextAttribute(0xE0);
        ConsolePrintf("(%" PRIu32 "): Next ", static_cast<uint32_t>(interp->command_counter));
        SetTextAttribute(0x1F);
        ConsolePrintf("[%s]", word);
        SetTextAttribute(0xE0);
        ConsolePrintf("  Info Next Trace Resume Vars Watch%s Quit ", interp->watch_on ? "(ON) " : "(OFF)");
        ClearConsoleAttributes();
        term_flush_all();
        int key = keys_read();
        // Folds capitals to small letters, so the cases below need one form.
        if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
        ConsolePrintf("\r");
        ClearToEol(0);
        ConsolePrintf("\r");
        bool stop = false;
        bool again = false;
        switch (key) {
            case 'i': moxelReportError(interp, "stack:\r\n"); again = true; break;
            case 'n':
            case ' ': break;
            case 't': moxelReportError(interp, "stack:\r\n"); break;
            // Ends single-stepping and lets this command run, whereas quitting also clears the
            // flag but returns true.
            case 'r': g_single_step = 0; break;
            case 'v': {
                moxelCmd* vars = moxelGetCommand(interp, "vars");
                if (vars) {
                    // A handler takes writable words, so the name is an array here and not a
                    // literal; the list ends with a null pointer.
                    char word_vars[] = "vars";
                    char* argv[2] = {word_vars, nullptr};
                    // Copied out of the record before the call, because a handler that registers
                    // or removes commands can move the table.
                    moxelCmdHandler handler = vars->handler;
                    void* priv = vars->privdata;
                    handler(interp, 1, argv, priv);
                }
                again = true;
                break;
            }
            // Takes effect in the next round at once: the watch lines appear or vanish and the
            // prompt shows the new state.
            case 'w': interp->watch_on = interp->watch_on ? 0 : 1; again = true; break;
            case 'q':
            case 27:
            case 3: g_single_step = 0; stop = true; break;
            // An unknown key must not let the command run, so the prompt is shown again.
            default: again = true; break;
        }
        ClearConsoleAttributes();
        if (!again) return stop;
    }
}

