// Start-up shared by every program: the one registration table of built-in words, the standard
// variables of a script, the at-exit routine and the help screen that ends a program.
#pragma once

#include <cstdint>

#include "core/interp.h"

// Process-wide names, each at most 260 characters.
extern char g_script_name[261];  // the script being run; load, run, source, cli and the preprocessor change it
extern char g_exe_name[261];     // the program's own path, escaped as in the variable exe_name
extern char g_config_path[261];  // optional configuration file; empty: built-in defaults only

// Registers every built-in word (private data 0, flags 0); "exit" last, left out when no_exit is
// non-zero. Returns the result of the last registration.
int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit);

struct moxelBuiltin {
    const char* name;
    moxelCmdHandler handler;
};
// The built-in words in registration order, and their count.
extern const moxelBuiltin moxelBuiltinCommands[];
extern const int moxelBuiltinCount;

// The full list of built-in words in registration order ("exit" last), whether built yet or not.
extern const char* const moxelCoreWords[];
extern const int moxelCoreWordCount;

// Creates the standard variables in the global frame from the script argument list (element 0 the
// program's path, element 1 the script name slot, then the script's arguments; NULL or fewer than
// two entries: argc 0). Returns the result of the last assignment (0 done).
int moxelSetStandardVars(moxelInterp* interp, int count, char** list);

// Registered with atexit: releases what start-up took and resets the console colour.
void moxelAtExit();

// Pages the lines (line 0 a title bar in title_colour), restores the console title and ends the
// program with exit code 0.
[[noreturn]] void moxelShowHelpAndExit(char** lines, int count, int title_colour, int colour, int end_mark,
                                       int paging);

// The start-up sequence every program runs before its front end: initialise the interpreter, attach
// the console, register the built-in words, give the script its argument list (the program's path,
// script_slot ("{}" when NULL), then args[0..arg_count-1]) and the standard variables, set
// g_script_name (when script_name is not NULL), start the network layer, and, when arm is set,
// register moxelAtExit and the Ctrl+Break handler; finally seed the random generators.
void moxelStartProgram(moxelInterp* interp, const char* program_path, const char* script_slot, int arg_count,
                       char** args, const char* script_name, int arm);
