// Command and procedure management: questions about the command table (is_command, commands,
// procs, is_proc, is_active), second names, renaming and removal (alias, rename, undef,
// clearprocs), clearing the global variables (clear) and constants (const).
#pragma once

#include "core/interp.h"
#include "core/removal.h"

int moxelCommandIsCommand(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCommands(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandProcs(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsProc(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsActive(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAlias(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRename(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUndef(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandClearProcs(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandClear(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandConst(moxelInterp* interp, int argc, char** argv, void* privdata);
