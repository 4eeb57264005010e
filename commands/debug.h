// Debugging, tracing and inspection: trace, debug, watch, assert, cmdcount, checkheap, dummy, and
// the variable displays and tests vars, walk, inspect, dump, dumpmem, type, chain, varname, swap.
// The trace and watch lists live in the interpreter; the evaluator prints the trace lines and the
// watches (core/eval.cpp). `vars` is also called by the single-step prompt and by plug-ins through
// its command record, with the word "vars" alone or with one argument.
#pragma once

#include "core/interp.h"

int moxelCommandTrace(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDebug(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWatch(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAssert(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCmdCount(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCheckHeap(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDummy(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandVars(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWalk(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandInspect(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDump(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDumpMem(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandType(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandChain(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandVarName(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSwap(moxelInterp* interp, int argc, char** argv, void* privdata);
