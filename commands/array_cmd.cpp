// array_cmd.cpp -- the array command: its subcommands over array variables.
#include "commands/array_cmd.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "core/list_text.h"
#include "core/element_names.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/var_commands.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/hash_table.h"
#include "lib/numbers.h"
#include "lib/strings.h"
#include "platform/terminal.h"

namespace {

// Flags read from every word before the subcommand is chosen.
struct ArrayFlags {
    // Cleared by -nocomplain. Besides silencing reports, that lets item hand back its fallback for
    // a missing array and lets unset go on to the next word instead of stopping.
    bool complain = true;
    // Read by get and names alone, where it makes append_group brace each entry.
    bool pair = false;
    // Used by get, names and item. find and setint scan their own words for -nocase, so a change
    // to this field does not reach them.
    bool nocase = false;
};

bool equal_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
// Tells a subcommand which words moxelCommandArray has already consumed, so that walk, item and
// setint do not take them for a limit, a fallback value or a list.
bool is_flag_word(const char* w) {
    return equal_nocase(w, "-nocomplain") || equal_nocase(w, "-pair") || equal_nocase(w, "-nocase");
}

// "Not found" reports that only a verbose or debugging run prints.
bool gated(const ArrayFlags& flags) { return flags.complain && (g_verbose || g_debug); }

// The variable when it has a table (an array, or anything else that keeps one).
moxelVar* table_var(moxelInterp* interp, const char* name) {
    // A variable without a table gives nullptr just like a missing one. A caller that must tell
    // the two apart, such as sub_item, calls moxelGetVar itself.
    moxelVar* var = moxelGetVar(interp, name, -1);
    return var && var->table ? var : nullptr;
}

// Visits nodes bucket by bucket and down each chain, so the order is the table's own and not
// sorted. The visitor must not add or remove elements: node->next is read after it returns, and
// the bucket array is fetched once at the start. It cannot end the walk early either; a visitor
// that is done has to return at once on the remaining nodes.
template <class F>
void walk_nodes(hash_table* table, F visit) {
    hash_node** buckets = table->table();
    for (int32_t b = 0; buckets && b < table->table_size; b++)
        for (hash_node* node = buckets[b]; node; node = node->next) visit(node);
}

// A stored value may be null; it reads as the empty string, so callers can pass the result
// straight to string functions.
const char* node_value(const hash_node* node) { return node->value ? node->value : ""; }

// Decimal text of a 32-bit number, used for subscripts and results. The longest case, -2147483648,
// takes 11 characters and a terminator, which fits the 16 bytes. The text lives inside the object,
// so the object has to outlive any use of the pointer.
struct Number {
    char text[16];
    explicit Number(int32_t n) { std::snprintf(text, sizeof text, "%" PRId32, n); }
};

// The sum is made in unsigned arithmetic because signed overflow is undefined in C++. It wraps
// modulo 2^32: 2147483647 plus 1 becomes -2147483648 rather than a larger number.
int32_t add32(int32_t a, int64_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<uint64_t>(b)));
}

// Keeps the low 32 bits of the count, the same wrapping that add32 applies to subscripts, and
// returns MOXEL_OK so that a subcommand can end with this call.
int result_number(moxelInterp* interp, int64_t n) {
    Number text(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n))));
    moxelSetResult(interp, text.text, 0);
    return MOXEL_OK;
}

// Passes the length along with the text, so the size need not be measured again.
int result_text(moxelInterp* interp, const std::string& text) {
    moxelSetResultText(interp, text.c_str(), text.size());
    return MOXEL_OK;
}

// A list text being built: each piece is checked against the value limit before it goes in, and
// once one does not fit nothing more is added (too_long keeps the length it would have made).
struct ListText {
    std::string s;
    size_t too_long = 0;
    // Call this before each append, with the exact number of characters about to go in. A refusal
    // is permanent: once too_long is set, a later, shorter piece is refused as well, so the text
    // can never have a hole in the middle.
    bool fits(size_t add) {
        if (too_long) return false;
        if (moxelValueFits(s.size(), add)) return true;
        too_long = moxelValueSum(s.size(), add);
        return false;
    }
    // The result, or the report of a text past the limit.
    int give(moxelInterp* interp, const char* command) {
        // Here too_long is the length the text would have reached, so the report can be made
        // without ever building the oversized text.
        if (too_long) return moxelCheckValueSize(interp, too_long, command) ? MOXEL_OK : MOXEL_ERROR;
        return result_text(interp, s);
    }
};

// One list element: bare, or braced when it holds a blank or a tab. Words that would not read
// back as themselves that way (empty, line breaks, braces, quotes, backslashes) take the list
// writer's form, so that the list always gives back what the array holds.
void append_element(ListText* list, const char* word) {
    std::string* out = &list->s;
    // An empty word must take the writer's form, since bare it would vanish from the list. A
    // brace, quote, backslash or line break could change where the element ends when the list is
    // read back.
    if (!*word || std::strpbrk(word, "{}\"\\\r\n")) {
        char* words[1] = {const_cast<char*>(word)};
        // The length is asked for first, so a text past the limit is never allocated.
        if (!list->fits(moxelMakeListLength(words, 1))) return;
        char* text = moxelMakeList(words, 1, 0);
        // There is no way to hand an allocation failure back through this void function, and a
        // list missing one element would look complete, so the process ends here.
        if (!text) fatal_exit("FATAL: out of memory in array\r\n", MOXEL_FATAL_EXIT);
        out->append(text);
        // moxelMakeList hands over a text that the caller releases with free.
        std::free(text);
    } else if (!list->fits(std::strlen(word) + (std::strpbrk(word, " \t") ? 2 : 0))) {
        return;
    } else if (std::strpbrk(word, " \t")) {
        // The fits call above has already counted both braces: the word a b takes 3 + 2 = 5
        // characters.
        out->push_back('{');
        out->append(word);
        out->push_back('}');
    } else {
        out->append(word);
    }
}

// Tells whether a text can be wrapped in plain braces and still read as one group. A closing brace
// that comes too early fails at once: for }{ the depth drops to -1 on the first character,
// although the totals match.
bool braces_balance(const std::string& text) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); i++) {
        // A backslash takes the next character with it, so an escaped brace does not change the
        // depth.
        if (text[i] == '\\' && i + 1 < text.size()) {
            i++;
        } else if (text[i] == '{') {
            depth++;
        } else if (text[i] == '}' && --depth < 0) {
            return false;
        }
    }
    // A final backslash would escape the closing brace that append_group adds, so such a text is
    // refused even when its braces match.
    return depth == 0 && (text.empty() || text.back() != '\\');
}

// -pair: an entry as one braced group followed by a blank.
void append_group(ListText* list, const std::string& entry) {
    // An entry is normally balanced, because append_element has already quoted its parts. This
    // test catches the ones whose escapes leave a lone brace or a backslash at the end.
    if (braces_balance(entry)) {
        // The 3 counts two braces and the blank after the group. The entry a {x y} has 7
        // characters, so it needs room for 10.
        if (!list->fits(entry.size() + 3)) return;
        list->s.push_back('{');
        list->s.append(entry);
        list->s.push_back('}');
    } else {
        append_element(list, entry.c_str());
        // append_element has checked the entry but not the blank that follows. If the entry was
        // refused, this call is refused too and no stray blank is added.
        if (!list->fits(1)) return;
    }
    list->s.push_back(' ');
}

// Orders by bytes with case folded through tolower_ascii, and gives -1, 0 or 1. When one text is
// the start of the other, the shorter comes first: ab sorts before ABC. Texts that differ in case
// alone compare equal, so their order is left to the stable sort in sub_sort_list.
int ascii_compare_nocase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        int ca = tolower_ascii(static_cast<unsigned char>(a[i]));
        int cb = tolower_ascii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool texts_equal(const char* a, const char* b, bool nocase) {
    return nocase ? strcasecmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

// Looks an element up by hash, or without case when asked.
bool find_element(moxelVar* var, const char* subscript, bool nocase, char** value) {
    // Stays null when nothing matches, and may also be null for an element that exists without a
    // value. Callers have to judge by the returned bool, not by the pointer.
    char* found = nullptr;
    bool ok = var->table->get(subscript, &found) != 0;
    // The hash lookup goes first because it is the cheap one; the linear scan over the keys runs
    // just when that misses and case is to be ignored. An exact match therefore wins over one that
    // differs in case.
    if (!ok && nocase) ok = var->table->find_key_linear(subscript, &found, 1) != 0;
    if (value) *value = found;
    return ok;
}

// ---- Subcommands ------------------------------------------------------------------------------------

int sub_create(moxelInterp* interp, int argc, char** argv) {
    // Without a size word one bucket is asked for. The size is a bucket count handed to dim, not a
    // number of elements to create.
    int32_t size = argc > 3 ? atol32(argv[3]) : 1;
    if (size <= 0) {
        moxelReportError(interp, "%s create: size <=0 (try: array set) at level %i in %s\r\n", argv[0], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    Number size_text(size);
    // dim takes its words as char**, so the command word needs a writable array instead of a
    // string literal.
    char dim[] = "dim";
    char* dim_argv[] = {dim, argv[2], size_text.text, nullptr};
    // From here dim decides: it refuses a name that already exists and cuts an excessive size down
    // to its own maximum.
    return moxelCommandDim(interp, 3, dim_argv, nullptr);
}

// Answers 1 or 0 for two kinds of word. A plain name asks whether the variable has a table;
// name(subscript) asks for one element. A missing array or element is a normal 0 with MOXEL_OK,
// and just a malformed element word is an error.
int sub_exist(moxelInterp* interp, char** argv) {
    const char* word = argv[2];
    if (!std::strchr(word, '(')) {
        moxelSetResult(interp, table_var(interp, word) ? "1" : "0", 0);
        return MOXEL_OK;
    }
    std::string name, subscript;
    if (!moxelSplitElementMatchedAsWritten(word, &name, &subscript)) {
        moxelReportError(interp, "%s %s: Syntax error '%s' at level %i in %s\r\n", argv[0], argv[1], word, moxelFrameLevel(interp),
                         moxelProcName(interp));
        moxelSetResult(interp, "0", 0);
        return MOXEL_ERROR;
    }
    moxelVar* var = table_var(interp, name.c_str());
    // Case is ignored here when the array itself was marked so, not because of a -nocase word on
    // the command.
    bool found = var && find_element(var, subscript.c_str(), var->ignore_case != 0, nullptr);
    moxelSetResult(interp, found ? "1" : "0", 0);
    return MOXEL_OK;
}

// Serves both get and names; with_values adds each value after its key. With key a and value x y,
// get gives a {x y}, and with -pair it gives {a {x y}} and a trailing blank.
int sub_get_names(moxelInterp* interp, int argc, char** argv, const ArrayFlags& flags, bool with_values) {
    const char* pattern = nullptr;
    bool exact = false;
    for (int i = 3; i < argc; i++) {
        if (argv[i][0] != '-') {
            // The first word without a dash is the pattern and later ones are ignored. Flags such
            // as -pair may stand before or after it.
            if (!pattern) pattern = argv[i];
        } else if (equal_nocase(argv[i], "-exact")) {
            exact = true;
        }
    }
    moxelVar* var = table_var(interp, argv[2]);
    if (!var) {
        if (with_values) {
            if (flags.complain)
                moxelReportError(interp, "%s %s: No array variable '%s' at level %i in %s\r\n", argv[0], argv[1],
                                 argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        } else if (gated(flags)) {
            moxelReportError(interp, "%s %s: No such array variable '%s' at level %i in %s\r\n", argv[0], argv[1],
                             argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        }
        return MOXEL_ERROR;
    }
    // Either the command or the array itself can ask for case to be ignored.
    bool nocase = flags.nocase || var->ignore_case;
    ListText out;
    bool first = true;
    walk_nodes(var->table, [&](hash_node* node) {
        // walk_nodes has no early exit, so once the limit is hit the remaining nodes are turned
        // away here.
        if (out.too_long) return;
        if (pattern) {
            bool take = exact ? texts_equal(node->key, pattern, nocase)
                              : WildcardMatch(node->key, pattern, nocase ? 1 : 0) != 0;
            if (!take) return;
        }
        // The entry is built apart from the output because -pair must see it whole before choosing
        // how to brace it, and because a refused entry then leaves nothing half written in out.
        ListText entry;
        append_element(&entry, node->key);
        if (with_values && entry.fits(1)) {
            entry.s.push_back(' ');
            append_element(&entry, node_value(node));
        }
        if (entry.too_long) {
            // The entry met the limit in its own buffer, so its length is carried over to out.
            // Without this, give would see no overflow and return a shortened list as if it were
            // complete.
            out.too_long = moxelValueSum(out.s.size(), entry.too_long);
            return;
        }
        if (flags.pair) {
            append_group(&out, entry.s);
        } else if (out.fits(entry.s.size() + (first ? 0 : 1))) {
            // The separator was counted in the fits call above. Groups written by -pair bring
            // their own trailing blank, so they skip this branch.
            if (!first) out.s.push_back(' ');
            out.s.append(entry.s);
        }
        first = false;
    });
    std::string word = std::string(argv[0]) + " " + argv[1];
    return out.give(interp, word.c_str());
}

int sub_size(moxelInterp* interp, char** argv) {
    moxelVar* var = table_var(interp, argv[2]);
    if (var) result_number(interp, var->table->count());
    return MOXEL_OK;
}

// Trims the stored values in place, with an optional character set in argv[3] and an optional side
// as the last word. For array trim a xy -left there are 5 words, so the set is xy and the mode is
// 1. For array trim a -right there are 4, so the set stays null and the mode is 2.
int sub_trim(moxelInterp* interp, int argc, char** argv) {
    moxelVar* var = table_var(interp, argv[2]);
    if (!var) {
        moxelReportError(interp, "%s %s: Invalid array at level %i in %s\r\n", argv[0], argv[1], moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* last = argv[argc - 1];
    int mode = std::strcmp(last, "-left") == 0 ? 1 : std::strcmp(last, "-right") == 0 ? 2 : 0;
    const char* set = nullptr;  // blanks and tabs
    // With four words the last one is either the side or the set; it counts as the set when it
    // named no side.
    if (argc == 4 && mode == 0) set = argv[3];
    else if (argc == 5) set = argv[3];
    var->table->trim_values(set, mode);
    // trim_values works on the table directly and so passes by the variable, which has to be
    // marked as changed by hand.
    var->changed = 1;
    return MOXEL_OK;
}

// Serves sort and list, which differ just in the sorting step. The texts are copied out of the
// table, ordered if asked, and then go to one of three places: the elements of another array, a
// variable, or the result. The first two return the number of texts instead of the list.
int sub_sort_list(moxelInterp* interp, int argc, char** argv, const ArrayFlags& flags, bool sorted) {
    bool names = false, numeric = false;
    const char* array_target = nullptr;
    const char* var_target = nullptr;
    int counted = 0;
    for (int i = 0; i < argc; i++) {
        const char* w = argv[i];
        if (i >= 2) {
            if (!std::strcmp(w, "-names")) names = true;
            else if (!std::strcmp(w, "-numeric")) numeric = true;
            else if (!std::strcmp(w, "-array") && i + 1 < argc) array_target = argv[i + 1];
        }
        // Counts words without a dash from the command word on, so in array sort a out the fourth
        // is out, the variable to fill. The word after -array is counted too, but array_target is
        // tested first below and wins.
        if (w[0] != '-' && ++counted == 4) var_target = w;
    }
    bool reverse = false;
    for (int i = 2; i < argc; i++) {
        // Whichever of -normal and -reverse comes first decides; the other is then not looked at.
        if (equal_nocase(argv[i], "-normal")) break;
        if (equal_nocase(argv[i], "-reverse")) {
            reverse = true;
            break;
        }
    }
    moxelVar* var = table_var(interp, argv[2]);
    if (!var) {
        if (gated(flags))
            moxelReportError(interp, "%s %s: No such array variable '%s' at level %i in %s\r\n", argv[0], argv[1],
                             argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(std::max<int32_t>(var->table->count(), 0)));
    // Copies are taken, so the output may overwrite the source array without disturbing what is
    // still to be written.
    walk_nodes(var->table, [&](hash_node* node) { texts.emplace_back(names ? node->key : node_value(node)); });
    if (sorted) {
        if (numeric) {
            // Each number is parsed once and paired with the position of its text, so the sort
            // moves small pairs and does no parsing per comparison. Numeric order puts 9 before
            // 10, where text order would put 10 first.
            std::vector<std::pair<int64_t, size_t>> keyed;
            keyed.reserve(texts.size());
            for (size_t i = 0; i < texts.size(); i++) keyed.emplace_back(atoi64(texts[i].c_str()), i);
            std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
                // Reverse order swaps the comparison instead of reversing the finished list. Both
                // comparisons are strict, as std::stable_sort requires, and equal values keep
                // their table order in either direction.
                return reverse ? a.first > b.first : a.first < b.first;
            });
            std::vector<std::string> ordered;
            ordered.reserve(texts.size());
            // Every position occurs once in keyed, so each text is moved exactly once.
            for (const auto& k : keyed) ordered.push_back(std::move(texts[k.second]));
            texts.swap(ordered);
        } else {
            std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
                int c = ascii_compare_nocase(a, b);
                return reverse ? c > 0 : c < 0;
            });
        }
    }
    int32_t count = static_cast<int32_t>(texts.size());
    if (array_target) {
        // Writes subscripts 0 to count - 1. Elements the target already has beyond that range are
        // not removed here, and a failed write leaves the earlier ones in place.
        for (int32_t i = 0; i < count; i++) {
            Number sub(i);
            if (moxelSetArrayElement(interp, array_target, sub.text, texts[static_cast<size_t>(i)].c_str(), 0, 0, 0) !=
                0) {
                moxelReportError(interp, "array sort: Failed to write %s(%" PRId32 ") at level %i in %s\r\n",
                                 array_target, i, moxelFrameLevel(interp), moxelProcName(interp));
                return MOXEL_ERROR;
            }
        }
        return result_number(interp, count);
    }
    ListText out;
    for (size_t i = 0; i < texts.size() && !out.too_long; i++) {
        // When the blank does not fit, too_long is set and append_element refuses the word as
        // well, so the loop ends without a dangling piece.
        if (i && out.fits(1)) out.s.push_back(' ');
        append_element(&out, texts[i].c_str());
    }
    std::string word = std::string(argv[0]) + " " + argv[1];
    // Tested before the variable is touched, so an oversized list leaves the old value of
    // var_target alone.
    if (out.too_long) return out.give(interp, word.c_str());
    if (var_target) {
        if (moxelSetVar(interp, var_target, out.s.c_str()) != 0) return MOXEL_ERROR;
        return result_number(interp, count);
    }
    return out.give(interp, word.c_str());
}

int sub_statistics(moxelInterp* interp, char** argv, const ArrayFlags& flags) {
    moxelVar* var = table_var(interp, argv[2]);
    if (!var) {
        if (gated(flags))
            moxelReportError(interp, "%s %s: No such array '%s' at level %i in %s\r\n", argv[0], argv[1], argv[2],
                             moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    var->table->statistics();
    return MOXEL_OK;
}

// Removes one record from whichever frame holds it.
bool remove_record_anywhere(moxelInterp* interp, moxelVar* var) {
    // Goes from the current frame outwards through the callers and stops at the first frame that
    // gives the record up. It is needed because the target of a link may live in a different frame
    // from the link itself.
    for (moxelCallFrame* frame = interp->callframe; frame; frame = frame->parent)
        if (moxelRemoveVarRecord(interp, frame, var)) return true;
    return false;
}

// Removes whole arrays and single elements, in the order given, and returns how many went. A
// failure stops the run and sets the result to 0, but words already handled stay removed. With
// -nocomplain a name that is not found is passed over and not counted.
int sub_unset(moxelInterp* interp, int argc, char** argv, const ArrayFlags& flags) {
    bool allow_const = false;
    // A pass of its own, so that -const works for words that stand before it.
    for (int i = 2; i < argc; i++)
        if (!std::strcmp(argv[i], "-const")) allow_const = true;
    int32_t removed = 0;
    for (int i = 2; i < argc; i++) {
        const char* word = argv[i];
        if (word[0] == '-') continue;
        if (std::strchr(word, '(')) {
            std::string name, subscript;
            if (!moxelSplitElementFirstCloseOfWord(word, &name, &subscript)) {
                moxelReportError(interp, "%s %s: %s Syntax error at level %i in %s\r\n", argv[0], argv[1], word,
                                 moxelFrameLevel(interp), moxelProcName(interp));
                moxelSetResult(interp, "0", 0);
                return MOXEL_ERROR;
            }
            char unset_word[] = "unset";
            char nocomplain[] = "-nocomplain";
            char const_word[] = "-const";
            // Single elements are left to the unset command. The list ends with a null pointer
            // that is not counted, which is why size() - 1 is passed as the word count.
            std::vector<char*> unset_argv = {unset_word, const_cast<char*>(word)};
            if (!flags.complain) unset_argv.push_back(nocomplain);
            if (allow_const) unset_argv.push_back(const_word);
            unset_argv.push_back(nullptr);
            int code = moxelCommandUnset(interp, static_cast<int>(unset_argv.size() - 1), unset_argv.data(), nullptr);
            // The return code alone is not enough: the unset command must also report 1 as its
            // result before the element is counted as removed.
            bool ok = code == MOXEL_OK && interp->result && !std::strcmp(interp->result, "1");
            if (ok) {
                removed++;
            } else if (flags.complain) {
                moxelSetResult(interp, "0", 0);
                return MOXEL_ERROR;
            }
            continue;
        }

        const char* bare = word;
        moxelCallFrame* frame = interp->callframe;
        // A leading :: is cut off and the name is looked up in frame 0 instead of the current one.
        // If nothing follows the two colons, bare is empty and the word is treated as not found.
        if (bare[0] == ':' && bare[1] == ':') {
            bare += 2;
            frame = moxelGetCallFrame(interp, 0);
        }
        moxelVar* record = frame && *bare ? moxelFindVarInFrame(frame, bare) : nullptr;
        if (!record) {
            if (!flags.complain) continue;
            moxelSetResult(interp, "0", 0);
            if (gated(flags))
                moxelReportError(interp, "%s %s: No such array '%s' at level %i in %s\r\n", argv[0], argv[1], word,
                                 moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // A link to one element stands for a plain value: only the link goes.
        moxelVar* target = record->subscript ? record : moxelVarTarget(record);
        if (target->is_constant && flags.complain && !allow_const) {
            moxelSetResult(interp, "0", 0);
            if (g_verbose || g_debug)
                moxelReportError(interp, "%s: Can't unset a const '%s' at level %i in %s\r\n", argv[0], word,
                                 moxelFrameLevel(interp), moxelProcName(interp));
            return MOXEL_ERROR;
        }
        if (target->type == VAR_ARRAY || target->type == VAR_AUTO) {
            // The pointer is cleared right after the delete because the record lives on until the
            // calls below, which must not meet a table that has already been freed.
            delete target->table;
            target->table = nullptr;
            target->type = VAR_AUTO;
        }
        target->is_constant = 0;
        bool ok;
        if (target->type == VAR_STRUCT) {
            // Structures have their own removal routine, which takes the name as written, with any
            // :: still on it.
            ok = moxelUnsetStruct(interp, word, 0) == 0;
        } else {
            // The link goes first, from the frame it was found in; its target may sit in another
            // frame and is looked for afterwards.
            ok = moxelRemoveVarRecord(interp, frame, record) != 0;
            // Through a link (global, upvar) the array itself goes as well.
            if (ok && target != record) remove_record_anywhere(interp, target);
        }
        if (!ok) {
            moxelSetResult(interp, "0", 0);
            return MOXEL_ERROR;
        }
        removed++;
    }
    return result_number(interp, removed);
}

// Prints an array for diagnosis. The plain form leaves the output to the table's own dump;
// -integer prints the elements whose subscripts are 0, 1, 2 and so on.
int sub_walk(moxelInterp* interp, int argc, char** argv) {
    bool integer = false, bare = false;
    int32_t limit = 0;
    for (int i = 3; i < argc; i++) {
        const char* w = argv[i];
        if (!std::strcmp(w, "-integer")) {
            integer = true;
            // Reading stops at -integer, so a limit has to stand before it: array walk a 5
            // -integer.
            break;
        }
        if (!std::strcmp(w, "-bare")) bare = true;
        else if (!is_flag_word(w)) limit = std::max<int32_t>(atol32(w), 0);
    }
    moxelVar* var = table_var(interp, argv[2]);
    if (!var) {
        moxelReportError(interp, "%s %s: Variable '%s' not found at level %i in %s\r\n", argv[0], argv[1], argv[2],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!integer) {
        var->table->dump(limit, 0, bare ? 1 : 0);
        return MOXEL_OK;
    }
    int32_t count = var->table->count();
    ConsolePrintf("ARRAY WALK: %s (%" PRId32 " elements)\r\n\r\n", argv[2], count);
    // A limit of 0, or one not below the element count, means the full count. The bound counts
    // elements, not the highest subscript: with subscripts 0, 1 and 5 the count is 3, so 0, 1 and
    // 2 are tried.
    int32_t end = limit >= 1 && limit < count ? limit : count;
    term_stream* out = term_stream_get(TERM_STDOUT);
    for (int32_t i = 0; i < end; i++) {
        Number sub(i);
        char* value = nullptr;
        // A gap in the numbering is skipped without printing a line.
        if (!var->table->get(sub.text, &value)) continue;
        // The value goes out whole, however long.
        ConsolePrintf("%" PRId32 ":\t'", i);
        if (value) term_write(out, value, std::strlen(value));
        ConsolePrintf("'\r\n");
    }
    return MOXEL_OK;
}

// Returns one element. The fallback answers for a missing element, and with -nocomplain also for a
// missing array; a variable that exists but has no table is an error either way.
int sub_item(moxelInterp* interp, int argc, char** argv, const ArrayFlags& flags) {
    bool nocase = flags.nocase;
    const char* fallback = "";
    for (int i = 2; i < argc; i++) {
        // Words from the fifth on can be the fallback, and the last one that is not a flag is
        // taken.
        if (!std::strcmp(argv[i], "-nocase")) nocase = true;
        else if (i >= 4 && !is_flag_word(argv[i])) fallback = argv[i];
    }
    moxelVar* var = moxelGetVar(interp, argv[2], -1);
    if (!var) {
        if (!flags.complain) {
            moxelSetResult(interp, fallback, 0);
            return MOXEL_OK;
        }
        moxelSetResult(interp, "", 0);
        if (gated(flags))
            moxelReportError(interp, "%s %s: Array '%s' not found (Use -nocomplain) at level %i in %s\r\n", argv[0],
                             argv[1], argv[2], moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!var->table) {
        moxelSetResult(interp, "", 0);
        moxelReportError(interp, "array item: Empty variable at level %i in %s\r\n", moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    char* value = nullptr;
    bool found = nocase ? var->table->find_key_linear(argv[3], &value, 1) != 0 : var->table->get(argv[3], &value) != 0;
    // An element found with a null value gives an empty result, not the fallback, because it does
    // exist.
    moxelSetResult(interp, found ? (value ? value : "") : fallback, 0);
    return MOXEL_OK;
}

// Searches by value and returns the subscript of the match. No match is not an error: the result
// is empty. In array find a red 2 -length 3 the occurrence is 2 and the prefix is 3.
int sub_find(moxelInterp* interp, int argc, char** argv) {
    bool nocase = false;
    int32_t prefix = 0, occurrence = 0;
    for (int i = 4; i < argc; i++) {
        if (equal_nocase(argv[i], "-nocase")) {
            nocase = true;
        } else if (!std::strcmp(argv[i], "-length") && i + 1 < argc) {
            // The index moves on as well, so the number is not read again as a word of its own.
            prefix = std::max<int32_t>(atol32(argv[++i]), 0);
        } else if (i == 4 && argv[i][0] != '-') {
            occurrence = std::max<int32_t>(atol32(argv[i]), 0);
        }
    }
    moxelVar* var = table_var(interp, argv[2]);
    if (!var) {
        moxelReportError(interp, "%s %s: Array '%s' not found at level %i in %s\r\n", argv[0], argv[1], argv[2],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* key = var->table->find_value(argv[3], nocase ? 1 : 0, prefix, occurrence);
    moxelSetResult(interp, key ? key : "", 0);
    return MOXEL_OK;
}

// Writes one or more lists under consecutive numbers. With -base 10 and the lists {x y} and {z},
// the first fills 10 and 11, written becomes 2, and the second starts at 12.
int sub_setint(moxelInterp* interp, int argc, char** argv) {
    bool is_const = false, nocase = false;
    int32_t base = 0;
    // Positions are kept instead of pointers so that the error report can name the argument that
    // failed.
    std::vector<int> lists;
    for (int i = 3; i < argc; i++) {
        const char* w = argv[i];
        if (!std::strcmp(w, "-const")) is_const = true;
        else if (!std::strcmp(w, "-nocase")) nocase = true;
        else if (!std::strcmp(w, "-base") && i + 1 < argc) base = std::max<int32_t>(atol32(argv[++i]), 0);
        else if (!is_flag_word(w)) lists.push_back(i);
    }
    // moxelCommandArray has made sure there are at least four words, so argv[3] exists.
    if (!argv[3][0]) {
        moxelReportError(interp, "%s %s: Requires at least 1 list item at level %i in %s\r\n", argv[0], argv[1],
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    int64_t written = 0;
    for (int index : lists) {
        int count = 0;
        // Constant only once every list is in: a constant array takes no further lists.
        int code = moxelArraySetInt(interp, argv[2], argv[index], &count, add32(base, written), 0, nocase ? 1 : 0);
        if (code != 0) {
            moxelReportError(interp, "%s %s: Error setting '%s' using '%.40s'... (arg %i) at level %i in %s\r\n",
                             argv[0], argv[1], argv[2], argv[index], index, moxelFrameLevel(interp), moxelProcName(interp));
            return code;
        }
        written += count;
    }
    if (is_const) moxelSetVarConstant(interp, argv[2]);
    return MOXEL_OK;
}

// Copies source elements 0 to n - 1 behind the elements of the target. With 3 elements in the
// target and n = 2, source 0 and 1 go to subscripts 3 and 4 and the result is 5. The start is the
// element count, so this suits arrays numbered from 0 without gaps.
int sub_append(moxelInterp* interp, int argc, char** argv) {
    const char* name = argv[2];
    const char* source = argv[3];
    moxelVar* src = table_var(interp, source);
    int32_t source_count = src ? src->table->count() : 0;
    // Fixed before the first write, so appending an array to itself copies the elements it had at
    // the start and then ends.
    int32_t n = source_count;
    if (argc > 4) {
        int32_t wanted = atol32(argv[4]);
        // A number outside 1 to source_count - 1 changes nothing, and the whole source is copied.
        if (wanted >= 1 && wanted <= source_count - 1) n = wanted;
    }
    moxelVar* dst = table_var(interp, name);
    int32_t c = dst ? dst->table->count() : 0;
    for (int32_t i = 0; i < n; i++) {
        Number from(i);
        char* value = nullptr;
        // A copy: the write may land in the same table.
        std::string text = moxelGetArrayElement(interp, source, from.text, &value, 0) && value ? value : "";
        Number to(add32(c, i));
        if (moxelSetArrayElement(interp, name, to.text, text.c_str(), 0, 0, 0) != 0) return MOXEL_ERROR;
    }
    return result_number(interp, add32(c, n));
}

// Fills count consecutive subscripts with one value. array blank a 3 x -start 10 writes x to 10,
// 11 and 12; without a value word the elements are empty.
int sub_blank(moxelInterp* interp, int argc, char** argv) {
    int32_t count = std::max<int32_t>(atol32(argv[3]), 0);
    // The fifth word is the value unless it is -start itself, so the value may be left out while a
    // start is given.
    const char* value = argc > 4 && std::strcmp(argv[4], "-start") != 0 ? argv[4] : "";
    int32_t start = 0;
    for (int i = 4; i + 1 < argc; i++) {
        if (!std::strcmp(argv[i], "-start")) {
            start = std::max<int32_t>(atol32(argv[i + 1]), 0);
            break;
        }
    }
    if (count < 1) return MOXEL_OK;
    int32_t written = 0;
    int code = MOXEL_OK;
    for (int32_t i = 0; i < count; i++) {
        Number sub(add32(start, i));
        if (moxelSetArrayElement(interp, argv[2], sub.text, value, 0, 0, 0) != 0) {
            code = MOXEL_ERROR;
            break;
        }
        written++;
    }
    // Set on failure too, so the result tells how many elements were written before the error.
    result_number(interp, written);
    return code;
}

}  // namespace

// Runs body once per element. Both iterator variables belong to the loop: they must not exist
// beforehand, because they are unset at the end and a variable of the caller's would be lost.
int moxelArrayForeach(moxelInterp* interp, int count, char** words) {
    if (count < 4) return moxelWrongArgs(interp, count, words);
    const char* array_name = words[1];
    const char* value_var = words[2];
    // Five words mean a subscript variable is present: foreach, array, value, subscript, body.
    // With four there is none, and the body is in either case the last word.
    const char* subscript_var = count == 5 ? words[3] : nullptr;
    const char* body = words[count - 1];
    if (moxelGetVar(interp, value_var, -1)) {
        moxelReportError(interp, "%s: Value iterator '%s' already exists at level %i in %s\r\n", words[0], value_var,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (subscript_var && moxelGetVar(interp, subscript_var, -1)) {
        moxelReportError(interp, "%s: Subscript iterator '%s' already exists at level %i in %s\r\n", words[0],
                         subscript_var, moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }
    moxelVar* var = moxelGetVar(interp, array_name, -1);
    if (!var || var->type != VAR_ARRAY) {
        moxelReportError(interp, "%s: '%s' is not an array at level %i in %s\r\n", words[0], array_name, moxelFrameLevel(interp),
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (!var->table) {
        moxelReportError(interp, "%s: Array '%s' does not exist at level %i in %s\r\n", words[0], array_name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return MOXEL_ERROR;
    }

    // The body may add, change or remove elements, or the array itself: the walk goes over the
    // subscripts present now and fetches each value when its turn comes.
    std::vector<std::string> keys;
    // The copies are made with containers that throw when memory runs out; the exception is turned
    // into an error code here, before any iterator has been set.
    try {
        keys.reserve(static_cast<size_t>(std::max<int32_t>(var->table->count(), 0)));
        walk_nodes(var->table, [&](hash_node* node) { keys.emplace_back(node->key); });
    } catch (const std::bad_alloc&) {
        moxelExceptionReport("moxelArrayForeach", "out of memory");
        return MOXEL_ERROR;
    }

    // An array that has a table but no elements yields MOXEL_ERROR and the body never runs.
    // Otherwise the value here is replaced by that of each turn.
    int code = keys.empty() ? MOXEL_ERROR : MOXEL_OK;
    for (const std::string& key : keys) {
        // Looked up again on every turn, since the body may have removed or rebuilt the variable
        // and the earlier pointer would then be stale.
        var = moxelGetVar(interp, array_name, -1);
        if (!var || var->type != VAR_ARRAY || !var->table) break;
        char* value = nullptr;
        if (!var->table->get(key.c_str(), &value)) continue;  // removed by the body
        // Copied before any variable is written, so the text does not depend on the table's
        // storage during the assignments.
        std::string value_text = value ? value : "";
        if (moxelSetVar(interp, value_var, value_text.c_str()) != 0 ||
            (subscript_var && moxelSetVar(interp, subscript_var, key.c_str()) != 0)) {
            code = MOXEL_ERROR;
            break;
        }
        // An error or a return from the body leaves the loop with its code unchanged, while break
        // counts as a normal end. All of these ways out pass through the unset calls below.
        code = moxelEval(interp, body, 0);
        if (code == MOXEL_OK || code == MOXEL_CONTINUE) {
            code = MOXEL_OK;
            continue;
        }
        if (code == MOXEL_BREAK) code = MOXEL_OK;
        break;
    }
    moxelUnsetVar(interp, value_var);
    if (subscript_var) moxelUnsetVar(interp, subscript_var);
    return code;
}

// Entry point of the command. It reads the shared flags, then compares the subcommand word in turn
// and hands over the untouched argument list, so each subcommand still sees the flag words and has
// to skip them itself.
int moxelCommandArray(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    ArrayFlags flags;
    for (int i = 1; i < argc; i++) {
        if (equal_nocase(argv[i], "-nocomplain")) flags.complain = false;
        else if (equal_nocase(argv[i], "-pair")) flags.pair = true;
        else if (equal_nocase(argv[i], "-nocase")) flags.nocase = true;
    }
    const char* sub = argv[1];
    if (equal_nocase(sub, "create")) return sub_create(interp, argc, argv);
    // Compares the first five characters, with case, so exist and exists both match.
    if (!std::strncmp(sub, "exist", 5) || equal_nocase(sub, "is_set")) return sub_exist(interp, argv);
    if (equal_nocase(sub, "get")) return sub_get_names(interp, argc, argv, flags, true);
    if (equal_nocase(sub, "names")) return sub_get_names(interp, argc, argv, flags, false);
    if (equal_nocase(sub, "size")) return sub_size(interp, argv);
    if (equal_nocase(sub, "trim")) return sub_trim(interp, argc, argv);
    if (equal_nocase(sub, "sort")) return sub_sort_list(interp, argc, argv, flags, true);
    if (equal_nocase(sub, "list")) return sub_sort_list(interp, argc, argv, flags, false);
    // Shifted by one word because the function expects foreach itself as words[0]; the set call
    // below is shifted for the same reason.
    if (equal_nocase(sub, "foreach")) return moxelArrayForeach(interp, argc - 1, argv + 1);
    if (equal_nocase(sub, "statistics")) return sub_statistics(interp, argv, flags);
    if (equal_nocase(sub, "unset")) return sub_unset(interp, argc, argv, flags);
    if (equal_nocase(sub, "walk")) return sub_walk(interp, argc, argv);

    // These read argv[3] without a check of their own, so the word count is tested here before any
    // of them runs. A new subcommand that needs a fourth word belongs in this list.
    static const char* const kNeedValue[] = {"item", "find", "set", "setint", "append", "blank"};
    bool known = false;
    for (const char* word : kNeedValue) known = known || equal_nocase(sub, word);
    if (known && argc < 4) return moxelWrongArgs(interp, argc, argv);
    if (equal_nocase(sub, "item")) return sub_item(interp, argc, argv, flags);
    if (equal_nocase(sub, "find")) return sub_find(interp, argc, argv);
    if (equal_nocase(sub, "set")) return moxelCommandArraySet(interp, argc - 1, argv + 1, nullptr);
    if (equal_nocase(sub, "setint")) return sub_setint(interp, argc, argv);
    if (equal_nocase(sub, "append")) return sub_append(interp, argc, argv);
    if (equal_nocase(sub, "blank")) return sub_blank(interp, argc, argv);

    // Reached by a subcommand word that matched nothing above.
    moxelReportError(interp, "array %s: Not implemented at level %i in %s\r\n", sub, moxelFrameLevel(interp), moxelProcName(interp));
    return MOXEL_ERROR;
}
