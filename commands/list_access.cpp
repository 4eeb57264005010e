// list_access.cpp -- list commands that read a list without changing it.
#include "commands/list_access.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "core/list_text.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "lib/strings.h"

namespace {

// Maps a null text to the empty string, so callers can hand over whatever they have without
// testing it first.
void set_result(moxelInterp* interp, const char* text) { moxelSetResult(interp, text ? text : "", 0); }

// The last split of one reader, kept by content: a loop that reads one long list again and again
// (lindex $l $i) compares the text instead of splitting and copying every element once more.
struct SplitCache {
    // Private copy of the text that was split. Null marks an empty cache, which is how holds tells
    // "nothing kept" from "the empty list is kept".
    char* text = nullptr;
    size_t len = 0;
    char** items = nullptr;
    int count = 0;
    // The reader's report from the split, stored so that a later hit can repeat it without reading
    // the text again.
    int quote_newline = 0;

    // Selects the release routine in clear. It has to agree with the splitter used for this cache,
    // because a packed split and a plain string array are freed by different functions.
    bool packed = false;

    // Releases the split and returns to the empty state. The items go before count is zeroed,
    // since the plain release needs the count. packed is left alone because it belongs to the
    // cache, not to one split.
    void clear() {
        if (packed) moxelFreePackedItems(&items);
        else free_string_array(&items, count);
        items = nullptr;
        count = 0;
        free(text);
        text = nullptr;
        len = 0;
        quote_newline = 0;
    }
    // The lengths are compared first, so memcmp reads n bytes only when both texts have that many.
    // With no kept text the answer is false, even for an empty t.
    bool holds(const char* t, size_t n) const { return text && len == n && memcmp(text, t, n) == 0; }
};

// The two caches are separate because the two splitters may read the same text differently. A hit
// in one says nothing about the other.
SplitCache g_items_cache{.packed = true};  // moxelListItems, empty elements kept
SplitCache g_split_cache;  // moxelSplitList

// Returns the kept split when the content is the same, and otherwise replaces it. A miss frees the
// old items, so pointers from an earlier call die here. For the same reason text must not point
// into this cache's own items: clear runs before the copy is taken.
template <typename Split> int cached(SplitCache& cache, const char* text, char*** items, Split split) {
    if (!text) text = "";
    size_t n = strlen(text);
    if (!cache.holds(text, n)) {
        cache.clear();
        cache.text = moxelCopyText(text);
        cache.len = n;
        // The splitter reads the cache's own copy, so the kept items do not depend on how long the
        // caller's text lives.
        cache.count = split(cache.text, &cache.items, &cache.quote_newline);
    }
    *items = cache.items;
    return cache.count;
}

// Shown when a closing quote is glued to a line break: the list is malformed.
int quote_newline_error(moxelInterp* interp, const char* word) {
    // The report comes first and the result is set to "0" afterwards, so "0" is what stands when
    // the command returns its error.
    moxelReportError(interp, "%s: List element in quotes followed by \"\\r\\n\" instead of space\r\n", word);
    set_result(interp, "0");
    return MOXEL_ERROR;
}

// What a value of fewer than two elements reads as at the next index: its outer braces go. A
// single quoted element loses its quotes instead, so that what list wrote reads back.
char* single_element(const char* text) {
    // p only peeks past leading blanks to find a quote. Both branches below work on the full text,
    // and either way the caller gets a heap copy to free.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (*p == '"') {
        char** items = nullptr;
        int n = moxelListItems(text, &items, nullptr, 0, 1);
        // Only a text that is exactly one quoted element takes this way out: "a b" in quotes gives
        // a b. With another count the split is dropped and the braces are handled below.
        if (n == 1) {
            char* element = moxelCopyText(items[0]);
            free_string_array(&items, n);
            return element;
        }
        free_string_array(&items, n);
    }
    char* copy = moxelCopyText(text);
    moxelStripBraces(copy);
    return copy;
}

// Option words of lsearch are matched without regard to letter case.
bool is_option(const char* word, const char* name) { return strcasecmp(word, name) == 0; }

// Exact mode compares the whole element and gives characters such as * no special meaning.
// Otherwise pattern is a wildcard pattern.
bool element_matches(const char* element, const char* pattern, bool exact, bool nocase) {
    if (exact) return nocase ? strcasecmp(element, pattern) == 0 : strcmp(element, pattern) == 0;
    return WildcardMatch(element, pattern, nocase ? 1 : 0) != 0;
}

}  // namespace

// The report is read from the cache after the lookup rather than from the splitter, so a hit tells
// the caller the same as the miss that filled it.
int moxelCachedListItems(const char* text, char*** items, int* quote_newline) {
    int n = cached(g_items_cache, text, items, [](const char* t, char*** out, int* qn) {
        return moxelListItemsPacked(t, out, qn);
    });
    if (quote_newline) *quote_newline = g_items_cache.quote_newline;
    return n;
}

int moxelCachedSplitList(const char* text, char*** items) {
    return cached(g_split_cache, text, items, [](const char* t, char*** out, int* qn) {
        *qn = 0;
        return moxelSplitList(t, out, 0);
    });
}

// Frees both splits. Items borrowed from either cache are invalid afterwards.
void moxelListCacheClear() {
    g_items_cache.clear();
    g_split_cache.clear();
}

namespace {

// The elements of word i as moxelCachedListItems gives them; a word that is a variable's own
// text uses the split kept with that variable, so a loop over one list finds it at no cost.
int word_items(char** argv, int i, char*** items, int* quote_newline) {
    // Finds the variable the word came from, if there is one. The test that follows compares
    // addresses, not contents: the kept split is used only if the word is the variable's value
    // buffer itself.
    moxelVar* var = moxelWordSource(argv, i);
    if (var && var->value == argv[i]) {
        if (moxelListSplit* split = moxelVarListSplit(var)) {
            *items = split->items;
            if (quote_newline) *quote_newline = split->quote_newline;
            return split->count;
        }
    }
    // For a word with another origin, or a variable that yields no split, the content cache does
    // the work.
    return moxelCachedListItems(argv[i], items, quote_newline);
}

}  // namespace

int32_t moxelListFind(const char* list, const char* pattern, int exact, int nocase) {
    // An empty list has no elements to match, so it answers -1 without disturbing the cached
    // split.
    if (!list || !*list || !pattern) return -1;
    char** items = nullptr;
    // The items are borrowed from the cache. That holds through the loop because matching an
    // element does not use the cache.
    int n = moxelCachedListItems(list, &items, nullptr);
    for (int i = 0; i < n; ++i)
        if (element_matches(items[i], pattern, exact != 0, nocase != 0)) return i;
    return -1;
}

// ---- lindex -----------------------------------------------------------------------------------------

namespace {

// 1 to 18 decimal digits: a word the index reader would take as one number, as it stands.
bool plain_index_word(const char* w) {
    // Counting stops at 19, so a longer number ends with n at 19 and is refused. Eighteen nines,
    // 999999999999999999, still fit in an int64_t, while nineteen digits may not.
    int n = 0;
    while (w[n] >= '0' && w[n] <= '9' && n < 19) ++n;
    return n > 0 && n < 19 && w[n] == '\0';
}

}  // namespace

// Walks down into the list one index at a time. Each index word may itself be a list of indexes,
// so the words 1 2 and the single word {1 2} take the same path. The end form is handled
// separately before that walk.
int moxelCommandLIndex(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    if (argc == 2) {
        set_result(interp, argv[1]);
        return MOXEL_OK;
    }
    int quote_newline = 0;
    char** items = nullptr;
    if (strncasecmp(argv[2], "end", 3) == 0) {
        int count = word_items(argv, 1, &items, &quote_newline);
        // The flag is tested before the count, so a malformed list is reported instead of being
        // read as far as it went.
        if (quote_newline) return quote_newline_error(interp, argv[0]);
        if (count == 0) {
            set_result(interp, "");
            return MOXEL_OK;
        }
        int64_t index = count - 1;
        // With 5 elements, end-1 gives 5 - 1 - 1 = 3. A result outside the list is pulled to the
        // nearest element: end-9 gives -5 and becomes 0.
        if (argv[2][3] == '-') {
            index = static_cast<int64_t>(count) - 1 - atoi64(argv[2] + 4);
            if (index < 0) index = 0;
            if (index > count - 1) index = count - 1;
        }
        set_result(interp, items[index]);
        return MOXEL_OK;
    }

    // The current value: borrowed from the cache while it is the whole list, else our own copy.
    // A variable's own text walks its kept split instead: each level an element of the one above,
    // its split made when a further index reaches it.
    const char* current = argv[1];
    // The heap text behind current, or null while current is borrowed from argv, the cache or a
    // variable's split. Each exit of the walk has to free it.
    char* owned = nullptr;
    // True while current is still the list word itself. Only then may the content cache be used
    // for it.
    bool top = true;
    // kept is the split of current when a variable holds one. After a step down, kept_parent and
    // kept_index name the element instead, and its split is made only if another index follows.
    moxelListSplit* kept = nullptr;
    moxelListSplit* kept_parent = nullptr;
    int kept_index = -1;
    if (moxelVar* var = moxelWordSource(argv, 1); var && var->value == argv[1]) kept = moxelVarListSplit(var);
    // Makes a new heap text the current value and leaves the borrowed route. The argument is built
    // before the call, so it may be derived from the old current, which is freed here.
    auto become = [&](char* text) {
        free(owned);
        owned = text;
        current = text;
        top = false;
        kept = kept_parent = nullptr;
    };
    int code = MOXEL_OK;
    for (int w = 2; w < argc && code == MOXEL_OK; ++w) {
        // An index word of plain digits is its one index, as the reader would find it.
        char* plain[1] = {argv[w]};
        // A plain word points at the one-element array on the stack and needs no split. This is
        // also why release_indexes must leave it alone.
        bool is_plain = plain_index_word(argv[w]);
        char** indexes = is_plain ? plain : nullptr;
        int ni = is_plain ? 1 : moxelListItems(argv[w], &indexes, &quote_newline, 0, 1);
        auto release_indexes = [&] {
            if (!is_plain) free_string_array(&indexes, ni);
        };
        if (quote_newline) {
            release_indexes();
            free(owned);
            return quote_newline_error(interp, argv[0]);
        }
        // An index word without elements selects nothing, so the list word comes back as it was
        // passed.
        if (ni == 0) {
            free(owned);
            set_result(interp, argv[1]);
            return MOXEL_OK;
        }
        // A word that does not begin with a number fails with an empty result, and no message is
        // reported here.
        if (!is_numeric_text(indexes[0])) {
            release_indexes();
            free(owned);
            set_result(interp, "");
            return MOXEL_ERROR;
        }
        for (int k = 0; k < ni; ++k) {
            // An empty value has no elements, so further indexes leave it empty.
            if (!*current) break;
            if (kept_parent) {
                kept = moxelInnerListSplit(kept_parent, kept_index);
                kept_parent = nullptr;
            }
            // Set only when this step makes a split of its own. Items from a variable or from the
            // cache are borrowed and leave it null.
            char** fresh = nullptr;
            int count;
            moxelListSplit* here = kept;
            if (here) {
                items = here->items;
                count = here->count;
                quote_newline = here->quote_newline;
            } else if (top) {
                count = moxelCachedListItems(current, &items, &quote_newline);
            } else {
                // Inner levels are split privately, so the cache keeps the outer list and the next
                // lindex on the same list still hits.
                count = moxelListItems(current, &fresh, &quote_newline, 0, 1);
                items = fresh;
            }
            // -1 is a marker local to this function. It ends both loops, lets release_indexes run
            // on the way out, and is turned into the reported error after the loop.
            if (quote_newline) {
                free_string_array(&fresh, count);
                code = -1;
                break;
            }
            // With fewer than two elements there is nothing to choose from, so the index value is
            // not looked at. The value loses one layer of braces or quotes, the rest of this index
            // word is skipped, and the next word continues from there.
            if (count < 2) {
                free_string_array(&fresh, count);
                become(single_element(current));
                break;
            }
            int64_t index = atoi64(indexes[k]);
            // An index outside the list gives the empty text, not an error.
            if (index < 0 || index >= count) {
                free_string_array(&fresh, count);
                become(moxelCopyText(""));
                break;
            }
            if (here) {
                // Borrowed from the split, which nothing here changes.
                free(owned);
                owned = nullptr;
                current = items[index];
                top = false;
                kept = nullptr;
                kept_parent = here;
                kept_index = static_cast<int>(index);
                continue;
            }
            // Copied before the split is freed, since the element may live in fresh.
            char* element = moxelCopyText(items[index]);
            free_string_array(&fresh, count);
            become(element);
        }
        release_indexes();
    }
    if (code == -1) {
        free(owned);
        return quote_newline_error(interp, argv[0]);
    }
    // The result is set before the free because current may point to owned.
    set_result(interp, current);
    free(owned);
    return MOXEL_OK;
}

// ---- llength, lcount ----------------------------------------------------------------------------------

bool moxelListReadsOnly(int, char**) { return true; }

int moxelCommandLLength(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // A variable's own text: the split it keeps (lindex made it), else a count without a split, so
    // that counting many long lists does not keep a split of each.
    moxelVar* var = moxelWordSource(argv, 1);
    // The split_of test asks whether the split already exists. Without it the call below would
    // make one for a list that is merely being counted.
    if (var && var->value == argv[1] && var->split_of == var->value) {
        if (moxelListSplit* split = moxelVarListSplit(var)) {
            moxelSetResultInt(interp, split->count);
            return MOXEL_OK;
        }
    }
    size_t n = strlen(argv[1]);
    int count;
    // A split that is already cached gives the count at once. Otherwise the list is counted
    // without filling the cache, which leaves the kept list in place for lindex.
    if (g_items_cache.holds(argv[1], n)) {
        char** items = nullptr;
        count = moxelCachedListItems(argv[1], &items, nullptr);
    } else {
        count = moxelListLength(argv[1]);
    }
    moxelSetResultInt(interp, count);
    return MOXEL_OK;
}

int moxelCommandLCount(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool use_var = false;
    for (int i = 2; i < argc; ++i)
        if (strcmp(argv[i], "-var") == 0) use_var = true;
    const char* text = argv[1];
    if (use_var) {
        // With -var the first word is a variable's name and not the list.
        moxelVar* var = moxelGetVar(interp, argv[1], -1);
        if (!var) {
            moxelReportError(interp, "%s: Value not found at level %i in %s\r\n", argv[0], interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        text = var->value ? var->value : "";
        // The trailing separators go from the value itself; a constant keeps its value.
        if (var->value && !var->is_constant && var->size <= 0) {
            size_t n = moxelVarTextLength(var);
            size_t before = n;
            while (n && strchr(" \t\r\n", var->value[n - 1])) --n;
            // The value is written only if something was cut: "a b" followed by a blank and a line
            // feed goes from length 5 to 3. Links are refreshed after the cut so that they see the
            // shorter text, and the new length is recorded last.
            if (n != before) {
                var->value[n] = '\0';
                if (var->parent) moxelRefreshLinks(var);
                moxelVarKnowTextLength(var, n);
            }
        }
    }
    // Trailing separators never make an element of their own, so counting needs no trimmed copy.
    moxelSetResultInt(interp, moxelSplitList(text, nullptr, 1));
    return MOXEL_OK;
}

// ---- lrange -------------------------------------------------------------------------------------------

int moxelCommandLRange(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    int32_t first = atol32(argv[2]);
    if (!argv[1][0]) {
        set_result(interp, "{}");
        return MOXEL_OK;
    }
    char** items = nullptr;
    int count = moxelCachedSplitList(argv[1], &items);
    int32_t last;
    // With 4 elements end is 3 and end-1 is 2. Going back past the start gives 0.
    if (strncmp(argv[3], "end", 3) == 0) {
        int64_t value = static_cast<int64_t>(count) - 1;
        if (argv[3][3] == '-') {
            value -= atoi64(argv[3] + 4);
            if (value < 0) value = 0;
            if (value > count - 1) value = count - 1;
        }
        last = static_cast<int32_t>(value);
    } else {
        last = atol32(argv[3]);
    }
    // The sum is made in 64 bits, so a last of INT32_MAX does not wrap round. Unlike lindex, a
    // position outside the list is an error here.
    if (first < 0 || static_cast<int64_t>(last) + 1 > count) {
        moxelReportError(interp, "%s: Invalid range value in %" PRId32 " %" PRId32 " at level %i in %s\r\n", argv[0],
                         first, last, interp->level, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    if (count == 0 || first > last) return MOXEL_OK;
    char* text = nullptr;
    // The slice is passed as a pointer into the cached items, and the new list is written to a
    // heap text of its own.
    if (moxelMakeListChecked(interp, argv[0], items + first, last - first + 1, &text) != MOXEL_OK) return MOXEL_ERROR;
    set_result(interp, text);
    free(text);
    return MOXEL_OK;
}

// ---- lsearch ------------------------------------------------------------------------------------------

int moxelCommandLSearch(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool exact = false, sort = false, descending = false, negate = false, nocase = false, inline_ = false,
         all = false;
    int32_t start = 0;
    int counted = 0;
    // The last two words are always the list and the pattern, even when they begin with '-'.
    for (int i = 1; i < argc - 2;) {
        const char* w = argv[i];
        // The value of -start must also lie before the last two words. Otherwise -start would
        // swallow the list.
        if (is_option(w, "-start") && i + 1 < argc - 2) {
            const char* value = argv[i + 1];
            if (value[0] == '-') {
                moxelReportError(interp, "%s: %s argument -start '%s' at level %i in %s\r\n", argv[0], "Invalid",
                                 value, interp->level, moxelProcName(interp));
                return MOXEL_ERROR;
            }
            start = atol32(value);
            if (start < 0) start = 0;
            counted += 2;
            i += 2;
            continue;
        }
        bool known = true;
        if (is_option(w, "-glob")) exact = false;
        else if (is_option(w, "-exact")) exact = true;
        else if (is_option(w, "-sort")) sort = true;
        else if (is_option(w, "-decreasing")) descending = true;
        else if (is_option(w, "-sorted") || is_option(w, "-increasing") || is_option(w, "-integer") ||
                 is_option(w, "-real") || is_option(w, "-ascii"))
            ;
        else if (is_option(w, "-not")) negate = true;
        else if (is_option(w, "-nocase")) nocase = true;
        else if (is_option(w, "-inline")) inline_ = true;
        else if (is_option(w, "-all")) all = true;
        else known = false;
        // counted covers just the words that were understood. An unknown word with a dash is
        // stepped over uncounted, so the check below fails: for -foo, a list and a pattern, argc
        // is 4, list_pos stays 1, and 4 - 1 is not 2.
        if (known) {
            ++counted;
        } else if (w[0] != '-') {
            break;
        }
        ++i;
    }
    int list_pos = 1 + counted;
    if (list_pos < argc && !argv[list_pos][0]) {
        set_result(interp, "-1");
        return MOXEL_OK;
    }
    if (argc - list_pos != 2) {
        moxelReportError(interp, "%s: Missing or malformed argument at level %i in %s\r\n", argv[0], interp->level,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    const char* pattern = argv[list_pos + 1];
    char** cached_items = nullptr;
    int count = moxelCachedListItems(argv[list_pos], &cached_items, nullptr);
    if (count == 0) {
        set_result(interp, all ? "{}" : "-1");
        return MOXEL_OK;
    }
    // A start past the end falls back to the last element: with 3 elements, -start 10 searches
    // from 2.
    if (start > count - 1) start = count - 1;
    char** items = cached_items;
    char** sorted = nullptr;
    if (sort) {
        // Sort a vector of our own: the cached split keeps the list's order.
        sorted = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(count)));
        if (!sorted) fatal_exit("FATAL: out of memory in lsearch\r\n", MOXEL_FATAL_EXIT);
        memcpy(sorted, cached_items, sizeof(char*) * static_cast<size_t>(count));
        // Only the part from start on is sorted, and only the pointers move. The strings stay
        // owned by the cache. Positions found later refer to this sorted order.
        sort_strings(sorted + start, count - start, descending ? 0 : 1, nocase ? 1 : 0);
        items = sorted;
    }
    char** selected = nullptr;
    int nselected = 0;
    std::string indexes;
    int found = -1;
    for (int i = start; i < count; ++i) {
        // One comparison serves both senses. Without -not a match of false equals negate and is
        // skipped; with -not a match of true is.
        if (element_matches(items[i], pattern, exact, nocase) == negate) continue;
        if (!all) {
            found = i;
            break;
        }
        if (inline_) {
            if (!selected) {
                selected = static_cast<char**>(malloc(sizeof(char*) * static_cast<size_t>(count - start)));
                if (!selected) fatal_exit("FATAL: out of memory in lsearch\r\n", MOXEL_FATAL_EXIT);
            }
            selected[nselected++] = items[i];
        } else {
            char buf[24];
            int n = snprintf(buf, sizeof buf, nselected ? " %d" : "%d", i);
            // The length is checked before the text grows. Only sorted needs freeing on failure,
            // because selected is filled solely under -inline.
            if (!moxelCheckValueSum(interp, indexes.size(), static_cast<size_t>(n), argv[0])) {
                free(sorted);
                return MOXEL_ERROR;
            }
            indexes += buf;
            ++nselected;
        }
    }
    if (!all) {
        if (found < 0) set_result(interp, "-1");
        else if (inline_) set_result(interp, items[found][0] ? items[found] : "{}");
        else moxelSetResultInt(interp, found);
    } else if (nselected == 0) {
        set_result(interp, "{}");
    } else if (inline_) {
        // The list is built while the selected pointers still refer to cached strings, and both
        // pointer arrays are released before the code is tested, so the error path leaves nothing
        // behind.
        char* text = nullptr;
        int code = moxelMakeListChecked(interp, argv[0], selected, nselected, &text);
        free(selected);
        free(sorted);
        if (code != MOXEL_OK) return code;
        set_result(interp, text);
        free(text);
        return MOXEL_OK;
    } else {
        set_result(interp, indexes.c_str());
    }
    free(selected);
    free(sorted);
    return MOXEL_OK;
}

// ---- in, ni -------------------------------------------------------------------------------------------

int moxelCommandIn(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // The value is compared as a value; only -glob makes it a pattern.
    bool glob = argc > 3 && strcmp(argv[3], "-glob") == 0;
    // Both options are looked for in the fourth word alone, so one call takes one of them.
    bool nocase = argc > 3 && strcmp(argv[3], "-nocase") == 0;
    bool found = moxelListFind(argv[1], argv[2], glob ? 0 : 1, nocase ? 1 : 0) >= 0;
    bool is_ni = strcmp(argv[0], "ni") == 0;
    // The two flags differ when in finds the value or when ni does not, and those are the cases
    // that answer "1".
    set_result(interp, found != is_ni ? "1" : "0");
    return MOXEL_OK;
}

// ---- lassign ------------------------------------------------------------------------------------------

int moxelCommandLAssign(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // Our own split: setting a variable may run code that reads lists through the cache.
    char** items = nullptr;
    int count = moxelListItems(argv[1], &items, nullptr, 0, 1);
    int nvars = argc - 2;
    int code = MOXEL_OK;
    for (int i = 0; i < nvars; ++i) {
        // Variables beyond the end of the list are set to "{}". A failed assignment is remembered,
        // but the remaining variables are still set.
        if (moxelSetVar(interp, argv[i + 2], i < count ? items[i] : "{}")) code = MOXEL_ERROR;
    }
    // Elements left over become the result: a b c d assigned to two variables leaves c d.
    if (code == MOXEL_OK && count > nvars) {
        char* rest = nullptr;
        code = moxelMakeListChecked(interp, argv[0], items + nvars, count - nvars, &rest);
        if (code == MOXEL_OK) set_result(interp, rest);
        free(rest);
    }
    free_string_array(&items, count);
    return code;
}

// ---- lrand --------------------------------------------------------------------------------------------

int moxelCommandLRand(moxelInterp* interp, int argc, char** argv, void*) {
    // The index drawn last under -norepeat. It is one value for the whole process, shared by calls
    // on different lists, and it is compared as a position and not as an element.
    static int32_t last_norepeat = -1;
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool norepeat = false;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "-norepeat") != 0) return moxelWrongArgs(interp, argc, argv);
        norepeat = true;
    }
    char** items = nullptr;
    int count = moxelCachedListItems(argv[1], &items, nullptr);
    if (count == 0) {
        set_result(interp, "");
        return MOXEL_OK;
    }
    int32_t r = MTRnd(0, count - 1);
    if (norepeat) {
        // One element cannot differ from itself: no drawing.
        for (int tries = 0; count > 1 && r == last_norepeat && tries < 10000000; ++tries) r = MTRnd(0, count - 1);
        // Remembered only under -norepeat, so plain draws do not affect the next comparison.
        last_norepeat = r;
    }
    set_result(interp, items[r]);
    return MOXEL_OK;
}

// ---- unwrap -------------------------------------------------------------------------------------------

int moxelCommandUnwrap(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    const char* s = argv[1];
    while (*s == ' ' || *s == '\t') ++s;
    size_t n = strlen(s);
    while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
    // At least two characters are required, so a lone brace is not taken for both ends of a pair.
    // One pair goes, and blanks inside it stay: a {b c} with blanks around it gives b c.
    if (n >= 2 && s[0] == '{' && s[n - 1] == '}') {
        ++s;
        n -= 2;
    }
    char* text = static_cast<char*>(malloc(n + 1));
    if (!text) fatal_exit("FATAL: out of memory in unwrap\r\n", MOXEL_FATAL_EXIT);
    memcpy(text, s, n);
    text[n] = '\0';
    set_result(interp, text);
    free(text);
    return MOXEL_OK;
}
