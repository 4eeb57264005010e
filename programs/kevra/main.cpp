// kevra: the fill state of every drive, shown by a script built into the program.
//   kevra [/ECHO] [/?]
#include <iterator>

#include "commands/builtin_table.h"
#include "core/interp.h"
#include "core/startup.h"
#include "programs/front/extra_commands.h"
#include "programs/front/front.h"
#include "programs/kevra/script.h"

namespace {

const char* const help_lines[] = {
    "           kevra v1.00 (16 Jun 2024)",
    "",
    " Moxel Tcl 'Linux-like' DF (Disk Filesystem) status display",
    " Uses an embeded Moxel Tcl interpreter and Tcl script",
    "",
    " Syntax: kevra [/switches]",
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

const front_program kevra{"kevra", help_lines, static_cast<int>(std::size(help_lines))};

}  // namespace

int main(int argc, char** argv) {
    static moxelInterp interp;
    moxelInstallCommands();
    moxelStartProgram(&interp, argv[0], nullptr, argc - 1, argv + 1, "kevra.tcl", 1);
    moxelRegisterExtraCommands(&interp);

    // Plain parameters are counted and read by nothing; /M, /Q, /debug and any other switch but
    // /ECHO are accepted and change nothing.
    front_args args;
    if (int code = front_read_args(kevra, argc, argv, &args)) front_exit(code);
    // The command that failed has reported itself; the exit code tells the failure too.
    front_exit(front_run_embedded(&interp, kevra, kevra_script, front_has_switch(argc, argv, "/ECHO")));
}
