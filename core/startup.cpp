// startup.cpp -- start-up shared by every program: built-in words, standard variables.
#include "core/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/compile.h"
#include "core/eval.h"
#include "core/help_trace.h"
#include "core/procs.h"
#include "core/script_escapes.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/listing.h"
#include "lib/random.h"
#include "lib/strings.h"
#include "lib/system.h"
#include "platform/system_info.h"
#include "platform/terminal.h"

// ---- Start-up: standard variables, at-exit, registration ------------------------------------------

char g_script_name[261];
// Holds the escaped path, in which each backslash takes two places, cut to the 260 characters
// given to strcpy_max.
char g_exe_name[261];
// Has to be filled before moxelSetStandardVars runs, which defines ::tcl_config only when this is
// not empty.
char g_config_path[261];

namespace {

// "Nov 21 2022" and "hh:mm:ss" of the build as "2022/Nov/21@hh:mm:ss".
void build_date_text(char* out, size_t size) {
    const char* date = __DATE__;
    // __DATE__ pads a day below 10 with a blank, which becomes a zero here: "Jul  4 2023" gives
    // 2023/Jul/04.
    char day[3] = {date[4] == ' ' ? '0' : date[4], date[5], 0};
    snprintf(out, size, "%.4s/%.3s/%s@%s", date + 7, date, day, __TIME__);
}

int set_constant(moxelInterp* interp, const char* name, const char* value) {
    return moxelSetConst(interp, name, value, 1, 0);
}

// value escaped; the escape of a NULL text is the empty text.
int set_escaped_element(moxelInterp* interp, const char* array, const char* subscript, const char* value) {
    char* escaped = moxelEscape(value);
    int result = moxelSetArrayElement(interp, array, subscript, escaped ? escaped : "", 0, 1, 0);
    free(escaped);
    return result;
}

}  // namespace

// Works on the root variables through their :: names. In list, element 0 is the program and
// element 1 the script, so a list of program, script and x gives an argc of 2, with the script as
// argv(0) and x as argv(1).
int moxelSetStandardVars(moxelInterp* interp, int count, char** list) {
    if (!interp) return 1;
    int result = 0;
    char path[4096];
    // When the path can't be found, ::exe_name is not set here and g_exe_name keeps what it had.
    if (sys_program_path(path, sizeof path)) {
        char* escaped = moxelEscape(path);
        if (escaped) {
            strcpy_max(g_exe_name, escaped, 260);
            result = set_constant(interp, "::exe_name", escaped);
            free(escaped);
        }
    }
    if (!list || count < 2) {
        result = set_constant(interp, "::argc", "0");
        result = set_constant(interp, "::argv0", "");
    } else {
        result = set_constant(interp, "::argv0", list[1] ? list[1] : "");
        char number[24];
        snprintf(number, sizeof number, "%d", count - 1);
        result = set_constant(interp, "::argc", number);
        for (int i = 1; i < count; i++) {
            snprintf(number, sizeof number, "%d", i - 1);
            result = set_escaped_element(interp, "::argv", number, list[i]);
        }
        // As with ::env below, the array is made constant once it is filled.
        moxelSetVarConstant(interp, "::argv");
    }
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* text = *entry;
        const char* equals = strchr(text, '=');
        if (!equals || equals == text) {
            // No "NAME=" form: the whole entry is the name.
            result = set_escaped_element(interp, "::env", text, "");
            continue;
        }
        // Only the first equals sign separates: A=b=c gives the name A and the value b=c.
        std::string name(text, static_cast<size_t>(equals - text));
        result = set_escaped_element(interp, "::env", name.c_str(), equals + 1);
    }
    moxelSetVarConstant(interp, "::env");
    result = set_constant(interp, "::tcl_precision", "2");
    result = set_constant(interp, "::tcl_version", "1.27");
    if (g_config_path[0]) {
        char* escaped = moxelEscape(g_config_path);
        result = set_constant(interp, "::tcl_config", escaped ? escaped : "");
        free(escaped);
    }
    result = set_constant(interp, "::tcl_threaded", "0");
    result = set_constant(interp, "::tcl_cli", "0");
    char date[64];
    build_date_text(date, sizeof date);
    result = set_constant(interp, "::tcl_date", date);
    result = set_constant(interp, "::win64", IsWin64() ? "True" : "False");
    result = set_constant(interp, "::NAN", "-1.#IND00000000000");
    result = set_constant(interp, "::pi", "3.14159265358979323");
    result = set_constant(interp, "::qbf", "The quick brown fox jumps over the lazy dog");
    result = set_constant(interp, "::eof", "-1");
    result = set_constant(interp, "::true", "1");
    result = set_constant(interp, "::false", "0");
    // Set with moxelSetVar rather than as constants, unlike the ones above, so these two can be
    // changed later.
    result = moxelSetVar(interp, "::autoexec_ran", "0");
    result = moxelSetVar(interp, "::tcl_cgi", "0");
    return result;
}

// Registered with atexit by moxelStartProgram. The attributes are cleared before the flush, so any
// output this leaves buffered still goes out.
void moxelAtExit() {
    ReleaseIPHLPAPI();
    // Sockets need no release here: the system's sockets have no library state to end.
    ClearConsoleAttributes();
    term_flush_all();
}

void moxelShowHelpAndExit(char** lines, int count, int title_colour, int colour, int end_mark, int paging) {
    page_lines(lines, count, title_colour, colour, 0, end_mark, paging, 1, nullptr, 0);
    ResetConsoleTitle();
    // Does not return. exit also runs the atexit handlers, moxelAtExit among them if a program
    // start armed it.
    exit(ConsoleExitCode(program_invocation_short_name, 0));
}

void moxelStartProgram(moxelInterp* interp, const char* program_path, const char* script_slot, int arg_count,
                       char** args, const char* script_name, int arm) {
    // Wipes the structure without releasing anything, so interp must not be one that is already in
    // use.
    memset(interp, 0, sizeof *interp);
    moxelInitInterp(interp);
    EnsureConsole(0);
    moxelRegisterCoreCommands(interp, 0);
    char** list = nullptr;
    int count = 0;
    // The script slot is always filled, with {} when there is none, so the program's arguments
    // start at argv(1) either way. Without a script, the arguments x and y give an argc of 3.
    const char* head[2] = {program_path ? program_path : "", script_slot ? script_slot : "{}"};
    count = append_string_array(&list, count, head, 2, 0);
    if (arg_count > 0 && args) count = append_string_array(&list, count, args, arg_count, 0);
    moxelSetStandardVars(interp, count, list);
    if (script_name) strcpy_max(g_script_name, script_name, 260);
    free_string_array(&list, count);
    // The network layer: the system's sockets need no start-up call.
    if (arm) {
        // The flag belongs to the process, not the interpreter: a second start with arm set does
        // not register the handler again, though it does set the break handler again.
        static bool registered = false;
        if (!registered) {
            registered = true;
            atexit(moxelAtExit);
        }
        SetCtrlBreakHandler(nullptr);
    }
    // Comes first because the seed for crt_srand is drawn with MTRnd on the next line.
    seed_rand(0);
    crt_srand(static_cast<uint32_t>(MTRnd(0, 32767)));
}

namespace {

// Only the pointer is kept, so the table must outlive every later registration. Until
// moxelSetBuiltinTable is called the count is 0 and moxelRegisterCoreCommands adds no words.
const moxelBuiltin* g_builtin_table = nullptr;
int g_builtin_count = 0;

// Connects the core's own seams (variable store, procedures, pager, trace log). Idempotent.
void install_core_hooks() {
    moxelInstallVarHooks();
    moxelInstallProcHooks();
    g_interp_hooks.page_lines = page_lines_hook;
    g_eval_hooks.trace_log_line = moxelTraceLogLine;
}

}  // namespace

// Connects the hooks first, then registers the rows in table order. The inline and borrowing
// settings are made without the interpreter, so they aren't tied to the one being filled.
int moxelRegisterBuiltins(moxelInterp* interp, const moxelBuiltin* table, int count, uint16_t no_exit) {
    install_core_hooks();
    int result = 0;
    for (int i = 0; i < count; i++) {
        const moxelBuiltin& row = table[i];
        // A nonzero no_exit leaves out the word named exactly exit; the rest of the table is
        // registered as usual.
        if (no_exit && strcmp(row.name, "exit") == 0) continue;
        result = moxelRegisterCommand(interp, row.name, row.handler, nullptr, row.flags);
        if (row.inline_kind) moxelSetInlineWord(row.inline_kind, row.name, row.handler);
        if (row.borrow) moxelAllowBorrowedWords(row.handler, row.borrow);
    }
    return result;
}

void moxelSetBuiltinTable(const moxelBuiltin* table, int count) {
    g_builtin_table = table;
    g_builtin_count = count;
}

// The table must have been set before this. Both moxelStartProgram and the interp command pass 0,
// so their interpreters keep the table's exit word.
int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit) {
    return moxelRegisterBuiltins(interp, g_builtin_table, g_builtin_count, no_exit);
}
