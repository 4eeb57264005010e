// What the front ends share: the command-line rules and help screen of zanfold, kevra and plonix,
// the run of a script built into a program, and the big-stack thread that moxel and plonix run
// their interpreter on.
#pragma once

#include <cstddef>

#include "core/interp.h"

// At most this many plain parameters.
constexpr int FRONT_MAX_PARAMS = 10;

// A front end as its messages and its help screen name it.
struct front_program {
    const char* name;         // "use NAME /? for help"
    const char* const* help;  // the help screen; line 0 is its title bar
    int help_count;
};

// The plain parameters of a command line, in order.
struct front_args {
    const char* params[FRONT_MAX_PARAMS];
    int count;
};

// Reads a command line the front ends' way: an argument holding a quote is a syntax error (exit
// code 4); "/?" shows the help and ends the program; an argument that does not begin with "/" (or
// that is_param accepts) is a plain parameter, and one past FRONT_MAX_PARAMS is too many (exit
// code 1). Every other switch is the caller's (front_has_switch). Returns 0, or the exit code the
// program ends with after the message.
int front_read_args(const front_program& program, int argc, char** argv, front_args* out,
                    bool (*is_param)(const char*) = nullptr);

// True when one of the arguments is the switch, in any case.
bool front_has_switch(int argc, char** argv, const char* name);

// Pages the program's help screen and ends the program with exit code 0.
[[noreturn]] void front_show_help(const front_program& program);

// Writes out what the console holds and ends the program; lost output makes a code of 0 into 1.
[[noreturn]] void front_exit(int code);

// Prepares a script built into the program and runs it in interp; with echo the prepared text is
// shown and nothing runs. Returns the exit code: the value of `exit N`, 0 for a script that ran to
// its end, 1 after an error or when the preprocessor refused the text (it has said why).
int front_run_embedded(moxelInterp* interp, const front_program& program, const char* script, bool echo);

// Runs body(arg) on a thread whose stack has room for the interpreter's nesting limits, never on
// the 8 MB of the main thread; on this thread only when no such thread can be made.
void front_run_on_big_stack(void* (*body)(void*), void* arg);
