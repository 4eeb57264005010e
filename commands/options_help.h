// Interpreter options and the commands that set them (option, autoexec), the help commands (help,
// find) and the name questions defined and functions.
#pragma once

#include <cstdint>

#include "core/interp.h"
#include "core/options.h"

// One saved copy per option for `option NAME push` / `pop` (verbose has none). Filled from the
// current values at the first option command of the process.
struct moxelSavedOptions {
    uint16_t filled;
    uint16_t autoexec;
    int console_echo;
    uint16_t backslash_escapes;
    uint16_t flow_via_eval;
    uint16_t preprocessor;
    int stacktrace;
    int breakpoints;
};
extern moxelSavedOptions g_saved_options;

// The 40 expression function names, in table order.
extern const char* const moxelFunctionNames[40];

// ---- Commands ------------------------------------------------------------------------------------
int moxelCommandOption(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAutoexec(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandHelp(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFind(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDefined(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFunctions(moxelInterp* interp, int argc, char** argv, void* privdata);
