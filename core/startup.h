// Start-up shared by every program: the registration of the built-in words from a table, the
// standard variables of a script, the at-exit routine and the help screen that ends a program.
#pragma once

#include <cstdint>

#include "core/interp.h"

// Process-wide names, each at most 260 characters.
extern char g_script_name[261];  // the script being run; load, run, source, cli and the preprocessor change it
extern char g_exe_name[261];     // the program's own path, escaped as in the variable exe_name
extern char g_config_path[261];  // optional configuration file; empty: built-in defaults only

// One row of a registration table: a word and all that the core needs to know of it.
struct moxelBuiltin {
    const char* name;
    moxelCmdHandler handler;
    uint16_t flags = 0;        // moxelCmd.flags bits (MOXEL_CMD_RESULT_SAFE, MOXEL_CMD_WORDS_KEPT)
    uint8_t inline_kind = 0;   // MOXEL_INLINE_*: a planned command naming the word may run it inline
    bool (*borrow)(int argc, char** argv) = nullptr;  // when true, long words may reach it uncopied
};

// Registers the table's words in its order with private data 0 and each row's flags, and notes the
// rows' inline kinds and borrow rules; "exit" is left out when no_exit is non-zero. Returns the
// result of the last registration.
int moxelRegisterBuiltins(moxelInterp* interp, const moxelBuiltin* table, int count, uint16_t no_exit);

// The built-in set that moxelRegisterCoreCommands registers (the command families install theirs,
// commands/builtin_table.h); nothing until then.
void moxelSetBuiltinTable(const moxelBuiltin* table, int count);

// Registers every built-in word; "exit" last, left out when no_exit is non-zero. Returns the
// result of the last registration.
int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit);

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
