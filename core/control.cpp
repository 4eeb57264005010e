// control.cpp -- branches and loops.
#include "core/control.h"

#include <strings.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/list_text.h"
#include "core/options.h"
#include "core/compile.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/procs.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Decides how conditions are read: nonzero runs them as scripts and judges the interpreter result,
// zero gives them to the expression engine.
bool script_mode() { return g_flow_via_eval != 0; }

// Integer truth: the leading decimal digits are not 0.
bool integer_true(const char* text) { return text && atoi64(text) != 0; }

bool has_text(const char* text) { return text && *text; }

// Frees a string array when the scope ends.
struct owned_array {
    char** items = nullptr;
    int count = 0;
    // Lets foreach and lmap return from the middle of a loop without freeing their lists by hand.
    ~owned_array() { free_string_array(&items, count); }
};

// One evaluated condition: the completion code and the text to judge (NULL when there is none).
// In script mode the text is the interpreter result; in expression mode the engine's value.
struct condition {
    int code = MOXEL_OK;
    // Borrowed in both modes: it points at the interpreter result or at value. It must be judged
    // before the body runs or the next run_condition call, since either can replace it.
    const char* text = nullptr;
    char* value = nullptr;  // the engine's value, owned
    condition() = default;
    // Copying is ruled out because both copies would free the same value.
    condition(const condition&) = delete;
    condition& operator=(const condition&) = delete;
    ~condition() { free(value); }
};

// One condition object serves all passes of a loop. The value of the pass before is freed and
// cleared first, so text never points at freed memory when the engine gives no value. held matters
// only in script mode; the expression engine reads the plain text.
void run_condition(moxelInterp* interp, const char* text, condition* out, moxelHeldScript* held = nullptr) {
    free(out->value);
    out->value = nullptr;
    if (script_mode()) {
        out->code = held ? held->run(interp) : moxelEval(interp, text, 0);
        out->text = interp->result;
    } else {
        out->code = moxelExprEval(interp, text, &out->value);
        out->text = out->value;
    }
}

// Codes of a condition that end a loop at once whatever the text says.
bool ends_program_or_fails(int code) { return code == MOXEL_ERROR || code == MOXEL_EXIT || code == MOXEL_STOP; }

bool is_cond_blank(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; }

// The first condition of if in expression mode: blanks, tabs and line breaks off both ends, line
// breaks inside removed. Returns text itself when nothing changes, else a heap copy in *copy.
const char* clean_expression(const char* text, char** copy) {
    const char* start = text;
    while (is_cond_blank(*start)) ++start;
    const char* end = start + strlen(start);
    while (end > start && is_cond_blank(end[-1])) --end;
    bool inner_breaks = memchr(start, '\r', static_cast<size_t>(end - start)) ||
                        memchr(start, '\n', static_cast<size_t>(end - start));
    // No copy is needed when nothing was trimmed at the front, the end is still the terminator and
    // no line break lies inside.
    if (start == text && *end == '\0' && !inner_breaks) return text;
    // The trimmed length is an upper bound, since dropping line breaks only shortens the text: "1
    // +\n2" becomes "1 +2". The caller frees the copy.
    char* out = static_cast<char*>(malloc(static_cast<size_t>(end - start) + 1));
    if (!out) fatal_exit("FATAL: out of memory in if\r\n", MOXEL_FATAL_EXIT);
    size_t n = 0;
    for (const char* p = start; p < end; ++p)
        if (*p != '\r' && *p != '\n') out[n++] = *p;
    out[n] = '\0';
    *copy = out;
    return out;
}

// Word k of a command run as a script, from its parsed form when the evaluator has one at hand.
int run_script_word(moxelInterp* interp, char** argv, int k, const moxelScriptWords* scripts, bool hand_on) {
    // Without a parsed form, because scripts is null or at(k) gives NULL, control falls through to
    // the text in argv[k].
    if (scripts)
        if (moxelParsed* parsed = scripts->at(k)) return moxelEvalParsed(interp, parsed, hand_on);
    // With hand_on the result may be left in a form that is not yet text, so the caller has to
    // pass the code through moxelHandOnResult.
    return hand_on ? moxelEvalHandOn(interp, argv[k]) : moxelEval(interp, argv[k], 0);
}

// The parsed form of word k for a held script, when there is one (only script-mode conditions).
moxelParsed* script_of(const moxelScriptWords* scripts, int k) { return scripts ? scripts->at(k) : nullptr; }

// The branch test of if (word k): code, and in *taken whether the condition holds.
int if_condition(moxelInterp* interp, char** argv, int k, const moxelScriptWords* scripts, bool first, bool* taken) {
    *taken = false;
    const char* text = argv[k];
    if (script_mode()) {
        // hand_on is false here because the result is read as text right below.
        int code = run_script_word(interp, argv, k, scripts, false);
        // Any code but MOXEL_OK, a break or return included, goes up to the caller with *taken
        // still false, so no branch runs.
        if (code != MOXEL_OK) return code;
        *taken = moxelNumericTrue(interp->result);
        return MOXEL_OK;
    }
    char* copy = nullptr;
    // Only the first condition of an if is cleaned; those of elseif reach the engine as written.
    const char* expression = first ? clean_expression(text, &copy) : text;
    // An empty condition counts as false and not as an error, and the engine is not called. A
    // first condition made of blanks alone ends up here too.
    if (!*expression) {
        free(copy);
        return MOXEL_OK;
    }
    char* value = nullptr;
    int code = moxelExprEval(interp, expression, &value);
    // expression may point into copy, so the copy can go only after the evaluation.
    free(copy);
    if (code == MOXEL_OK) *taken = moxelNumericTrue(value);
    free(value);
    return code;
}

// ---- switch case lists ------------------------------------------------------------------------------

bool is_case_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits into items kept NUL-separated in pool; offsets gives each item's start.
void split_cases(const char* text, std::string* pool, std::vector<uint32_t>* offsets, bool keep_empty) {
    // Offsets are kept instead of pointers because pool moves as it grows; callers turn them into
    // pointers once the split is complete.
    auto add = [&](const char* s, size_t n) {
        offsets->push_back(static_cast<uint32_t>(pool->size()));
        pool->append(s, n);
        pool->push_back('\0');
    };
    const char* p = text;
    for (;;) {
        while (is_case_space(*p)) ++p;
        if (!*p) break;
        // The outer braces are dropped and nested ones kept: "{a {b} c}" gives "a {b} c". Without
        // a closing brace the item runs to the end of the text.
        if (*p == '{') {
            const char* start = ++p;
            int depth = 1;
            while (*p) {
                if (*p == '{') {
                    ++depth;
                } else if (*p == '}' && --depth == 0) {
                    break;
                }
                ++p;
            }
            size_t n = static_cast<size_t>(p - start);
            if (*p) ++p;
            // Empty braces give no item unless keep_empty is set. Then they are stored as the two
            // characters "{}", which keeps patterns and bodies in step and lets the switch
            // recognise an empty body.
            if (n) add(start, n);
            else if (keep_empty) add("{}", 2);
        } else if (*p == '"') {
            // A quote behind a backslash does not end the item, and the backslash stays in it.
            // Looking back at p[-1] is in bounds even at the first character, where it sees the
            // opening quote. Unlike "{}", a pair of quotes with nothing inside always gives an
            // empty item.
            const char* start = ++p;
            while (*p && !(*p == '"' && p[-1] != '\\')) ++p;
            add(start, static_cast<size_t>(p - start));
            if (*p) ++p;
        } else if (*p == '[') {
            // The brackets stay part of the item and may nest, so "[a [b c]]" is one item, blanks
            // included.
            const char* start = p;
            int depth = 0;
            while (*p) {
                if (*p == '[') {
                    ++depth;
                } else if (*p == ']' && --depth == 0) {
                    ++p;
                    break;
                }
                ++p;
            }
            add(start, static_cast<size_t>(p - start));
        } else {
            // Written to pool character by character, without add, because a closing quote may
            // have to be left out: ab" gives ab, while a"b keeps its quote.
            offsets->push_back(static_cast<uint32_t>(pool->size()));
            while (*p && !is_case_space(*p)) {
                // A quote that ends the word is dropped.
                if (*p != '"' || (p[1] && !is_case_space(p[1]))) pool->push_back(*p);
                ++p;
            }
            pool->push_back('\0');
        }
    }
}

// Split case lists, kept by content: a switch inside a loop splits its list once. Entries in use
// (a body may run another switch) are never replaced.
struct case_list {
    // The full text is kept so that two lists with the same hash are still told apart.
    std::string source;
    std::string pool;
    std::vector<uint32_t> offsets;
    // Pointers into pool, valid only as long as pool is not changed; fill_case_list rebuilds both
    // together.
    std::vector<const char*> items;
    uint64_t hash = 0;
    // Number of running switches that use this list. While it is above zero the entry must not be
    // refilled, since their pattern and body pointers lead into pool.
    int busy = 0;
    // True only while source, hash and items belong together; lookups skip the entry otherwise.
    bool cached = false;
    // Value of g_case_clock at the last use; the smallest one marks the entry unused for longest.
    uint64_t used = 0;
};

constexpr int CASE_CACHE_SLOTS = 32;
constexpr size_t CASE_CACHE_MAX_TEXT = 1u << 16;
case_list g_case_cache[CASE_CACHE_SLOTS];
uint64_t g_case_clock = 0;

uint64_t text_hash(const char* text, size_t n) {
    uint64_t h = 1469598103934665603ull;
    // The cast keeps bytes above 127 from being sign-extended. Overflow wraps, as unsigned
    // arithmetic does, and a collision does no harm because acquire_cases also compares the texts.
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return h;
}

void fill_case_list(case_list* list, const char* text) {
    list->pool.clear();
    list->offsets.clear();
    split_cases(text, &list->pool, &list->offsets, true);
    list->items.clear();
    // Runs after the split is complete: taking pointers while pool still grew could leave them
    // pointing at moved memory.
    for (uint32_t off : list->offsets) list->items.push_back(list->pool.data() + off);
}

// Returns a list with one use counted for the caller, who hands it to release_cases. Equal texts
// share an entry, so a recursive switch just raises busy on the same one.
case_list* acquire_cases(const char* text) {
    size_t n = strlen(text);
    if (n <= CASE_CACHE_MAX_TEXT) {
        uint64_t h = text_hash(text, n);
        case_list* victim = nullptr;
        for (case_list& slot : g_case_cache) {
            if (slot.cached && slot.hash == h && slot.source.size() == n && memcmp(slot.source.data(), text, n) == 0) {
                slot.busy++;
                slot.used = ++g_case_clock;
                return &slot;
            }
            // An entry not cached yet is preferred to a cached one, and among cached ones the
            // least recently used is taken. Busy entries are passed over. The scan goes on after a
            // candidate is found, since a later slot may still hold the text itself.
            if (slot.busy == 0 && (!victim || !slot.cached || (victim->cached && slot.used < victim->used)))
                victim = &slot;
        }
        if (victim) {
            // Switched off while the contents change and on again only when hash, source and items
            // agree.
            victim->cached = false;
            victim->source.assign(text, n);
            fill_case_list(victim, text);
            victim->hash = h;
            victim->cached = true;
            victim->busy = 1;
            victim->used = ++g_case_clock;
            return victim;
        }
    }
    // Reached for texts longer than 65536 bytes and when all 32 slots are busy, as with deeply
    // nested switches. Such a list lives on the heap for this one use.
    case_list* list = new case_list;
    fill_case_list(list, text);
    list->busy = 1;
    return list;
}

void release_cases(case_list* list) {
    if (!list) return;
    list->busy--;
    // The address tells the two kinds of list apart: a cache entry stays filled for the next
    // switch, while a heap list is deleted by its only user.
    bool in_cache = list >= g_case_cache && list < g_case_cache + CASE_CACHE_SLOTS;
    if (!in_cache) delete list;
}

// Releases the list on every way out of moxelCommandSwitch, and only after the body has run,
// because the body's text lies in the list.
struct cases_hold {
    case_list* list = nullptr;
    ~cases_hold() { release_cases(list); }
};

// Step 8 of a matched body: the result falls back to the switch value.
int finish_switch_body(moxelInterp* interp, const char* body, const char* value) {
    int code = MOXEL_OK;
    // The text "{}" stands for an empty body and is not evaluated, so the result from before stays
    // and the next line decides whether the value replaces it.
    if (strcmp(body, "{}") != 0) code = moxelEval(interp, body, 0);
    // With the value "x" and a body that leaves an empty result, the switch answers "x". An empty
    // value replaces nothing.
    if ((interp->last_code != 0 || !has_text(interp->result)) && *value) moxelSetResult(interp, value, 0);
    // A return inside a case body ends only that body: its code becomes MOXEL_OK. Break, continue
    // and errors pass through to the caller.
    return code == MOXEL_RETURN ? MOXEL_OK : code;
}

int no_matching_case(moxelInterp* interp, const char* value) {
    // Cleared first so that the result of an earlier command does not stand beside the error.
    moxelSetResult(interp, "", 0);
    moxelReportError(interp, "switch: No matching case for '%s' at level %i in %s\r\n", value, moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// Body codes of while, loop, floop and foreach: 0 and 4 go on (1), 3 ends with 0 (0), any other
// code is returned (-1, the code in *code).
int body_step(int* code) {
    // A break is rewritten in *code, so callers can return *code unchanged for both the 0 and the
    // -1 answer.
    if (*code == MOXEL_OK || *code == MOXEL_CONTINUE) return 1;
    if (*code == MOXEL_BREAK) {
        *code = MOXEL_OK;
        return 0;
    }
    return -1;
}

// Decimal text of value into buf (at least 21 bytes): the counter of loop, once per pass.
void set_int_text(char* buf, int64_t value) {
    char digits[20];
    int n = 0;
    // Negated as an unsigned number because the smallest 64-bit value has no positive counterpart:
    // -9223372036854775808 gives the magnitude 9223372036854775808. That has 19 digits, so digits
    // has room.
    uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The digits come out lowest first and are copied back in reverse below. Testing at the end
    // makes 0 give one digit and not an empty text.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char* out = buf;
    if (value < 0) *out++ = '-';
    while (n) *out++ = digits[--n];
    *out = '\0';
}

}  // namespace

// Judges characters and not a number: "0.00", "-0" and also the empty text answer 1, while "0x0"
// and " 0" answer 0 because of the 'x' and the blank.
int moxelIsZeroText(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (*p != '0' && *p != '.' && *p != '+' && *p != '-') return 0;
    return 1;
}

int moxelSplitSwitchCases(const char* text, char*** out, uint16_t keep_empty) {
    // *out must be NULL on entry; an array already there is left alone and 0 is returned. An empty
    // list also returns 0 and leaves *out NULL.
    if (!text || !out || *out) return 0;
    std::string pool;
    std::vector<uint32_t> offsets;
    split_cases(text, &pool, &offsets, keep_empty != 0);
    if (offsets.empty()) return 0;
    std::vector<const char*> items;
    items.reserve(offsets.size());
    for (uint32_t off : offsets) items.push_back(pool.data() + off);
    int count = append_string_array(out, 0, items.data(), static_cast<int>(items.size()), 0);
    return count;
}

// ---- break, continue ----------------------------------------------------------------------------------

int moxelCommandBreak(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc != 1) return moxelWrongArgs(interp, argc, argv);
    // One handler serves both commands and tells them apart by the word it was called with; any
    // word other than "continue" acts as break.
    return strcmp(argv[0], "continue") == 0 ? MOXEL_CONTINUE : MOXEL_BREAK;
}

// ---- if ---------------------------------------------------------------------------------------------

int moxelCommandIf(moxelInterp* interp, int argc, char** argv, void*) { return moxelRunIf(interp, argc, argv, nullptr); }

int moxelRunIf(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts) {
    // Valid calls have 3 words, 5 with else, 6 with one elseif and 8 with both. Counts of 4 and 7
    // fit no form and fail before any condition runs; longer misfits, such as 10, are found only
    // when the chain gets that far.
    if (argc < 3 || argc == 4 || argc == 7) return moxelWrongArgs(interp, argc, argv);
    bool taken = false;
    int code = if_condition(interp, argv, 1, scripts, true, &taken);
    if (code != MOXEL_OK) return code;
    if (taken) return moxelHandOnResult(interp, argv, run_script_word(interp, argv, 2, scripts, true));
    // Three words and a false condition: there is nothing else to run, and the result is left as
    // the condition made it.
    if (argc < 5) return MOXEL_OK;
    int chain_end = argc;
    const char* else_body = nullptr;
    if (strcasecmp(argv[argc - 2], "else") == 0) {
        chain_end = argc - 2;
        else_body = argv[argc - 1];
    }
    // Each step covers three words: elseif, its condition and its body. chain_end leaves out a
    // trailing "else BODY", so these two words are not taken for a link of the chain.
    for (int i = 3; i < chain_end; i += 3) {
        if (strcasecmp(argv[i], "elseif") != 0) {
            ConsolePrintf("%s: expected 'elseif' / 'else': found '%s' as arg %i...\r\n", argv[0], argv[i], i);
            return MOXEL_ERROR;
        }
        // An elseif needs its condition and its body.
        if (i + 2 >= chain_end) return moxelWrongArgs(interp, argc, argv);
        // Conditions are evaluated one at a time and only until one holds, so the side effects of
        // later ones do not happen.
        code = if_condition(interp, argv, i + 1, scripts, false, &taken);
        if (code != MOXEL_OK) return code;
        if (taken) return moxelHandOnResult(interp, argv, run_script_word(interp, argv, i + 2, scripts, true));
    }
    return else_body ? moxelHandOnResult(interp, argv, run_script_word(interp, argv, argc - 1, scripts, true)) : MOXEL_OK;
}

// ---- switch -----------------------------------------------------------------------------------------

int moxelCommandSwitch(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool glob = false, nocase = false, eval_patterns = false;
    int plain = 0, value_index = 0, list_index = 0;
    // The whole command is scanned, so options also count behind the value. The words that are no
    // option decide the form: two are a value and a list, more are a value and separate pairs.
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        // Skipped wherever it stands; it does not stop the words behind it from being read as
        // options.
        if (strcmp(w, "--") == 0) continue;
        if (strcasecmp(w, "-glob") == 0) {
            glob = true;
        } else if (strcasecmp(w, "-exact") == 0) {
            glob = false;
        } else if (strcasecmp(w, "-eval") == 0) {
            // Options act in order: -eval turns an earlier -glob off, while a -glob behind it wins
            // again, since patterns are evaluated only when glob is false.
            eval_patterns = true;
            glob = false;
        } else if (strcasecmp(w, "-nocase") == 0) {
            nocase = true;
        } else {
            ++plain;
            if (plain == 1) value_index = i;
            else if (plain == 2) list_index = i;
        }
    }
    std::vector<const char*> words;  // the separate-words form
    cases_hold hold;
    const char* const* items = nullptr;
    int count = 0;
    if (plain > 2) {
        // Takes away the value, then asks for whole pairs: "switch v a b c d" has five plain words
        // and two pairs.
        if ((plain - 1) % 2 != 0) return moxelWrongArgs(interp, argc, argv);
        // Every word after the value (options before the value stay options).
        for (int i = value_index + 1; i < argc; ++i)
            if (strcmp(argv[i], "--") != 0) words.push_back(argv[i]);
        // Points into words, which must not grow any more from here on.
        items = words.data();
        count = static_cast<int>(words.size());
    } else if (plain < 2) {
        moxelReportError(interp, "switch: Invalid argument count at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    } else {
        // The list is stored in hold before anything can fail, so each return below releases it.
        hold.list = acquire_cases(argv[list_index]);
        items = hold.list->items.data();
        count = static_cast<int>(hold.list->items.size());
    }
    const char* value = argv[value_index];
    // Set before the cases are checked, so bodies and evaluated patterns can read the value as
    // "this", and it stays set even when no case matches.
    moxelSetVar(interp, "this", value);
    // Needed for both forms. A list may hold any number of items, and in the separate-words form
    // an option word behind the value was copied as an item without being counted in plain.
    if (count % 2 != 0) {
        moxelReportError(interp, "%s: Error: Odd number of switch argument pairs (%li) at level %i in %s\r\n",
                         argv[0], static_cast<long>(count), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (count == 0) return no_matching_case(interp, value);

    // Starts clean because a nonzero last_code keeps a case from matching and makes
    // finish_switch_body fall back to the value.
    interp->last_code = 0;
    // The value's numeric readings are worked out once, as it is compared with one case after
    // another.
    const bool value_float = is_float_text(value) != 0;
    const bool value_integer = is_integer_text(value) != 0;
    const double value_double = atof_text(value);
    const int64_t value_int = value_integer ? atoi64(value) : 0;
    bool pending = false;   // a match whose body was "-": the next pair matches
    bool replaced = false;  // plain fall-through: the next pattern is the value
    for (int k = 0; k + 1 < count; k += 2) {
        // After a plain fall-through the value takes the place of the pattern and so matches
        // itself. In "switch a {a - b {run}}" the first pair sets replaced, the second is read as
        // pattern "a", and its body runs.
        const char* pattern = replaced ? value : items[k];
        const bool was_replaced = replaced;
        replaced = false;
        const char* body = items[k + 1];
        if (strcasecmp(pattern, "default") == 0) {
            // Checked only when the loop arrives here: an earlier case that matches returns before
            // a misplaced default is noticed.
            if (k + 2 < count) {
                moxelSetResult(interp, "", 0);
                moxelReportError(interp, "switch: default statement must appear last at level %i in %s\n",
                                 moxelFrameLevel(interp), moxelProcName(interp));
                return MOXEL_ERROR;
            }
            // An empty default gives an empty result. Going through finish_switch_body instead
            // could put the switch value there.
            if (!*body || strcmp(body, "{}") == 0) {
                moxelSetResult(interp, "", 0);
                return MOXEL_OK;
            }
            return finish_switch_body(interp, body, value);
        }
        const char* case_text = pattern;
        char* owned = nullptr;
        // Glob patterns are used as written. A pattern replaced by the value is not read again
        // either, so a value that starts with '$' is not taken for a variable.
        if (!glob && !was_replaced) {
            const size_t pattern_len = pattern[0] == '$' ? strlen(pattern) : 0;
            const bool one_ref = pattern_len && moxelVarRefLength(pattern, pattern_len) == pattern_len;
            // A "$" pattern that contains blanks and is not one whole reference falls through to
            // the branches below, so something like "$a + 1" can still be evaluated under -eval.
            if (one_ref || (pattern[0] == '$' && pattern[1] && !strpbrk(pattern + 1, " \t\r\n"))) {
                // A reference reads as in a word ("$a($i)" included); one that names nothing, or
                // any other "$" word, gives no case. A subscript that fails ends the switch.
                case_text = nullptr;
                if (one_ref) {
                    // Status 0 gives the text, 2 is a failure that ends the switch, and anything
                    // else leaves case_text null, so the pair cannot match.
                    int status = moxelSubstVarRef(interp, pattern, pattern_len, &owned, 0);
                    if (status == 2) return MOXEL_ERROR;
                    if (status == 0) case_text = owned;
                } else if (g_eval_hooks.var_value && g_eval_hooks.var_value(interp, pattern + 1, &owned) == 0) {
                    case_text = owned;
                }
            } else if (strcmp(body, "-") == 0) {
                // A "-" body on a plain pattern is settled here by exact text, without the numeric
                // comparisons below. No match means the pair is skipped.
                if (strcmp(pattern, value) == 0) replaced = true;
                continue;
            } else if (eval_patterns) {
                int code = moxelExprEval(interp, pattern, &owned);
                if (code == MOXEL_ERROR) {
                    free(owned);
                    return MOXEL_ERROR;
                }
                case_text = owned;
            }
        } else if (!glob && was_replaced && strcmp(body, "-") == 0) {
            // Carries the fall-through over a run of "-" bodies: in "a - b - c {run}" the value
            // "a" reaches the body of c.
            replaced = true;
            continue;
        }
        bool match = false;
        if (has_text(case_text) && interp->last_code == 0) {
            // The tests run from the loosest reason to the strictest. A pending match takes the
            // pair whatever its pattern says. If either side reads as a float, both are compared
            // as doubles, so 1.0 can match 1; integers and then texts follow.
            if (pending) {
                match = true;
            } else if ((value_float || is_float_text(case_text)) && atof_text(case_text) == value_double) {
                match = true;
            } else if (value_integer && is_integer_text(case_text) && atoi64(case_text) == value_int) {
                match = true;
            } else if (glob) {
                match = WildcardMatch(value, case_text, nocase ? 1 : 0) != 0;
            } else {
                match = (nocase ? strcasecmp(case_text, value) : strcmp(case_text, value)) == 0;
            }
        }
        // case_text may point into owned, so it is freed only after the comparison.
        free(owned);
        if (!match) continue;
        if (strcmp(body, "-") == 0) {
            // Reached when the matching pattern was a glob, a reference or an evaluated one; plain
            // patterns use replaced instead. It stays set until a pair with a real body is taken.
            pending = true;
            continue;
        }
        return finish_switch_body(interp, body, value);
    }
    // The pairs are used up without a body being run. This includes a last pair that matched but
    // had only "-" as its body.
    return no_matching_case(interp, value);
}

// ---- on ---------------------------------------------------------------------------------------------

int moxelCommandOn(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int64_t n = atol32(argv[1]);
    // Zero, negative numbers and text without a number select the first script.
    if (n < 1) n = 1;
    const char* script = nullptr;
    // Script n stands at argv[n + 1]: "on 2 a b c" has five words and runs argv[3], which is b.
    if (n + 1 < argc) {
        int64_t at = n + 1;
        if (strcmp(argv[at], "-default") == 0) {
            // When the number lands on the "-default" word, that word and the default script are
            // stepped over if something follows: "on 2 a -default b c" runs c. With nothing behind
            // it, the default script itself is run.
            if (at + 2 < argc) script = argv[at + 2];
            else if (at + 1 < argc) script = argv[at + 1];
        } else {
            script = argv[at];
        }
    } else {
        // Out of range: the script after a "-default" word (never the last word itself).
        int found = 0;
        // The first "-default" wins. The search stops before the last word because a script has to
        // follow.
        for (int i = 2; i < argc - 1; ++i)
            if (strcmp(argv[i], "-default") == 0) {
                found = i;
                break;
            }
        if (!found) {
            moxelReportError(interp,
                             "%s: Jump %s out of range (%i case) and no default case was found) at level %i in "
                             "%s\r\n",
                             argv[0], argv[1], argc - 2, moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        script = argv[found + 1];
    }
    // Holds the number as it was written, not the value raised to 1 above.
    moxelSetVar(interp, "this", argv[1]);
    if (!has_text(script)) return MOXEL_OK;
    return moxelEval(interp, script, 0);
}

// ---- while --------------------------------------------------------------------------------------------

// passes > 0: at most that many, then *paused is set and the loop stops before its condition,
// to be taken up there.
static int run_while(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* words, int passes = 0,
                     bool* paused = nullptr) {
    if (argc != 3) return moxelWrongArgs(interp, argc, argv);
    const char* cond = argv[1];
    const char* body = argv[2];
    const bool scripts = script_mode();
    // The parsed condition is handed over only in script mode, because in expression mode the
    // engine takes the text.
    moxelHeldScript held_cond(cond, scripts ? script_of(words, 1) : nullptr), held_body(body, script_of(words, 2));
    condition c;
    for (int pass = 0;; ++pass) {
        // With passes at 0 there is no limit and paused is not touched, so it may be null.
        // Stopping before the condition means that a later call simply starts with the test it
        // would have made next, with nothing evaluated twice.
        if (passes > 0 && pass == passes) {
            *paused = true;
            return MOXEL_OK;
        }
        run_condition(interp, cond, &c, &held_cond);
        // Return, break and continue codes of the condition are not special here: its text still
        // decides.
        if (ends_program_or_fails(c.code)) return c.code;
        if (scripts) {
            // In script mode any text that is not made of zeros, signs and points goes on, words
            // included. An empty result counts as zero and ends the loop.
            if (moxelIsZeroText(c.text)) return MOXEL_OK;
        } else if (has_text(c.text) && !integer_true(c.text)) {
            // In expression mode the leading integer decides, so "0.5" ends the loop. Only a value
            // with some text in it can end it this way.
            return MOXEL_OK;
        }
        int code = held_body.run(interp, true);
        int step = body_step(&code);
        if (step <= 0) return code;
    }
}

// ---- do -----------------------------------------------------------------------------------------------

static int run_do(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // Three words are "do BODY COND". Four are either "do while|until COND BODY" or "do BODY
    // while|until COND"; the word in first place decides which.
    const char* body = argv[1];
    const char* cond = argv[2];
    bool until = false;
    if (argc == 4) {
        if (strcasecmp(argv[1], "while") == 0 || strcasecmp(argv[1], "until") == 0) {
            until = strcasecmp(argv[1], "until") == 0;
            cond = argv[2];
            body = argv[3];
        } else {
            body = argv[1];
            cond = argv[3];
            // Any other word in this place works as "while".
            until = strcmp(argv[2], "until") == 0;
        }
    }
    moxelHeldScript held_body(body), held_cond(cond);
    condition c;
    for (;;) {
        int code = held_body.run(interp, true);
        // A continue starts the next pass at once, without testing the condition in between.
        if (code == MOXEL_CONTINUE) continue;
        // Both codes end the loop normally and leave the body's result standing, while the ways
        // out below set a result of their own.
        if (code == MOXEL_BREAK || code == MOXEL_GOTO) return MOXEL_OK;
        if (code != MOXEL_OK) return code;
        run_condition(interp, cond, &c, &held_cond);
        if (ends_program_or_fails(c.code)) {
            moxelSetResult(interp, "0", 1);
            return c.code;
        }
        bool goes_on = false;
        // until turns the test round: a condition of "0" gives false != true, so the loop goes on.
        // An empty text ends it under both words.
        if (has_text(c.text)) goes_on = integer_true(c.text) != until;
        if (!goes_on) {
            moxelSetResult(interp, "1", 1);
            return MOXEL_OK;
        }
        // A condition that holds but came with one of these codes still ends the loop. In script
        // mode its text already is the result; in expression mode it has to be copied there.
        if (c.code == MOXEL_RETURN || c.code == MOXEL_BREAK || c.code == MOXEL_GOTO) {
            if (!script_mode()) moxelSetResult(interp, c.text, 0);
            return MOXEL_OK;
        }
    }
}

// ---- for ----------------------------------------------------------------------------------------------

static int run_for(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* words) {
    if (argc != 5) return moxelWrongArgs(interp, argc, argv);
    // An empty condition loops until the body or the step leaves. Because the text is replaced
    // here, held_cond below must not receive the parsed form of the empty word.
    const char* cond = *argv[2] ? argv[2] : "1";
    const char* next = argv[3];
    const char* body = argv[4];
    // Any code but MOXEL_OK from the first script, a break or return included, is reported as a
    // failed start.
    if (run_script_word(interp, argv, 1, words, false) != MOXEL_OK) {
        moxelReportError(interp, "for: Failed to initialise for {%s} at level %i in %s\r\n", argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelHeldScript held_body(body, script_of(words, 4)), held_next(next, script_of(words, 3)),
        held_cond(cond, *argv[2] && script_mode() ? script_of(words, 2) : nullptr);
    condition c;
    for (;;) {
        // The order is body, step, condition, so the body runs once even when the condition is
        // false from the start.
        int code = held_body.run(interp, true);
        if (code == MOXEL_BREAK) return MOXEL_OK;
        // A continue passes this test and reaches the step below, so the counter still moves on.
        if (code != MOXEL_OK && code != MOXEL_CONTINUE) return code;
        if (held_next.run(interp) != MOXEL_OK) {
            moxelReportError(interp, "for: Error processing arg 3 (%s) at level %i in %s\r\n", next, moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        run_condition(interp, cond, &c, &held_cond);
        // Unlike while, any nonzero code of the condition ends the loop and is returned to the
        // caller.
        if (c.code != MOXEL_OK) return c.code;
        if (!integer_true(c.text)) return MOXEL_OK;
    }
}

// ---- loop, floop --------------------------------------------------------------------------------------

namespace {

// loop count ?step? body: no variable.
int counting_loop(moxelInterp* interp, int argc, char** argv) {
    const int64_t count = atoi64(argv[1]);
    const int64_t step = argc == 4 ? atoi64(argv[2]) : 1;
    moxelHeldScript body(argv[argc - 1]);
    int64_t counter = 0;
    // The count itself is excluded: "loop 3 BODY" runs at 0, 1 and 2, and "loop 5 2 BODY" at 0, 2
    // and 4. A negative step counts down towards a negative count.
    while (step > 0 ? counter < count : counter > count) {
        int code = body.run(interp, true);
        if (body_step(&code) <= 0) return code;
        // A step that would carry the counter past the 64-bit range ends the loop.
        int64_t next;
        if (__builtin_add_overflow(counter, step, &next)) return MOXEL_OK;
        counter = next;
    }
    return MOXEL_OK;
}

}  // namespace

static int run_loop(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // Three or four words are the form without a variable. From five on, the words are the name,
    // the start, the end, an optional step and the body.
    if (argc < 5) return counting_loop(interp, argc, argv);
    const char* name = argv[1];
    int64_t counter = atoi64(argv[2]);
    const int64_t end = atoi64(argv[3]);
    const bool step_given = argc > 5;
    int64_t step = step_given ? atoi64(argv[4]) : 1;
    const char* body = argv[argc - 1];
    if (step == 0) {
        moxelReportError(interp, "%s: Invalid zero increment at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Without a given step the loop turns round by itself: from 5 to 1 it runs 5, 4, 3, 2, 1. A
    // given positive step that could never reach the end is an error.
    if (counter > end && step > 0) {
        if (step_given) {
            moxelReportError(interp, "%s: Invalid decrement %" PRId64 " at level %i in %s\r\n", argv[0], step,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        step = -1;
    }
    const bool up = step > 0;
    moxelHeldScript held_body(body);
    char text[32];
    for (;;) {
        set_int_text(text, counter);
        // The variable is set before the end is tested, so after a full run it holds the first
        // value past the end: from 1 to 3 it is left at 4. The end itself is included.
        if (moxelSetVar(interp, name, text) != 0) return MOXEL_ERROR;
        if (up ? counter > end : counter < end) return MOXEL_OK;
        int code = held_body.run(interp, true);
        if (body_step(&code) <= 0) return code;
        moxelVar* var = moxelGetVar(interp, name, -1);
        // The body may move the counter by setting the variable. If it removed or emptied it, the
        // loop's own count is used.
        if (var && has_text(var->value)) counter = atoi64(var->value);
        // Past the 64-bit range there is no next value: the loop is over.
        int64_t next;
        if (__builtin_add_overflow(counter, step, &next)) return MOXEL_OK;
        counter = next;
    }
}

static int run_floop(moxelInterp* interp, int argc, char** argv) {
    if (argc < 5) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    double counter = atof_text(argv[2]);
    const double end = atof_text(argv[3]);
    double step = argc > 5 ? atof_text(argv[4]) : 1.0;
    const char* body = argv[argc - 1];
    if (step == 0.0) {
        moxelReportError(interp, "%s: Invalid zero increment at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (end < counter) step = -1.0;
    const bool up = step > 0;
    // Large enough for the longest double under this format: a sign, 309 digits, the point and 15
    // decimals.
    char text[400];
    for (;;) {
        if (format_double(text, sizeof text, "%.15f", counter) < 0 || !text[0])
            snprintf(text, sizeof text, "%.15e", counter);
        if (moxelSetVar(interp, name, text) != 0) return MOXEL_ERROR;
        // A counter that is no number never reaches the end: stop.
        if (std::isnan(counter) || (up ? counter > end : counter < end)) return MOXEL_OK;
        int code = moxelEvalHandOn(interp, body);
        if (body_step(&code) <= 0) return code;
        // The counter is read back from the text, so the body can change it, and it carries the
        // rounding to 15 decimals into the next pass.
        moxelVar* var = moxelGetVar(interp, name, -1);
        if (var && has_text(var->value)) counter = atof_text(var->value);
        counter += step;
    }
}

// ---- foreach ------------------------------------------------------------------------------------------

static int run_foreach(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* words) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    int body_index = argc - 1;
    // A trailing "-tail" is accepted and left out of the pairs, so the body is the word before it.
    if (strcasecmp(argv[argc - 1], "-tail") == 0) body_index = argc - 2;
    // The words between the command and its body. "foreach a {1 2} BODY" has 4 words, so the body
    // is at 3 and there are 2 pair words.
    const int pair_words = body_index - 1;
    if (pair_words % 2 != 0 || pair_words < 2) {
        ConsolePrintf("%s requires matching pairs of lvalue and rvalue (%i found)\r\n", argv[0], pair_words);
        return MOXEL_ERROR;
    }
    const int pairs = pair_words / 2;
    // Sized once and never grown: growing would copy owned_array elements, and two copies would
    // free the same items.
    std::vector<owned_array> names(static_cast<size_t>(pairs));
    std::vector<owned_array> values(static_cast<size_t>(pairs));
    int64_t passes = 0;
    for (int k = 0; k < pairs; ++k) {
        owned_array& n = names[static_cast<size_t>(k)];
        owned_array& v = values[static_cast<size_t>(k)];
        // All lists are split before the first pass, so a body that changes the source variables
        // does not change what is handed out.
        n.count = moxelListItems(argv[1 + 2 * k], &n.items, nullptr, 0, 0);
        v.count = moxelListItems(argv[2 + 2 * k], &v.items, nullptr, 0, 1);
        if (n.count < 1) {
            moxelReportError(interp, "%s: Empty variable list at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // Enough passes for every pair to hand out all of its values.
        int64_t need = (static_cast<int64_t>(v.count) + n.count - 1) / n.count;
        // The division rounds up: 5 values for 2 names need (5 + 2 - 1) / 2 = 3 passes. The pair
        // that needs most decides for all, and if every value list is empty the body never runs.
        if (need > passes) passes = need;
    }
    moxelHeldScript body(argv[body_index], script_of(words, body_index));
    // For each pair, the index of its next value; it carries on from pass to pass.
    std::vector<int> position(static_cast<size_t>(pairs), 0);
    for (int64_t pass = 0; pass < passes; ++pass) {
        for (int k = 0; k < pairs; ++k) {
            const owned_array& n = names[static_cast<size_t>(k)];
            const owned_array& v = values[static_cast<size_t>(k)];
            int& at = position[static_cast<size_t>(k)];
            for (int i = 0; i < n.count; ++i) {
                // A pair that has run out sets its variables to the empty text, so no value of an
                // earlier pass is left in them.
                const char* value = at < v.count ? v.items[at] : "";
                if (at < v.count) ++at;
                if (moxelSetVar(interp, n.items[i], value ? value : "") != 0) return MOXEL_ERROR;
            }
        }
        int code = body.run(interp, true);
        if (body_step(&code) <= 0) return code;
    }
    return MOXEL_OK;
}

// ---- lmap ---------------------------------------------------------------------------------------------

int moxelCommandLMap(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    owned_array list;
    list.count = moxelSplitList(argv[2], &list.items, 0);
    std::string answer;
    if (list.count > 0) {
        char word[] = "apply";
        for (int i = 0; i < list.count; ++i) {
            // Each item is handed to the apply command as its only argument. word + 5 is the
            // terminator of "apply", a writable empty text for a null item.
            char* words[4] = {word, argv[1], list.items[i] ? list.items[i] : word + 5, nullptr};
            int code = moxelCommandApply(interp, 3, words, nullptr);
            // Break, continue and return do not stop the mapping; whatever result stands is added
            // as that item's value.
            if (ends_program_or_fails(code)) return code;
            const char* r = interp->result;
            // Checked before appending, with 3 characters to spare for the separating blank and a
            // pair of braces.
            if (!moxelCheckValueSum(interp, answer.size(), (r ? strlen(r) : 0) + 3, argv[0])) return MOXEL_ERROR;
            if (i > 0) answer.push_back(' ');
            // An empty result is written as "{}" so that the answer keeps one item for each input
            // item; a result with blanks or tabs is braced for the same reason.
            if (!has_text(r)) {
                answer += "{}";
            } else if (strpbrk(r, " \t")) {
                answer.push_back('{');
                answer += r;
                answer.push_back('}');
            } else {
                answer += r;
            }
        }
    }
    // An empty input list answers "{}" and not an empty text.
    if (answer.empty()) answer = "{}";
    moxelSetResult(interp, answer.c_str(), 0);
    return MOXEL_OK;
}

// ---- The loop commands --------------------------------------------------------------------------------
// Bodies hand their results on, so a body that ends in lappend copies no list per pass; what stands
// when the loop ends becomes text unless the evaluator called the loop.

int moxelCommandWhile(moxelInterp* interp, int argc, char** argv, void*) {
    return moxelHandOnResult(interp, argv, run_while(interp, argc, argv, nullptr));
}
int moxelRunWhile(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts) {
    return moxelHandOnResult(interp, argv, run_while(interp, argc, argv, scripts));
}
int moxelRunWhilePasses(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts, int passes,
                        bool* paused) {
    *paused = false;
    int code = run_while(interp, argc, argv, scripts, passes, paused);
    // A paused loop has not ended, so its result is left as it stands and is converted only by the
    // call that finishes the loop.
    return *paused ? code : moxelHandOnResult(interp, argv, code);
}
int moxelCommandDo(moxelInterp* interp, int argc, char** argv, void*) {
    return moxelHandOnResult(interp, argv, run_do(interp, argc, argv));
}
int moxelCommandFor(moxelInterp* interp, int argc, char** argv, void*) {
    return moxelHandOnResult(interp, argv, run_for(interp, argc, argv, nullptr));
}
// The start, step and body may come from scripts; the condition does so only in script mode and
// when it is not empty.
int moxelRunFor(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts) {
    return moxelHandOnResult(interp, argv, run_for(interp, argc, argv, scripts));
}
int moxelCommandLoop(moxelInterp* interp, int argc, char** argv, void*) {
    return moxelHandOnResult(interp, argv, run_loop(interp, argc, argv));
}
int moxelCommandFLoop(moxelInterp* interp, int argc, char** argv, void*) {
    return moxelHandOnResult(interp, argv, run_floop(interp, argc, argv));
}
int moxelCommandForeach(moxelInterp* interp, int argc, char** argv, void*) {
    return moxelHandOnResult(interp, argv, run_foreach(interp, argc, argv, nullptr));
}
// Only the body is taken from scripts; the names and value lists are read from argv.
int moxelRunForeach(moxelInterp* interp, int argc, char** argv, const moxelScriptWords* scripts) {
    return moxelHandOnResult(interp, argv, run_foreach(interp, argc, argv, scripts));
}
