// Interpreter options and the commands that set them (option, autoexec), the help commands (help,
// find) and the name questions defined and functions.
#pragma once

#include <cstdint>

#include "core/interp.h"

// ---- Interpreter options: process-wide, shared by every interpreter ------------------------------
// g_autoexec (core/eval.h), g_verbose and g_stacktrace (core/errors.h) are options too.
extern int g_console_echo;           // the command line prints each result
extern uint16_t g_backslash_escapes; // commands that honour it undo backslash escapes
extern uint16_t g_flow_via_eval;     // 1: conditions run as scripts; 0: through the expression engine
extern uint16_t g_preprocessor;      // scripts pass the macro preprocessor
extern int g_breakpoints;            // halt may switch single-step mode on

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

// The configuration file that `reset` reads (section "Config"); empty: no lookup is made.
const char* moxelConfigPath();
void moxelSetConfigPath(const char* path);

// The 40 expression function names, in table order.
extern const char* const moxelFunctionNames[40];

// ---- Commands ------------------------------------------------------------------------------------
int moxelCommandOption(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAutoexec(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandHelp(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFind(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDefined(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFunctions(moxelInterp* interp, int argc, char** argv, void* privdata);
