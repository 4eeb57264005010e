// string_cmd.cpp -- the string command and the text commands beside it.
#include "commands/string_cmd.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "commands/arrays.h"
#include "commands/substrings.h"
#include "core/element_names.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Carries out the interpreter's text operations: case changes, trimming, slicing, matching,
// replacing, class tests and the reading of 16-bit character values. moxelCommandString looks its
// subcommand up in a name table, then runs a helper or passes argv + 1 on to a command handler
// that has the same shape as itself. The editing helpers change a NUL-terminated buffer in place,
// which is a copy, the command's own word or a variable's value. An edit of a variable keeps one
// order: check that it may be written, change the bytes, clear a recorded size that no longer
// fits, then commit. Texts that can grow are measured against the value limit while they can still
// be refused.
void set_string(moxelInterp* interp, const std::string& s) { moxelSetResultText(interp, s.c_str(), s.size()); }

// ---- ASCII classes ----------------------------------------------------------------------------

bool is_upper_c(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower_c(unsigned char c) { return c >= 'a' && c <= 'z'; }
// The tests compare byte ranges and do not ask the C locale, so bytes above 127 belong to none of
// these classes and pass through the case changes untouched.
bool is_alpha_c(unsigned char c) { return is_upper_c(c) || is_lower_c(c); }
bool is_digit_c(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alnum_c(unsigned char c) { return is_alpha_c(c) || is_digit_c(c); }
// The range from '\t' to '\r' takes in tab, newline, vertical tab, form feed and carriage return.
bool is_space_c(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_xdigit_c(unsigned char c) { return is_digit_c(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Printable ASCII without the blank (33 to 126), less letters and digits; '_' counts as
// punctuation here.
bool is_punct_c(unsigned char c) { return c >= 33 && c <= 126 && !is_alnum_c(c); }

using class_test = bool (*)(unsigned char);

// An empty text passes, because no byte fails the test. Callers that want empty text to fail must
// check for it themselves, as moxelCommandIsCharClass does.
bool all_in_class(const char* text, class_test test) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if (!test(*p)) return false;
    return true;
}

// Adds 32, the distance between the ASCII cases: 'A' is 65 and 'a' is 97. The length stays the
// same, so a size recorded with a variable's value still holds afterwards.
void lower_in_place(char* s) {
    for (; *s; s++)
        if (is_upper_c(static_cast<unsigned char>(*s))) *s = static_cast<char>(*s + 32);
}
void upper_in_place(char* s) {
    for (; *s; s++)
        if (is_lower_c(static_cast<unsigned char>(*s))) *s = static_cast<char>(*s - 32);
}
char upper_of(char c) { return is_lower_c(static_cast<unsigned char>(c)) ? static_cast<char>(c - 32) : c; }

// Swaps bytes from both ends towards the middle: "abcd" swaps 0 with 3 and 1 with 2, and with an
// odd length the middle byte stays. It works on bytes, so the bytes of a multibyte character are
// reversed too.
void reverse_in_place(char* s) {
    size_t n = strlen(s);
    for (size_t i = 0; i < n / 2; i++) {
        char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
}

// Lowers the whole text first, then raises just the first character that is not white space: "
// hELLO wORLD" becomes "  Hello world".
void totitle_in_place(char* s) {
    lower_in_place(s);
    char* p = s;
    while (*p && is_space_c(static_cast<unsigned char>(*p))) p++;
    if (*p) *p = upper_of(*p);
}

// Raises the first character and each one that follows a byte that is neither letter nor digit, so
// "hello-wORLD foo" becomes "Hello-World Foo". Lowering comes first, or it would undo the
// capitals.
void initcaps_in_place(char* s) {
    lower_in_place(s);
    if (!*s) return;
    s[0] = upper_of(s[0]);
    for (size_t i = 1; s[i]; i++)
        if (!is_alnum_c(static_cast<unsigned char>(s[i])) && s[i + 1]) s[i + 1] = upper_of(s[i + 1]);
}

// After an edit of var->value in place (see substrings.cpp): a link to an element always gets the
// new value; refresh also carries it to links and sets the changed flag.
void commit_edit(moxelVar* var, bool refresh) { moxelCommitEdit(var, refresh); }

// A constant is reported as "const" whatever its type, since that is what blocks the assignment;
// otherwise the message carries the type's name.
void report_not_assignable(moxelInterp* interp, const char* command, const char* name, moxelVar* var) {
    const char* type = var->is_constant ? "const" : moxelVarTypeName(var->type);
    moxelReportError(interp, "%s: Can't assign to variable %s of type %s at level %i in %s\r\n", command, name, type,
                     moxelFrameLevel(interp), moxelProcName(interp));
}

// The condition for editing var->value directly: a plain text variable that is neither constant
// nor a link. Check it before the first byte is changed, as the edits here cannot be undone.
bool writable_plain(moxelVar* var) { return var->type == VAR_AUTO && !var->is_constant && !var->is_pointer; }

// The text a subcommand works on. With "-var" a plain variable's value (var set; text NULL when it
// has none); otherwise the word itself.
struct string_source {
    char* text;
    moxelVar* var;
};

// Finds the text and, for a variable, the record to commit to. A non-null var tells the caller
// that text points into the variable itself, so a change to it is a change to the variable.
string_source source_of(moxelInterp* interp, char* word, bool use_var) {
    string_source s = {word, nullptr};
    if (!use_var) return s;
    moxelVar* var = moxelGetVar(interp, word, -1);
    // When the name leads to no plain variable, the source keeps the word itself and var stays
    // null, so callers then treat the name as ordinary text.
    if (var && var->type == VAR_AUTO) {
        s.var = var;
        s.text = var->value;
    }
    return s;
}

// ---- Subcommands of string --------------------------------------------------------------------

enum {
    SUB_TOLOWER,
    SUB_ISEMPTY,
    SUB_TOUPPER,
    SUB_LENGTH,
    SUB_TRIM,
    SUB_TRIMLEFT,
    SUB_TRIMRIGHT,
    SUB_TOTITLE,
    SUB_INITCAPS,
    SUB_IS_ALPHA,
    SUB_IS_ALNUM,
    SUB_REPEAT,
    SUB_REVERSE,
    SUB_EQUAL,
    SUB_TO_WCHAR,
    SUB_SLICE,
    SUB_INDEX,
    SUB_LEFT,
    SUB_MIDS,
    SUB_MATCH,
    SUB_RIGHT,
    SUB_MAP,
    SUB_TOARRAY,
    SUB_REPLACE,
    SUB_RANGE,
    SUB_COUNT
};

// Indexed by the SUB_ values. The first letters must stay lower case, because find_subcommand
// compares them with a lowered character before it compares the whole name.
const char* const subcommand_names[SUB_COUNT] = {
    "tolower", "isempty", "toupper", "length",   "trim",  "trimleft", "trimright", "totitle", "initcaps",
    "is_alpha", "is_alnum", "repeat", "reverse", "equal", "to_wchar", "slice",     "index",   "left",
    "mids",    "match",   "right",   "map",      "toarray", "replace", "range"};

// Ignores case. The first-letter test spares most full comparisons, and an empty word matches
// nothing because its first character is 0. SUB_COUNT stands for an unknown name.
int find_subcommand(const char* word) {
    int first = tolower_ascii(static_cast<unsigned char>(word[0]));
    for (int i = 0; i < SUB_COUNT; i++)
        if (subcommand_names[i][0] == first && strcasecmp(subcommand_names[i], word) == 0) return i;
    return SUB_COUNT;
}

int invalid_argument(moxelInterp* interp, char** argv) {
    moxelReportError(interp, "%s %s: Invalid argument at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                     moxelProcName(interp));
    return MOXEL_ERROR;
}

// tolower, toupper, reverse, trim*, totitle, initcaps: the text changed in place (a copy of the
// word, or the variable's value).
int transform(moxelInterp* interp, int argc, char** argv, int sub, string_source src) {
    // A variable without a value reaches here with null text. Changing its case gives an empty
    // result, while the other edits refuse it.
    if (!src.text) {
        if (sub == SUB_TOLOWER || sub == SUB_TOUPPER) {
            moxelSetResult(interp, "", 0);
            return MOXEL_OK;
        }
        return invalid_argument(interp, argv);
    }
    // Has to come before the switch, which writes straight into the variable's value.
    if (src.var && !writable_plain(src.var)) {
        report_not_assignable(interp, argv[0], src.var->name ? src.var->name : "", src.var);
        return MOXEL_ERROR;
    }
    std::string copy;
    char* text = src.text;
    // A plain word is edited in a local copy, so argv keeps its text. The string's own length is
    // not corrected after a trim, which is why the result below is measured with strlen.
    if (!src.var) {
        copy = src.text;
        text = copy.data();
    }
    bool refresh = true;
    switch (sub) {
        case SUB_TOLOWER: lower_in_place(text); break;
        case SUB_TOUPPER: upper_in_place(text); break;
        case SUB_REVERSE: reverse_in_place(text); break;
        case SUB_TOTITLE: totitle_in_place(text); break;
        case SUB_INITCAPS: initcaps_in_place(text); break;
        // An empty set falls back to blank and tab here; the one-sided trims below use their
        // default of a single blank just when no fourth word is given.
        case SUB_TRIM:
            trim_set(text, argc > 3 && argv[3][0] ? argv[3] : " \t");
            refresh = false;
            break;
        case SUB_TRIMLEFT:
            ltrim_set(text, argc > 3 ? argv[3] : " ");
            break;
        case SUB_TRIMRIGHT:
            rtrim_set(text, argc > 3 ? argv[3] : " ");
            break;
        default: break;
    }
    if (src.var) {
        // A trim can shorten the text, so a binary size recorded earlier would no longer describe
        // it. The case changes and reverse keep the length and leave the size alone.
        if (src.var->size > 0 && (sub == SUB_TRIM || sub == SUB_TRIMLEFT || sub == SUB_TRIMRIGHT)) src.var->size = 0;
        commit_edit(src.var, refresh);
        // For a variable, totitle answers with the variable's name; the other edits answer with
        // the new text.
        if (sub == SUB_TOTITLE) {
            moxelSetResult(interp, argv[2], 0);
            return MOXEL_OK;
        }
    }
    moxelSetResultText(interp, text, strlen(text));
    return MOXEL_OK;
}

// Repeats just the first character of the word, with an optional separator between copies. A count
// below 1 or an empty word gives an empty result.
int string_repeat(moxelInterp* interp, int argc, char** argv) {
    char c = argv[2][0];
    int64_t count = argc > 3 ? atol32(argv[3]) : 1;
    if (count < 1 || c == '\0') {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    const char* sep = argc > 4 && argv[4][0] ? argv[4] : nullptr;
    size_t sl = sep ? strlen(sep) : 0;
    size_t copies = static_cast<size_t>(count);  // at most 2^31 - 1
    // count characters and count - 1 separators, checked before anything is allocated.
    size_t total = copies;
    size_t seps = 0;
    // Three copies with the separator ", " need 3 + 2 * 2 = 7 bytes, as in "x, x, x". On overflow
    // the total becomes SIZE_MAX, so that the limit check sees a huge length and not a small
    // wrapped one.
    if (__builtin_mul_overflow(copies - 1, sl, &seps) || __builtin_add_overflow(total, seps, &total)) total = SIZE_MAX;
    if (!moxelCheckValueSize(interp, total, "string repeat")) return MOXEL_ERROR;
    char* out = static_cast<char*>(malloc(total + 1));
    if (!out) fatal_exit("FATAL: out of memory in string repeat\r\n", MOXEL_FATAL_EXIT);
    char* w = out;
    for (size_t i = 0; i < copies; i++) {
        if (i > 0 && sl > 0) {
            memcpy(w, sep, sl);
            w += sl;
        }
        *w++ = c;
    }
    *w = '\0';
    // The buffer passes to the interpreter here, so this function must not free it.
    moxelAdoptResult(interp, out, total);  // no second copy of a long text
    return MOXEL_OK;
}

// Writes the text as 16-bit units into the variable named by argv[3]. The source word is tried
// first as a variable of the current frame, and is taken literally when there is none or it has no
// value.
int string_to_wchar(moxelInterp* interp, char** argv) {
    const char* source = argv[2];
    moxelVar* own = interp->callframe ? moxelFindVarInFrame(interp->callframe, argv[2]) : nullptr;
    if (own) {
        moxelVar* target = moxelVarTarget(own);
        if (target && target->value) source = target->value;
    }
    size_t n = strlen(source);
    // The first test keeps 2 * n + 2 from wrapping around, so it must stand before the product is
    // computed.
    if (n > (SIZE_MAX - 2) / 2 || !moxelCheckValueSize(interp, 2 * n + 2, "string to_wchar")) return MOXEL_ERROR;
    // An empty source is refused and shares its message with a failed store into the target
    // variable.
    bool failed = n == 0;
    if (!failed) {
        // n 16-bit units, low byte first, and a zero unit; the size kept with the value lets a copy
        // of the variable carry the zero bytes.
        std::string wide(2 * n + 2, '\0');
        // The buffer starts as zeros, so only the low bytes are written: "Hi" becomes 'H', 0, 'i',
        // 0, 0, 0, which is 6 bytes.
        for (size_t i = 0; i < n; i++) wide[2 * i] = source[i];
        failed = moxelSetVarBinary(interp, argv[3], wide.data(), static_cast<int>(wide.size())) != 0;
    }
    if (failed) {
        moxelReportError(interp, "%s: %s getting string length at level %i in %s\r\n", argv[1], "Error", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    return MOXEL_OK;
}

// Splits the text at newlines into elements with the subscripts 0, 1, 2 and so on. The name must
// not be in use yet, so lines are never mixed with older elements.
int string_toarray(moxelInterp* interp, char** argv) {
    const char* name = argv[3];
    if (moxelGetVar(interp, name, -1)) {
        moxelReportError(interp, "%s %s: Array '%s' exists at level %i in %s\r\n", argv[0], argv[1], name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char** pieces = nullptr;
    int count = split_string(argv[2], &pieces, "\n", 1);
    // Starting from MOXEL_ERROR means that a split without pieces ends as an error with the result
    // 0.
    int stored = 0, code = MOXEL_ERROR;
    char subscript[16];
    for (int i = 0; i < count; i++) {
        snprintf(subscript, sizeof subscript, "%d", i);
        code = moxelSetArrayElement(interp, name, subscript, pieces[i] ? pieces[i] : "", 0, 0, 0) == 0 ? MOXEL_OK
                                                                                                        : MOXEL_ERROR;
        // Elements stored before a failure stay in the array, and the result tells how many there
        // are.
        if (code != MOXEL_OK) break;
        stored++;
    }
    // Reached after a failed store as well, since the loop is left with break and not with return.
    free_string_array(&pieces, count);
    moxelSetResultInt(interp, stored);
    return code;
}

// Both positions count from 0 and both ends belong to the result: "hello" with 1 and 3 gives
// "ell", 3 - 1 + 1 = 3 bytes.
int string_range(moxelInterp* interp, char** argv, const char* text) {
    // The length kept with a word belongs to argv[2] alone, so another text has to be measured.
    // SIZE_MAX means that no length is known.
    size_t known = text == argv[2] ? moxelWordLength(argv, 2) : SIZE_MAX;
    int64_t len = static_cast<int64_t>(known != SIZE_MAX ? known : strlen(text));
    int64_t first = atol32(argv[3]);
    if (first < 0) {
        moxelReportError(interp, "%s: Invalid argument '%s' at level %i in %s\r\n", argv[0], argv[3], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* word = argv[4];
    int64_t last;
    if (strcasecmp(word, "end") == 0) {
        last = len - 1;
    } else if (strncasecmp(word, "end-", 4) == 0) {
        last = len - atol32(word + 4);
        if (last < 0) last = 0;
    } else {
        last = atol32(word);
    }
    if (last < 0) {
        moxelReportError(interp, "%s: Invalid argument '%s' at level %i in %s\r\n", argv[0], argv[4], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // A last position past the end is pulled back to the final byte; "hello" with 2 and 99 gives
    // "llo". A first position past the end is no error and gives an empty text.
    if (last > len - 1) last = len - 1;
    if (first <= last && first < len)
        moxelSetResultText(interp, text + first, static_cast<size_t>(last - first + 1));
    else
        moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}

// replacechar's edit: returns the number of characters replaced or removed.
int64_t replace_chars_in(char* text, const char* from, bool mask, char to) {
    if (!from[0]) return 0;
    int64_t count = 0;
    // The write position never runs ahead of the read position, because a character gives at most
    // one in return. That is what lets the edit share one buffer.
    char* w = text;
    for (const char* r = text; *r; r++) {
        // The loop ends before the terminator, so strchr is never asked for '\0', which it would
        // find in any set.
        bool hit = mask ? strchr(from, *r) != nullptr : *r == from[0];
        if (!hit) {
            *w++ = *r;
            continue;
        }
        count++;
        if (to) *w++ = to;
    }
    *w = '\0';
    return count;
}

// The length of text with every occurrence of find (left to right, not overlapping) replaced;
// SIZE_MAX past size_t.
size_t replaced_length(const char* text, const char* find, const char* replacement) {
    size_t lt = strlen(text), lf = strlen(find), lr = strlen(replacement);
    // When the replacement is no longer than the text it replaces, the old length is returned as
    // an upper bound. That is enough for a limit check and spares the search, but it is not the
    // exact length.
    if (lf == 0 || lr <= lf) return lt;
    size_t count = 0;
    const char* end = text + lt;
    // Stepping by lf counts occurrences that do not overlap. "aXbX" with "X" replaced by "YY" has
    // two, so the length is 4 + 2 * (2 - 1) = 6.
    for (const char* p = text; (p = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), find, lf)));
         p += lf)
        ++count;
    size_t grow = 0, total = 0;
    if (__builtin_mul_overflow(count, lr - lf, &grow) || __builtin_add_overflow(lt, grow, &total)) return SIZE_MAX;
    return total;
}

}  // namespace

// True for calls of index, length and range that name no variable. A "-var" in any place after the
// subcommand gives false, even where it might be plain text, so the answer errs towards false.
bool moxelStringReadsOnly(int argc, char** argv) {
    if (argc < 3) return false;
    int sub = find_subcommand(argv[1]);
    if (sub != SUB_INDEX && sub != SUB_LENGTH && sub != SUB_RANGE) return false;
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], "-var") == 0) return false;
    return true;
}

int moxelCommandString(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int sub = find_subcommand(argv[1]);
    // SUB_COUNT lies above both bounds, so an unknown subcommand with fewer than five words is
    // reported as wrong arguments, and reaches the default case only with five or more.
    if ((sub > SUB_REVERSE && argc < 4) || (sub > SUB_TOARRAY && argc < 5)) return moxelWrongArgs(interp, argc, argv);
    bool var_last = argc > 3 && strcmp(argv[argc - 1], "-var") == 0;
    switch (sub) {
        case SUB_TOLOWER: {
            // tolower takes "-var" in front of the variable's name; the other subcommands look for
            // it as the last word.
            bool use_var = argc > 3 && strcmp(argv[2], "-var") == 0;
            return transform(interp, argc, argv, sub, source_of(interp, use_var ? argv[3] : argv[2], use_var));
        }
        case SUB_TOUPPER:
        case SUB_REVERSE:
        case SUB_TRIM:
        case SUB_TRIMLEFT:
        case SUB_TRIMRIGHT:
        case SUB_TOTITLE:
        case SUB_INITCAPS: return transform(interp, argc, argv, sub, source_of(interp, argv[2], var_last));
        case SUB_ISEMPTY: {
            string_source src = source_of(interp, argv[2], var_last);
            // A variable that has no value counts as empty.
            moxelSetResult(interp, !src.text || !*src.text ? "1" : "0", 1);
            return MOXEL_OK;
        }
        case SUB_LENGTH: {
            string_source src = source_of(interp, argv[2], var_last);
            if (!src.text) return MOXEL_ERROR;
            size_t known = src.var ? SIZE_MAX : moxelWordLength(argv, 2);
            // A binary value may hold zero bytes, so its recorded size comes before strlen, which
            // would stop at the first of them. A value made by to_wchar from "Hi" counts 6.
            int64_t n = src.var && src.var->size > 0 ? src.var->size
                                                     : static_cast<int64_t>(known != SIZE_MAX ? known : strlen(src.text));
            moxelSetResultInt(interp, n);
            return MOXEL_OK;
        }
        case SUB_IS_ALPHA:
        case SUB_IS_ALNUM: {
            string_source src = source_of(interp, argv[2], var_last);
            // Missing and empty text both answer 1 here, unlike the stand-alone is_alpha and
            // is_alnum commands, which answer 0 for empty text.
            bool yes = !src.text || all_in_class(src.text, sub == SUB_IS_ALPHA ? is_alpha_c : is_alnum_c);
            moxelSetResult(interp, yes ? "1" : "0", 1);
            return MOXEL_OK;
        }
        case SUB_REPEAT: return string_repeat(interp, argc, argv);
        case SUB_EQUAL: {
            moxelSetResult(interp, "", 0);
            // With just four words, a final "-var" is the text to compare with and not an option,
            // hence the extra test of argc.
            string_source src = source_of(interp, argv[2], argc > 4 && var_last);
            if (!src.text) return invalid_argument(interp, argv);
            moxelSetResult(interp, strcmp(src.text, argv[3]) == 0 ? "1" : "0", 1);
            if (src.var) moxelRefreshLinks(src.var);
            return MOXEL_OK;
        }
        case SUB_TO_WCHAR: return string_to_wchar(interp, argv);
        // Moving argv by one makes the subcommand word the command name, so the handler finds its
        // arguments where it expects them and its messages start with "slice".
        case SUB_SLICE: return moxelCommandSlice(interp, argc - 1, argv + 1, nullptr);
        case SUB_INDEX: {
            string_source src = source_of(interp, argv[2], argc > 4 && var_last);
            if (!src.text) return invalid_argument(interp, argv);
            int64_t pos = atol32(argv[3]);
            // Only the bytes up to the position are looked at: a long text is not measured whole.
            size_t known = src.var ? SIZE_MAX : moxelWordLength(argv, 2);
            // A negative position is refused before the cast to size_t would make it huge. For
            // "ab", position 1 passes because 2 > 1, and position 2 fails because the text ends
            // after 2 bytes.
            if (pos < 0 || (known != SIZE_MAX ? known : strnlen(src.text, static_cast<size_t>(pos) + 1)) <=
                               static_cast<size_t>(pos))
                return invalid_argument(interp, argv);
            moxelSetResult(interp, src.text + pos, 1);
            return MOXEL_OK;
        }
        case SUB_LEFT: return moxelCommandLeft(interp, argc - 1, argv + 1, nullptr);
        case SUB_MIDS: return moxelCommandMids(interp, argc - 1, argv + 1, nullptr);
        case SUB_MATCH: return moxelCommandMatch(interp, argc - 1, argv + 1, nullptr);
        case SUB_RIGHT: return moxelCommandRight(interp, argc - 1, argv + 1, nullptr);
        case SUB_MAP: return moxelCommandMap(interp, argc - 1, argv + 1, nullptr);
        case SUB_TOARRAY: return string_toarray(interp, argv);
        case SUB_REPLACE: {
            if (argc > 5 && strcasecmp(argv[argc - 1], "-glob") == 0) {
                moxelSetResult(interp, argv[2], 0);
                return MOXEL_OK;
            }
            // Must come before the copy and the replacement, which would otherwise build the
            // oversized text first.
            if (!moxelCheckValueSize(interp, replaced_length(argv[2], argv[3], argv[4]), "string replace"))
                return MOXEL_ERROR;
            char* copy = nullptr;
            append_dynamic(&copy, argv[2], 0);
            if (!copy) fatal_exit("FATAL: out of memory in string replace\r\n", MOXEL_FATAL_EXIT);
            // Takes the address of copy because the text may move when it grows, so no other
            // pointer into it may be kept across this call.
            replaces_all_dynamic(&copy, argv[3], argv[4]);
            moxelSetResultText(interp, copy, strlen(copy));
            free(copy);
            return MOXEL_OK;
        }
        case SUB_RANGE: return string_range(interp, argv, argv[2]);
        default:
            moxelReportError(interp, "%s %s: Unhandled command at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
    }
}

// ---- Stand-alone commands -----------------------------------------------------------------------

int moxelCommandToLower(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Edits the command's own word, which serves as the buffer for the result; the argument is
    // changed for anyone who reads argv afterwards.
    lower_in_place(argv[1]);
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_OK;
}

int moxelCommandToUpper(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    upper_in_place(argv[1]);
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_OK;
}

int moxelCommandTrim(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool use_var = false;
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "-var") == 0) use_var = true;
    // The default set here also holds carriage return and newline, so it is wider than the one of
    // string trim.
    const char* set = argc > 2 && argv[2][0] ? argv[2] : " \t\r\n";
    if (!use_var) {
        trim_set(argv[1], set);
        moxelSetResult(interp, argv[1], 0);
        return MOXEL_OK;
    }
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!writable_plain(var)) {
        report_not_assignable(interp, argv[0], argv[1], var);
        return MOXEL_ERROR;
    }
    if (var->value) {
        trim_set(var->value, set);
        if (var->size > 0) var->size = 0;
        commit_edit(var, false);
    }
    // With a variable, the trimmed text stays in the variable and the result is its name.
    moxelSetResult(interp, argv[1], 0);
    return MOXEL_OK;
}

namespace {

// trimprefix / trimsuffix: the variable, or NULL after a report.
moxelVar* trim_target(moxelInterp* interp, char** argv) {
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: %s not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return nullptr;
    }
    if (!writable_plain(var)) {
        report_not_assignable(interp, argv[0], argv[1], var);
        return nullptr;
    }
    return var;
}

// Starts at word 3, so a prefix or suffix that is itself "-nocase" is not taken for the option.
bool has_nocase(int argc, char** argv) {
    for (int i = 3; i < argc; i++)
        if (strcmp(argv[i], "-nocase") == 0) return true;
    return false;
}

}  // namespace

// Removes the prefix once and answers with the number of bytes removed, or 0 when the value is
// missing, the prefix is empty or it does not match.
int moxelCommandTrimPrefix(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = trim_target(interp, argv);
    if (!var) return MOXEL_ERROR;
    const char* prefix = argv[2];
    size_t pl = strlen(prefix);
    char* value = var->value;
    if (pl == 0 || !value) {
        moxelSetResultInt(interp, 0);
        return MOXEL_OK;
    }
    bool nocase = has_nocase(argc, argv);
    // A value shorter than the prefix fails at its terminator, so the move below never starts past
    // the end of the text.
    if ((nocase ? strncasecmp(value, prefix, pl) : strncmp(value, prefix, pl)) != 0) {
        moxelSetResultInt(interp, 0);
        return MOXEL_OK;
    }
    // The ranges overlap, so memmove is needed, and the + 1 brings the terminator along. Removing
    // "foo" from "foobar" moves the 4 bytes of "bar" and its zero, and the result is 3.
    memmove(value, value + pl, strlen(value + pl) + 1);
    if (var->size > 0) var->size = 0;
    commit_edit(var, true);
    moxelSetResultInt(interp, static_cast<int64_t>(pl));
    return MOXEL_OK;
}

// Answers with the length that is left, not the length removed: "file.txt" without ".txt" gives 8
// - 4 = 4. An empty suffix gives the full length and a mismatch gives 0.
int moxelCommandTrimSuffix(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = trim_target(interp, argv);
    if (!var) return MOXEL_ERROR;
    const char* suffix = argv[2];
    size_t sl = strlen(suffix);
    char* value = var->value;
    size_t vl = value ? strlen(value) : 0;
    if (sl == 0) {
        moxelSetResultInt(interp, static_cast<int64_t>(vl));
        return MOXEL_OK;
    }
    // A suffix longer than the value never matches.
    bool nocase = has_nocase(argc, argv);
    // The order matters: value + vl - sl is computed only once sl is known not to exceed vl, or it
    // would point before the value.
    if (!value || sl > vl ||
        (nocase ? strncasecmp(value + vl - sl, suffix, sl) : strncmp(value + vl - sl, suffix, sl)) != 0) {
        moxelSetResultInt(interp, 0);
        return MOXEL_OK;
    }
    value[vl - sl] = '\0';
    if (var->size > 0) var->size = 0;
    commit_edit(var, true);
    moxelSetResultInt(interp, static_cast<int64_t>(vl - sl));
    return MOXEL_OK;
}

// Cuts decimals off the number's text without rounding, so "2.99" with 1 gives "2.9". Missing
// digits are not filled up, and a number without a point comes back as it is.
int moxelCommandTrunc(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int64_t decimals = atol32(argv[2]);
    if (decimals < 0) decimals = 0;
    const char* number = argv[1];
    if (!is_number_text(number) && !is_integer_text(number)) {
        moxelReportError(interp, "%s: Expected real number. Got %s at level %i in %s\r\n", argv[0], number, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* dot = strchr(number, '.');
    if (!dot) {
        moxelSetResult(interp, number, 0);
        return MOXEL_OK;
    }
    size_t after = strlen(dot + 1);
    size_t keep = static_cast<uint64_t>(decimals) < after ? static_cast<size_t>(decimals) : after;
    // The + 1 counts the point itself: "3.14159" with 2 gives 1 + 1 + 2 = 4 bytes, "3.14". With 0
    // decimals the point stays, as in "3.".
    moxelSetResultText(interp, number, static_cast<size_t>(dot - number) + 1 + keep);
    return MOXEL_OK;
}

int moxelCommandLen(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelSetResultInt(interp, static_cast<int64_t>(strlen(argv[1])));
    return MOXEL_OK;
}

// ---- slice --------------------------------------------------------------------------------------

char* moxelSliceText(const char* text, const int32_t* stops, int count, size_t* too_long) {
    if (too_long) *too_long = 0;
    std::string out, field;
    bool refused = false;
    // Closes the current field: trailing blanks go, an empty field is written as "{}", and one
    // with a blank or tab inside gets braces so that it stays a single list item.
    auto emit = [&]() {
        size_t n = field.size();
        while (n > 0 && field[n - 1] == ' ') n--;
        field.resize(n);
        // Checked before the text grows (the blank after the field is cut when it is the last).
        bool braced = field.empty() || field.find_first_of(" \t") != std::string::npos;
        size_t grown = out.size() + field.size() + (braced ? 2 : 0);
        if (refused || grown > g_moxel_value_limit || grown > MOXEL_MAX_VALUE) {
            // Keeps the length from the first refusal only. Later fields are then dropped without
            // being added, and the text collected so far is thrown away at the end.
            if (!refused && too_long) *too_long = grown;
            refused = true;
            field.clear();
            return;
        }
        if (field.empty()) {
            out += "{}";
        } else if (field.find_first_of(" \t") != std::string::npos) {
            out += '{';
            out += field;
            out += '}';
        } else {
            out += field;
        }
        out += ' ';
        field.clear();
    };
    int64_t column = 0;
    int index = 0;
    for (const char* p = text ? text : ""; *p; p++) {
        char c = *p;
        if (c == '\r') {
            // A carriage return takes up a column but never enters a field.
            column++;
            continue;
        }
        if (c == '\n') {
            // A newline closes a pending field, and the next line starts again at the first stop.
            if (!field.empty()) emit();
            index = 0;
            column = 0;
            continue;
        }
        // Leading blanks are left out of the field but still counted as columns. With stops 2, 4
        // and 8, "ab    cd" gives "ab {} cd": nothing but blanks lies in columns 3 and 4.
        if (!(field.empty() && (c == ' ' || c == '\t'))) field += c;
        if (index < count && column + 1 == stops[index]) {
            emit();
            index++;
        }
        column++;
    }
    // At the end of the text, leftover characters form a field only while a stop is still open;
    // what lies beyond the last stop is dropped.
    if (!field.empty() && index < count) emit();
    if (refused) return nullptr;
    size_t n = out.size();
    while (n > 0 && out[n - 1] == ' ') n--;
    out.resize(n);
    char* result = static_cast<char*>(malloc(out.size() + 1));
    if (!result) fatal_exit("FATAL: out of memory in slice\r\n", MOXEL_FATAL_EXIT);
    memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

int moxelCommandSlice(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (argc == 2) {
        moxelSetResult(interp, argv[1], 0);
        return MOXEL_OK;
    }
    // At least 1, since a call without stops has already returned its text unchanged.
    int count = argc - 2;
    int32_t* stops = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(count)));
    if (!stops) fatal_exit("FATAL: out of memory in slice\r\n", MOXEL_FATAL_EXIT);
    for (int i = 0; i < count; i++) {
        stops[i] = atol32(argv[i + 2]);
        if (i > 0 && stops[i] < stops[i - 1]) {
            // Saved first, because the array is freed before the message is made.
            long bad = stops[i];
            free(stops);
            moxelReportError(interp, "%s: stop value %li out of sequence at level %i in %s\r\n", argv[0], bad,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    size_t too_long = 0;
    char* out = moxelSliceText(argv[1], stops, count, &too_long);
    free(stops);
    // NULL stands for a refused length, so that length goes through the limit check once more to
    // give the command its return code.
    if (!out) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    moxelAdoptResult(interp, out, strlen(out));
    return MOXEL_OK;
}

// ---- match, replacechar -------------------------------------------------------------------------

int moxelCommandMatch(moxelInterp* interp, int argc, char** argv, void*) {
    int pattern = 0;
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] != '-') {
            pattern = i;
            break;
        }
    }
    int text = pattern + 1;
    if (text >= argc) return moxelWrongArgs(interp, argc, argv);
    int nocase = 0;
    // The pattern and text positions are skipped, so a text that reads "-nocase" is matched and
    // not taken as the option.
    for (int i = 1; i < argc; i++)
        if (i != pattern && i != text && strcasecmp(argv[i], "-nocase") == 0) nocase = 1;
    moxelSetResult(interp, WildcardMatch(argv[text], argv[pattern], nocase) ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandReplaceChar(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    bool mask = argc > 4 && strcmp(argv[4], "-mask") == 0;
    const char* from = argv[2];
    char to = argv[3][0];
    const char* ref = argv[1];
    // A parenthesis marks a reference to an array element. That path edits a copy and stores it
    // back, while a plain variable is edited in place further down.
    if (strchr(ref, '(')) {
        std::string name, subscript;
        moxelVar* array = moxelSplitArrayName(interp, ref);
        if (!array || !moxelSplitElementMatchedMayBeEmpty(ref, &name, &subscript)) {
            moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], ref, moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // A plain variable used with a subscript passes this test and is reported as an element
        // error further down; other types are refused here.
        if (array->type != VAR_ARRAY && array->type != VAR_AUTO) {
            moxelReportError(interp, "%s: Variable '%s' is not a string at level %i in %s\r\n", argv[0], ref,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        if (array->type == VAR_ARRAY && array->is_constant) {
            report_not_assignable(interp, argv[0], ref, array);
            return MOXEL_ERROR;
        }
        char* element = nullptr;
        if (array->type != VAR_ARRAY ||
            !moxelGetArrayElement(interp, name.c_str(), subscript.c_str(), &element, 0)) {
            moxelSetResult(interp, "0", 1);
            moxelReportError(interp, "%s: Error processing array element '%s' at level %i in %s\r\n", argv[0], ref,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        std::string edited = element ? element : "";
        int64_t count = replace_chars_in(edited.data(), from, mask, to);
        // Removed characters leave the string's own length too long, so it is cut back to the
        // terminator that replace_chars_in wrote.
        edited.resize(strlen(edited.c_str()));
        // Without a hit nothing is stored, so the element is left alone.
        if (count > 0 &&
            moxelSetArrayElement(interp, name.c_str(), subscript.c_str(), edited.c_str(), 0, 0, 0) != 0) {
            moxelSetResult(interp, "0", 1);
            moxelReportError(interp, "%s: Error processing array element '%s' at level %i in %s\r\n", argv[0], ref,
                             moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        moxelSetResultInt(interp, count);
        return MOXEL_OK;
    }
    moxelVar* var = moxelGetVar(interp, ref, -1);
    if (!var) {
        moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], ref, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (var->type != VAR_AUTO || var->is_pointer) {
        moxelReportError(interp, "%s: Variable '%s' is not a string at level %i in %s\r\n", argv[0], ref, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (var->is_constant) {
        report_not_assignable(interp, argv[0], ref, var);
        return MOXEL_ERROR;
    }
    int64_t count = var->value ? replace_chars_in(var->value, from, mask, to) : 0;
    if (count > 0) {
        // Only removal changes the length. A one-for-one replacement keeps it, so a recorded
        // binary size may stay.
        if (!to && var->size > 0) var->size = 0;
        commit_edit(var, false);
    }
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

// ---- Character classes --------------------------------------------------------------------------

int moxelCommandIsCharClass(moxelInterp* interp, int argc, char** argv, void*) {
    static const struct {
        const char* word;
        class_test test;
    } classes[] = {{"is_alnum", is_alnum_c}, {"is_alpha", is_alpha_c}, {"is_digit", is_digit_c},
                   {"is_lower", is_lower_c}, {"is_punct", is_punct_c}, {"is_space", is_space_c},
                   {"is_upper", is_upper_c}, {"is_xdigit", is_xdigit_c}};
    class_test test = nullptr;
    for (const auto& c : classes)
        if (strcmp(argv[0], c.word) == 0) test = c.test;
    if (!test) {
        moxelReportError(interp, "Unknown command %s at level %i in %s\r\n", argv[0], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[1];
    if (argc > 2 && strcasecmp(argv[2], "-var") == 0) {
        moxelVar* var = moxelGetVar(interp, argv[1], -1);
        // No variable, or one of another kind: there is no text to test.
        if (!var || var->type != VAR_AUTO) {
            // The result is set to 0 and the command fails without a report of its own.
            moxelSetResult(interp, "0", 1);
            return MOXEL_ERROR;
        }
        text = var->value ? var->value : "";
    }
    // The test of the first byte makes empty text answer 0, which all_in_class alone would accept.
    moxelSetResult(interp, *text && all_in_class(text, test) ? "1" : "0", 1);
    return MOXEL_OK;
}

// ---- Wide-character values ----------------------------------------------------------------------

namespace {

// Bytes of a value that may be read as 16-bit units: a binary value's size, else the text and its
// terminator (never past the block).
size_t wide_bytes(const moxelVar* var) {
    if (!var->value) return 0;
    if (var->size > 0) return static_cast<size_t>(var->size);
    return strlen(var->value) + 1;
}

// Puts the low byte first, the order in which string_to_wchar writes, whatever the byte order of
// the machine. The bytes 72 and 0 give 72. The index must lie below wide_bytes / 2.
unsigned unit_at(const char* bytes, size_t i) {
    return static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
}

}  // namespace

int moxelCommandWCharToString(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // Searches the current frame only and then follows a link; the null check comes after both
    // steps because either can end without a variable.
    moxelVar* var = interp->callframe ? moxelFindVarInFrame(interp->callframe, argv[1]) : nullptr;
    if (var) var = moxelVarTarget(var);  // a link reads its target
    if (!var) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    size_t units = wide_bytes(var) / 2;
    // The order matters: unit 0 may be read only when there is at least one unit.
    if (units == 0 || unit_at(var->value, 0) == 0) return MOXEL_ERROR;  // no value, or an empty one
    std::string out;
    for (size_t i = 0; i < units; i++) {
        unsigned u = unit_at(var->value, i);
        // Stops at the zero unit or at the first unit that does not fit in one byte, and keeps
        // what came before. "Hi" stored by to_wchar reads 72, 105, 0 and gives "Hi".
        if (u == 0 || u > 255) break;
        out += static_cast<char>(u);
    }
    set_string(interp, out);
    return MOXEL_OK;
}

int moxelCommandWCharLength(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var || !var->value) {
        moxelReportError(interp, "%s: '%s' not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Counts units up to the first zero unit, or up to the end of the value when there is none.
    // The bound is tested before each read, so a value without a zero unit is not overrun.
    size_t units = wide_bytes(var) / 2, n = 0;
    while (n < units && unit_at(var->value, n) != 0) n++;
    moxelSetResultInt(interp, static_cast<int64_t>(n));
    return MOXEL_OK;
}
