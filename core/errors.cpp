// Error reporting and the core's own console helpers.
#include "core/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>
#include <vector>

#include "core/eval.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/system_info.h"
#include "platform/terminal.h"

// Formats errors, publishes them to the script's errorMsg and errorCode globals, and prints them
// when a mode asks for it. moxelReportError is the central path: it masks the message, sets
// errorMsg, offers the error to on_error, then prints. The evaluator separately calls
// moxelNoteErrorStep as each failing evaluation unwinds, which builds g_error_chain from raw text;
// moxelMaskErrorChain must run before that chain is shown. Lines that quote script text go through
// mask_script and mask_word, which call each other for nested scripts. The paths share
// process-wide switches, so the order in which they are set and cleared matters.
uint16_t g_debug = 0;
int g_try_quiet = 0;
int g_on_error_active = 0;
int g_single_step = 0;
Stack g_call_trace(100, 1);
// line_ended starts true: before a first report there is no message line left open.
moxelReportRecord g_last_report = {0, true, ""};
moxelErrorChain g_error_chain = {};
uint32_t g_error_message_serial = 0;

// Indexed by the code given to moxelSetErrorCode, which sends numbers outside 0 to 7 to the last
// entry. These are not the evaluation codes that code_names lists.
const char* const moxelErrorCodeTable[8] = {
    "No error",
    "Syntax error",
    "Expected integer",
    "Stack overflow",
    "Error calling Velement",
    "Memory allocation",
    "Can't unset a struct member",
    "Error",
};

namespace {

constexpr int MESSAGE_SIZE = 1024;

// Indexed by evaluation code, 0 to 8; moxelCodeName checks the range before it reads here.
const char* const code_names[9] = {"ok",   "error", "return", "break",  "continue",
                                   "exit", "stop",  "goto",   "defined"};

// The serial moves even when there is no interpreter or hook to store the value.
// moxelNoteErrorStep compares it with the serial of the last chain to learn whether this error set
// a message of its own, so code that sets errorMsg for an error has to come through here or bump
// the serial itself.
void set_global(moxelInterp* interp, const char* name, const char* value) {
    if (strcmp(name, "errorMsg") == 0) ++g_error_message_serial;
    if (interp && g_interp_hooks.set_global_var) g_interp_hooks.set_global_var(interp, name, value);
}

void set_error_code_var(moxelInterp* interp, int code) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", code);
    set_global(interp, "errorCode", digits);
}

// Restores g_current_line when the reporter returns, whichever way.
struct line_keeper {
    // Captured at construction, so moxelReportError declares its keeper first, ahead of the
    // on_error call, which runs other code.
    int saved = g_current_line;
    ~line_keeper() { g_current_line = saved; }
};

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Called only where message text has really gone to the console; reports that are silenced or
// handed to on_error leave the record alone.
void note_report(const char* text, bool line_ended) {
    ++g_last_report.printed;
    g_last_report.line_ended = line_ended;
    strcpy_max(g_last_report.text, text, sizeof g_last_report.text - 1);
}

// Walks the stack from its top down, so the command that failed comes first as "At:" and the
// commands around it follow as "In:".
void print_call_trace() {
    ConsolePrintf("\r\n");
    for (int i = g_call_trace.count() - 1; i >= 0; --i) {
        const char* line = g_call_trace.getstr(i);
        bool newest = i == g_call_trace.count() - 1;
        SetTextAttribute(newest ? 14 : 6);
        ConsolePrintf("%s", newest ? "   At:" : "   In:");
        ClearConsoleAttributes();
        if (line) {
            // Trailing line ends and blanks are dropped by shortening the printed length; the
            // stack's own string is not changed.
            size_t n = strlen(line);
            while (n > 0 && (is_line_end(line[n - 1]) || line[n - 1] == '\t' || line[n - 1] == ' '))
                --n;
            ConsolePrintf(" %.*s", static_cast<int>(n), line);
        } else {
            ConsolePrintf(" %s", "[???]");
        }
        term_clear_to_eol(term_stream_get(TERM_STDOUT));  // nothing is written off a terminal
        ConsolePrintf("\r\n");
    }
}

// ---- Secrets inside shown script texts ----

constexpr int MASK_DEPTH = 64;  // deeper nesting is shown as "********" whole

// Declared ahead because mask_word and mask_script recurse into each other: a script has words,
// and a word may hold scripts.
std::string mask_script(const char* text, size_t len, int depth);

// The end of the word starting at i: a braced word to its closing brace, a quoted one to its
// closing quote, a bare one to a blank or a command end outside brackets.
size_t word_end(const char* t, size_t i, size_t len) {
    // Only braces count in here, and a backslash hides the character after it. For "{a {b} c} d"
    // the count returns to 0 at index 8, so 9 is returned. An unclosed brace takes the rest of the
    // text.
    if (t[i] == '{') {
        int nest = 0;
        for (; i < len; ++i) {
            if (t[i] == '\\' && i + 1 < len) { ++i; continue; }
            if (t[i] == '{') ++nest;
            else if (t[i] == '}' && --nest == 0) return i + 1;
        }
        return len;
    }
    bool quoted = t[i] == '"';
    if (quoted) ++i;
    // Blanks, quotes and ";" inside brackets do not end the word: "[f a b]x y" ends at 8, the
    // blank after x. A "]" with no open bracket is an ordinary character.
    int brackets = 0;
    for (; i < len; ++i) {
        char c = t[i];
        if (c == '\\' && i + 1 < len) { ++i; continue; }
        if (c == '[') ++brackets;
        else if (c == ']' && brackets > 0) --brackets;
        else if (brackets == 0) {
            if (quoted && c == '"') return i + 1;
            if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';')) return i;
        }
    }
    return len;
}

// A word with the scripts inside it masked: a braced word's body, and every bracket.
std::string mask_word(const char* w, size_t n, int depth) {
    if (n >= 1 && w[0] == '{') {
        // A braced word cut short or left open is masked to its end all the same.
        bool closed = n >= 2 && word_end(w, 0, n) == n && w[n - 1] == '}';
        // The body leaves out the opening brace, and the closing one if present: "{ab}" gives 2 of
        // its 4 bytes, "{ab" gives 2 of its 3. The braces are put back around the masked body.
        size_t body = closed ? n - 2 : n - 1;
        return "{" + mask_script(w + 1, body, depth + 1) + (closed ? "}" : "");
    }
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // An escaped pair is copied as one unit, so "\[" does not start a script.
        if (w[i] == '\\' && i + 1 < n) {
            out.append(w + i, 2);
            ++i;
            continue;
        }
        if (w[i] != '[') {
            out += w[i];
            continue;
        }
        int nest = 0;
        size_t j = i;
        for (; j < n; ++j) {
            if (w[j] == '\\' && j + 1 < n) { ++j; continue; }
            if (w[j] == '[') ++nest;
            else if (w[j] == ']' && --nest == 0) break;
        }
        out += '[';
        // Without a matching "]" j ends at n, so the whole rest of the word is masked as a script
        // and no "]" is added.
        out += mask_script(w + i + 1, (j < n ? j : n) - i - 1, depth + 1);
        if (j < n) out += ']';
        // j stands on the closing "]", and the loop's own step moves past it.
        i = j;
    }
    return out;
}

// The words of one command as the command would see them for the secret test: braces and quotes
// taken off.
std::string bare_word(const char* w, size_t n) {
    // The length test matters for a word that is a single quote character: it is its own first and
    // last byte, and n - 2 would wrap around.
    if (n >= 2 && ((w[0] == '{' && w[n - 1] == '}') || (w[0] == '"' && w[n - 1] == '"'))) return std::string(w + 1, n - 2);
    return std::string(w, n);
}

// Splits the text into commands and each command into words, asks the hook about each argument,
// and rebuilds the text with everything between the words copied as it stood. An argument that is
// not secret goes to mask_word, which comes back here one level deeper for the scripts inside it.
std::string mask_script(const char* t, size_t len, int depth) {
    // Without the hook nothing can be recognised as a secret, and the text comes back unchanged.
    if (!g_interp_hooks.is_secret_arg) return std::string(t, len);
    // Depth 64 is still parsed; from 65 on the text is hidden whole instead of shown unchecked,
    // which also bounds the recursion.
    if (depth > MASK_DEPTH) return len ? "********" : "";
    std::string out;
    size_t i = 0;
    while (i < len) {
        // One command: its words up to a line end or ";".
        std::vector<std::pair<size_t, size_t>> words;
        size_t j = i;
        while (j < len) {
            // The ++j inside the condition steps from the backslash onto the newline and the loop
            // body steps past it, so a continued line counts as a blank between words and does not
            // end the command.
            while (j < len && (t[j] == ' ' || t[j] == '\t' || (t[j] == '\\' && j + 1 < len && t[j + 1] == '\n' && ++j)))
                ++j;
            if (j >= len || t[j] == '\n' || t[j] == '\r' || t[j] == ';') break;
            size_t e = word_end(t, j, len);
            // Each word takes at least one byte, so the loop cannot stall.
            if (e <= j) e = j + 1;
            words.emplace_back(j, e);
            j = e;
        }
        std::vector<std::string> bare;
        std::vector<char*> argv;
        bool comment = !words.empty() && t[words[0].first] == '#';
        for (auto& [a, b] : words) bare.push_back(bare_word(t + a, b - a));
        // The pointers are taken in a second loop, once bare is complete: growing the vector moves
        // its strings and would leave earlier pointers dangling.
        for (auto& b : bare) argv.push_back(b.data());
        argv.push_back(nullptr);
        size_t at = i;
        for (size_t k = 0; k < words.size(); ++k) {
            auto [a, b] = words[k];
            out.append(t + at, a - at);
            int argc = static_cast<int>(words.size());
            // The hook gets the whole command, since whether a word is secret depends on the
            // command and the word's position. The mask is eight characters whatever the secret's
            // length, so the length does not show either.
            if (!comment && k > 0 && g_interp_hooks.is_secret_arg(argc, argv.data(), static_cast<int>(k)))
                out += "********";
            else
                out += comment ? std::string(t + a, b - a) : mask_word(t + a, b - a, depth);
            at = b;
        }
        out.append(t + at, j - at);
        // The separator is copied and stepped over, so even an empty command moves on. For "a;b"
        // the first pass writes "a;" and sets i to 2.
        if (j < len) out += t[j++];
        i = j;
    }
    return out;
}

}  // namespace

std::string moxelMaskSecrets(const char* text, size_t len) {
    if (!text) return std::string();
    // Most texts name no command with secrets: nothing in them can be masked.
    if (g_interp_hooks.may_name_secret && !g_interp_hooks.may_name_secret(text, len)) return std::string(text, len);
    return mask_script(text, len, 0);
}

std::string moxelShownWord(int argc, char** argv, int i, size_t limit) {
    if (!argv || i < 0 || i >= argc || !argv[i]) return std::string();
    // The test sees the complete command, before the word is cut to the limit.
    if (i > 0 && g_interp_hooks.is_secret_arg && g_interp_hooks.is_secret_arg(argc, argv, i)) return "********";
    size_t n = limit ? strnlen(argv[i], limit) : strlen(argv[i]);
    if (i == 0) return std::string(argv[i], n);
    // The cut comes before the masking, so a long word costs no more than its limit. A brace or
    // bracket left open by the cut is still masked to its end.
    std::string shown = moxelMaskSecrets(argv[i], n);
    // Masking can lengthen the text: a two-byte secret becomes eight characters.
    if (limit && shown.size() > limit) shown.resize(limit);
    return shown;
}

std::string moxelMaskedPiece(const char* base, const char* from, const char* to) {
    if (!base || !from || !to || from < base || to < from) return std::string();
    const char* start = from;
    while (start > base && start[-1] != '\n' && start[-1] != '\r') --start;
    std::string shown = moxelMaskSecrets(start, static_cast<size_t>(to - start));
    // With 10 bytes of line before from and a 30-byte piece, an unmasked text has 40 bytes and the
    // last 30 are returned. If masking shrinks the 40 to 25, all 25 are returned, the start of the
    // line included.
    size_t keep = static_cast<size_t>(to - from);
    // Masking changes lengths only where a secret was: the piece is the masked text's tail.
    return shown.size() > keep ? shown.substr(shown.size() - keep) : shown;
}

const char* g_error_source_file = nullptr;
// -1 matches no evaluation depth, as g_eval_depth counts up from 0.
int g_error_source_depth = -1;

// Runs once per evaluation while an error unwinds, so step 0 is the innermost. The command must
// start within base and base + size, because the remaining length is an unsigned difference;
// note_error_line sees to that.
void moxelNoteErrorStep(moxelInterp* interp, const char* base, size_t size, const char* at, int line) {
    const char* text = at;
    size_t len = static_cast<size_t>(base + size - at);
    moxelErrorChain& chain = g_error_chain;
    // Dispatching a command raises this counter and unwinding does not. An equal value therefore
    // means the same error is still on its way out, and a different one starts a new chain.
    uint32_t counter = interp ? interp->command_counter : 0;
    if (chain.count == 0 || counter != chain.counter) {
        // A new error: its message is ::errorMsg when the error set one since the last chain.
        chain.count = 0;
        chain.message[0] = '\0';
        if (g_error_message_serial != chain.message_serial && interp) {
            if (moxelVar* msg = moxelGetVar(interp, "::errorMsg", 0); msg && msg->value)
                strcpy_max(chain.message, msg->value, sizeof chain.message - 1);
        }
        chain.message_serial = g_error_message_serial;
    }
    chain.counter = counter;
    // Slots 0 to 14 keep the innermost steps and slot 15 is overwritten from then on. After 20
    // levels it holds the twentieth, the outermost, and count stays 16.
    int slot = chain.count < 16 ? chain.count++ : 15;
    moxelErrorStep& step = chain.step[slot];
    // The step shows its command's first hundred bytes: only those are kept, and masked when
    // the chain is read.
    size_t n = 0;
    while (n < len && n < sizeof step.text && text[n] && text[n] != '\n' && text[n] != '\r') ++n;
    // n is at most 104, the size of text, and raw has 105 bytes, so the terminator fits. Keeping
    // more than the 100 bytes shown lets moxelMaskErrorChain see that the command was longer.
    memcpy(step.raw, text, n);
    step.raw[n] = '\0';
    // The slot may hold a step of an earlier error, whose shown text must not stay beside the new
    // raw text.
    step.text[0] = '\0';
    strcpy_max(step.proc, interp ? moxelProcName(interp) : "root", sizeof step.proc - 1);
    // Evaluations nested inside the sourced text run at a greater depth and get an empty file
    // name.
    bool sourced = g_error_source_file && g_eval_depth == g_error_source_depth;
    strcpy_max(step.file, sourced ? g_error_source_file : "", sizeof step.file - 1);
    size_t head = size < sizeof step.head - 1 ? size : sizeof step.head - 1;
    memcpy(step.head, base, head);
    step.head[head] = '\0';
    step.size = size;
    step.offset = static_cast<size_t>(at - base);
    step.line = line;
}

void moxelMaskErrorChain(moxelErrorChain* chain) {
    if (!chain) return;
    // The levels of a runaway nesting mostly note the same head: it is masked once.
    std::string last_raw, shown;
    // Works from raw, which it leaves unchanged, so a second call gives the same result.
    for (int i = 0; i < chain->count && i < 16; ++i) {
        moxelErrorStep& step = chain->step[i];
        if (i == 0 || last_raw != step.raw) {
            last_raw = step.raw;
            shown = moxelMaskSecrets(last_raw.data(), last_raw.size());
            size_t keep = shown.size();
            while (keep > 0 && (shown[keep - 1] == ' ' || shown[keep - 1] == '\t')) --keep;
            // The limit is 100: a longer text becomes 100 bytes plus "...", and those 103 with the
            // terminator fill text exactly.
            if (keep > sizeof step.text - 4) {
                shown.resize(sizeof step.text - 4);
                shown += "...";
            } else {
                shown.resize(keep);
            }
        }
        strcpy_max(step.text, shown.c_str(), sizeof step.text - 1);
    }
}

// Looks only at the characters around the word and does not parse, so a 1 means "perhaps". In
// "a;http x" the word "http" matches at 2, between ";" and a blank; in "xhttp" and "https" it does
// not.
int moxelTextMayCommand(const char* text, size_t len, const char* word, size_t n, bool ignore_case) {
    if (!text || !word || n == 0) return 0;
    auto opener = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';' || c == '[' || c == '{' || c == '"'; };
    auto closer = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';' || c == ']' || c == '}' || c == '"'; };
    // Written as a sum because len - n would wrap around when the word is longer than the text.
    for (size_t i = 0; i + n <= len; ++i) {
        if ((i > 0 && !opener(text[i - 1])) || (i + n < len && !closer(text[i + n]))) continue;
        if (ignore_case ? strncasecmp(text + i, word, n) == 0 : memcmp(text + i, word, n) == 0) return 1;
    }
    return 0;
}

int moxelReportError(moxelInterp* interp, const char* format, ...) {
    line_keeper keep;
    // An error raised while on_error runs ends here; otherwise it would call on_error again
    // without end.
    if (g_on_error_active) return 0;
    ShowConsole();
    if (!format || !*format) return 1;

    char text[MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A message may quote a script (an expression, a body): its secrets stay hidden.
    strcpy_max(text, moxelMaskSecrets(text, strlen(text)).c_str(), sizeof text - 1);

    // Set before the early returns below, so on_error, and a script whose error is not printed,
    // can still read the message.
    set_global(interp, "errorMsg", text);
    if (interp && moxelCallOnError(interp)) return 0;

    // One report uses the switch up; the next one prints again.
    if (g_try_quiet) {
        g_try_quiet = 0;
        return 1;
    }
    // With no printing mode on, the report still counts as having gone its normal way.
    if (!g_single_step && !g_debug && !g_verbose) return 1;

    if (g_single_step) {
        SetTextAttribute(0xE0);
        ConsolePrintf("%s", "Breakpoint ");
    } else if (g_stacktrace) {
        SetTextAttribute(0x4F);
        ConsolePrintf("%s", "Error: ");
    } else {
        SetTextAttribute(7);
    }
    if (g_verbose) {
        // Line ends are taken off the message and written back as one line break after the colours
        // are reset, so the break does not carry them.
        size_t n = strlen(text);
        bool line_end = n > 0 && is_line_end(text[n - 1]);
        while (n > 0 && is_line_end(text[n - 1])) --n;
        ConsolePrintf("%.*s ", static_cast<int>(n), text);
        ClearConsoleAttributes();
        if (line_end) ConsolePrintf("\r\n");
        // The stack trace begins with a line break, so with it on the message's line is ended in
        // either case.
        note_report(text, line_end || g_stacktrace);
    }
    if (g_stacktrace) print_call_trace();
    ClearConsoleAttributes();
    return 1;
}

// Returns 1 if a handler ran. The handler's own result code is dropped, so a failing on_error does
// not change what the reporter returns. The flag is set around the call because moxelReportError
// relies on it.
int moxelCallOnError(moxelInterp* interp) {
    g_on_error_active = 1;
    int called = 0;
    moxelCmd* cmd = moxelGetCommand(interp, "on_error");
    if (cmd && cmd->handler) {
        // The procedure may change the command table: keep what the call needs.
        moxelCmdHandler handler = cmd->handler;
        void* privdata = cmd->privdata;
        // A local array, since argv takes writable strings and a literal is not one.
        char word[] = "on_error";
        char* argv[2] = {word, nullptr};
        handler(interp, 1, argv, privdata);
        called = 1;
    }
    g_on_error_active = 0;
    return called;
}

// Does not go through moxelReportError, so on_error is not called. The number is stored as given
// while the text falls back: code 42 sets errorCode to "42" and errorMsg to "Error". The context
// is printed but not stored.
void moxelSetErrorCode(moxelInterp* interp, int code, const char* context) {
    // A number outside the table reads as the general "Error".
    const char* text = (code >= 0 && code <= 7) ? moxelErrorCodeTable[code] : moxelErrorCodeTable[7];
    if ((g_debug || g_verbose) && context) {
        ConsolePrintf("%s: %s\r\n", context, text);
        note_report(text, true);
    }
    set_error_code_var(interp, code);
    set_global(interp, "errorMsg", text);
}

// Not a pure lookup: a code from 0 to 8 is also written to errorCode, while one outside that range
// leaves errorCode as it was. Code 2 gives "return".
const char* moxelCodeName(moxelInterp* interp, int code) {
    if (code < 0 || code > 8) return "Unhandled error";
    set_error_code_var(interp, code);
    return code_names[code];
}

void moxelExceptionReport(const char* routine_name, const char* extra) {
    if (!g_verbose && !g_debug) return;
    SetTextAttribute(12);
    if (routine_name) ConsolePrintf("\r\nException in '%s' at line %li", routine_name,
                                    static_cast<long>(static_cast<int32_t>(g_current_line)));
    if (extra && *extra) ConsolePrintf(" (%s)", extra);
    ClearConsoleAttributes();
    ConsolePrintf("\r\n");
}

// Called by command handlers, which return its result. A last word of "/?" or "--help" turns the
// call into "help <command>", whose code is returned; if no help command exists, the usual report
// follows.
int moxelWrongArgs(moxelInterp* interp, int argc, char** argv) {
    ClearConsoleAttributes();
    if (argc >= 2 && argv && argv[0] && argv[argc - 1]) {
        const char* last = argv[argc - 1];
        if (strcmp(last, "/?") == 0 || strcasecmp(last, "--help") == 0) {
            moxelCmd* help = moxelGetCommand(interp, "help");
            if (help && help->handler) {
                // A vector of our own: the caller's words stay the caller's to free.
                char word[] = "help";
                char* command = static_cast<char*>(malloc(strlen(argv[0]) + 1));
                if (!command) fatal_exit("FATAL: out of memory in moxelWrongArgs\r\n", MOXEL_FATAL_EXIT);
                strcpy(command, argv[0]);
                char* help_argv[3] = {word, command, nullptr};
                int code = help->handler(interp, 2, help_argv, help->privdata);
                free(command);
                return code;
            }
        }
    }
    if (argc < 1 || !argv) return 1;
    const char* word = argv[0] ? argv[0] : "";
    ConsolePrintf("Wrong number of args (%i) for '%.50s' in %s\r\n\r\n", argc, word,
                  moxelProcName(interp));
    ConsolePrintf("Arg\tValue\r\n");
    for (int i = 0; i < argc; ++i) {
        // Goes through the masking, so a password given in a miscounted command is not printed in
        // the table.
        std::string shown = moxelShownWord(argc, argv, i, 64);
        const char* arg = shown.c_str();
        if (strlen(argv[i] ? argv[i] : "") < 30)
            ConsolePrintf("%li:\t%-.50s\r\n", static_cast<long>(i), arg);
        else
            ConsolePrintf("%li:\t%-.50s...\r\n", static_cast<long>(i), arg);
    }
    ConsolePrintf("\r\nArguments may need enclosing [] {} or \"\". Try: help %s\r\n", word);
    note_report("Wrong number of arguments", true);
    set_global(interp, "errorCode", "6");
    set_global(interp, "errorMsg", "Wrong number of arguments");
    // dispatch ends the evaluation on this code, and note_error_line records a chain step for it
    // as it does for MOXEL_ERROR.
    return MOXEL_STOP;
}

int moxelPrintVisible(char replacement, const char* format, ...) {
    char text[MESSAGE_SIZE];
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Counts what fitted the buffer, at most 1023 bytes, and not the full length vsnprintf would
    // report. This is also the return value.
    int n = static_cast<int>(strlen(text));
    // Runs of plain characters are written at once; each control byte gets its own colour.
    int start = 0;
    // Runs one step past the last character so that the final run is written too. "ab\tcd" writes
    // "ab" at i = 2, then the replacement, then "cd" at i = 5.
    for (int i = 0; i <= n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Byte 7 counts as plain but is written as a blank, so the console does not beep. Bytes
        // above 127 get the replacement, so a UTF-8 character shows as several.
        bool plain = i < n && (c >= 32 || c == 7) && c <= 127;
        if (plain) {
            if (c == 7) text[i] = ' ';
            continue;
        }
        if (i > start) ConsolePrintf("%.*s", i - start, text + start);
        start = i + 1;
        if (i < n) {
            SetTextAttribute(12);
            ConsolePrintf("%c", replacement);
            ClearConsoleAttributes();
        }
    }
    return n;
}

void moxelFormatConsoleTitle(const char* script_name, char* out, int size) {
    // A size of 1 or more is needed because the copy at the end is bounded by size - 1.
    if (!out || size < 1) return;
    char title[256];
    // Elevation is tested first, so an elevated administrator shows as elevated. The user name,
    // cut to 24 characters, appears only when neither test holds.
    if (sys_is_elevated()) {
        snprintf(title, sizeof title, "%s [Elevated]", "Moxel");
    } else if (sys_is_admin_member()) {
        snprintf(title, sizeof title, "%s %s", "Moxel", " [Administrator]");
    } else {
        char user[256];
        if (!sys_user_name(user, sizeof user)) user[0] = '\0';
        snprintf(title, sizeof title, "%s %.24s", "Moxel", user);
    }
    strcat_max(title, " - ", 3);
    if (script_name && *script_name)
        strcat_max(title, script_name, 80);
    else
        strcat_max(title, "<No file>", 9);
    strcpy_max(out, title, size - 1);
}

void moxelSetConsoleTitle(const char* script_name) {
    char title[256];
    moxelFormatConsoleTitle(script_name, title, sizeof title);
    term_set_title(term_stream_get(TERM_STDOUT), title);
}
