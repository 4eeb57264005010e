// Interpreter options: process-wide switches shared by every interpreter. option and autoexec
// set them (each with one saved copy for push and pop, kept by the option command); the
// evaluator, the reporter, the preprocessor and the commands read them.
#pragma once

#include <cstdint>

extern uint16_t g_autoexec;           // 1: an unknown command word runs as an external program
extern uint16_t g_verbose;            // 1: print message texts and exception reports
extern int g_stacktrace;              // keep g_call_trace and print it with errors
extern int g_console_echo;            // the command line prints each result
extern uint16_t g_backslash_escapes;  // commands that honour it undo backslash escapes
extern uint16_t g_flow_via_eval;      // 1: conditions run as scripts; 0: through the expression engine
extern uint16_t g_preprocessor;       // scripts pass the macro preprocessor
extern int g_breakpoints;             // halt may switch single-step mode on

// 1 by default: inline commands, variable slots and the typed expression path are used. 0 runs
// everything through the general dispatch and lookups (moxel reads the environment variable
// MOXEL_COMPILE=off at start; the tests run every script both ways).
extern uint16_t g_moxel_compile;

// The configuration file that `reset` reads (section "Config"); empty: no lookup is made.
const char* moxelConfigPath();
void moxelSetConfigPath(const char* path);
