// plonix: runs a file in the Quarzel assembler-like language through the asm plug-in, driven by
// a short embedded script.
//   plonix ?file? ?-debug? ?/echo? ?/?
#include <iterator>

#include "commands/builtin_table.h"
#include "core/interp.h"
#include "core/startup.h"
#include "lib/console.h"
#include "programs/front/extra_commands.h"
#include "programs/front/front.h"

namespace {

const char* const help_lines[] = {
    "           plonix v1.00 (2021-01-25)",
    "",
    " Embedded Moxel Tcl interpreter + Quarzel script interpreter",
    " Requires the moxel_asm.so plugin beside plonix, in the plugin folder of the",
    " build or install, or on the system's library path",
    "",
    " Syntax:  plonix ?filename?.asm?? </switches>",
    "",
    " Command line switches",
    " ---------------------",
    " /ECHO      Echo the internal Tcl code",
    " /DEBUG     Debug info about the Moxel Tcl libraries",
    "",
    " Free to use at your own risk; no warranty of any kind",
    "",
    " See the README of the Moxel sources for more",
    "",
};

// Loads the plug-in, runs the file named by the first argument (".asm" added when nothing of
// that name exists; "/na" is no file) and times it. Whatever stops it after the load, the
// plug-in is unloaded and the colour restored; a failure ends with exit code 1.
const char* const embedded_script =
    "option expression off\r\n"
    "set debug 0\r\n"
    "textcolor cyan\r\n"
    "lib moxel_asm -verbose -nocomplain\r\n"
    "textcolor\r\n"
    "set failed [catch {\r\n"
    "    set filename {}\r\n"
    "    if {> $argc 1} {\r\n"
    "        if {ne [string tolower $argv(1)] /na} {\r\n"
    "            set filename $argv(1)\r\n"
    "            if {eq [file type $filename] {}} {append filename .asm}\r\n"
    "            readfile $filename\r\n"
    "            textcolor\r\n"
    "        }\r\n"
    "    }\r\n"
    "    if {> $argc 2} {\r\n"
    "        if {eq [string tolower $argv(2)] -debug} {\r\n"
    "            set debug 1\r\n"
    "            puts \"Debug mode\"\r\n"
    "        }\r\n"
    "    }\r\n"
    "    set s [readfile $filename]\r\n"
    "    newline\r\n"
    "    set start [timer]\r\n"
    "    if {== $debug 1} {set r [asm $s -debug]} else {set r [asm $s]}\r\n"
    "    set end [timer]\r\n"
    "    newline\r\n"
    "    textcolor cyan\r\n"
    "    puts \" Execution took [- $end $start] ms\"\r\n"
    "    puts \" Quarz result in reg:ax is r:'$r'\"\r\n"
    "    newline\r\n"
    "}]\r\n"
    "lib moxel_asm -unload\r\n"
    "textcolor\r\n"
    "if {!= $failed 0} {exit 1}\r\n"
    "textcolor green\r\n"
    "puts \"* Done *\"\r\n"
    "textcolor\r\n";

const front_program plonix{"plonix", help_lines, static_cast<int>(std::size(help_lines))};

[[noreturn]] void finish(int code) {
    ClearConsoleAttributes();
    front_exit(code);
}

struct run_request {
    int argc;
    char** argv;
    bool echo;
    int exit_code;
};

void* run(void* arg) {
    run_request* req = static_cast<run_request*>(arg);
    static moxelInterp interp;
    // The script sees argv0 and argv(0) as the program, argv(1) as its first argument.
    moxelInstallCommands();
    moxelStartProgram(&interp, "tabulo.exe", req->argv[0], req->argc - 1, req->argv + 1, "plonix.tcl", 0);
    moxelRegisterExtraCommands(&interp);
    req->exit_code = front_run_embedded(&interp, plonix, embedded_script, req->echo);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    EnsureConsole(0);
    front_args args;
    if (int code = front_read_args(plonix, argc, argv, &args)) finish(code);
    // The Quarzel program's eval built-in may run deep scripts.
    run_request req = {argc, argv, front_has_switch(argc, argv, "/echo"), 0};
    front_run_on_big_stack(run, &req);
    finish(req.exit_code);
}
