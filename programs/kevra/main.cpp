// kevra: the fill state of every drive, shown by a script built into the program.
//   kevra [/ECHO] [/?]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/eval.h"
#include "core/interp.h"
#include "core/source.h"
#include "core/startup.h"
#include "lib/console.h"
#include "lib/strings.h"
#include "platform/terminal.h"
#include "programs/kevra/extra_commands.h"
#include "programs/kevra/script.h"

namespace {

constexpr int MAX_PARAMS = 10;

const char* const help_lines[] = {
    "           kevra v1.00 (16 Jun 2024)",
    "",
    " Moxel Tcl 'Linux-like' DF (Disk Filesystem) status display",
    " Uses an embeded Moxel Tcl interpreter and Tcl script",
    "",
    " Syntax: program.exe [/switches]",
    "",
    " Command line switches",
    " ---------------------",
    " /ECHO      Echo processed internal Tcl script to the console",
    "",
    " Free to use at your own risk, without any warranty",
    "",
    " See the Moxel README for where the sources live",
    "",
};

[[noreturn]] void finish(int code) {
    term_flush_all();
    exit(code);
}

[[noreturn]] void show_help() {
    constexpr int count = static_cast<int>(sizeof help_lines / sizeof help_lines[0]);
    char* lines[count];
    for (int i = 0; i < count; ++i) lines[i] = const_cast<char*>(help_lines[i]);
    moxelShowHelpAndExit(lines, count, 16, 7, 0, 1);
}

}  // namespace

int main(int argc, char** argv) {
    static moxelInterp interp;
    moxelStartProgram(&interp, argv[0], nullptr, argc - 1, argv + 1, "kevra.tcl", 1);
    moxelRegisterExtraCommands(&interp);

    bool echo = false;
    int count = 0;  // plain parameters: counted, read by nothing
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strchr(arg, '"')) {
            ConsolePrintf("Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n");
            finish(4);
        }
        if (arg[0] != '/') {
            if (count == MAX_PARAMS) {
                ConsolePrintf("%s", "Too many parameters");
                ConsolePrintf(": use kevra /? for help\n");
                finish(1);
            }
            ++count;
        } else if (strcmp(arg, "/?") == 0) {
            show_help();
        } else if (strcasecmp(arg, "/ECHO") == 0) {
            echo = true;
        }
        // /M, /Q and /debug are accepted and change nothing; so is any other switch.
    }

    char* script = nullptr;
    append_dynamic(&script, kevra_script, 0);
    if (!script) moxelOutOfMemory("kevra");
    // A script the preprocessor rejected does not run; it has said why.
    if (!moxelPrepareScript(&script, "")) {
        free(script);
        finish(1);
    }

    if (echo) {
        SafeWriteFile(script);
        ConsolePrintf("\n");
        free(script);
        finish(0);
    }

    int code = moxelEval(&interp, script, 0);
    free(script);
    // The command that failed has reported itself; the exit code tells the failure too.
    finish(code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1);
}
