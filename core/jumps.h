// Labels and jumps (goto, goto_block, sub, gosub), the program's ends (exit, die, stop), the
// single-step switches (halt, resume) and the first-character word ".".
#pragma once

#include "core/interp.h"

// Deepest chain of pending gosub returns in one goto_block run.
constexpr int MOXEL_GOSUB_DEPTH = 1000;

int moxelCommandGoto(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGotoBlock(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSub(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandGosub(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandExit(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDie(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStop(moxelInterp* interp, int argc, char** argv, void* privdata);
// halt and resume.
int moxelCommandHalt(moxelInterp* interp, int argc, char** argv, void* privdata);
// ". text ?-var?"
int moxelCommandDot(moxelInterp* interp, int argc, char** argv, void* privdata);
