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
