// The array element store: how an array variable holds its elements, the element read and write
// routines that the evaluator, the commands and the plug-ins share, and the array flags.
//
// An array is a moxelVar of type VAR_ARRAY whose value is "<array>" and whose elements live in the
// record's hash_table (subscript -> element text).
#pragma once

#include <cstdint>

#include "core/interp.h"

class hash_table;

// The value text of every array record.
inline constexpr char moxelArrayValue[] = "<array>";

// 1 found, 0 not. A leading '$' of the name is skipped. *value (may be NULL) gets the table's own
// text: copy it, never free it. nocase (or the array's ignore_case) matches subscripts without case.
int moxelGetArrayElement(moxelInterp* interp, const char* name, const char* subscript, char** value,
                         uint16_t nocase);
// 0 stored, 1 not. A missing or plain variable becomes an array (its plain value is dropped);
// protected_flag and nocase are stored on an array made here. unused is kept for the plug-in ABI.
int moxelSetArrayElement(moxelInterp* interp, const char* name, const char* subscript, const char* value,
                         uint32_t unused, uint8_t protected_flag, uint8_t nocase);
// The same for an element reference "name(subscript)" (leading '$' skipped, nested parentheses
// counted in the subscript).
int moxelArraySetChecked(moxelInterp* interp, const char* ref, const char* value, uint32_t unused,
                         uint8_t protected_flag, uint8_t nocase);
// The variable named before the '(' of an element reference, or NULL.
moxelVar* moxelSplitArrayName(moxelInterp* interp, const char* ref);

// Flags. 0 done; 1 for an empty name or a missing variable (SetArrayNocase: or not an array).
int moxelSetVarConstant(moxelInterp* interp, const char* name);
int moxelClearVarConstant(moxelInterp* interp, const char* name);
int moxelSetArrayNocase(moxelInterp* interp, const char* name);

// A new empty element table; NULL when memory runs out.
hash_table* moxelNewArrayTable(int32_t buckets);
// The array variable of that name (with its table), or NULL.
moxelVar* moxelFindArray(moxelInterp* interp, const char* name);
// An element link (upvar of one element) stands for a plain value, not for an array.
bool moxelIsElementLink(const moxelVar* var);
