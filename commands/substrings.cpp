// substrings.cpp -- substrings, in-place edits, map, the tokenisers and wrap.
#include "commands/substrings.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "commands/arrays.h"
#include "core/list_text.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Implements the interpreter's commands that cut, overwrite, translate, split, join and wrap
// texts. A command takes its text from a word or from a plain variable, forces positions and
// counts into range, and hands back a result text or number. The overwriting edits get their
// variable from edit_target, change bytes inside the existing value without moving its end, and
// then call commit_edit. The tokenisers split into a temporary string array, pass it to
// store_pieces and free it. Commands that can make a text grow far beyond their input measure it
// against the value limit before they build it.
void set_string(moxelInterp* interp, const std::string& s) { moxelSetResultText(interp, s.c_str(), s.size()); }

// The copy comes from malloc and belongs to the caller, which releases it with free. The code
// relies on fatal_exit not returning, since the memcpy follows directly.
char* heap_copy(const std::string& s) {
    char* out = static_cast<char*>(malloc(s.size() + 1));
    if (!out) fatal_exit("FATAL: out of memory in substrings\r\n", MOXEL_FATAL_EXIT);
    memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    return out;
}

// The value text of a plain variable, or NULL when there is none of that name and type.
const char* plain_value(moxelInterp* interp, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var || var->type != VAR_AUTO) return nullptr;
    // A plain variable without a value reads as an empty text, so NULL is left to mean that no
    // plain variable of that name exists.
    return var->value ? var->value : "";
}

// After an edit of var->value in place. Edits that leave links alone still carry the new value
// into an element a link stands for: the element is the variable, and must not go stale.
void commit_edit(moxelVar* var, bool refresh) { moxelCommitEdit(var, refresh); }

// The variable an overwrite edit (mid, setl, setr, setc) works on; NULL after a report. Only a
// plain, non-constant value with a text is written: an array's marker text or a constant never is.
moxelVar* edit_target(moxelInterp* interp, char** argv) {
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var) {
        moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return nullptr;
    }
    // A constant is reported as "const" whatever its type, because that is the reason it is
    // refused.
    if (var->type != VAR_AUTO || var->is_constant || var->is_pointer) {
        const char* type = var->is_constant ? "const" : moxelVarTypeName(var->type);
        moxelReportError(interp, "%s: Can't assign to variable %s of type %s at level %i in %s\r\n", argv[0], argv[1],
                         type, moxelFrameLevel(interp), moxelProcName(interp));
        return nullptr;
    }
    // The value can still be NULL here. Callers measure it with text_len, which gives 0 for NULL,
    // and copy nothing into a value of length 0.
    return var;
}

int64_t text_len(const char* text) { return text ? static_cast<int64_t>(strlen(text)) : 0; }

// left and right share their argument rule: with four or more words the last must be "-var".
const char* left_right_text(moxelInterp* interp, int argc, char** argv) {
    // With three words argv[1] is the text itself. With more, it names a variable, and both a last
    // word other than "-var" and a missing variable give an empty text rather than an error.
    if (argc < 4) return argv[1];
    if (strcmp(argv[argc - 1], "-var") != 0) return "";
    const char* value = plain_value(interp, argv[1]);
    return value ? value : "";
}

// Stores the pieces of a tokeniser as elements "0", "1", ... of an array; the count stored.
int store_pieces(moxelInterp* interp, const char* array, char** pieces, int count) {
    int stored = 0;
    // Room for the largest int: ten digits and the terminator fit easily.
    char subscript[16];
    for (int i = 0; i < count; i++) {
        if (!pieces[i]) continue;  // a leading delimiter gives an empty entry: no piece
        // The subscript follows the number stored, not i, so the elements have no gaps: the pieces
        // NULL, "a", "b" become element 0 = "a" and 1 = "b". When a store fails, the next piece
        // takes the same subscript.
        snprintf(subscript, sizeof subscript, "%d", stored);
        if (moxelSetArrayElement(interp, array, subscript, pieces[i], 0, 0, 0) == 0) stored++;
    }
    return stored;
}

// Tells whether a text can stand between braces as it is. The depth must never drop below zero, so
// "}{" fails at its first character although its braces are equal in number. Backslashes before
// braces are not considered.
bool braces_balance(const char* text) {
    int depth = 0;
    for (const char* p = text; *p; p++) {
        if (*p == '{') depth++;
        else if (*p == '}' && --depth < 0) return false;
    }
    size_t n = strlen(text);
    // A backslash at the end would escape the closing brace that strsplit puts after the piece, so
    // such a text counts as unbalanced.
    return depth == 0 && !(n > 0 && text[n - 1] == '\\');
}

}  // namespace

// ---- Pieces of a text ---------------------------------------------------------------------------

int moxelCommandLeft(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* text = left_right_text(interp, argc, argv);
    int64_t len = text_len(text);
    int64_t n = atol32(argv[2]);
    // The count is held between 0 and the length, so the result never reads past the text: for
    // "abc", 5 gives "abc" and -1 gives an empty text.
    if (n < 1) n = 0;
    if (n > len) n = len;
    moxelSetResultText(interp, text, static_cast<size_t>(n));
    return MOXEL_OK;
}

int moxelCommandRight(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* text = left_right_text(interp, argc, argv);
    int64_t len = text_len(text);
    int64_t n = atol32(argv[2]);
    if (n < 0) n = 0;
    if (n > len) n = len;
    // The tail starts at len - n: for "hello" and 2 that is offset 3, which gives "lo". With n
    // equal to 0 it points at the terminator and nothing is taken.
    moxelSetResultText(interp, text + (len - n), static_cast<size_t>(n));
    return MOXEL_OK;
}

int moxelCommandMids(moxelInterp* interp, int argc, char** argv, void*) {
    bool use_var = argc >= 2 && strcmp(argv[argc - 1], "-var") == 0;
    int words = use_var ? argc - 1 : argc;  // "-var" no longer counts
    if (words < 3) return moxelWrongArgs(interp, argc, argv);
    const char* text = use_var ? plain_value(interp, argv[1]) : argv[1];
    // From here argc leaves out "-var", so the test for a fourth word below sees a count only when
    // one was really given.
    argc = words;
    // An empty text, or a name without a plain variable under "-var", is an error here, while left
    // and right answer with an empty text.
    if (!text || !*text) {
        moxelReportError(interp, "%s %s: Improper argument at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int64_t len = text_len(text);
    int64_t start = atol32(argv[2]);
    if (start < 1) start = 1;
    if (start > len) {
        moxelSetResultText(interp, "", 0);
        return MOXEL_OK;
    }
    // Positions count from 1, so the start character itself is included: "hello" from 4 has 2
    // characters available, and a count of 9 is cut to 2, giving "lo".
    int64_t avail = len - start + 1;
    int64_t count = argc > 3 ? atol32(argv[3]) : avail;
    if (count < 0) count = 0;
    if (count > avail) count = avail;
    moxelSetResultText(interp, text + start - 1, static_cast<size_t>(count));
    return MOXEL_OK;
}

int moxelCommandSetAt(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 5) return moxelWrongArgs(interp, argc, argv);
    const char* text = argv[2];
    int64_t len = text_len(text);
    std::string piece;
    // An empty text skips the arithmetic, which needs at least one character to point at. The
    // variable is still set, to an empty text.
    if (len > 0) {
        int64_t start = atol32(argv[3]);
        // A start past the end moves back to the last character, where mids would give an empty
        // text: "hello" with start 9 and count 1 stores "o".
        if (start > len) start = len;
        if (start < 1) start = 1;
        int64_t count = atol32(argv[4]);
        if (count < 0) count = 0;
        if (count > len - start + 1) count = len - start + 1;
        piece.assign(text + start - 1, static_cast<size_t>(count));
    }
    const char* name = argv[1];
    // A parenthesis in the name sends the piece to an array element. The name has to split as an
    // array name first, otherwise nothing is stored.
    if (strchr(name, '(')) {
        if (!moxelSplitArrayName(interp, name)) {
            moxelReportError(interp, "%s: Variable '%s' not found at level %i in %s\r\n", argv[0], name, moxelFrameLevel(interp),
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        return moxelArraySetChecked(interp, name, piece.c_str(), 0, 0, 0);
    }
    // The store refuses constants and non-plain variables with its own report.
    return moxelSetVar(interp, name, piece.c_str()) == 0 ? MOXEL_OK : MOXEL_ERROR;
}

// ---- In-place edits -----------------------------------------------------------------------------

int moxelCommandMid(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = edit_target(interp, argv);
    if (!var) return MOXEL_ERROR;
    int64_t vlen = text_len(var->value);
    int64_t pos = atol32(argv[3]);
    if (pos < 1) pos = 1;
    // This also catches an empty or NULL value, because pos is at least 1 and vlen is 0, so the
    // copy below always has a byte to start at.
    if (pos > vlen) {
        moxelReportError(interp, "%s: Bounds error. Insert position %li in string length %li at level %i in %s\r\n",
                         argv[0], static_cast<long>(pos), static_cast<long>(vlen), moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* text = argv[2];
    // The count is the smallest of the room left, the length of the text and the optional limit,
    // so the value keeps its length. Writing "XYZ" at 5 of "abcdef" has room for 2 and gives
    // "abcdXY" with the result 2.
    int64_t count = vlen - pos + 1;
    int64_t tlen = text_len(text);
    if (tlen < count) count = tlen;
    if (argc > 4) {
        int64_t limit = atol32(argv[4]);
        if (limit < count) count = limit;
    }
    // An empty text or a limit below 1 changes nothing, so neither the commit nor the result is
    // made.
    if (count < 1) return MOXEL_OK;
    memcpy(var->value + pos - 1, text, static_cast<size_t>(count));
    commit_edit(var, false);
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

int moxelCommandSetL(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = edit_target(interp, argv);
    if (!var) return MOXEL_ERROR;
    int64_t vlen = text_len(var->value);
    if (vlen == 0) {
        moxelReportError(interp, "%s: Target string is empty at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int64_t tlen = text_len(argv[2]);
    // Only the part that fits is written over the start of the value, and the rest of the value
    // stays: "XY" over "abcdef" gives "XYcdef".
    int64_t n = tlen < vlen ? tlen : vlen;
    if (n > 0) {
        memcpy(var->value, argv[2], static_cast<size_t>(n));
        commit_edit(var, false);
    }
    // The result is the full length of the given text, which can be more than the n bytes written.
    moxelSetResultInt(interp, tlen);
    return MOXEL_OK;
}

int moxelCommandSetR(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = edit_target(interp, argv);
    if (!var) return MOXEL_ERROR;
    int64_t vlen = text_len(var->value);
    int64_t tlen = text_len(argv[2]);
    int64_t result;
    // A text longer than the value replaces all of it with the text's first vlen bytes, not its
    // last ones. A shorter one is aligned to the end: "XY" over "abcdef" goes to offset 4 and
    // gives "abcdXY".
    if (tlen > vlen) {
        if (vlen > 0) memcpy(var->value, argv[2], static_cast<size_t>(vlen));
        result = vlen;
    } else {
        if (tlen > 0) memcpy(var->value + (vlen - tlen), argv[2], static_cast<size_t>(tlen));
        result = tlen;
    }
    if (result > 0) commit_edit(var, false);
    moxelSetResultInt(interp, result);
    return MOXEL_OK;
}

int moxelCommandSetC(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = edit_target(interp, argv);
    if (!var) return MOXEL_ERROR;
    int64_t tlen = text_len(argv[2]);
    int64_t n = tlen;
    if (argc > 3) {
        int64_t wanted = atol32(argv[3]);
        // A wanted length counts only from 1 up to the length of the text. Other numbers leave the
        // whole text in use, so the memcpy below never reads past argv[2].
        if (wanted > 0 && wanted <= tlen) n = wanted;
    }
    int64_t vlen = text_len(var->value);
    // An empty target is no error here, unlike in setl: the result is 0 and nothing is written.
    if (vlen == 0) {
        moxelSetResultInt(interp, 0);
        return MOXEL_OK;
    }
    // The fraction of the start is dropped, so an odd space falls on the right: for vlen 6 and m 3
    // the start is 1.5, cut to 1, and "XYZ" over "abcdef" gives "aXYZef".
    int64_t m = n < vlen ? n : vlen;
    // m <= vlen, so the start is at least 0 and start + m never passes the end.
    int64_t start = static_cast<int64_t>(static_cast<double>(vlen) / 2.0 - static_cast<double>(m) / 2.0);
    if (m > 0) {
        memcpy(var->value + start, argv[2], static_cast<size_t>(m));
        commit_edit(var, false);
    }
    moxelSetResultInt(interp, n);
    return MOXEL_OK;
}

int moxelCommandChomp(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    moxelVar* var = moxelGetVar(interp, argv[1], -1);
    if (!var || var->type != VAR_AUTO || var->is_constant || var->is_pointer) {
        moxelSetResult(interp, "", 0);
        moxelReportError(interp, "%s: Variable '%s' is invalid at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int64_t count = argc > 2 ? atol32(argv[2]) : 0;
    bool leave = false;
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "-leave") == 0) leave = true;
    char* value = var->value;
    if (!value || !*value) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    static const char white[] = "\r\n\t ";
    int64_t len = text_len(value);
    bool changed = false;
    // A count of 0 takes one word. Leading white space is removed from the variable, even with
    // "-leave", and the word ends at the next white space: "  ab cd" gives "ab" and leaves " cd",
    // whose blank the next such call skips.
    if (count == 0) {
        size_t skip = strspn(value, white);
        if (skip) {
            // The extra byte moves the terminator along with the text.
            memmove(value, value + skip, static_cast<size_t>(len) - skip + 1);
            len -= static_cast<int64_t>(skip);
            changed = true;
        }
        count = static_cast<int64_t>(strcspn(value, white));
    } else if (count < 0) {
        // A negative count takes everything that is there.
        count = len;
    }
    // This keeps len - count from going negative in the memmove below.
    if (count > len) count = len;
    // The result has to be taken before the memmove, which overwrites these bytes with the rest of
    // the value.
    moxelSetResultText(interp, value, static_cast<size_t>(count));
    if (!leave && count > 0) {
        memmove(value, value + count, static_cast<size_t>(len - count) + 1);
        changed = true;
    }
    if (changed && var->size > 0) var->size = 0;
    // The commit runs even when the text did not change, and with refresh set, where the
    // overwriting edits pass false.
    commit_edit(var, true);
    return MOXEL_OK;
}

// ---- Translation ------------------------------------------------------------------------------

int moxelCommandMap(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int nocase = strcasecmp(argv[1], "-nocase") == 0;
    const char* pairs = nocase ? argv[2] : argv[1];
    // The last word is first tried as the name of a plain variable, whose value is then translated
    // and replaced. If there is none, the word itself is the text.
    const char* last = argv[argc - 1];
    moxelVar* var = moxelGetVar(interp, last, -1);
    if (var && var->type != VAR_AUTO) var = nullptr;
    std::string source = var ? (var->value ? var->value : "") : last;

    char** items = nullptr;
    int count = moxelSplitList(pairs, &items, 0);
    // Keys and replacements alternate in the list, so an empty list or an odd count cannot be
    // used. The array is freed on this path as well.
    if (count == 0 || count % 2 != 0) {
        free_string_array(&items, count);
        moxelReportError(interp, "%s: %s unpaired arglist:'%-.25s...' argcount:%i at level %i in %s\r\n", argv[0],
                         "Error", pairs, count, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int npairs = count / 2;
    std::string keyed_first(256, '\0');  // first bytes of the keys, for a quick reject
    size_t* key_len = static_cast<size_t*>(malloc(sizeof(size_t) * static_cast<size_t>(npairs)));
    if (!key_len) fatal_exit("FATAL: out of memory in map\r\n", MOXEL_FATAL_EXIT);
    for (int i = 0; i < npairs; i++) {
        const char* key = items[2 * i] ? items[2 * i] : "";
        key_len[i] = strlen(key);
        // An empty key would match at every position and advance i by 0, so the loop below would
        // never end.
        if (key_len[i] == 0) {
            free(key_len);
            free_string_array(&items, count);
            moxelReportError(interp, "%s: %s list lvalue %i is empty: {} at level %i in %s\r\n", argv[0], "Error",
                             2 * i, moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        unsigned char c = static_cast<unsigned char>(key[0]);
        if (nocase) {
            // Both cases are marked, so the quick reject does not lose a key that strncasecmp
            // would accept.
            keyed_first[static_cast<unsigned char>(tolower_ascii(c))] = 1;
            keyed_first[static_cast<unsigned char>(toupper_ascii(c))] = 1;
        } else {
            keyed_first[c] = 1;
        }
    }
    std::string out;
    out.reserve(source.size());
    const char* s = source.c_str();
    size_t n = source.size();
    size_t too_long = 0;  // the length the text reached past the value limit
    for (size_t i = 0; i < n && !too_long;) {
        bool replaced = false;
        if (keyed_first[static_cast<unsigned char>(s[i])]) {
            // The first matching pair in list order wins, not the longest key: with "a 1 ab 2" the
            // text "ab" becomes "1b". Replacements are not scanned again, so "a b b a" swaps the
            // two letters.
            for (int k = 0; k < npairs; k++) {
                size_t kl = key_len[k];
                // i is below n here, so the unsigned difference cannot wrap, and a key longer than
                // the remaining text is passed over.
                if (kl > n - i) continue;
                const char* key = items[2 * k];
                int differs = nocase ? strncasecmp(s + i, key, kl) : memcmp(s + i, key, kl);
                if (differs) continue;
                if (items[2 * k + 1]) {
                    // A long replacement repeated many times: checked before the text grows.
                    size_t grown = out.size() + strlen(items[2 * k + 1]);
                    if (grown > g_moxel_value_limit || grown > MOXEL_MAX_VALUE) {
                        too_long = grown;
                        // This leaves only the loop over the pairs. too_long is then not zero,
                        // which stops the outer loop and keeps the current character from being
                        // copied.
                        break;
                    }
                    out += items[2 * k + 1];
                }
                i += kl;
                replaced = true;
                break;
            }
        }
        if (!replaced && !too_long) out += s[i++];
    }
    free(key_len);
    free_string_array(&items, count);
    if (too_long) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    set_string(interp, out);
    if (var) return moxelSetVar(interp, last, out.c_str()) == 0 ? MOXEL_OK : MOXEL_ERROR;
    return MOXEL_OK;
}

// ---- Splitting and joining --------------------------------------------------------------------

int moxelCommandCharTok(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    char** pieces = nullptr;
    int count = split_tokens(argv[1], &pieces, argv[2]);
    int stored = store_pieces(interp, argv[3], pieces, count);
    free_string_array(&pieces, count);
    // The result is the number of elements stored, which is less than count when entries were
    // empty or a store failed.
    moxelSetResultInt(interp, stored);
    return MOXEL_OK;
}

int moxelCommandStrTok(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    char** pieces = nullptr;
    // The fifth word selects the splitter only when it is exactly "-nocase". Storing and freeing
    // are the same for both.
    int count = argc > 4 && strcmp(argv[4], "-nocase") == 0 ? split_string_nocase(argv[1], &pieces, argv[2])
                                                              : split_string(argv[1], &pieces, argv[2], 0);
    int stored = store_pieces(interp, argv[3], pieces, count);
    free_string_array(&pieces, count);
    moxelSetResultInt(interp, stored);
    return MOXEL_OK;
}

int moxelCommandStrSplit(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* delimiter = argc > 2 ? argv[2] : "{}\" ";
    char** pieces = nullptr;
    int count = split_string(argv[1], &pieces, delimiter, 0);
    if (count == 0) {
        free_string_array(&pieces, count);
        return MOXEL_ERROR;
    }
    std::string out;
    size_t too_long = 0;
    for (int i = 0; i < count && !too_long; i++) {
        // An empty entry is kept as an empty piece, unlike in store_pieces, so it still takes its
        // separating blank: NULL and "a" give " a".
        const char* piece = pieces[i] ? pieces[i] : "";
        char* words[1] = {const_cast<char*>(piece)};
        // A piece without a blank is written as it is and a balanced one goes in braces, so "a b"
        // becomes "{a b}". One like "a} b" is left to the list writer.
        bool bare = !strpbrk(piece, " "), braced = !bare && braces_balance(piece);
        // Checked before the text grows.
        size_t add = bare || braced ? strlen(piece) + (braced ? 2 : 0) : moxelMakeListLength(words, 1);
        // The middle term is the separating blank, which every piece but the first needs.
        size_t grown = out.size() + (i > 0) + add;
        if (grown > g_moxel_value_limit || grown > MOXEL_MAX_VALUE) {
            too_long = grown;
            break;
        }
        if (i > 0) out += ' ';
        if (bare) {
            out += piece;
        } else if (braced) {
            out += '{';
            out += piece;
            out += '}';
        } else {
            // Braces would not read back: the list writer's own quoting keeps the piece whole.
            char* word = moxelMakeList(words, 1, 0);
            out += word ? word : piece;
            free(word);
        }
    }
    free_string_array(&pieces, count);
    if (too_long) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    set_string(interp, out);
    if (argc > 3) return moxelSetVar(interp, argv[3], out.c_str()) == 0 ? MOXEL_OK : MOXEL_ERROR;
    return MOXEL_OK;
}

int moxelCommandConcat(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    // The whole length first: nothing is built past the value limit.
    size_t total = static_cast<size_t>(argc - 2);  // the blanks
    // This is a quick upper bound that ignores trimming. A sum that overflows sticks at SIZE_MAX,
    // so it cannot wrap round to a small number and pass the limit.
    for (int i = 1; i < argc; i++)
        if (__builtin_add_overflow(total, strlen(argv[i]), &total)) total = SIZE_MAX;
    if (total > g_moxel_value_limit) {
        // Trimming may bring it under: measure exactly.
        total = static_cast<size_t>(argc - 2);
        // The trimming here must stay the same as in the loop that builds the text, or the
        // measured length would not match what is written.
        for (int i = 1; i < argc; i++) {
            const char* word = argv[i];
            size_t start = strspn(word, " \t"), end = strlen(word);
            while (end > start && (word[end - 1] == ' ' || word[end - 1] == '\t')) end--;
            if (__builtin_add_overflow(total, end - start, &total)) total = SIZE_MAX;
        }
        if (!moxelCheckValueSize(interp, total, argv[0])) return MOXEL_ERROR;
    }
    std::string out;
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        size_t start = strspn(word, " \t");
        size_t end = strlen(word);
        while (end > start && (word[end - 1] == ' ' || word[end - 1] == '\t')) end--;
        // The blank is added even when the word trims to nothing, which agrees with the argc - 2
        // blanks counted above: "a", "  " and "b" give two blanks between a and b.
        if (i > 1) out += ' ';
        out.append(word + start, end - start);
    }
    if (!out.empty()) set_string(interp, out);
    return MOXEL_OK;
}

int moxelCommandTab(moxelInterp* interp, int argc, char** argv, void*) {
    int64_t n = argc > 1 ? atol32(argv[1]) : 1;
    if (n < 1) n = 1;
    // The size is checked before the allocation, so a huge count ends in an error instead of a
    // huge malloc.
    if (!moxelCheckValueSize(interp, static_cast<size_t>(n), argv[0])) return MOXEL_ERROR;
    char* blanks = static_cast<char*>(malloc(static_cast<size_t>(n) + 1));
    if (!blanks) fatal_exit("FATAL: out of memory in tab\r\n", MOXEL_FATAL_EXIT);
    memset(blanks, ' ', static_cast<size_t>(n));
    blanks[n] = '\0';
    moxelSetResultText(interp, blanks, static_cast<size_t>(n));
    free(blanks);
    return MOXEL_OK;
}

// ---- wrap ----------------------------------------------------------------------------------------

char* moxelWrapText(const char* text, int width, const char* line_break, int indent, int word_wrap, int crlf,
                    size_t* too_long) {
    // A NULL return means that the text would pass the value limit, and *too_long then holds the
    // length it reached. Otherwise the caller owns the returned text and frees it.
    if (too_long) *too_long = 0;
    if (!text) text = "";
    if (!line_break) line_break = "\r\n";
    if (indent < 0) indent = 0;
    int64_t w = width < 1 ? 1 : width;
    std::string out, line;
    size_t break_len = strlen(line_break) + static_cast<size_t>(indent);
    // False once the text would pass the value limit (checked before it grows; a narrow width
    // with a long line break multiplies the text).
    auto fits = [&](size_t add) {
        size_t grown = out.size() + line.size() + add;
        if (grown <= g_moxel_value_limit && grown <= MOXEL_MAX_VALUE) return true;
        if (too_long) *too_long = grown;
        return false;
    };
    bool first_break = true;
    auto write_break = [&]() {
        out += line_break;
        out.append(static_cast<size_t>(indent), ' ');
        if (first_break) {
            first_break = false;
            // The width shrinks just once, because the lines after the first all start with the
            // indent: width 10 with indent 4 gives 10 characters on the first line and 6 on the
            // later ones.
            w -= indent;
            if (w < 1) w = 1;
        }
    };
    if (!word_wrap) {
        int64_t column = 0;
        for (const char* p = text; *p; p++) {
            // The break comes before the character that would not fit, so a text of exactly w
            // characters gets none: "abcdef" at width 3 is "abc", a break, "def". Line ends
            // already in the text count as ordinary characters in this mode.
            if (column >= w) {
                if (!fits(break_len + 1)) return nullptr;
                write_break();
                column = 0;
            }
            out += *p;
            column++;
        }
        return heap_copy(out);
    }
    int64_t column = 0;
    // out holds what is finished, and line holds the text since the last inserted break, including
    // line ends of its own, because its last word may still have to move down.
    for (size_t i = 0; text[i]; i++) {
        char c = text[i];
        if (!fits(break_len + 3)) return nullptr;  // the most one character adds below
        if (column >= w) {
            // The search goes back to the last blank or tab. At width 8 "hello world" is full at
            // "hello wo": k stops at 6, "hello" is written, and "wo" starts the next line with
            // column 2.
            size_t k = line.size();
            while (k > 1 && line[k - 1] != ' ' && line[k - 1] != '\t') k--;
            // A blank at the very start does not count, since cutting there would write an empty
            // line.
            if (k > 1) {
                size_t cut = k - 1;  // the blank or tab
                out.append(line, 0, cut);
                write_break();
                size_t rest = cut;
                while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t')) rest++;
                line.erase(0, rest);
                column = static_cast<int64_t>(line.size());
            } else {
                // Without a usable blank the line is cut at the width, in the middle of a word.
                out += line;
                write_break();
                line.clear();
                column = 0;
            }
        }
        if (c == '\r' || c == '\n') {
            // Without crlf a line end is kept as it stands and only restarts the column.
            if (!crlf) {
                line += c;
                column = 0;
                continue;
            }
            if (column < w) {
                // With crlf both "\n" and "\r\n" become a blank followed by "\r\n", and the i++
                // skips the second half of the pair. A lone "\r" is dropped but still restarts the
                // column.
                if (c == '\n') {
                    line += " \r\n";
                } else if (text[i + 1] == '\n') {
                    line += " \r\n";
                    i++;
                }
                column = 0;
                continue;
            }
        }
        line += c;
        column++;
    }
    // The last line has had no break after it, so it is still waiting in line.
    out += line;
    return heap_copy(out);
}

int moxelCommandWrap(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int64_t width = 80;
    // The width is optional: a word starting with "-" is left to the option loop, and 80 stays in
    // force.
    if (argc > 2 && argv[2][0] != '-') {
        width = atol32(argv[2]);
        if (width < 1) width = 1;
    }
    // The word after "-indent" is its value, never the line break.
    const char* line_break = "\r\n";
    if (argc > 3 && argv[3][0] != '-' && strcasecmp(argv[2], "-indent") != 0) line_break = argv[3];
    int word_wrap = 0, crlf = 0;
    int64_t indent = 0;
    for (int i = 2; i < argc; i++) {
        if (strcasecmp(argv[i], "-wordwrap") == 0) {
            word_wrap = 1;
        } else if (strcasecmp(argv[i], "-crlf") == 0) {
            crlf = 1;
        } else if (strcasecmp(argv[i], "-indent") == 0 && i + 1 < argc) {
            // The ++i steps over the number, so it is not looked at as an option itself.
            indent = atol32(argv[++i]);
            if (indent < 0) indent = 0;
        }
    }
    // Since indent is below width, the lines after the first break keep room for at least one
    // character.
    if (indent >= width) {
        moxelReportError(interp, "%s: Error: Indent >= wrap width at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    size_t too_long = 0;
    char* out = moxelWrapText(argv[1], static_cast<int>(width), line_break, static_cast<int>(indent), word_wrap,
                              crlf, &too_long);
    if (!out) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    moxelSetResultText(interp, out, strlen(out));
    // The text came from malloc in heap_copy, so it is released with free once the result has been
    // set.
    free(out);
    return MOXEL_OK;
}
