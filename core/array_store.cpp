// array_store.cpp -- the element store of array variables.
#include "core/array_store.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/element_names.h"
#include "core/errors.h"
#include "core/vars.h"
#include "lib/hash_table.h"

namespace {

// Keeps the elements of array variables: a call finds the variable's record by name, and the read
// or write then goes to the record's hash table. The first element stored turns a plain or missing
// variable into an array. A write by reference text is split first and then takes the same path as
// a write by name. Table and value text are both allocated before a record is altered, so a failed
// conversion leaves the old plain value in place.
bool replace_value(moxelVar* var, const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (!copy) return false;
    std::memcpy(copy, text, n);
    // The old text goes after the copy is made: when memory runs out the record keeps its value.
    std::free(var->value);
    var->value = copy;
    moxelVarKnowTextLength(var, n - 1);
    return true;
}

// Stores into a variable that already has a table. 0 stored, 1 not (a failed non-empty store is
// reported).
int store_element(moxelInterp* interp, moxelVar* var, const char* subscript, const char* value) {
    hash_table* table = var->table;
    if (!table->set(subscript, value, 1)) {
        if (*value)
            moxelReportError(interp, "array set: Failed to update element at level %i in %s\r\n",
                             moxelFrameLevel(interp), moxelProcName(interp));
        return 1;
    }
    // Marks the array's own record, so a vwait on the array name ends when an element is stored.
    var->changed = 1;
    return 0;
}

// Turns a plain record into an empty array with the given flags. 0 done, 1 not (reported).
int make_array(moxelInterp* interp, moxelVar* var, const char* name, const char* subscript, int32_t buckets,
               uint8_t protected_flag, uint8_t nocase) {
    // An element link gets no table and so takes the error path below, its record unchanged.
    hash_table* table = moxelIsElementLink(var) ? nullptr : moxelNewArrayTable(buckets);
    if (!table || !replace_value(var, moxelArrayValue)) {
        delete table;
        moxelReportError(interp, "Unexpected error setting array %s(%s) at level %i in %s\r\n", name, subscript,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 1;
    }
    // From here nothing can fail, so type and table change together.
    var->type = VAR_ARRAY;
    var->table = table;
    var->size = 0;
    var->is_pointer = 0;
    var->is_protected = protected_flag;
    var->ignore_case = nocase;
    var->changed = 1;
    return 0;
}

}  // namespace

hash_table* moxelNewArrayTable(int32_t buckets) {
    hash_table* table = new (std::nothrow) hash_table(buckets, 0);
    // The constructor cannot return a failure, so a missing bucket block is taken as one.
    if (table && !table->buckets) {
        delete table;
        return nullptr;
    }
    return table;
}

bool moxelIsElementLink(const moxelVar* var) { return var->parent && var->subscript; }

moxelVar* moxelFindArray(moxelInterp* interp, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    // The table is tested too, so callers may use var->table unchecked.
    return var && var->type == VAR_ARRAY && var->table ? var : nullptr;
}

// ---- Element routines -----------------------------------------------------------------------------

int moxelGetArrayElement(moxelInterp* interp, const char* name, const char* subscript, char** value,
                         uint16_t nocase) {
    // Cleared first, so the caller finds NULL on all the failing ways out.
    if (value) *value = nullptr;
    if (!name || !subscript) return 0;
    if (*name == '$') name++;
    if (!*name || !*subscript) return 0;
    moxelVar* var = moxelFindArray(interp, name);
    if (!var) return 0;
    char* found = nullptr;
    int ok = var->table->get(subscript, &found);
    // The exact key first: it is the one meant when both "A" and "a" exist, and it spares the walk.
    if (!ok && (nocase || var->ignore_case)) ok = var->table->find_key_linear(subscript, &found, 1);
    if (!ok) return 0;
    if (value) *value = found;
    return 1;
}

int moxelSetArrayElement(moxelInterp* interp, const char* name, const char* subscript, const char* value,
                         uint32_t unused, uint8_t protected_flag, uint8_t nocase) {
    (void)unused;
    if (!name || !*name || !subscript || !*subscript) return 1;
    if (!value) value = "";
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (var && var->is_constant) {
        moxelReportError(interp, "Can't assign to const array '%s' at level %i in %s\r\n", name,
                         moxelFrameLevel(interp), moxelProcName(interp));
        return 1;
    }
    if (var && var->type != VAR_AUTO) {
        // A record that is not plain must bring its table; the flags passed in are not applied to
        // it.
        if (!var->table) return 1;
        return store_element(interp, var, subscript, value);
    }
    if (!var) {
        // The new variable starts as a plain one holding the array text; make_array then gives it
        // a table as it does for other plain variables.
        if (moxelSetVar(interp, name, moxelArrayValue) != 0) return 1;
        var = moxelGetVar(interp, name, -1);
        if (!var) return 1;
    }
    // A plain variable becomes an array; its plain value goes.
    if (make_array(interp, var, name, subscript, 0, protected_flag, nocase) != 0) return 1;
    return store_element(interp, var, subscript, value);
}

int moxelArraySetChecked(moxelInterp* interp, const char* ref, const char* value, uint32_t unused,
                         uint8_t protected_flag, uint8_t nocase) {
    std::string name, subscript;
    if (!moxelSplitElementMatched(ref, &name, &subscript)) {
        moxelReportError(interp, "array: Error in set array at level %i in %s\r\n", moxelFrameLevel(interp),
                         moxelProcName(interp));
        return 1;
    }
    // For "a(b(c))" the name is a and the subscript is b(c).
    return moxelSetArrayElement(interp, name.c_str(), subscript.c_str(), value, unused, protected_flag, nocase);
}

moxelVar* moxelSplitArrayName(moxelInterp* interp, const char* ref) {
    std::string name, subscript;
    if (!moxelSplitElementMatched(ref, &name, &subscript)) return nullptr;
    // The record comes back whatever its type: a caller that needs an array must test for it.
    return moxelGetVar(interp, name.c_str(), -1);
}

// ---- Flags ------------------------------------------------------------------------------------------

int moxelSetVarConstant(moxelInterp* interp, const char* name) {
    if (!name || !*name) return 1;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) return 1;
    var->is_constant = 1;
    return 0;
}

int moxelClearVarConstant(moxelInterp* interp, const char* name) {
    if (!name || !*name) return 1;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var) return 1;
    var->is_constant = 0;
    var->is_protected = 0;
    return 0;
}

int moxelSetArrayNocase(moxelInterp* interp, const char* name) {
    if (!name || !*name) return 1;
    moxelVar* var = moxelGetVar(interp, name, -1);
    if (!var || var->type != VAR_ARRAY) return 1;
    // Stored keys keep their case; a read that misses the exact key then walks the table without
    // case.
    var->ignore_case = 1;
    return 0;
}

