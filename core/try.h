// try, catch and error: scripts take control of failures and raise their own.
#pragma once

#include "core/interp.h"

int moxelCommandTry(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCatch(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandError(moxelInterp* interp, int argc, char** argv, void* privdata);
