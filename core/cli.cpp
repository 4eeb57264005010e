// cli.cpp -- the interactive command line and its words.
#include "core/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/removal.h"
#include "core/script_escapes.h"
#include "core/options.h"
#include "core/errors.h"
#include "core/source.h"
#include "core/eval.h"
#include "core/preprocess.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/config.h"
#include "lib/console.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/filesystem.h"
#include "platform/system_info.h"
#include "platform/terminal.h"


// Runs the interactive command line and the words that go with it. moxelCli loops over prompt,
// line, preprocessing and evaluation, then prints the result and its code. load reads and
// preprocesses a file into g_loaded_script, and run evaluates a copy of that text after resetting
// the script's variables. g_script_running keeps load and run from working inside a running
// script, so run must load its file before it raises the flag. The escape, preprocessor and
// autoexec switches are global: code that changes them for a while saves them and puts them back.
const char* const moxelDefaultPrompt = "$u@$h$s$k$g";
char g_prompt[MOXEL_PROMPT_SIZE + 1] = "$u@$h$s$k$g";
// The heap text that run evaluates. It is owned here and survives a run; a new load or load -clear
// frees it.
char* g_loaded_script = nullptr;
// Set when load keeps its text for run; a load into a variable leaves it 0.
int g_script_loaded = 0;
int g_script_running = 0;
char g_host_name[MOXEL_HOST_NAME_SIZE + 1] = "";

// Backslashes are doubled in the text itself, because moxelCommandLogo passes each line through
// moxelUnescape before printing.
const char* const moxelLogoLines[4] = {
    " __  __                _ ",
    "|  \\\\/  | _____  _____| |",
    "| |\\\\/| |/ _ \\\\ \\\\/ / -_) |",
    "|_|  |_|\\\\___/_/\\\\_\\\\___|_|",
};

namespace {

// Indexed by the result code, 0 to 8: order and length must agree with the bounds test in
// moxelCommandResult.
const char* const code_words[9] = {"ok",   "error", "return", "break",  "continue",
                                   "exit", "stop",  "goto",   "defined"};

// Gives the error variables their neutral values before a line or script runs, so that an earlier
// error is not taken for a new one.
void set_error_vars(moxelInterp* interp) {
    moxelSetVar(interp, "::errorCode", "0");
    moxelSetVar(interp, "::errorInfo", "");
    moxelSetVar(interp, "::errorLine", "0");
    moxelSetVar(interp, "::errorMsg", "");
}

// With the preprocessor on, a text is preprocessed and then goes through the radix pass; with it
// off it stays as typed. Returns the preprocessor's status (1 when nothing ran).
int prepare_text(char** text, const char* tag) {
    if (!g_preprocessor) return 1;
    int status = moxelPreprocess(text, tag, 1);
    // -12 is the one negative status that still leaves a text to run, and callers test for it in
    // the same way. A status of 0 also skips the radix pass.
    if (status <= 0 && status != -12) return status;
    moxelRadixPass(text);
    return status;
}

// Looks for the two typed characters, backslash and letter, not for a real tab or line end.
bool has_escape_pair(const char* line) {
    return strstr(line, "\\t") || strstr(line, "\\\\") || strstr(line, "\\\"") || strstr(line, "\\n");
}

// A line whose first word is source runs a script file: load and run refuse to work meanwhile.
bool is_source_line(const char* line) {
    while (*line == ' ' || *line == '\t' || *line == '{' || *line == '[') ++line;
    if (strncasecmp(line, "source", 6) != 0) return false;
    // The next character must end the word: "source a.tcl" and "[source]" count, "sourced" does
    // not. Six characters have matched, so index 6 is at most the terminator.
    char c = line[6];
    return c == ' ' || c == '\t' || c == '}' || c == ']';
}

void user_name(char* out, size_t size) {
    if (!sys_user_name(out, size)) out[0] = '\0';
}

void print_prompt(const char* host, const char* prompt_template, uint32_t counter) {
    char user[25];
    user_name(user, sizeof user);
    ClearConsoleAttributes();
    // Three forms, by what is known: the expanded template, user@host, or the bare program name.
    if (prompt_template && *prompt_template) {
        char cwd[4096];
        fs_current_dir(cwd, sizeof cwd);  // "" when it cannot be read
        char* text = moxelExpandPrompt(prompt_template, host, user, cwd, counter);
        ConsolePrintf("%s ", text ? text : "");
        free(text);
    } else if (*user && host && *host) {
        ConsolePrintf("%s@%s> ", user, host);
    } else {
        ConsolePrintf("%s> ", "Moxel");
    }
}

// One line of standard input with its line end, however long (a cut line would run as two
// commands); false at the end of input or when the input cannot be read any more (a terminal
// that hung up fails every read: trying again would loop for ever). *line is a heap block the
// caller frees.
bool read_line(char** line, size_t* capacity) {
    // getline enlarges the block as needed and reuses it on the next call, so the caller frees it
    // once, after the last line.
    if (getline(line, capacity, stdin) >= 0) return true;
    // Clears the end-of-file mark, which would otherwise stay on stdin for whoever reads it next.
    clearerr(stdin);
    return false;
}

// Every occurrence of find (two characters, any case) replaced once, left to right; replacement may
// be empty.
void replace_macro(char** text, const char* find, const char* replacement) {
    if (!*text || !strcasestr(*text, find)) return;
    std::string out;
    size_t n = strlen(find);
    // Inserted text is not scanned again in the same pass, so a replacement may contain the
    // searched characters, as "$dd" contains "$d".
    for (const char* p = *text; *p;) {
        if (strncasecmp(p, find, n) == 0) {
            out += replacement;
            p += n;
        } else {
            out += *p++;
        }
    }
    char* copy = static_cast<char*>(malloc(out.size() + 1));
    // Without memory the text stays as it was, with its macro unexpanded.
    if (!copy) return;
    memcpy(copy, out.c_str(), out.size() + 1);
    free(*text);
    *text = copy;
}

void set_script_name(const char* name) { strcpy_max(g_script_name, name ? name : "", 260); }

}  // namespace

// Works in passes over one heap text, which the caller frees. With user "user", host "host" and
// counter 7 the default template "$u@$h$s$k$g" becomes "user@host 7>". A later pass also sees what
// earlier ones inserted, so the order of the passes matters.
char* moxelExpandPrompt(const char* prompt_template, const char* host, const char* user,
                        const char* cwd, uint32_t counter) {
    char* text = nullptr;
    append_dynamic(&text, prompt_template ? prompt_template : "", 0);
    if (!text) return nullptr;
    replace_macro(&text, "$s", " ");
    replace_macro(&text, "$c", "(");
    replace_macro(&text, "$f", ")");
    replace_macro(&text, "$g", ">");
    replace_macro(&text, "$h", host ? host : "");
    replace_macro(&text, "$d", "$dd-$mm-$yyyy");
    // Must come after the "$s" and "$h" passes: they would break "$ss" and "$hh" apart. The
    // patterns inserted here and for "$d" are left for expand_macros_now.
    replace_macro(&text, "$t", "$hh:$ii:$ss");
    expand_macros_now(&text);
    char digits[16];
    snprintf(digits, sizeof digits, "%" PRIu32, counter);
    replace_macro(&text, "$k", digits);
    replace_macro(&text, "$l", "<");
    const char* dir = cwd ? cwd : "";
    replace_macro(&text, "$p", dir);
    // "C:\work" gives the drive "C"; for a path without a drive "$n" stays in the prompt as typed.
    if (dir[0] && dir[1] == ':') {
        char drive[2] = {dir[0], '\0'};
        replace_macro(&text, "$n", drive);
    }
    replace_macro(&text, "$u", user ? user : "");
    replace_macro(&text, "$_", "\n");
    return text;
}

int32_t moxelCli(moxelInterp* interp, const char* host, const char* prompt_template) {
    uint16_t saved_escapes = g_backslash_escapes;
    set_script_name("");
    ShowConsoleCursor();
    int code = MOXEL_OK;
    // The number of the last non-empty result; a line without a result leaves it alone. It becomes
    // the return value of the session.
    int32_t value = 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    for (;;) {
        // A source line or a script may have left the flag set; at the prompt nothing runs, so
        // load and run are open again.
        g_script_running = 0;
        // Read again before each prompt, so a changed setting holds from the next line on. When
        // the setting cannot be read the present value stays.
        const char* config = moxelConfigPath();
        if (config && *config) {
            int32_t setting = 0;
            if (ini_read_bool(config, "Config", "BackslashEscapes", &setting))
                g_backslash_escapes = static_cast<uint16_t>(setting ? 1 : 0);
        }
        // Autoexec overrules the configured setting.
        if (g_autoexec) g_backslash_escapes = 0;
        interp->last_code = 0;
        print_prompt(host, prompt_template, interp->command_counter);
        term_flush_all();
        moxelSetConsoleTitle(g_script_name);
        // The input has ended: leave as if exit had been typed, on a fresh line.
        if (!read_line(&buffer, &capacity)) {
            ConsolePrintf("\r\n");
            break;
        }
        if (buffer[0]) {
            char* line = nullptr;
            append_dynamic(&line, buffer, 0);
            // Status 0, also used when the copy could not be made, means there is nothing to
            // evaluate.
            int status = line ? prepare_text(&line, "cli") : 0;
            if (status < 0 && status != -12) {
                // The preprocessor has reported it; nothing of the line runs.
                code = MOXEL_ERROR;
            } else if (status != 0 && line && *line) {
                if (!g_backslash_escapes && has_escape_pair(line))
                    ConsolePrintf("Note: Backslash escapes are disabled in the CLI with autoexec ON + escape OFF\n");
                set_error_vars(interp);
                // Raised before evaluation, so that load and run called from the sourced file are
                // refused.
                if (is_source_line(line)) g_script_running = 1;
                code = moxelEval(interp, line, 0);
                // The line may have left another text colour behind.
                SetTextAttribute(7);
                if (g_autoexec) g_backslash_escapes = 0;
                if (interp->result && *interp->result) value = atol32(interp->result);
                if (code == MOXEL_EXIT) {
                    // The break skips the free at the end of the block, so the line is released
                    // here.
                    free(line);
                    break;
                }
                if (g_console_echo && interp->result && *interp->result)
                    ConsolePrintf("%s\r\n", interp->result);
            }
            free(line);
        }
        // When nothing was evaluated this shows the code of the line before.
        ConsolePrintf("[%d:%s]\r\n", code, moxelCodeName(interp, code));
    }
    free(buffer);
    g_script_running = 0;
    g_backslash_escapes = saved_escapes;
    term_flush_all();
    return value;
}

int moxelCommandCli(moxelInterp* interp, int, char**, void*) {
    // The session's number is reduced to a code: 0 stays 0, everything else becomes 1.
    return moxelCli(interp, g_host_name, g_prompt) != 0 ? 1 : 0;
}

// ---- load -----------------------------------------------------------------------------------------

int moxelCommandLoad(moxelInterp* interp, int argc, char** argv, void*) {
    if (g_script_running) {
        moxelReportError(interp, "%s: Command is only available from the CLI at level %i in %s\r\n", argv[0],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (argc < 2) {
        if (!g_loaded_script) {
            ConsolePrintf("No script loaded\r\n");
        } else {
            char digits[24];
            snprintf(digits, sizeof digits, "%zu", strlen(g_loaded_script));
            char grouped[256];
            // Groups the digits in threes: 1234567 is shown as 1,234,567.
            format_thousands(digits, grouped, 0, ',', 3, 0);
            ConsolePrintf("%s - %s byte(s)\r\n", g_script_name, grouped);
        }
        return MOXEL_OK;
    }
    // Dropped before the file is tried, so a failed load leaves no name behind.
    set_script_name("");
    if (strcasecmp(argv[1], "-clear") == 0) {
        free_dynamic(&g_loaded_script);
        g_script_loaded = 0;
        return MOXEL_OK;
    }
    int quiet = 0;
    const char* target = nullptr;
    // The first word without a dash names the variable that receives the text. Other dash words
    // are passed over, even "-clear", which counts only as the first argument.
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-quiet") == 0) quiet = 1;
        else if (argv[i][0] == '-') continue;
        else if (!target) target = argv[i];
    }

    // A name past the path limit is refused whole, never read cut.
    char name[262];
    bool fits = strlen(argv[1]) <= 260;
    if (fits) {
        strcpy_max(name, argv[1], 260);
        const char* base = name;
        for (const char* p = name; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        // The dot is looked for in the last path part alone: "lib.d/main" becomes
        // "lib.d/main.tcl", while "main.txt" stays as it is.
        if (!strchr(base, '.')) fits = add_extension(name, ".tcl") != 0;
    }
    // The old script goes before the new one is read: after a failed load run finds nothing, not
    // the previous script.
    free_dynamic(&g_loaded_script);
    g_script_loaded = 0;
    int64_t got = fits ? read_whole_file(name, &g_loaded_script, 0, "rb", 0) : 0;
    // A file of no bytes ends here too, reported as a read error.
    if (got <= 0) {
        free_dynamic(&g_loaded_script);
        moxelReportError(interp, "%s: Error reading source file '%s' at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    size_t loaded_size = static_cast<size_t>(got);
    // Must come before the preprocessor, which would otherwise meet the mark as part of the first
    // line.
    moxelDropByteOrderMark(g_loaded_script, &loaded_size);
    set_script_name(name);
    uint16_t saved_escapes = g_backslash_escapes;
    uint16_t saved_preprocessor = g_preprocessor;
    // A file is prepared with escapes on, whatever the command line uses; both saved switches are
    // put back on the failing and on the normal way out.
    g_backslash_escapes = 1;
    int status = prepare_text(&g_loaded_script, "load");
    if (status < 0 && status != -12) {
        free_dynamic(&g_loaded_script);
        ClearConsoleAttributes();
        g_backslash_escapes = saved_escapes;
        g_preprocessor = saved_preprocessor;
        if (status == -8)
            moxelReportError(interp, "%s: %s File '%s' is empty at level %i in %s\r\n", argv[0], "Error", argv[1],
                             moxelFrameLevel(interp), moxelProcName(interp));
        else
            moxelReportError(interp, "%s: %s preprocessing file '%s' at level %i in %s\r\n", argv[0], "Error",
                             argv[1], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Preprocessing may leave no text at all; an empty one then stands in for it.
    if (!g_loaded_script) append_dynamic(&g_loaded_script, "", 0);
    if (g_loaded_script) rtrim_set(g_loaded_script, "\r\n\t ");
    if (!quiet) {
        char digits[24];
        snprintf(digits, sizeof digits, "%zu", g_loaded_script ? strlen(g_loaded_script) : 0u);
        char grouped[256];
        format_thousands(digits, grouped, 0, ',', 3, 0);
        ConsolePrintf("Loaded %s OK %s byte(s)\r\n", name, grouped);
    }
    g_backslash_escapes = saved_escapes;
    g_preprocessor = saved_preprocessor;
    if (!target) {
        g_script_loaded = 1;
        moxelSetConsoleTitle(g_script_name);
        return MOXEL_OK;
    }
    // The variable takes the text over and the held one is freed. g_script_loaded stays 0, so a
    // following run has no script.
    int rc = moxelSetVar(interp, target, g_loaded_script ? g_loaded_script : "");
    free_dynamic(&g_loaded_script);
    return rc;
}

// ---- run ------------------------------------------------------------------------------------------

namespace {

int call_command(moxelInterp* interp, int argc, const char* const* words) {
    // Looked up by name at the time of the call, so a redefined word runs in its new form.
    moxelCmd* cmd = moxelGetCommand(interp, words[0]);
    if (!cmd || !cmd->handler) return -1;
    // Room for eight words: argc must not exceed that.
    char* argv[8];
    for (int i = 0; i < argc; ++i) {
        argv[i] = nullptr;
        // The handler gets writable copies, because the words passed in may be constants.
        append_dynamic(&argv[i], words[i], 0);
    }
    int code = cmd->handler(interp, argc, argv, cmd->privdata);
    for (int i = 0; i < argc; ++i) free(argv[i]);
    return code;
}

// A standard variable in the root frame: constant and protected, so that clearing leaves it.
void set_standard(moxelInterp* interp, const char* name, const char* value) {
    moxelSetConst(interp, name, value, 1, 1);
}

// The global variables go as clear without arguments removes them (its handler, whatever the
// script did to the word).
int clear_globals(moxelInterp* interp) {
    char word[] = "clear";
    char* words[2] = {word, nullptr};
    return moxelRunClear(interp, 1, words);
}

void set_argv(moxelInterp* interp, int argc, char** argv) {
    // The argv of an earlier run is constant and would refuse new elements, so it is removed
    // first.
    moxelUnsetSystemVar(interp, "argv");
    set_standard(interp, "argv0", "");
    set_standard(interp, "argc", "0");
    if (argc < 2) return;
    char index[16];
    for (int i = 1; i < argc; ++i) {
        snprintf(index, sizeof index, "%d", i - 1);
        // For "run a.tcl x y" argv(0) is a.tcl, argv(1) is x, argv(2) is y, and argc becomes 3 - 1
        // + 0 = 2 as computed below. The file name goes in as typed, the other words escaped, or
        // as typed when escaping yields nothing.
        char* value = i == 1 ? nullptr : moxelEscape(argv[i]);
        moxelSetArrayElement(interp, "argv", index, value ? value : argv[i], 0, 1, 0);
        free(value);
    }
    moxelVar* var = moxelGetVar(interp, "argv", 0);
    // Flagged after the loop: a constant array would refuse its second element.
    if (var) {
        var->is_constant = 1;
        var->is_protected = 1;
    }
    snprintf(index, sizeof index, "%d", argc - 1);
    set_standard(interp, "argc", index);
}

}  // namespace

int moxelCommandRun(moxelInterp* interp, int argc, char** argv, void*) {
    if (g_script_running) {
        moxelReportError(interp, "%s: A script is running. [run] is blocked. [run] is a CLI command\r\n", argv[0]);
        return MOXEL_ERROR;
    }
    if (argc > 1) {
        // Separators stay "/" here: the native form.
        char name[262];
        // The same limit as in load, tested here because the name is copied into a fixed buffer
        // first.
        if (strlen(argv[1]) > 260) {
            moxelSetResult(interp, "run: load program failed", -1);
            return MOXEL_ERROR;
        }
        strcpy_max(name, argv[1], 260);
        char load_word[] = "load", quiet[] = "-quiet", clear[] = "-clear";
        // load passes over "-clear" in this place; "-quiet" suppresses its size message.
        char* words[4] = {load_word, name, quiet, clear};
        if (moxelCommandLoad(interp, 4, words, nullptr) != MOXEL_OK) {
            moxelSetResult(interp, "run: load program failed", -1);
            return MOXEL_ERROR;
        }
    }
    // Raised after the load above, which would otherwise refuse to work. The early ways out below
    // lower it again.
    g_script_running = 1;
    if (!g_script_loaded || !g_loaded_script || !*g_loaded_script) {
        ConsolePrintf("No script loaded\r\n");
        g_script_running = 0;
        return MOXEL_ERROR;
    }
    static const char* const store_clear[] = {"store", "clear"};
    call_command(interp, 2, store_clear);
    // Set before the clearing, which these variables survive because they are protected.
    set_argv(interp, argc, argv);
    int cleared = clear_globals(interp);
    if (cleared != MOXEL_OK) {
        moxelReportError(interp, "%s: Failed to clear variable(s)\r\n", argv[0]);
        g_script_running = 0;
        return cleared;
    }
    // A script runs with autoexec off and escapes on; the command line's own settings return
    // afterwards.
    uint16_t saved_autoexec = g_autoexec;
    uint16_t saved_escapes = g_backslash_escapes;
    g_autoexec = 0;
    g_backslash_escapes = 1;
    set_error_vars(interp);
    // Evaluation may change g_script_name, so the name is kept aside and put back.
    char saved_name[261];
    strcpy_max(saved_name, g_script_name, 260);
    // The held text stays for the next run.
    char* script = nullptr;
    append_dynamic(&script, g_loaded_script, 0);
    int code = script ? moxelEval(interp, script, 0) : MOXEL_ERROR;
    free(script);
    set_script_name(saved_name);
    g_autoexec = saved_autoexec;
    g_backslash_escapes = saved_escapes;
    g_script_running = 0;
    // exit or return in a script ends just the script: turned into OK here, it does not end the
    // command line loop.
    if (code == MOXEL_OK || code == MOXEL_EXIT || code == MOXEL_RETURN) return MOXEL_OK;
    ConsolePrintf("%s\r\n", interp->result ? interp->result : "");
    // The script's failure is the caller's to see.
    return code;
}

// ---- prompt, logo, result -------------------------------------------------------------------------

int moxelCommandPrompt(moxelInterp*, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_OK;
    for (int i = 1; i < argc; ++i) {
        // -reset wins wherever it stands, even after a prompt text.
        if (strcmp(argv[i], "-reset") == 0) {
            strcpy_max(g_prompt, moxelDefaultPrompt, MOXEL_PROMPT_SIZE);
            return MOXEL_OK;
        }
    }
    // Only the first word is used. moxelCommandCli hands g_prompt itself to the loop, so the new
    // text shows at the next prompt.
    strcpy_max(g_prompt, argv[1], MOXEL_PROMPT_SIZE);
    return MOXEL_OK;
}

int moxelCommandLogo(moxelInterp*, int argc, char** argv, void*) {
    int colour = 14, shade = -1;
    int x = WhereX(), y = WhereY();
    int position = 0;
    for (int i = 1; i < argc; ++i) {
        // Takes the word after it as its colour, or 12 when none follows, and does not count as a
        // position.
        if (strcmp(argv[i], "-shade") == 0) {
            shade = 12;
            if (i + 1 < argc) shade = ColourFromName(argv[++i]);
            continue;
        }
        ++position;
        // A lone dash keeps the default but uses up its position: "logo - - 10 5" leaves colour 14
        // and sets x to 10 and y to 5.
        if (strcmp(argv[i], "-") == 0) continue;
        switch (position) {
            case 1: colour = ColourFromName(argv[i]); break;
            case 2: (void)ColourFromName(argv[i]); break;  // read, without effect
            case 3: x = atol32(argv[i]); break;
            case 4: y = atol32(argv[i]); break;
            default: break;
        }
    }
    if (x < 1) x = 1;
    if (y < 1) y = 1;
    // Without a terminal there is no cursor to place: the lines follow one another.
    bool placed = term_is_terminal(term_stream_get(TERM_STDOUT));
    for (int i = 0; i < 4; ++i) {
        char* text = nullptr;
        append_dynamic(&text, moxelLogoLines[i], 0);
        if (text) moxelUnescape(text);
        if (placed) GotoXY(x, y + i);
        // The shade colours just the last of the four lines, and a negative one leaves that line
        // in the main colour.
        SetTextAttribute(static_cast<uint16_t>(i == 3 && shade >= 0 ? shade : colour));
        ConsolePrintf("%s", text ? text : "");
        ClearConsoleAttributes();
        // Placed lines are positioned by the cursor, so a line end is needed only after the last.
        if (!placed || i == 3) ConsolePrintf("\r\n");
        free(text);
    }
    return MOXEL_OK;
}

int moxelCommandResult(moxelInterp* interp, int argc, char** argv, void*) {
    int code = interp->last_code;
    if (argc < 2) {
        // Codes outside 0 to 8 have no word in the table and get the fixed text.
        moxelSetResult(interp, code >= 0 && code <= 8 ? code_words[code] : "Unhandled error", -1);
        return MOXEL_OK;
    }
    if (strcmp(argv[1], "-code") == 0) {
        char digits[16];
        snprintf(digits, sizeof digits, "%" PRId32, static_cast<int32_t>(code));
        moxelSetResult(interp, digits, -1);
        return MOXEL_OK;
    }
    moxelReportError(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}
