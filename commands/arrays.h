// The commands that build arrays and convert between arrays, texts and lists; the element store
// they build on is core/array_store.h.
#pragma once

#include <cstdint>

#include "core/array_store.h"
#include "core/interp.h"

// Writes the list's elements under the subscripts base, base + 1, ...; *count gets their number.
// 0 done, 1 failed.
int moxelArraySetInt(moxelInterp* interp, const char* name, const char* list, int* count, int base,
                     uint16_t is_const, uint16_t nocase);

// Commands.
int moxelCommandDim(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandArraySet(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandArrayToString(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStringToArray(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandArrayToList(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandListToArray(moxelInterp* interp, int argc, char** argv, void* privdata);
