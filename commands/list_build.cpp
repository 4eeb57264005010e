// list_build.cpp -- list commands that build, edit and sort lists.
#include "commands/list_build.h"

#include <malloc.h>
#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/list_form.h"
#include "core/list_text.h"
#include "core/element_names.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Sets the result to a heap text (NULL: the empty text) and frees it.
void take_result(moxelInterp* interp, char* text) {
    // Takes ownership of text: the caller must not use or free it afterwards.
    moxelSetResult(interp, text ? text : "", 0);
    free(text);
}

// The element vector as moxelMakeList writes it (NULL when empty) in *out; MOXEL_ERROR (reported)
// when the text would pass the value limit.
int make_list(moxelInterp* interp, const char* command, const std::vector<char*>& words, char** out) {
    *out = nullptr;
    // No words is a success with a null text. Callers tell it from a failure by the return code,
    // not by the pointer.
    if (words.empty()) return MOXEL_OK;
    return moxelMakeListChecked(interp, command, const_cast<char**>(words.data()), static_cast<int>(words.size()),
                                out);
}

// make_list into the result.
int list_result(moxelInterp* interp, const char* command, const std::vector<char*>& words) {
    // The words are only borrowed. Whoever split them frees them after this returns, on success
    // and on failure alike.
    char* text = nullptr;
    if (make_list(interp, command, words, &text) != MOXEL_OK) return MOXEL_ERROR;
    take_result(interp, text);
    return MOXEL_OK;
}

// After a command changed a value in place: a binary value keeps counting its bytes, and a link
// carries the change to its target.
void value_changed(moxelVar* var) {
    // The remembered length is tied to the address of the value. An edit in place keeps that
    // address, so the memory has to be dropped by hand or a stale length would still look valid.
    var->text_len_of = nullptr;
    // A kept split or form describes the old text and goes for the same reason.
    if (moxelVarKeepsSplit(var)) moxelDropVarSplit(var);
    if (var->size > 0) var->size = var->value ? static_cast<int>(std::min<size_t>(strlen(var->value), INT32_MAX)) : 0;
    // This comes last, so that links are refreshed from a variable whose own fields are already
    // settled.
    if (var->parent) moxelRefreshLinks(var);
}

// Takes ownership of text. The old value is freed first, so text must not point into it.
void replace_value(moxelVar* var, char* text) {
    free(var->value);
    var->value = text;
    value_changed(var);
}

}  // namespace

// ---- list, args -------------------------------------------------------------------------------------

int moxelCommandList(moxelInterp* interp, int argc, char** argv, void*) {
    char* text = nullptr;
    if (moxelMakeListChecked(interp, argv[0], argv + 1, argc - 1, &text) != MOXEL_OK) return MOXEL_ERROR;
    take_result(interp, text);
    return MOXEL_OK;
}

// ---- lappend ----------------------------------------------------------------------------------------

int moxelCommandLAppend(moxelInterp* interp, int argc, char** argv, void*) {
    // The evaluator allows this call to leave its result standing for the variable's value, so
    // that appending to a long list does not copy the list into the result every time.
    bool defer = interp->result_defer_ok != 0;
    // Cleared before the first return, so the permission covers this call alone and cannot leak
    // into a later command.
    interp->result_defer_ok = 0;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* name = argv[1];
    moxelVar* var = moxelGetVar(interp, name, -1);
    std::string array, subscript;
    // Tried only when no variable has the full name, so an existing variable with that spelling
    // wins over an array element.
    if (!var && moxelSplitElementWhole(name, &array, &subscript)) {
        // An array element: changed through the array, never a variable of that spelling.
        moxelVar* owner = moxelGetVar(interp, array.c_str(), -1);
        if (owner && owner->type != VAR_ARRAY) {
            moxelReportError(interp, "lappend: Can't lappend to existing var type in %s at level %i in %s\r\n", name,
                             interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        char* element = nullptr;
        moxelGetArrayElement(interp, array.c_str(), subscript.c_str(), &element, 0);
        char* added = nullptr;
        // The new words are written as list text first. The element's old text is then extended as
        // it stands, without being split.
        if (moxelMakeListChecked(interp, argv[0], argv + 2, argc - 2, &added) != MOXEL_OK) return MOXEL_ERROR;
        size_t have = element ? strlen(element) : 0;
        size_t add_len = added ? strlen(added) : 0;
        // The blank between old and new text counts only when there is old text. The check
        // precedes the copy, so a refused append changes nothing.
        if (!moxelCheckValueSum(interp, have + (have ? 1 : 0), add_len, argv[0])) {
            free(added);
            return MOXEL_ERROR;
        }
        char* text = moxelCopyText(element);
        if (*text && !append_dynamic(&text, " ", 0)) moxelOutOfMemory("list commands");
        if (!append_dynamic(&text, added ? added : "", 0)) moxelOutOfMemory("list commands");
        free(added);
        // Nonzero means the element was not stored. The text is still ours in both cases: it is
        // freed here on failure and becomes the result on success.
        if (moxelSetArrayElement(interp, array.c_str(), subscript.c_str(), text, 0, 0, 0) != 0) {
            free(text);
            moxelReportError(interp, "lappend: Can't lappend to existing var type in %s at level %i in %s\r\n", name,
                             interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        take_result(interp, text);
        return MOXEL_OK;
    }
    // Only a plain, non-constant variable may grow. This runs before the words are formatted, so
    // the error path has nothing to free.
    if (var && (var->type != VAR_AUTO || var->is_constant)) {
        moxelReportError(interp, "lappend: Can't lappend to existing var type in %s at level %i in %s\r\n", name,
                         interp->level, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Each value is written so that the readers give it back as it was. The new length is checked
    // before anything changes (a missing variable is not even created).
    char* added = nullptr;
    if (moxelMakeListChecked(interp, argv[0], argv + 2, argc - 2, &added) != MOXEL_OK) return MOXEL_ERROR;
    size_t add_len = added ? strlen(added) : 0;
    // Asks for the length through the variable, which can remember it. Together with the spare
    // room below this is what keeps repeated appends cheap.
    size_t len = var ? moxelVarTextLength(var) : 0;
    size_t blank = len ? 1 : 0;
    if (!moxelCheckValueSum(interp, len + blank, add_len, argv[0])) {
        free(added);
        return MOXEL_ERROR;
    }
    if (!var) {
        // The variable is created empty only now, after the length check has passed, and is then
        // looked up again to get its record.
        if (moxelSetVar(interp, name, "") == 0) var = moxelGetVar(interp, name, -1);
        if (!var) {
            free(added);
            if (g_verbose || g_debug) ConsolePrintf("lappend: variable '%s' does not exist\r\n", name);
            return MOXEL_ERROR;
        }
        // The type test is repeated because the earlier one was passed over while var was null.
        if (var->type != VAR_AUTO || var->is_constant) {
            free(added);
            moxelReportError(interp, "lappend: Can't lappend to existing var type in %s at level %i in %s\r\n",
                             name, interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    // Counts the terminator: 5 old characters, a blank and 3 new ones need 10 bytes, and the text
    // length is need - 1 = 9.
    size_t need = len + blank + add_len + 1;
    // Grow geometrically: a list built by appending costs O(n) in copies, not O(n^2).
    size_t room = var->value ? malloc_usable_size(var->value) : 0;
    // room is what the allocator really gave for the block, so the spare capacity needs no field
    // of its own in the variable.
    if (need > room) {
        // With 100 characters held and 105 bytes needed, the block grows to 150. Short lists start
        // at 64 bytes, and a large append takes exactly what it needs.
        size_t cap = std::max(need, len < 64 ? size_t{64} : len + len / 2);
        if (cap > g_moxel_value_limit + 1) cap = need;  // near the limit: no room to spare
        char* grown = static_cast<char*>(realloc(var->value, cap));
        if (!grown) moxelOutOfMemory("list commands");
        // A block that did not exist before has undefined content, so it is made an empty text at
        // once.
        if (!var->value) grown[0] = '\0';
        var->value = grown;
    }
    // Writes behind the old text without touching it. The terminator is set even when nothing was
    // added.
    char* end = var->value + len;
    if (blank) *end++ = ' ';
    if (add_len) memcpy(end, added, add_len);
    end[add_len] = '\0';
    free(added);
    // The order matters: value_changed forgets the remembered length, so the new one can be
    // recorded only afterwards.
    value_changed(var);
    moxelVarKnowTextLength(var, need - 1);
    // In the deferred case the interpreter is pointed at the variable instead of receiving the
    // text. A value with a positive size takes the ordinary way.
    if (defer && var->size <= 0) {
        interp->result_var = var;
        interp->result_type = 0;
    } else {
        moxelSetResultText(interp, var->value, need - 1);
    }
    return MOXEL_OK;
}

// ---- lset -------------------------------------------------------------------------------------------

namespace {

// A list of the m items for lset; NULL with status 4 when it would pass the value limit.
char* lset_list(char** items, int m, int* status, size_t* too_long) {
    // A null from the list writer has three possible causes, sorted out below: the text would be
    // too long, memory ran out, or there were no items. The last one is an empty list and not an
    // error.
    char* result = moxelMakeList(items, m, 0);
    if (result) return result;
    size_t n = moxelMakeListLength(items, m);
    if (n > g_moxel_value_limit || n > MOXEL_MAX_VALUE) {
        *status = 4;
        if (too_long) *too_long = n;
        return nullptr;
    }
    if (m > 0) moxelOutOfMemory("list commands");
    return moxelCopyText("");
}

}  // namespace

char* moxelLSetNested(char* text, const int32_t* path, int levels, int* current, const char* value, int* status,
                      size_t* too_long) {
    *status = 0;
    // Trim in place: leading blanks and tabs move out, trailing ones are cut.
    size_t start = strspn(text, " \t");
    // The ranges overlap, hence memmove. The extra byte carries the terminator along.
    size_t n = strlen(text + start);
    memmove(text, text + start, n + 1);
    while (n && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';

    char** items = nullptr;
    int m = moxelParseListEx(text, &items, 0);
    // Each call splits one level, changes one element and writes the level anew. Setting path 1 0
    // of a {b c} d to X first turns b c into X c, then puts that back as element 1 of the outer
    // list. text is modified while trimming, so it must be writable.
    int level = *current;
    char* result = nullptr;
    if (level + 1 >= levels) {
        // An empty path ends here with status 2. This test has to come first, since path[level]
        // does not exist then.
        if (level >= levels) *status = 2;
        else if (path[level] >= m) *status = 3;
        else {
            // The old element is freed and its slot takes a heap copy, so the release of the whole
            // array below covers the new value as well.
            free(items[path[level]]);
            items[path[level]] = moxelCopyText(value);
            result = lset_list(items, m, status, too_long);
        }
    } else if (path[level] >= m) {
        *status = 1;
    } else {
        // current is the depth shared by the whole recursion. It is raised for the inner call and
        // put back afterwards, so the caller finds it unchanged.
        ++*current;
        char* inner = moxelLSetNested(items[path[level]], path, levels, current, value, status, too_long);
        --*current;
        // A failure below leaves every level as it was.
        if (inner) {
            free(items[path[level]]);
            // The slot takes over inner, which is then freed with the array. If inner was null,
            // the status from below is passed up untouched.
            items[path[level]] = inner;
            result = lset_list(items, m, status, too_long);
        }
    }
    free_string_array(&items, m);
    return result;
}

namespace {

// The new value of lset with an index (argv[2 .. argc-2]) and a value (argv[argc-1]) applied to
// current; MOXEL_OK with the text in *out, else reported.
int lset_apply(moxelInterp* interp, int argc, char** argv, const char* current, char** out) {
    *out = nullptr;
    // Adds up the length of all index words with their blanks before joining them. An overflow
    // saturates at SIZE_MAX, which the limit check then refuses.
    size_t index_len = strlen(argv[2]);
    for (int i = 3; i < argc - 1; ++i)
        if (__builtin_add_overflow(index_len, strlen(argv[i]) + 1, &index_len)) index_len = SIZE_MAX;
    if (!moxelCheckValueSize(interp, index_len, argv[0])) return MOXEL_ERROR;
    char* index_text = moxelCopyText(argv[2]);
    for (int i = 3; i < argc - 1; ++i)
        if (!append_dynamic(&index_text, " ", 0) || !append_dynamic(&index_text, argv[i], 0)) moxelOutOfMemory("list commands");
    const char* value = argv[argc - 1];
    std::vector<int32_t> path;
    int64_t bad_index = 0;
    bool bad = false;
    // The end form names one element of the outermost list, so it yields a path of a single level.
    if (strncmp(index_text, "end", 3) == 0) {
        // Without an item pointer the parser is used just for its count.
        int count = moxelParseListEx(current, nullptr, 1);
        int64_t index = static_cast<int64_t>(count) - 1;
        bool refused = false;
        if (index_text[3] == '-') {
            int32_t back = atol32(index_text + 4);
            index -= back;
            // With 4 elements, end-1 gives 3 - 1 = 2, while end-4 gives -1 and is refused. Unlike
            // lindex, nothing is pulled back into range, as a write must not land on another
            // element. Letters after end are refused too.
            refused = back < 0 || index < 0;
        } else if (index_text[3] != '\0') {
            refused = true;
        }
        free(index_text);
        if (refused) {
            moxelReportError(interp, "%s: Invalid end argument at level %i in %s\r\n", argv[0], interp->level,
                             moxelProcName(interp));
            return MOXEL_ERROR;
        }
        // Reached by a bare end on an empty list: a count of 0 gives index -1, which is reported
        // below as an invalid index.
        if (index < 0) {
            bad = true;
            bad_index = index;
        } else {
            path.push_back(static_cast<int32_t>(index));
        }
    } else {
        char** items = nullptr;
        int n = moxelParseListEx(index_text, &items, 0);
        // Stops at the first negative index. Indexes that are too large are found later, when the
        // level they apply to has been split.
        for (int i = 0; i < n && !bad; ++i) {
            int32_t index = atol32(items[i]);
            if (index < 0) {
                bad = true;
                bad_index = index;
            }
            path.push_back(index);
        }
        free_string_array(&items, n);
        free(index_text);
    }
    if (bad) {
        moxelReportError(interp, "%s: Invalid index value %" PRId64 " at level %i in %s\r\n", argv[0], bad_index + 1,
                         interp->level, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // moxelLSetNested trims its text in place, and current may be the variable's live value, so it
    // gets a copy. A failed call therefore leaves the variable as it was.
    char* work = moxelCopyText(current);
    int level = 0, status = 0;
    size_t too_long = 0;
    *out = moxelLSetNested(work, path.data(), static_cast<int>(path.size()), &level, value, &status, &too_long);
    free(work);
    if (*out) return MOXEL_OK;
    if (status == 4) {
        // Called for its report: the length is already known to be over the limit, and too_long
        // tells how far.
        moxelCheckValueSize(interp, too_long, argv[0]);
        return MOXEL_ERROR;
    }
    // Statuses 1 to 3 come from moxelLSetNested: an index too large on the way down, no index at
    // all, and an index too large at the last level.
    const char* what = status == 1   ? "Element index > total list count"
                       : status == 2 ? "Invalid index into element list"
                       : status == 3 ? "Element index value >= list element count"
                                     : "Invalid argument";
    moxelReportError(interp, "%s: %s at level %i in %s\r\n", argv[0], what, interp->level, moxelProcName(interp));
    return MOXEL_ERROR;
}

// lset through the kept form of the variable's value (core/list_form.h): the new text without
// reading and writing the whole list, or NULL when that does not apply, and the general way then
// does the work and reports what is wrong. Indexes must be plain decimal words for it.
char* lset_through_form(moxelVar* var, int argc, char** argv, size_t* len) {
    // Links and binary values are left to the general way.
    if (var->parent || var->size > 0 || !var->value) return nullptr;
    int levels = argc - 3;
    // The words between the name and the value are the levels, so argc 5 gives 2. The upper bound
    // also protects the fixed path array.
    if (levels < 1 || levels > kListFormLevels) return nullptr;
    int32_t path[kListFormLevels];
    for (int k = 0; k < levels; ++k) {
        const char* w = argv[2 + k];
        int32_t index = 0;
        int digits = 0;
        // At most nine digits are taken, so index stays at or below 999999999 and fits in an
        // int32_t. A tenth digit is left unread and makes the next test refuse the word.
        for (; w[digits] >= '0' && w[digits] <= '9' && digits < 9; ++digits) index = index * 10 + (w[digits] - '0');
        if (digits == 0 || w[digits]) return nullptr;
        path[k] = index;
    }
    if (!var->form) {
        // Only a value that lset itself wrote gets a form: a single lset pays no more than before.
        if (var->form_of != var->value) return nullptr;
        // Built from the present text. If that fails, the mark is removed so that later calls do
        // not try again until lset has written the value once more.
        var->form = moxelNewListForm(var->value, moxelVarTextLength(var));
        if (!var->form) {
            var->form_of = nullptr;
            return nullptr;
        }
    } else if (var->form_of != var->value || var->text_len_of != var->value || var->text_len != var->form->text_len) {
        // The form no longer describes the value: the address or the length differs from what it
        // was made for. It is dropped, and the general way starts afresh.
        moxelDropVarSplit(var);
        return nullptr;
    }
    return moxelListFormSet(var->form, var->value, path, levels, argv[argc - 1], len);
}

}  // namespace

int moxelCommandLSet(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    // Clears the result first, so the forms that replace the whole value, and the failures, do not
    // leave an older result standing.
    moxelSetResult(interp, "", 0);
    const char* name = argv[1];
    // The whole value is replaced when there is no index or the single index word is empty.
    bool whole = argc == 3 || (argc == 4 && !argv[2][0]);
    std::string array, subscript;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var && moxelSplitElementWhole(name, &array, &subscript)) {
        // An array element: changed through the array, never a variable of that spelling.
        moxelVar* owner = moxelGetVar(interp, array.c_str(), -1);
        if (owner && owner->type != VAR_ARRAY) {
            moxelReportError(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n", argv[0],
                             array.c_str(), moxelVarTypeName(owner->type), interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        char* element = nullptr;
        moxelGetArrayElement(interp, array.c_str(), subscript.c_str(), &element, 0);
        char* text = nullptr;
        if (whole) {
            // The whole form does not look at the old element at all. The indexed form treats a
            // missing one as an empty list.
            text = moxelCopyText(argv[argc - 1]);
        } else if (lset_apply(interp, argc, argv, element ? element : "", &text) != MOXEL_OK) {
            return MOXEL_ERROR;
        }
        int stored = moxelSetArrayElement(interp, array.c_str(), subscript.c_str(), text, 0, 0, 0);
        // The new text is the result only for the indexed form. For a whole replacement the result
        // stays empty.
        if (stored == 0 && !whole) moxelSetResult(interp, text, 0);
        free(text);
        return stored == 0 ? MOXEL_OK : MOXEL_ERROR;
    }
    bool created = false;
    if (!var) {
        if (moxelSetVar(interp, name, "")) return MOXEL_ERROR;
        var = moxelGetVar(interp, name, -1);
        if (!var) return MOXEL_ERROR;
        // Remembered so that a failure further down can remove the variable again.
        created = true;
    }
    if (var->type != VAR_AUTO || var->is_constant) {
        // A constant is reported under its own type name, although its type field may say that it
        // is a plain variable.
        moxelReportError(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n", argv[0], name,
                         moxelVarTypeName(var->is_constant ? VAR_CONST : var->type), interp->level, moxelProcName(interp));
        return MOXEL_ERROR;
    }
    // Goes through moxelSetVar like an ordinary assignment, so no form is marked for the value.
    if (whole) return moxelSetVar(interp, name, argv[argc - 1]) ? MOXEL_ERROR : MOXEL_OK;
    size_t fast_len = 0;
    if (char* fast = lset_through_form(var, argc, argv, &fast_len)) {
        moxelListForm* form = var->form;  // describes the new text: kept across the replacement
        // Detached before replace_value, because value_changed would otherwise drop the form
        // together with the old text.
        var->form = nullptr;
        var->form_of = nullptr;
        replace_value(var, fast);
        // Recorded after the replacement, which forgets the length. The next fast lset compares
        // this length with the form's, so without it the form would be thrown away.
        moxelVarKnowTextLength(var, fast_len);
        var->form = form;
        // The value has a new address, so the mark must be renewed to match it.
        var->form_of = var->value;
        moxelSetResult(interp, var->value, 0);
        return MOXEL_OK;
    }
    char* text = nullptr;
    if (lset_apply(interp, argc, argv, var->value ? var->value : "", &text) != MOXEL_OK) {
        // A failed lset leaves things as they were: a variable it created goes again.
        if (created) moxelUnsetVar(interp, name);
        return MOXEL_ERROR;
    }
    replace_value(var, text);
    // The mark alone costs nothing. It tells lset_through_form that this text was written by lset,
    // so a second lset on it pays for building the form.
    if (!var->parent) var->form_of = var->value;  // the next lset makes its form
    moxelSetResult(interp, var->value, 0);
    return MOXEL_OK;
}

// ---- lreplace ---------------------------------------------------------------------------------------

int moxelCommandLReplace(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 4) return moxelWrongArgs(interp, argc, argv);
    char** items = nullptr;
    int n = moxelSplitList(argv[1], &items, 0);
    // Positions are resolved against the last index, n - 1. A first of -1, or one that comes out
    // negative, counts as 0.
    int32_t first = strcmp(argv[2], "-1") == 0 ? 0 : moxelEndIndex(argv[2], n - 1);
    if (first < 0) first = 0;
    // A last of -1 removes nothing: the new words go in front of the list, whatever first says.
    bool prepend = strcmp(argv[3], "-1") == 0;
    int32_t last = prepend ? 0 : moxelEndIndex(argv[3], n - 1);
    std::vector<char*> words;
    int code = MOXEL_OK;
    // An empty list has only position 0. There the new words alone form the result.
    if (!argv[1][0]) {
        if (first != 0) {
            moxelReportError(interp, "%s: List doesn't contain element %" PRId32 " at level %i in %s\r\n", argv[0],
                             first, interp->level, moxelProcName(interp));
            code = MOXEL_ERROR;
        } else {
            words.assign(argv + 4, argv + argc);
            code = list_result(interp, argv[0], words);
        }
    } else if (!prepend && first > last) {
        moxelReportError(interp, "%s: Error, start index (%" PRId32 ") > end index (%" PRId32 ") at level %i in %s\r\n",
                         argv[0], first, last, interp->level, moxelProcName(interp));
        code = MOXEL_ERROR;
    } else if (n == 0) {
        moxelReportError(interp, "%s: Failed to process arguments at level %i in %s\r\n", argv[0], interp->level,
                         moxelProcName(interp));
        code = MOXEL_ERROR;
    } else {
        // Enough for all old elements and all new words, so the vector does not have to grow while
        // it is filled.
        words.reserve(static_cast<size_t>(n + argc));
        if (prepend) {
            words.assign(argv + 4, argv + argc);
            words.insert(words.end(), items, items + n);
        } else {
            // A first beyond the end keeps the whole list, and the new words follow it. In a b c d
            // with first 1, last 2 and the word X, a is kept, X follows, and copying resumes at 3,
            // which gives a X d.
            int keep = first < n ? first : n;
            words.assign(items, items + keep);
            words.insert(words.end(), argv + 4, argv + argc);
            // The start is computed in 64 bits, so a last of INT32_MAX does not overflow. The loop
            // simply finds nothing to copy.
            for (int64_t i = static_cast<int64_t>(last) + 1; i < n; ++i) words.push_back(items[i]);
        }
        code = list_result(interp, argv[0], words);
    }
    // Freed after the list is written, because words holds borrowed pointers into items and argv.
    free_string_array(&items, n);
    return code;
}

// ---- lremove ----------------------------------------------------------------------------------------

int moxelCommandLRemove(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    bool nocase = false, all = false, use_var = false;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-nocase") == 0) nocase = true;
        else if (strcmp(argv[i], "-all") == 0) all = true;
        else if (strcmp(argv[i], "-var") == 0) use_var = true;
    }
    const char* list = argv[1];
    moxelVar* var = nullptr;
    if (use_var) {
        var = moxelGetVar(interp, argv[1], -1);
        // A missing variable, or one that is not plain, gives an empty result and no error. A
        // constant is refused below, since the command would have to change it.
        if (!var || var->type != VAR_AUTO) {
            moxelSetResult(interp, "", 0);
            return MOXEL_OK;
        }
        if (var->is_constant) {
            moxelReportError(interp, "%s: Variable '%s', object type %s not handled at level %i in %s\r\n", argv[0],
                             argv[1], moxelVarTypeName(VAR_CONST), interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
        list = var->value ? var->value : "";
    }
    if (!*list) {
        moxelSetResult(interp, "", 0);
        return MOXEL_OK;
    }
    char** items = nullptr;
    int n = moxelSplitList(list, &items, 0);
    const char* value = argv[2];
    std::vector<char*> kept;
    kept.reserve(static_cast<size_t>(n));
    bool removed = false;
    for (int i = 0; i < n; ++i) {
        bool same = nocase ? strcasecmp(items[i], value) == 0 : strcmp(items[i], value) == 0;
        // Without -all only the first match goes: removing a from a b a leaves b a. With -all it
        // leaves b.
        if (same && (all || !removed)) {
            removed = true;
            continue;
        }
        kept.push_back(items[i]);
    }
    char* text = nullptr;
    // kept borrows its strings from items, so the new text has to exist before the split is freed.
    int code = make_list(interp, argv[0], kept, &text);
    free_string_array(&items, n);
    if (code != MOXEL_OK) return code;
    // When every element was removed there is no text. The variable needs a real heap value, so an
    // empty one is made.
    if (!text) text = moxelCopyText("");
    if (var) {
        replace_value(var, text);
        var->size = static_cast<int>(std::min<size_t>(strlen(text), INT32_MAX));
        moxelSetResult(interp, var->value, 0);
    } else {
        take_result(interp, text);
    }
    return MOXEL_OK;
}

// ---- lreverse ---------------------------------------------------------------------------------------

int moxelCommandLReverse(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    char** items = nullptr;
    int n = moxelSplitList(argv[1], &items, 0);
    // A second vector of the same pointers is reversed. The strings stay owned by items and are
    // freed there.
    std::vector<char*> words(items, items + n);
    std::reverse(words.begin(), words.end());
    int code = list_result(interp, argv[0], words);
    free_string_array(&items, n);
    return code;
}

// ---- lsort ------------------------------------------------------------------------------------------

namespace {

// A sort entry: the number read from an element, and the element itself. text is borrowed from the
// split and is not freed through the key.
struct IntKey {
    int64_t key;
    char* text;
};
struct RealKey {
    double key;
    char* text;
};

}  // namespace

// Returns a heap text that the caller frees. Null means either nothing to sort or a result over
// the limit, and only too_long tells the two apart. An order of 1 sorts upwards, anything else
// downwards. integer takes precedence over real, and both over nocase.
char* moxelSortList(const char* text, uint16_t order, uint16_t nocase, uint16_t integer, uint16_t real,
                    size_t* too_long) {
    if (too_long) *too_long = 0;
    if (!text || !*text) return nullptr;
    char** items = nullptr;
    int n = moxelListItems(text, &items, nullptr, 0, 1);
    if (n == 0) return nullptr;
    bool up = order == 1;
    // Keys are read once, before the sort: the comparison then costs no parsing.
    if (integer) {
        std::vector<IntKey> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = {atoi64(items[i]), items[i]};
        // Descending order swaps the operands instead of negating the test. Equal keys then
        // compare false both ways, as the sort requires, and keep their original order in either
        // direction.
        std::stable_sort(keys.begin(), keys.end(), [up](const IntKey& a, const IntKey& b) {
            return up ? a.key < b.key : b.key < a.key;
        });
        // Puts the same pointers back in sorted order, so items still owns each string once and
        // can be freed as usual.
        for (int i = 0; i < n; ++i) items[i] = keys[static_cast<size_t>(i)].text;
    } else if (real) {
        std::vector<RealKey> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = {atof_text(items[i]), items[i]};
        std::stable_sort(keys.begin(), keys.end(), [up](const RealKey& a, const RealKey& b) {
            return up ? a.key < b.key : b.key < a.key;
        });
        for (int i = 0; i < n; ++i) items[i] = keys[static_cast<size_t>(i)].text;
    } else if (nocase) {
        std::stable_sort(items, items + n, [up](const char* a, const char* b) {
            return up ? strcasecmp(a, b) < 0 : strcasecmp(b, a) < 0;
        });
    } else {
        std::stable_sort(items, items + n, [up](const char* a, const char* b) {
            return up ? strcmp(a, b) < 0 : strcmp(b, a) < 0;
        });
    }
    char* result = moxelMakeList(items, n, 0);
    if (!result) {
        // The list writer gave nothing although there are elements. If the length it needed is
        // within the limits, memory ran out; otherwise the length is handed back for the caller to
        // report.
        size_t need = moxelMakeListLength(items, n);
        if (need <= g_moxel_value_limit && need <= MOXEL_MAX_VALUE) moxelOutOfMemory("list commands");
        if (too_long) *too_long = need;
    }
    free_string_array(&items, n);
    return result;
}

namespace {

// Includes options that change nothing, such as -ascii and -increasing, because moxelCommandLSort
// also uses this to tell where the list stands.
bool is_sort_option(const char* w) {
    static const char* const options[] = {"-descending", "-decreasing", "-increasing", "-ascending",
                                          "-nocase",     "-integer",    "-real",       "-ascii"};
    for (const char* o : options)
        if (strcasecmp(w, o) == 0) return true;
    return false;
}

}  // namespace

int moxelCommandLSort(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // The list comes first; the order of standard Tcl (options, then the list) is read as well.
    int list_pos = 1;
    // For -integer followed by a list, the first word is an option and the last is not, so the
    // last is the list. If both look like options, the first word is taken as the list.
    if (argc >= 3 && is_sort_option(argv[1]) && !is_sort_option(argv[argc - 1])) list_pos = argc - 1;
    uint16_t order = 1, nocase = 0, integer = 0, real = 0;
    for (int i = 1; i < argc; ++i) {
        if (i == list_pos) continue;
        const char* w = argv[i];
        if (strcasecmp(w, "-descending") == 0 || strcasecmp(w, "-decreasing") == 0) order = 0;
        else if (strcasecmp(w, "-nocase") == 0) nocase = 1;
        else if (strcasecmp(w, "-integer") == 0) integer = 1;
        else if (strcasecmp(w, "-real") == 0) real = 1;
    }
    const char* text = argv[list_pos];
    // A word that names a variable is replaced by that variable's value; any other word is the
    // list itself. A null value is handled in moxelSortList.
    moxelVar* var = moxelGetVar(interp, text, -1);
    if (var) text = var->value;
    size_t too_long = 0;
    char* sorted = moxelSortList(text, order, nocase, integer, real, &too_long);
    // The check is made again for its report. A too-long result has no text, so there is nothing
    // to free.
    if (too_long) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    take_result(interp, sorted);
    return MOXEL_OK;
}

// ---- join -------------------------------------------------------------------------------------------

int moxelCommandJoin(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    // An empty separator word means a blank, just like a missing one.
    const char* sep = argc > 2 && argv[2][0] ? argv[2] : " ";
    char** items = nullptr;
    int n = moxelSplitList(argv[1], &items, 0);
    std::string text;
    bool any = false, too_long = false;
    size_t sep_len = strlen(sep), want = 0;
    // Appends one piece, preceded by the separator if something came before. any is tracked apart
    // from the text's length because an empty first piece must still be followed by a separator.
    auto put = [&](const char* piece) {
        if (too_long) return;
        size_t n = strlen(piece), grown = 0;
        // Checked before the text grows: a long separator between many elements must not build
        // a text past the limit first.
        if (__builtin_add_overflow(text.size(), n + (any ? sep_len : 0), &grown)) grown = SIZE_MAX;
        if (grown > g_moxel_value_limit || grown > MOXEL_MAX_VALUE) {
            // After the first refusal later pieces are ignored, so want keeps the length that
            // first passed the limit.
            too_long = true;
            want = grown;
            return;
        }
        if (any) text += sep;
        text += piece;
        any = true;
    };
    for (int i = 0; i < n; ++i) {
        if (items[i][0] == '{') {
            // A braced group inside the element joins its own elements too.
            char** inner = nullptr;
            int m = moxelSplitList(items[i], &inner, 0);
            // An empty group inside a group contributes a single blank.
            for (int k = 0; k < m; ++k) put(strcmp(inner[k], "{}") == 0 ? " " : inner[k]);
            free_string_array(&inner, m);
        } else {
            put(items[i]);
        }
    }
    free_string_array(&items, n);
    if (too_long) return moxelCheckValueSize(interp, want, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    moxelSetResultText(interp, text.c_str(), text.size());
    return MOXEL_OK;
}

// ---- split ------------------------------------------------------------------------------------------

namespace {

// Stores pieces as name(0), name(1), ...; 0 done, else reported.
int store_pieces(moxelInterp* interp, const char* name, const std::vector<char*>& pieces) {
    // Room for the 20 digits of the largest 64-bit size and the terminator.
    char subscript[24];
    for (size_t i = 0; i < pieces.size(); ++i) {
        snprintf(subscript, sizeof subscript, "%zu", i);
        // Stops at the first piece that cannot be stored. Those stored before it remain in the
        // array.
        if (moxelSetArrayElement(interp, name, subscript, pieces[i], 0, 0, 0)) {
            moxelReportError(interp, "%s: Failed to set array %s(%s)=%s at level %i in %s\r\n", "split", name,
                             subscript, pieces[i], interp->level, moxelProcName(interp));
            return MOXEL_ERROR;
        }
    }
    return MOXEL_OK;
}

// Frees the copies made for split. The array store and the list writer only read them, so this is
// due on success and on failure.
void free_pieces(std::vector<char*>& pieces) {
    for (char* p : pieces) free(p);
    pieces.clear();
}

}  // namespace

int moxelCommandSplit(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool literal = false;
    const char* array = nullptr;
    const char* sep = nullptr;
    for (int i = 2; i < argc; ++i) {
        // The first word that is not an option is the separator, and later ones are ignored. An
        // -array without a name after it falls through to the separator test.
        if (strcmp(argv[i], "-literal") == 0) literal = true;
        else if (strcasecmp(argv[i], "-array") == 0 && i + 1 < argc) array = argv[++i];
        else if (!sep) sep = argv[i];
    }
    const char* text = argv[1];
    if (!sep && !array) {
        moxelSetResult(interp, text, 0);
        return MOXEL_OK;
    }
    // Refused before anything is stored, so pieces are not mixed with the elements of an existing
    // array.
    if (array && moxelGetVar(interp, array, -1)) {
        moxelReportError(interp, "%s: Array variable '%s' exists at level %i in %s\r\n", "split", array, interp->level,
                         moxelProcName(interp));
        return MOXEL_ERROR;
    }
    size_t len = strlen(text);
    std::vector<char*> pieces;
    int code = MOXEL_OK;
    if (!sep || !*sep) {
        // One piece per character.
        if (len == 0) {
            moxelSetResult(interp, "", 0);
            return MOXEL_OK;
        }
        if (array) {
            // Pieces are single bytes, each in a heap copy of its own.
            for (size_t i = 0; i < len; ++i) pieces.push_back(moxelCopyText(text + i, 1));
            code = store_pieces(interp, array, pieces);
            if (code == MOXEL_OK) {
                // With an array the result is the number of pieces, not a list.
                char buf[24];
                snprintf(buf, sizeof buf, "%zu", len);
                moxelSetResult(interp, buf, 0);
            }
            free_pieces(pieces);
            return code;
        }
        size_t need = len - 1;  // the blanks
        // The exact size in one pass: a blank between characters, and two more bytes for each
        // character that has to be wrapped. For a, blank, b that is 2 + 1 + 3 + 1 = 7. The set
        // must match the cases in the writing loop below, or the buffer would not fit.
        for (size_t i = 0; i < len; ++i) need += strchr("\b\t\n\r \"$\\{}", text[i]) ? 3 : 1;
        if (!moxelCheckValueSize(interp, need, "split")) return MOXEL_ERROR;
        char* out = static_cast<char*>(malloc(need + 1));
        if (!out) moxelOutOfMemory("list commands");
        char* w = out;
        for (size_t i = 0; i < len; ++i) {
            char c = text[i];
            if (i) *w++ = ' ';
            if (strchr("\b\t\n\r \"$\\", c)) {
                *w++ = '{', *w++ = c, *w++ = '}';
            } else if (c == '{' || c == '}') {
                // A lone brace cannot sit inside braces; in quotes every reader keeps it.
                *w++ = '"', *w++ = c, *w++ = '"';
            } else {
                *w++ = c;
            }
        }
        *w = '\0';
        take_result(interp, out);
        return MOXEL_OK;
    }
    // Fields between separators; empty fields count.
    size_t sep_len = strlen(sep);
    const char* field = text;
    for (const char* p = text;;) {
        // With -literal the separator is one string. Otherwise each of its characters separates on
        // its own, and strcspn stops at the terminator if none is left, which ends the loop.
        const char* hit = literal ? strstr(p, sep) : p + strcspn(p, sep);
        if (!hit || !*hit) break;
        pieces.push_back(moxelCopyText(field, static_cast<size_t>(hit - field)));
        // Steps over the separator just found, so two in a row give an empty field: a,,b split at
        // a comma yields a, the empty text and b.
        p = field = hit + (literal ? sep_len : 1);
    }
    // The rest after the last separator is a field too, even when it is empty. Hence there is at
    // least one piece.
    pieces.push_back(moxelCopyText(field));
    if (array) {
        code = store_pieces(interp, array, pieces);
    } else if (pieces.size() == 1) {
        // No separator occurred, so the text is returned unchanged and is not written as a
        // one-element list.
        moxelSetResult(interp, text, 0);
    } else {
        code = list_result(interp, "split", pieces);
    }
    free_pieces(pieces);
    return code;
}

// ---- range ------------------------------------------------------------------------------------------

int moxelCommandRange(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    int specs_end = argc;
    const char* sep = nullptr;
    // The separator option is recognised only as the last two words, and at least one range word
    // must come before it.
    if (argc >= 4 && strcasecmp(argv[argc - 2], "-separator") == 0) {
        sep = argv[argc - 1];
        specs_end = argc - 2;
    }
    size_t sep_len = sep ? strlen(sep) : 0;
    std::vector<char> out;
    size_t too_long = 0;  // the length the text would have reached, once past the limit
    // Appends the characters from one code to the other, both included, running downwards when
    // from is larger: c-a gives cba.
    auto run = [&](int from, int to) {
        int step = from <= to ? 1 : -1;
        for (int c = from;; c += step) {
            // Each character with its separator is checked before the text grows.
            size_t grown = out.size() + (c != 0) + sep_len;
            if (too_long || grown > g_moxel_value_limit || grown > MOXEL_MAX_VALUE) {
                // Keeps the first length that passed the limit. Later runs then return at once.
                too_long = too_long ? too_long : grown;
                return;
            }
            // Code 0 would end the text early, so it is left out, while its separator is still
            // written.
            if (c != 0) out.push_back(static_cast<char>(c));
            if (sep_len) out.insert(out.end(), sep, sep + sep_len);
            // Tested after the character is written, so a range with equal ends yields one
            // character.
            if (c == to) break;
        }
    };
    auto code_of = [](const char* s, size_t n) {
        // The piece is not terminated at n, so it is copied to a small buffer before it is read as
        // a number. Values outside a byte are clamped: 300 becomes 255.
        char buf[32];
        size_t k = std::min(n, sizeof buf - 1);
        memcpy(buf, s, k);
        buf[k] = '\0';
        int32_t v = atol32(buf);
        return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
    };
    for (int i = 1; i < specs_end; ++i) {
        // Pieces are separated by blanks; characters are byte codes 0..255.
        const char* p = argv[i];
        while (*p) {
            while (*p == ' ') ++p;
            if (!*p) break;
            const char* s = p;
            while (*p && *p != ' ') ++p;
            size_t n = static_cast<size_t>(p - s);
            const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
            // A dash in second place means the ends are characters: a-e gives abcde, and 1-5 gives
            // the digits. Otherwise they are numbers: 97-99 gives abc. An open end, as in a-, runs
            // to 255. Pieces without a dash add nothing.
            if (n >= 2 && s[1] == '-') {
                run(u[0], n >= 3 ? u[2] : 255);
            } else if (const void* dash = memchr(s, '-', n)) {
                size_t at = static_cast<size_t>(static_cast<const char*>(dash) - s);
                run(code_of(s, at), code_of(s + at + 1, n - at - 1));
            }
        }
    }
    if (too_long) return moxelCheckValueSize(interp, too_long, argv[0]) ? MOXEL_OK : MOXEL_ERROR;
    // The bytes were collected without a terminator, and the result is passed as a C string. This
    // also gives a valid empty text when there was no range.
    out.push_back('\0');
    moxelSetResult(interp, out.data(), 0);
    return MOXEL_OK;
}
