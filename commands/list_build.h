// List building and editing commands: list/args, lappend, lset, lreplace, lremove, lreverse,
// lsort, join, split and range, with the sorting routine that lsort and info share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"

// The elements of text (moxelListItems, empty elements kept) sorted and written as a list. order 1
// ascending, any other value descending; the comparison is integer (signed 64-bit decimal), else
// real, else nocase, else byte-wise, in that order of precedence. A new heap text owned by the
// caller, or NULL for a NULL or empty text or one without elements, and for a text that would pass
// the value limit (its length in *too_long when given, else 0 there).
char* moxelSortList(const char* text, uint16_t order, uint16_t nocase, uint16_t integer, uint16_t real,
                    size_t* too_long = nullptr);

// Replaces the element at path[0..levels-1] of text by value, one nesting level per entry,
// starting at level *current (0 for the outermost list). text is trimmed of outer blanks and tabs
// in place. A new heap text written by moxelMakeList, or NULL with *status set: 1 an outer index
// past the elements, 2 no index at all, 3 the last index past the elements, 4 a list text that
// would pass the value limit (its length in *too_long when given). Indexes must be >= 0.
char* moxelLSetNested(char* text, const int32_t* path, int levels, int* current, const char* value, int* status,
                      size_t* too_long = nullptr);

int moxelCommandList(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLAppend(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLSet(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLReplace(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLRemove(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLReverse(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLSort(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandJoin(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSplit(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRange(moxelInterp* interp, int argc, char** argv, void* privdata);
