// The commands that make, read, link, remove and extend variables.
#pragma once

#include "core/interp.h"

// set, = and variable.
int moxelCommandSet(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetResult(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUpvar(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGlobal(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStatic(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUplevel(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUnset(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAppend(moxelInterp* interp, int argc, char** argv, void* privdata);
// Their borrow rules (moxelAllowBorrowedWords): they copy a lent value word before a write that
// could change it.
bool moxelSetTakesLentValue(int argc, char** argv);
bool moxelAppendTakesLentValues(int argc, char** argv);
