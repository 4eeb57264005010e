// plonix: runs a file in the Quarzel assembler-like language through the asm plug-in, driven by
// a short embedded script.
//   plonix ?file? ?-debug? ?/echo? ?/?
#include <pthread.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/eval.h"
#include "core/interp.h"
#include "core/source.h"
#include "core/startup.h"
#include "lib/console.h"
#include "lib/strings.h"
#include "platform/terminal.h"
#include "programs/kevra/extra_commands.h"

namespace {

constexpr int MAX_PARAMS = 10;
// The Quarzel program's eval built-in may run deep scripts: room for the core's nesting limits.
constexpr size_t INTERPRETER_STACK = 512u << 20;

const char* const help_lines[] = {
    "           plonix v1.00 (2021-01-25)",
    "",
    " Embedded Moxel Tcl interpreter + Quarzel script interpreter",
    " Requires moxel_asm.dll plugin to be in the current folder",
    "",
    " Syntax:  plonix.exe ?filename?.asm?? </switches>",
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

[[noreturn]] void finish(int code) {
    ClearConsoleAttributes();
    term_flush_all();
    exit(code);
}

[[noreturn]] void show_help() {
    int count = static_cast<int>(sizeof help_lines / sizeof help_lines[0]);
    char* lines[sizeof help_lines / sizeof help_lines[0]];
    for (int i = 0; i < count; ++i) lines[i] = const_cast<char*>(help_lines[i]);
    moxelShowHelpAndExit(lines, count, 16, 7, 0, 1);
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
    moxelStartProgram(&interp, "tabulo.exe", req->argv[0], req->argc - 1, req->argv + 1, "plonix.tcl", 0);
    moxelRegisterExtraCommands(&interp);

    char* script = nullptr;
    if (!append_dynamic(&script, embedded_script, 0)) fatal_exit("FATAL: out of memory\r\n", MOXEL_FATAL_EXIT);
    if (!moxelPrepareScript(&script, "")) {
        free(script);
        req->exit_code = 1;
        return nullptr;
    }
    if (req->echo) {
        ConsolePrintf("%s\n", script);
        free(script);
        req->exit_code = 0;
        return nullptr;
    }
    int code = moxelEval(&interp, script, 0);
    free(script);
    if (code == MOXEL_EXIT) {
        const char* value = interp.result ? interp.result : "";
        req->exit_code = atoi(value) & 0xFF;
    } else {
        req->exit_code = code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    EnsureConsole(0);
    bool echo = false;
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], "/echo") == 0) echo = true;
    int plain = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strchr(arg, '"')) {
            ConsolePrintf("Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n");
            finish(4);
        }
        if (arg[0] != '/') {
            if (plain == MAX_PARAMS) {
                ConsolePrintf("Too many parameters");
                ConsolePrintf("%s", ": use plonix /? for help\n");
                finish(1);
            }
            ++plain;
        } else if (strcmp(arg, "/?") == 0) {
            show_help();
        }
    }

    run_request req = {argc, argv, echo, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, INTERPRETER_STACK);
    pthread_t thread;
    if (pthread_create(&thread, &attr, run, &req) != 0)
        run(&req);
    else
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    finish(req.exit_code);
}
