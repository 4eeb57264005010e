// Command and procedure management: questions about the command table (is_command, commands,
// procs, is_proc, is_active), second names, renaming and removal (alias, rename, undef,
// clearprocs), clearing the global variables (clear) and constants (const).
#pragma once

#include "core/interp.h"

// 0 at the root frame or when no frame of the call chain runs a procedure of that name; 1 when the
// current frame's procedure has it; 2 when a calling frame further up has it. A leading "::" on
// either side is no part of the name.
int moxelIsProcActive(moxelInterp* interp, const char* name);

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
