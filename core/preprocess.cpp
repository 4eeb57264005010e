// The macro preprocessor (see preprocess.h). One forward pass handles comments, white space,
// escapes, directives and macros and counts the pairs; a second pass rewrites calc and expr calls.
#include "core/preprocess.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/script_escapes.h"
#include "core/options.h"
#include "core/cli.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_functions.h"
#include "core/interp.h"
#include "core/startup.h"
#include "lib/console.h"
#include "lib/dates.h"
#include "lib/files.h"
#include "lib/stack.h"
#include "lib/strings.h"
#include "platform/system_info.h"

// Keeps its value from one run to the next: only #define and #undef of "ndebug", in any case of
// letters, change it here, and the start of a run does not reset it.
int g_ndebug = 0;
moxelPreprocessHooks g_preprocess_hooks = {nullptr, false};

namespace {

// With is_transparent here and in the key comparison, the map can be searched with a
// std::string_view, so a lookup builds no std::string for the candidate word.
struct text_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct macro_entry {
    std::string value;
    uint64_t order;  // definition order, for #deflist
};

}  // namespace

// Erasing a macro leaves max_name as it is, which costs at most a needless lookup. Whoever looks
// up __LINE__ has to set line first, because its value is made from line at that moment.
struct moxelMacroList {
    std::unordered_map<std::string, macro_entry, text_hash, std::equal_to<>> map;
    uint64_t next_order = 0;
    size_t max_name = 0;  // longest name ever defined: longer candidates need no lookup
    int32_t line = 1;     // the value __LINE__ stands for
};

namespace {

constexpr size_t MAX_CANDIDATE = 1024;
// The two chain limits bound the loops that follow a value which is itself a macro name, so names
// that lead back to each other in a ring cannot hang the run.
constexpr int MAX_CHAIN_AT_USE = 100;
constexpr int MAX_CHAIN_AT_DEFINE = 1000;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 128 up are not word characters, whatever the locale says about them, so a macro name
// is not tried at a byte of a UTF-8 sequence.
bool is_word_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u < 128 && isalnum(u)) || c == '_';
}
// Where a macro name written in the text ends.
bool is_candidate_end(char c) {
    // Opening brackets and ";" do not end a name here, unlike in is_substitute_delimiter. In
    // "f(NAME)" the run seen from "f" is "f(NAME", which is not found; the attempt made later at
    // "N" sees "NAME" and matches.
    return c == '\'' || c == '\r' || c == '\n' || c == '\t' || c == '}' || c == ']' || c == ')' || c == ' ';
}
bool is_substitute_delimiter(char c) {
    return c == ' ' || c == '\t' || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' || c == ')' ||
           c == '\'' || c == ';';
}

// A terminating NUL in text differs from the next letter of word, so the loop ends there and reads
// nothing behind a shorter text.
bool starts_with_ci(const char* text, const char* word) {
    for (; *word; ++text, ++word)
        if (tolower_ascii(static_cast<unsigned char>(*text)) != tolower_ascii(static_cast<unsigned char>(*word)))
            return false;
    return true;
}

// The length is compared first because the view need not end in a NUL; starts_with_ci then stays
// within its characters.
bool equals_ci(std::string_view a, const char* b) {
    size_t n = strlen(b);
    return a.size() == n && starts_with_ci(a.data(), b);
}

std::string_view trim_view(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Position of the character that closes the one at s[0] ("{", "[" or "("), or npos. Backslash pairs
// are skipped.
size_t matching_close(std::string_view s, char open, char close) {
    // For "{a {b} c} d" the depth goes 1, 2, 1, 0 and the result is 8. Quotes have no meaning
    // here: a bracket inside a quoted word counts like any other.
    int depth = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        char c = s[k];
        if (c == '\\') {
            ++k;
            continue;
        }
        if (c == open)
            ++depth;
        else if (c == close && --depth == 0)
            return k;
    }
    return std::string_view::npos;
}

// True when the text is one pair of the given characters around everything else.
bool wholly_enclosed(std::string_view s, char open, char close) {
    // Looking at the first and last characters alone is not enough: "{a} {b}" has a brace at both
    // ends, but the first one closes at position 2, not 6. Removing the ends of such a text would
    // break it.
    if (s.size() < 2 || s.front() != open || s.back() != close) return false;
    if (open == '"') {
        size_t k = 1;
        while (k < s.size() && s[k] != '"') k += s[k] == '\\' ? 2 : 1;
        return k == s.size() - 1;
    }
    return matching_close(s, open, close) == s.size() - 1;
}

// ---- Macro table ---------------------------------------------------------------------------------

const std::string* macro_lookup(moxelMacroList* m, std::string_view name) {
    // The result points into the map and holds until that entry is assigned or erased. For
    // __LINE__ the stored value is rewritten on each lookup, so the caller must have set m->line.
    auto it = m->map.find(name);
    if (it == m->map.end()) return nullptr;
    if (name == "__LINE__") it->second.value = std::to_string(m->line);
    return &it->second.value;
}

// A redefinition keeps the old place in the definition order and needs no update of max_name,
// since the name was counted when it was first entered.
void macro_set(moxelMacroList* m, std::string_view name, std::string value) {
    auto it = m->map.find(name);
    if (it != m->map.end()) {
        it->second.value = std::move(value);
        return;
    }
    m->map.emplace(std::string(name), macro_entry{std::move(value), m->next_order++});
    if (name.size() > m->max_name) m->max_name = name.size();
}

// Replaces whole words between delimiters and copies the delimiters unchanged. With N defined as
// 5, "$x > N" becomes "$x > 5", but "N+1" is a single word and stays. Inserted values are not
// scanned again. replaced may be null when no count is wanted.
std::string substitute(moxelMacroList* m, std::string_view text, int* replaced) {
    std::string out;
    out.reserve(text.size());
    size_t k = 0;
    while (k < text.size()) {
        if (is_substitute_delimiter(text[k])) {
            out += text[k++];
            continue;
        }
        size_t end = k;
        while (end < text.size() && !is_substitute_delimiter(text[end])) ++end;
        std::string_view word = text.substr(k, end - k);
        const std::string* value = word.size() <= m->max_name ? macro_lookup(m, word) : nullptr;
        if (value) {
            out += *value;
            if (replaced) ++*replaced;
        } else {
            out += word;
        }
        k = end;
    }
    // Only a pair is removed: a value that ends in a quoted word keeps its closing quote.
    if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
    return out;
}

// ---- Built-in macros -----------------------------------------------------------------------------

enum builtin_macro { BM_NONE, BM_LINE, BM_FILE, BM_DATE, BM_TIME, BM_USER, BM_HOST };

// The built-in macro at text ("#__LINE__" and the rest, any case); BM_NONE when none.
builtin_macro builtin_at(const char* text) {
    // Every name here is 9 characters long, and do_define and do_hash step over a built-in by
    // adding 9. A name of another length would need changes there too. Only the prefix is
    // compared; what follows is not looked at.
    static const struct {
        const char* name;
        builtin_macro id;
    } names[] = {{"#__LINE__", BM_LINE}, {"#__FILE__", BM_FILE}, {"#__DATE__", BM_DATE},
                 {"#__TIME__", BM_TIME}, {"#__USER__", BM_USER}, {"#__HOST__", BM_HOST}};
    for (const auto& n : names)
        if (starts_with_ci(text, n.name)) return n.id;
    return BM_NONE;
}

// The value of a built-in macro; false when it is unknown (user or host name not available).
bool builtin_value(builtin_macro id, int32_t line, std::string* out, bool placeholder) {
    // placeholder chooses what happens when the user or host name is missing: "<unknown>" for a
    // use in the text, or false for #define, which then leaves the macro undefined so that #ifdef
    // can test for it.
    switch (id) {
        case BM_LINE:
            *out = std::to_string(line);
            return true;
        case BM_FILE: {
            if (!g_script_name[0]) {
                *out = "<unknown>";
                return true;
            }
            char full[300] = "";
            // When the full path cannot be found, the script name is used as it was given.
            const char* name = get_full_path(g_script_name, full) && full[0] ? full : g_script_name;
            // The escaped name is an allocation owned here; it is copied into out before it is
            // freed. If there is none, the plain name is used.
            char* escaped = moxelEscape(name);
            *out = escaped ? escaped : name;
            free(escaped);
            return true;
        }
        case BM_DATE:
        case BM_TIME: {
            // The clock is read at each use, so two uses in one text can differ. A macro defined
            // as one of these keeps the value from its definition.
            time_t now = time(nullptr);
            struct tm local;
            localtime_r(&now, &local);
            char text[PHP_DATE_SIZE] = "";
            php_date(id == BM_DATE ? "Ymd" : "H:i:s", text, &local);
            *out = text;
            return true;
        }
        case BM_USER: {
            char name[256];
            if (sys_user_name(name, sizeof name) && name[0]) {
                *out = name;
                return true;
            }
            break;
        }
        case BM_HOST:
            if (g_host_name[0]) {
                *out = g_host_name;
                return true;
            }
            break;
        case BM_NONE:
            return false;
    }
    if (!placeholder) return false;
    *out = "<unknown>";
    return true;
}

// ---- One run -------------------------------------------------------------------------------------

struct mpp_run {
    // Points at the caller's text, which must end in a NUL: the look-ahead reads in[i + 1] and
    // in[i + 2] without testing n, and strstr runs to the terminator. It must not be read once
    // replace_text has freed that text.
    const char* in = nullptr;
    size_t n = 0;
    size_t i = 0;
    std::string out;
    moxelMacroList macros;
    // With 0, #if and #exec are read but not run, and the section after an #if is kept.
    uint16_t evaluate = 1;

    int32_t lines = 0;  // line feeds passed
    // Counts unescaped double quotes, while in_quotes tells whether the main loop is inside a
    // pair. #define adds its own quotes here without touching in_quotes, so an odd count with
    // in_quotes false means a #define value was left unclosed.
    int32_t quotes = 0;
    bool in_quotes = false;
    // Set while the text of a conditional section is dropped; #else turns it over and #endif
    // clears it.
    bool skipping = false;
    // Open conditionals: above 0 an #endif is missing, below 0 there was one too many.
    int32_t depth = 0;
    int32_t directive_line = 0;  // line of the last #if, #ifdef or #ifndef
    int32_t endif_line = 0;
    int32_t brace_open = 0, brace_close = 0;
    int32_t bracket_open = 0, bracket_close = 0;
    int32_t paren_open = 0, paren_close = 0;
    // Holds the line of each brace still open, innermost on top, so that report can name where the
    // unclosed one began.
    Stack brace_lines{1000};
    int32_t brace_overflow = 0;  // open braces beyond the stack's capacity
    int32_t last_brace_close_line = 0, last_bracket_open_line = 0, last_bracket_close_line = 0;
    int32_t error_line = 0;  // 1-based; 0 none
    bool invalid_escape = false;
    bool stopped = false;     // the first pass ended early
    bool keep_input = false;  // ...and the caller's text stays as it was
    int status = 0;           // -12 after #exit with an argument, -13 after a rewrite error
    size_t word_end = 0;      // end of the candidate run that covers i (macro lookups)

    moxelInterp* priv = nullptr;  // for #if and #exec, made on first use
    moxelInterp* caller = nullptr;

    int32_t line() const { return lines + 1; }
    // An empty output gives NUL, which is neither "\n" nor "#", so the tests on the preceding
    // character need no special case at the start.
    char last_out() const { return out.empty() ? '\0' : out.back(); }
    void stop_with_error() {
        error_line = line();
        stopped = true;
    }
};

// Made once per run and kept until moxelPreprocess frees it, so what one #exec leaves in the
// interpreter is there for a later #if. The setup hook comes last and finds the core commands and
// standard variables in place.
moxelInterp* private_interp(mpp_run& r) {
    if (!r.priv) {
        r.priv = new moxelInterp{};
        moxelInitInterp(r.priv);
        moxelRegisterCoreCommands(r.priv, 0);
        moxelSetStandardVars(r.priv, 0, nullptr);
        if (g_preprocess_hooks.setup) g_preprocess_hooks.setup(r.priv);
        // The set-up calls may leave another interpreter current, so the caller's is put back.
        _pglobal_interp = r.caller;
    }
    return r.priv;
}

// Runs script in the private interpreter; the code, with the result in the interpreter.
int run_private(mpp_run& r, const char* script) {
    moxelInterp* priv = private_interp(r);
    // Commands may reach the interpreter through the global pointer, so it has to name the private
    // one during the evaluation and the previous one afterwards, whether or not the script failed.
    moxelInterp* saved = _pglobal_interp;
    _pglobal_interp = priv;
    int code = moxelEval(priv, script, 0);
    _pglobal_interp = saved;
    return code;
}

// What the last failed run said, for a program that repeats it on standard error.
std::string g_mpp_said;

// Prints a message and also keeps it for moxelPreprocessReport. A single message is cut at 1023
// characters. The limit of 4096 is tested before appending, so the kept text can end somewhat
// above it.
__attribute__((format(printf, 1, 2))) void say(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ConsolePrintf("%s", text);
    if (g_mpp_said.size() < 4096) g_mpp_said += text;
}

void report_quote_mismatch(mpp_run& r) {
    g_mpp_said.clear();
    say("Error: Quote mismatch near line %li (Count:%li)\r\n", static_cast<long>(r.lines),
                  static_cast<long>(r.quotes));
    say("       Check \\\\path escapes, \\\" combinations and mismatched \"quotes\r\n");
    r.stop_with_error();
    // Replaces the value set by stop_with_error, which would name the following line.
    r.error_line = r.lines;
    r.keep_input = true;
}

// Gives n when no line feed is left, also for a pos at or behind the end, so callers can subtract
// and compare without a separate test.
size_t line_feed_from(const mpp_run& r, size_t pos) {
    const void* lf = pos < r.n ? memchr(r.in + pos, '\n', r.n - pos) : nullptr;
    return lf ? static_cast<size_t>(static_cast<const char*>(lf) - r.in) : r.n;
}

// A directive or comment line is removed through its line feed; a line end stands in its place.
void end_directive_line(mpp_run& r, size_t pos) {
    size_t lf = line_feed_from(r, pos);
    if (lf < r.n) {
        ++r.lines;
        r.i = lf + 1;
        // Catches a #define whose quoted value was not closed on its line. On a last line without
        // a line feed this test is not reached, and report finds the odd count instead.
        if (!r.in_quotes && (r.quotes & 1)) {
            report_quote_mismatch(r);
            return;
        }
    } else {
        r.i = r.n;
    }
    // Several directives in a row leave one line end between them, because nothing is added when
    // the output already ends in a line feed.
    if (r.last_out() != '\n') r.out += "\r\n";
}

// The rest of a directive line from pos, without its CR LF.
std::string_view rest_of_line(const mpp_run& r, size_t pos) {
    size_t lf = line_feed_from(r, pos);
    std::string_view s(r.in + pos, lf - pos);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
}

// The text of #echo, #if and #exec: cut at the first "#" and at "/*". resume gets the position
// where the main loop goes on (npos: after the line). False after an unclosed "/*" (reported).
bool directive_text(mpp_run& r, size_t pos, std::string_view* text, size_t* resume) {
    std::string_view s = rest_of_line(r, pos);
    size_t hash = s.find('#');
    if (hash != std::string_view::npos) s = s.substr(0, hash);
    *resume = std::string_view::npos;
    size_t comment = s.find("/*");
    if (comment != std::string_view::npos) {
        // The search for the end runs over the whole remaining input, not just this line, because
        // the comment may close on a later one.
        size_t from = pos + comment + 2;
        const char* close = from < r.n ? strstr(r.in + from, "*/") : nullptr;
        if (!close) {
            ConsolePrintf("Error: Mismatched /* ... */ comment\r\n");
            r.stop_with_error();
            return false;
        }
        // A comment that runs past the line is removed by the main loop.
        if (static_cast<size_t>(close - r.in) >= line_feed_from(r, pos)) *resume = pos + comment;
        s = s.substr(0, comment);
    }
    *text = trim_view(s);
    return true;
}

void finish_text_directive(mpp_run& r, size_t pos, size_t resume) {
    if (r.stopped) return;
    if (resume != std::string_view::npos) {
        r.i = resume;
        return;
    }
    end_directive_line(r, pos);
}

// Reads a name after a directive word: up to a blank, tab, CR or LF.
std::string_view directive_name(const mpp_run& r, size_t* pos) {
    // Moves pos behind the name, so the caller can go on with the value. The name is empty when
    // the line holds nothing more.
    size_t k = *pos;
    while (k < r.n && is_blank(r.in[k])) ++k;
    size_t start = k;
    while (k < r.n && !is_space(r.in[k])) ++k;
    *pos = k;
    return std::string_view(r.in + start, k - start);
}

// Works in stages: read the name, read a quoted or plain value, turn it into its final form, store
// it, then drop the rest of the line. Each early return has to go through end_directive_line, or
// the main loop would read the same "#" again.
void do_define(mpp_run& r, size_t pos) {
    std::string_view name = directive_name(r, &pos);
    if (name.empty()) {
        end_directive_line(r, pos);
        return;
    }
    while (pos < r.n && is_blank(r.in[pos])) ++pos;
    std::string value;
    if (pos < r.n && r.in[pos] == '"') {
        // A quoted value may continue over joined lines; an escaped quote does not end it.
        value += '"';
        size_t k = pos + 1;
        bool closed = false;
        while (k < r.n && r.in[k] != '\n') {
            char c = r.in[k];
            // A backslash before a line end joins the lines: it and the whole run of CR and LF
            // vanish with nothing put in their place, while the line feeds are still counted.
            if (c == '\\' && k + 1 < r.n && (r.in[k + 1] == '\r' || r.in[k + 1] == '\n')) {
                ++k;
                while (k < r.n && (r.in[k] == '\r' || r.in[k] == '\n')) {
                    if (r.in[k] == '\n') ++r.lines;
                    ++k;
                }
                continue;
            }
            if (c == '\\' && k + 1 < r.n && r.in[k + 1] == '"') {
                // The backslash stays for now, so that the test for an enclosing pair below cannot
                // take an escaped quote for a closing one within the text; the unescape loop
                // removes it later.
                value += "\\\"";
                k += 2;
                continue;
            }
            if (c == '"') {
                value += '"';
                closed = true;
                ++k;
                break;
            }
            value += c;
            ++k;
        }
        // A closed value adds a pair and leaves the count even. An unclosed one adds 1, and that
        // odd count makes end_directive_line report the mismatch.
        r.quotes += closed ? 2 : 1;
        pos = k;
    } else {
        // A value that is a built-in macro begins with its "#".
        size_t k = builtin_at(r.in + pos) != BM_NONE ? pos + 9 : pos;
        while (k < r.n && r.in[k] != '\n' && r.in[k] != '\r') {
            // An unescaped "#" starts a trailing comment: "#define N 5 # five" stores "5". A "#"
            // right at the start that is no built-in leaves the value empty, which becomes "1"
            // below.
            if (r.in[k] == '#' && (k == pos || r.in[k - 1] != '\\')) break;
            ++k;
        }
        value.assign(r.in + pos, k - pos);
        pos = k;
    }
    while (!value.empty() && is_space(value.back())) value.pop_back();

    if (equals_ci(name, "ndebug")) g_ndebug = 1;
    if (value.empty()) {
        value = "1";
    } else if (builtin_macro id = builtin_at(value.c_str()); id != BM_NONE && value.size() == 9) {
        // The length test lets through a value that is exactly one built-in name. Its current
        // value is stored, so a macro defined as #__LINE__ keeps the line of its definition.
        std::string current;
        if (!builtin_value(id, r.line(), &current, false)) {
            end_directive_line(r, pos);
            return;
        }
        value = current;
    } else {
        // The size test leaves a bare pair of quotes alone, so an empty quoted value is stored as
        // two quotes. When it is used, substitute removes the pair and nothing is inserted.
        if (value.size() > 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        std::string unescaped;
        unescaped.reserve(value.size());
        for (size_t k = 0; k < value.size(); ++k) {
            if (value[k] == '\\' && k + 1 < value.size() && value[k + 1] == '"') continue;
            unescaped += value[k];
        }
        value = std::move(unescaped);
        // A value that is the name of another macro is resolved now. After "#define A 5" and
        // "#define B A", B holds "5" and keeps it when A is defined anew. The comparison ends the
        // loop for a macro that stands for itself.
        for (int step = 0; step < MAX_CHAIN_AT_DEFINE; ++step) {
            const std::string* next = macro_lookup(&r.macros, value);
            if (!next || *next == value) break;
            value = *next;
        }
    }
    macro_set(&r.macros, name, std::move(value));
    end_directive_line(r, pos);
}

void do_if_or_exec(mpp_run& r, size_t pos, bool is_if) {
    if (is_if) {
        // Counted before the text is read or run, so an #if that fails leaves depth above 0, and
        // report then returns -1.
        ++r.depth;
        r.directive_line = r.line();
    }
    // Has to come before substitute, which may look up __LINE__.
    r.macros.line = r.line();
    std::string_view text;
    size_t resume;
    if (!directive_text(r, pos, &text, &resume)) return;
    if (wholly_enclosed(text, '"', '"') || wholly_enclosed(text, '{', '}') || wholly_enclosed(text, '[', ']'))
        text = trim_view(text.substr(1, text.size() - 2));
    std::string script = substitute(&r.macros, text, nullptr);
    if (r.evaluate && !is_if && g_preprocess_hooks.refuse_exec) {
        if (g_verbose || g_debug) ConsolePrintf("Error: #exec is refused here\r\n");
        r.stop_with_error();
        return;
    }
    if (r.evaluate) {
        int code = run_private(r, script.c_str());
        if (code != MOXEL_OK) {
            if (g_verbose || g_debug)
                ConsolePrintf("Error: Error in #if or #exec macro expression '%s'\r\n",
                              moxelMaskSecrets(script.data(), script.size()).c_str());
            r.stop_with_error();
            return;
        }
        const char* result = r.priv->result;
        // An empty result keeps the section. "0" drops it, and so does a text that does not begin
        // with a number, since atof gives 0 for it.
        if (is_if && result && *result && atof(result) == 0) r.skipping = true;
    }
    finish_text_directive(r, pos, resume);
}

void do_echo(mpp_run& r, size_t pos) {
    std::string_view raw;
    size_t resume;
    if (!directive_text(r, pos, &raw, &resume)) return;
    std::string text;
    for (size_t k = 0; k < raw.size(); ++k) {
        // Only \r, \n and \t, in either case, are translated; other backslashes stay. This is done
        // before the macros are replaced, so escapes inside a macro's value are printed as they
        // are.
        if (raw[k] == '\\' && k + 1 < raw.size()) {
            char e = static_cast<char>(tolower_ascii(static_cast<unsigned char>(raw[k + 1])));
            if (e == 'r' || e == 'n' || e == 't') {
                text += e == 'r' ? '\r' : e == 'n' ? '\n' : '\t';
                ++k;
                continue;
            }
        }
        text += raw[k];
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    r.macros.line = r.line();
    text = substitute(&r.macros, text, nullptr);
    ConsolePrintf("%s\r\n", text.c_str());
    finish_text_directive(r, pos, resume);
}

void do_deflist(mpp_run& r) {
    SetTextAttribute(13);
    ConsolePrintf("MPP deflist:\r\n------------\r\n");
    ClearConsoleAttributes();
    std::vector<std::pair<uint64_t, const std::string*>> order;
    order.reserve(r.macros.map.size());
    r.macros.line = r.line();
    // The loops below read the entries directly, so this lookup is made for its side effect of
    // bringing the stored __LINE__ value up to date.
    macro_lookup(&r.macros, "__LINE__");
    for (const auto& entry : r.macros.map) order.emplace_back(entry.second.order, &entry.first);
    // Order numbers are unique, so the sort never has to compare the name pointers.
    std::sort(order.begin(), order.end());
    for (const auto& item : order)
        ConsolePrintf("%-15.15s\t%s\r\n", item.second->c_str(), r.macros.map.find(*item.second)->second.value.c_str());
    ConsolePrintf("\r\n");
}

// The character after the word must not continue it, so "#exits" is not "#exit". Reading it is
// within bounds, because the match ended no later than at the terminator.
bool word_follows(const char* p, const char* word) {
    if (!starts_with_ci(p, word)) return false;
    return !is_word_char(p[strlen(word)]);
}
// Stricter than word_follows: "#if(" or a "#define" at the end of a line does not qualify and ends
// up in do_hash as a comment.
bool blank_follows(const char* p, const char* word) {
    return starts_with_ci(p, word) && is_blank(p[strlen(word)]);
}

// A "#" outside quotes: a directive, a built-in macro or a comment.
void do_hash(mpp_run& r) {
    // Every branch either moves i forward or stops the run; otherwise the main loop would come
    // back to the same "#" forever. Whatever matches no branch is dropped as a comment line.
    const char* p = r.in + r.i + 1;
    size_t after = r.i + 1;
    if (*p == '#' || *p == ' ' || *p == '\t') {
        end_directive_line(r, after);
        return;
    }
    // Tested before the directives, as a built-in is replaced in place and the rest of its line is
    // still processed.
    builtin_macro id = builtin_at(r.in + r.i);
    if (id != BM_NONE) {
        std::string value;
        builtin_value(id, r.line(), &value, true);
        r.out += value;
        r.i += 9;
        return;
    }
    if (blank_follows(p, "undef")) {
        size_t pos = after + 5;
        std::string_view name = directive_name(r, &pos);
        if (equals_ci(name, "ndebug")) g_ndebug = 0;
        // __LINE__ always stays.
        if (name != "__LINE__") {
            auto it = r.macros.map.find(name);
            if (it != r.macros.map.end()) r.macros.map.erase(it);
        }
        end_directive_line(r, pos);
    } else if (blank_follows(p, "define")) {
        do_define(r, after + 6);
    } else if (blank_follows(p, "ifdef") || blank_follows(p, "ifndef")) {
        bool negate = starts_with_ci(p, "ifndef");
        size_t pos = after + (negate ? 6 : 5);
        std::string_view name = directive_name(r, &pos);
        ++r.depth;
        r.directive_line = r.line();
        bool defined = r.macros.map.find(name) != r.macros.map.end();
        // For "#ifdef X" with X undefined, defined and negate are both false, so they are equal
        // and the section is skipped. With "#ifndef X" they differ and it is kept.
        if (defined == negate) r.skipping = true;
        end_directive_line(r, pos);
    } else if (blank_follows(p, "if")) {
        do_if_or_exec(r, after + 2, true);
    } else if (blank_follows(p, "exec")) {
        do_if_or_exec(r, after + 4, false);
    } else if (word_follows(p, "exit")) {
        // The rest is dropped; the conditional state no longer matters.
        std::string_view argument = rest_of_line(r, after + 4);
        // The argument still has its leading blank, so two characters are the least that hold a
        // real one: " 1" sets the status, a lone blank does not.
        if (argument.size() >= 2) r.status = -12;
        r.depth = 0;
        r.skipping = false;
        // Ends the first pass without setting stopped, so the second pass still rewrites the text
        // gathered so far.
        r.i = r.n;
    } else if (starts_with_ci(p, "echo") && (is_blank(p[4]) || p[4] == '\r' || p[4] == '\n' || p[4] == '\0')) {
        do_echo(r, after + 4);
    } else if (word_follows(p, "deflist")) {
        do_deflist(r);
        end_directive_line(r, after);
    } else {
        end_directive_line(r, after);
    }
}

// "#else" or "#endif" at i (outside quotes); false when neither.
bool do_conditional_end(mpp_run& r) {
    // The main loop asks this before it tests skipping; otherwise a skipped section could not be
    // ended.
    const char* p = r.in + r.i + 1;
    if (word_follows(p, "else")) {
        r.skipping = !r.skipping;
    } else if (word_follows(p, "endif")) {
        // A stray #endif takes the depth below 0. The pass goes on, and report returns -2 at the
        // end.
        --r.depth;
        r.endif_line = r.line();
        r.skipping = false;
        // Two conditionals were open. The depth left above 0 makes report return -1.
        if (r.depth > 0) {
            // Conditionals do not nest.
            r.stop_with_error();
            return true;
        }
    } else {
        return false;
    }
    end_directive_line(r, r.i + 1);
    return true;
}

// A backslash at i (not a line continuation).
void do_backslash(mpp_run& r) {
    size_t i = r.i;
    // d is NUL when the backslash is the last character of the text; it is then copied alone.
    char d = i + 1 < r.n ? r.in[i + 1] : '\0';
    if (d == '\0') {
        r.out += '\\';
        r.i = i + 1;
        return;
    }
    // Both characters are consumed together, so an escaped quote or bracket is not seen by the
    // counters of the main loop.
    auto copy_pair = [&] {
        r.out += '\\';
        r.out += d;
        r.i = i + 2;
    };
    if (!g_backslash_escapes) return copy_pair();
    switch (d) {
        case 'r': r.out += '\r'; r.i = i + 2; return;
        case 'n': r.out += '\n'; r.i = i + 2; return;
        case 'a': r.out += '\a'; r.i = i + 2; return;
        case 'b': r.out += '\b'; r.i = i + 2; return;
        case 'f': r.out += '\f'; r.i = i + 2; return;
        case 't': r.out += '\t'; r.i = i + 2; return;
        case 'v': r.out += '\v'; r.i = i + 2; return;
        default: break;
    }
    if (d == 'x' && i + 3 < r.n) {
        size_t k = i + 2;
        unsigned value = 0;
        int digits = 0;
        // Takes one or two digits: "\x41" gives "A", while "\x4g" gives the byte 4 followed by
        // "g".
        while (digits < 2 && k < r.n && isxdigit(static_cast<unsigned char>(r.in[k]))) {
            char h = r.in[k++];
            value = value * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(h)) ? h - '0'
                                                                                             : tolower_ascii(h) - 'a' + 10);
            ++digits;
        }
        // Stops without an error line; report recognizes the case by invalid_escape and returns
        // -3.
        if (digits == 0) {
            r.invalid_escape = true;
            r.stopped = true;
            return;
        }
        // A quote stays escaped so that it neither counts nor ends a quoted text; NUL cannot be
        // carried in the text.
        if (value == 0x22)
            r.out += "\\x22";
        else if (value == 0)
            r.out += "\\x00";
        else
            r.out += static_cast<char>(value);
        r.i = k;
        return;
    }
    // Takes up to three octal digits: "\101" is 64 + 1 = 65, an "A". Three digits can exceed a
    // byte, so "\777" = 511 is cut to 255. A zero becomes "?", because a NUL would end the text
    // early.
    if (d >= '0' && d <= '7') {
        size_t k = i + 1;
        unsigned value = 0;
        for (int digits = 0; digits < 3 && k < r.n && r.in[k] >= '0' && r.in[k] <= '7'; ++digits)
            value = value * 8 + static_cast<unsigned>(r.in[k++] - '0');
        value &= 0xFFu;
        r.out += value == 0 ? '?' : static_cast<char>(value);
        r.i = k;
        return;
    }
    // Any other escaped character is taken as written, so an escaped brace or "#" is not counted
    // or read as a comment.
    copy_pair();
}

// Tries a macro name starting at i. True when one was replaced.
bool try_macro(mpp_run& r) {
    // The end of the run is kept between calls. The main loop asks again at each following word
    // character of the same run, and searching for the end each time would be quadratic in a long
    // run.
    if (r.i >= r.word_end) {
        size_t k = r.i;
        while (k < r.n && !is_candidate_end(r.in[k])) ++k;
        r.word_end = k;
    }
    size_t length = r.word_end - r.i;
    if (length > MAX_CANDIDATE) length = MAX_CANDIDATE;
    // No name this long was ever defined, so the lookup can be left out.
    if (length > r.macros.max_name) return false;
    r.macros.line = r.line();
    const std::string* value = macro_lookup(&r.macros, std::string_view(r.in + r.i, length));
    if (!value) return false;
    // Copied because the loop below replaces it step by step, while the table entry must stay
    // unchanged.
    std::string final_value = *value;
    for (int step = 0; step < MAX_CHAIN_AT_USE; ++step) {
        const std::string* next = final_value.size() <= r.macros.max_name ? macro_lookup(&r.macros, final_value)
                                                                          : nullptr;
        if (!next || *next == final_value) break;
        final_value = *next;
    }
    // Returning false leaves the name in the text as it was written.
    if (final_value.empty()) return false;
    // Replaces names inside the value as well: with W as 10 and AREA as "W * 2", AREA becomes "10
    // * 2".
    r.out += substitute(&r.macros, final_value, nullptr);
    r.i += length;
    return true;
}

// The order of the tests matters. Comments come first, so an #endif inside one is ignored even in
// a skipped section. Then come #else and #endif, then skipping, and only after that is text
// copied, replaced or counted.
void first_pass(mpp_run& r) {
    while (r.i < r.n && !r.stopped) {
        char c = r.in[r.i];
        if (!r.in_quotes && c == '/' && r.in[r.i + 1] == '*') {
            const char* close = strstr(r.in + r.i + 2, "*/");
            // A comment that is never closed swallows the rest of the text without an error. Its
            // line feeds are counted in either case, so later messages keep the right line.
            size_t end = close ? static_cast<size_t>(close - r.in) + 2 : r.n;
            for (size_t k = r.i; k < end; ++k)
                if (r.in[k] == '\n') ++r.lines;
            r.i = end;
            continue;
        }
        if (!r.in_quotes && c == '#' && do_conditional_end(r)) continue;
        // Skipped text is not examined further: its quotes and brackets are not counted, its
        // directives do not run, and only the line number moves on.
        if (r.skipping) {
            if (c == '\n') ++r.lines;
            ++r.i;
            continue;
        }
        if (!r.in_quotes && is_blank(c)) {
            size_t k = r.i;
            while (k < r.n && is_blank(r.in[k])) ++k;
            // Trailing white space goes.
            if (k < r.n && r.in[k] != '\r' && r.in[k] != '\n') r.out.append(r.in + r.i, k - r.i);
            r.i = k;
            continue;
        }
        // __LINE__ is entered before the pass starts, so a size of 1 means the text has defined
        // nothing yet and the lookups are saved. Quoted text is left alone.
        if (!r.in_quotes && r.macros.map.size() > 1 && is_word_char(c) && try_macro(r)) continue;
        if (c == '\\') {
            char d = r.i + 1 < r.n ? r.in[r.i + 1] : '\0';
            // A line continuation, valid inside quotes too: the backslash and the whole run of
            // line ends go.
            if (d == '\r' || d == '\n') {
                size_t k = r.i + 1;
                while (k < r.n && (r.in[k] == '\r' || r.in[k] == '\n')) {
                    if (r.in[k] == '\n') ++r.lines;
                    ++k;
                }
                r.i = k;
                continue;
            }
            do_backslash(r);
            continue;
        }
        if (c == '\n') {
            ++r.lines;
            // A quoted text may span lines, so an odd count is an error only when in_quotes is
            // false, which is the case after an unclosed #define value.
            if (!r.in_quotes && (r.quotes & 1)) {
                report_quote_mismatch(r);
                break;
            }
            // Empty lines of bare line feeds go; inside a quoted text every line stays.
            if (r.in_quotes || r.last_out() != '\n') r.out += '\n';
            ++r.i;
            continue;
        }
        // A "#" that follows one already in the output is plain text: in "\##" the first is copied
        // with its backslash, and the second then lands here and is copied too.
        if (!r.in_quotes && c == '#' && r.last_out() != '#') {
            do_hash(r);
            continue;
        }
        if (c == '"') {
            ++r.quotes;
            r.in_quotes = !r.in_quotes;
        } else if (!r.in_quotes) {
            switch (c) {
                case '{':
                    if (r.i > 0 && r.in[r.i + 1] == '*' && r.in[r.i + 2] == '}') g_expand_seen_line = r.line();
                    ++r.brace_open;
                    // When the stack is full the brace is merely counted, and its line is lost.
                    if (r.brace_lines.push(r.line()) < 0) ++r.brace_overflow;
                    break;
                case '}':
                    ++r.brace_close;
                    r.last_brace_close_line = r.line();
                    // The braces beyond the capacity are the innermost ones, so they close first;
                    // popping now would remove the line of an outer brace that is still open.
                    if (r.brace_overflow > 0) {
                        --r.brace_overflow;
                    } else if (r.brace_lines.empty()) {
                        // A closing brace with none open ends the pass at once. It was already
                        // counted, so brace_close exceeds brace_open by one and report can name
                        // it.
                        r.stopped = true;
                        return;
                    } else {
                        r.brace_lines.pop();
                    }
                    break;
                case '[':
                    ++r.bracket_open;
                    r.last_bracket_open_line = r.line();
                    break;
                case ']':
                    ++r.bracket_close;
                    r.last_bracket_close_line = r.line();
                    break;
                case '(':
                    ++r.paren_open;
                    break;
                case ')':
                    ++r.paren_close;
                    break;
                default:
                    break;
            }
        }
        r.out += c;
        ++r.i;
    }
}

// ---- Second pass: calc and expr ------------------------------------------------------------------

bool bad_expression(int32_t line, const char* near) {
    // At most 50 characters are taken, and they pass through moxelMaskSecrets before printing. The
    // false returned lets callers report and fail in one statement.
    std::string shown = moxelMaskSecrets(near, strnlen(near, 50));
    ConsolePrintf("%s: Bad expression at line %li, near '%-.50s'\r\n", "Preprocessor", static_cast<long>(line),
                  shown.c_str());
    return false;
}

bool check_operators(const std::string& text) {
    // moxelCheckOperators gets a pointer it can move and text it can write to, so it works on a
    // copy and the messages show the original.
    std::string copy = text;
    char* p = copy.data();
    uint16_t code = moxelCheckOperators(&p);
    if (code == 0) return true;
    std::string shown = moxelMaskSecrets(text.data(), text.size());
    if (code == 1)
        ConsolePrintf("%s: Improper combination of + or - in '%s'\r\n", "Preprocessor", shown.c_str());
    else
        ConsolePrintf("%s: Failed to decompose expression '%s'\r\n", "Preprocessor", shown.c_str());
    return false;
}

bool rewrite_expr(std::string_view inner, std::string& out) {
    // inner is what follows the word "expr"; second_pass writes the surrounding bracket. A second
    // "expr" directly behind the first is dropped, so "[expr expr 1]" becomes "[expr 1]".
    inner = trim_view(inner);
    if (inner.size() >= 4 && inner.substr(0, 4) == "expr" && (inner.size() == 4 || is_space(inner[4])))
        inner = trim_view(inner.substr(4));
    bool braced = wholly_enclosed(inner, '{', '}');
    std::string_view body = braced ? inner.substr(1, inner.size() - 2) : inner;
    if (!trim_view(body).empty() && !check_operators(std::string(body))) return false;
    out += "expr ";
    if (trim_view(body).empty())
        out += "{}";
    else if (braced)
        out.append(inner);  // expr substitutes a braced text once itself
    else
        out.append(body);
    return true;
}

bool rewrite_calc(mpp_run& r, std::string_view inner_view, std::string& out, int32_t line, const char* near) {
    std::string inner(trim_view(inner_view));
    // The decomposer's mark for the ":" of "?:"; "$::x" and "a::b" keep theirs.
    for (size_t k = 1; k < inner.size(); ++k)
        if (inner[k] == ':' && inner[k - 1] != '$' && inner[k - 1] != ':' && inner[k - 1] != '\x05' &&
            (k + 1 >= inner.size() || inner[k + 1] != ':'))
            inner[k] = '\x05';
    // In "$a ? 1 : 2" the colon has been marked by now. text is a view into inner, so inner must
    // not change from here on.
    std::string_view text = inner;
    if (wholly_enclosed(text, '{', '}')) text = text.substr(1, text.size() - 2);
    text = trim_view(text);
    if (text.size() >= 8 && strncasecmp(text.data() + text.size() - 8, "-explain", 8) == 0)
        text = trim_view(text.substr(0, text.size() - 8));
    // An empty expression in one of these forms does not go to the decomposer.
    if (text.empty() || text == "\"\"" || text == "{}") {
        out += "expr {}";
        return true;
    }
    std::string expression(text);
    if (!check_operators(expression)) return false;
    moxelInterp* saved = _pglobal_interp;
    // The decomposer folds constants in the current interpreter; a front end may have none.
    if (!_pglobal_interp) _pglobal_interp = private_interp(r);
    char* decomposed = nullptr;
    int status = decompose_expression(expression.c_str(), &decomposed, nullptr);
    _pglobal_interp = saved;
    if (status) {
        free(decomposed);
        return bad_expression(line, near);
    }
    std::string_view result = trim_view(decomposed ? decomposed : "");
    // The caller writes the brackets around the result, so an outer pair from the decomposer would
    // double them. result views the decomposed text, which is why that is freed only after the
    // append.
    if (wholly_enclosed(result, '[', ']')) result = result.substr(1, result.size() - 2);
    if (result.empty())
        out += "expr {}";
    else
        out.append(result);
    free(decomposed);
    return true;
}

// A rewrite begins at s[k] ("[" or "{"): blanks, then "calc" or "expr" and a blank or tab.
int rewrite_word_at(std::string_view s, size_t k, size_t* word_pos) {
    // Returns 1 for calc, 2 for expr and 0 for neither. The words are matched in lower case only,
    // and a line end after the word does not count as the blank.
    size_t j = k + 1;
    while (j < s.size() && is_blank(s[j])) ++j;
    if (j + 4 >= s.size() || !is_blank(s[j + 4])) return 0;
    *word_pos = j;
    if (s.compare(j, 4, "calc") == 0) return 1;
    if (s.compare(j, 4, "expr") == 0) return 2;
    return 0;
}

// Works on the output of the first pass, so line counts the lines of that text. Returns false at
// the first expression that cannot be rewritten; out is then incomplete and must not be used.
bool second_pass(mpp_run& r, const std::string& in, std::string& out) {
    out.clear();
    out.reserve(in.size() + in.size() / 8);
    std::string_view s = in;
    bool in_quotes = false;
    int32_t line = 1;
    size_t k = 0;
    while (k < s.size()) {
        char c = s[k];
        // An escaped character is copied with its backslash, so it can neither start a rewrite nor
        // switch in_quotes.
        if (c == '\\') {
            out += c;
            if (k + 1 < s.size()) {
                if (s[k + 1] == '\n') ++line;
                out += s[k + 1];
            }
            k += 2;
            continue;
        }
        if (c == '\n') ++line;
        if (c == '"') in_quotes = !in_quotes;
        size_t word_pos = 0;
        // "[" starts a rewrite inside quotes too, "{" only outside them.
        int kind = (c == '[' || (c == '{' && !in_quotes)) ? rewrite_word_at(s, k, &word_pos) : 0;
        if (!kind) {
            out += c;
            ++k;
            continue;
        }
        char close = c == '[' ? ']' : '}';
        size_t end = matching_close(s.substr(k), c, close);
        if (end == std::string_view::npos) return bad_expression(line, in.c_str() + k);
        // matching_close counted from k; from here on end is a position in s.
        end += k;
        std::string_view inner = s.substr(word_pos + 4, end - word_pos - 4);
        out += c;
        bool ok = kind == 2 ? rewrite_expr(inner, out) : rewrite_calc(r, inner, out, line, in.c_str() + k);
        if (!ok) return false;
        out += close;
        // The loop jumps over the rewritten part, so its line feeds have to be counted here.
        for (size_t q = k; q < end; ++q)
            if (s[q] == '\n') ++line;
        k = end + 1;
    }
    return true;
}

// The result is a view into text, so the string passed in must live until the view has been
// copied.
std::string_view trim_result(const std::string& text) {
    std::string_view s = text;
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// The old text is released with free, so it must come from malloc, as the new one does. Copying
// before the free lets the new content be a view into the old text.
void replace_text(char** text, std::string_view with) {
    char* copy = static_cast<char*>(malloc(with.size() + 1));
    if (!copy) fatal_exit("FATAL: out of memory in moxelPreprocess\r\n", MOXEL_FATAL_EXIT);
    memcpy(copy, with.data(), with.size());
    copy[with.size()] = '\0';
    free(*text);
    *text = copy;
}

// The first test that matches decides the code, so the order is part of the behavior. A failed
// #if, for example, gives -1 even when braces are open as well, since the depth is tested first.
int report(const mpp_run& r, bool have_result) {
    g_mpp_said.clear();
    if (r.error_line) say("Preprocessor error near line %li\r\n", static_cast<long>(r.error_line));
    if (r.depth > 0) {
        say("Error: %s near line: %li\r\n", "#if(def) without matching #endif, or nested #if(def)",
                      static_cast<long>(r.directive_line));
        say("       Did you intend a macro '#if' or the comment '# if' ?\r\n");
        return -1;
    }
    if (r.depth < 0) {
        say("Error: %s near line: %li\r\n", "Unexpected #endif", static_cast<long>(r.endif_line));
        return -2;
    }
    if (r.invalid_escape) {
        say("Error: %s near line %li\r\n", "Invalid Hex or Octal escape sequence", static_cast<long>(r.line()));
        return -3;
    }
    if (r.quotes & 1) {
        say("Error: %s (%li)\r\n", "Mismatched double quotes", static_cast<long>(r.quotes));
        return -4;
    }
    if (r.brace_open != r.brace_close) {
        if (r.error_line) say("Error: Near line %li\r\n", static_cast<long>(r.error_line));
        bool more_open = r.brace_open > r.brace_close;
        say("Error: %i too many %c braces\r\n",
                      more_open ? r.brace_open - r.brace_close : r.brace_close - r.brace_open, more_open ? '{' : '}');
        // The top of the stack is the innermost brace still open; 0 stands for none.
        long open_line = r.brace_lines.empty() ? 0 : static_cast<long>(r.brace_lines.peek());
        say("Error: Open brace started at line %li, last closing brace at %li\r\n", open_line,
                      static_cast<long>(r.last_brace_close_line));
        return -5;
    }
    if (r.bracket_open != r.bracket_close) {
        if (r.error_line) say("Error: Near line %li\r\n", static_cast<long>(r.error_line));
        bool more_open = r.bracket_open > r.bracket_close;
        say("Error: %i too many '%c' brackets. Missing '%c' bracket(s) near line %li\r\n",
                      more_open ? r.bracket_open - r.bracket_close : r.bracket_close - r.bracket_open,
                      more_open ? '[' : ']', more_open ? ']' : '[',
                      static_cast<long>(more_open ? r.last_bracket_open_line : r.last_bracket_close_line));
        return -6;
    }
    if (r.paren_open != r.paren_close) {
        if (r.error_line) say("Error: Near line %li\r\n", static_cast<long>(r.error_line));
        bool more_open = r.paren_open > r.paren_close;
        say("Error: %i too many %c brackets\r\n",
                      more_open ? r.paren_open - r.paren_close : r.paren_close - r.paren_open, more_open ? '(' : ')');
        return -7;
    }
    if (!have_result || (r.stopped && !r.error_line)) return -8;
    // Reached when the pass stopped at a known line and the counts are even, as after an #exec
    // that failed or was refused outside a conditional.
    say("%s near line %i\r\n", "Unhandled error", static_cast<int>(r.error_line));
    return -9;
}

}  // namespace

// The pointer is into a global string and holds only until the next message is kept or the text is
// cleared.
const char* moxelPreprocessReport() { return g_mpp_said.c_str(); }

// Returns the number of words replaced, or 0 for a null argument. The text can change even with 0,
// because substitute removes an enclosing pair of quotes. *text is reallocated only when the
// content differs.
int moxelMppSubstitute(char** text, moxelMacroList* macros) {
    if (!text || !*text || !macros) return 0;
    int replaced = 0;
    std::string result = substitute(macros, *text, &replaced);
    if (result != *text) replace_text(text, result);
    return replaced;
}

// Returns the length of the new text, or a negative code. *text may be freed and replaced even on
// failure, so the caller must drop older copies of the pointer. The variable arguments are not
// read.
int moxelPreprocess(char** text, const char* caller_tag, uint16_t evaluate, ...) {
    (void)caller_tag;
    if (!text || !*text) return -10;
    if (!**text) return 0;

    mpp_run r;
    r.in = *text;
    r.n = strlen(*text);
    r.evaluate = evaluate;
    r.caller = _pglobal_interp;
    r.out.reserve(r.n);
    // Entered before the pass, so it is first in #deflist and the table has exactly one entry
    // until the text defines a macro.
    macro_set(&r.macros, "__LINE__", "1");
    g_expand_seen_line = 0;
    uint16_t saved_autoexec = g_autoexec;
    // Switched off for both passes and restored below. There is no return in between, and a new
    // one would have to restore it too.
    g_autoexec = 0;

    first_pass(r);
    int status = 0;
    bool have_result = !r.keep_input;
    std::string rewritten;
    if (!r.stopped && !second_pass(r, r.out, rewritten)) {
        status = -13;
        have_result = false;
    }

    g_autoexec = saved_autoexec;
    // Freed only now because the second pass may have used or created it for folding constants.
    if (r.priv) {
        moxelFreeInterp(r.priv);
        delete r.priv;
        r.priv = nullptr;
    }
    _pglobal_interp = r.caller;
    if (GetTextAttribute() != 7) ClearConsoleAttributes();

    // After a stop the caller gets the first-pass output up to that point. After a quote mismatch
    // or a failed rewrite the text stays as it was.
    if (have_result) replace_text(text, trim_result(r.stopped ? r.out : rewritten));
    if (status == -13) return -13;
    // Returned after the text was replaced, so the caller has the result up to the #exit. The
    // balance of quotes and brackets is not tested in this case.
    if (r.status == -12 && !r.stopped) return -12;

    bool balanced = r.brace_open == r.brace_close && r.bracket_open == r.bracket_close && r.paren_open == r.paren_close;
    if (!r.stopped && !r.error_line && r.depth == 0 && !r.invalid_escape && !(r.quotes & 1) && balanced) {
        // Measured on the final, trimmed text and limited to INT_MAX, so a huge text cannot turn
        // into a negative number that looks like an error code.
        size_t length = strlen(*text);
        return length > INT_MAX ? INT_MAX : static_cast<int>(length);
    }
    return report(r, have_result);
}
