// What every plug-in library compiles in: its exports (framework.cpp), the store of host routines,
// the lazy binding to the host's eval, vars, subst, set, expr (and run) commands, the
// argument-count and exception reports, and the guard every command runs its work in.
//
// A plug-in defines its identity, command words and functions once, in three lines
// (MOXEL_PLUGIN_IDENTITY, MOXEL_PLUGIN_COMMANDS and MOXEL_PLUGIN_FUNCTIONS below), and writes
// each command as
//
//     MOXEL_PLUGIN_EXPORT int dorvoThing(moxelInterp* interp, int argc, char** argv, void*) {
//         return moxel_command(interp, argc, argv, __LINE__, [&]() -> int { ... });
//     }
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "plugins/framework/moxel_plugin_api.h"

// ---- The plug-in's identity and command table (defined by each plug-in) ----------------------------
struct moxel_plugin_identity {
    int version;          // times 100: 109 stands for 1.09
    const char* date;     // eight digits, yyyymmdd
    const char* comment;  // one line, shown by lib -description; may be NULL
    bool fetch_run;       // moxel_init also binds the host's "run" command
};
extern const moxel_plugin_identity moxel_identity;
extern const char* moxel_command_list[];
extern const char* moxel_function_list[];
extern const int moxel_export_count;

// The usual way to define them:
//     MOXEL_PLUGIN_IDENTITY(119, "20191206", "Moxel Tcl Big Number Math Plugin", false);
//     MOXEL_PLUGIN_COMMANDS("big", "bigtest");
//     MOXEL_PLUGIN_FUNCTIONS("dorvoCommandBigNum", "dorvoCommandBigTest");
// The count is that of the words. A table with an entry after its last one (a NULL or an empty
// text, which the host never reads) defines the three arrays and the count itself.
#define MOXEL_PLUGIN_IDENTITY(version, date, comment, fetch_run) \
    const moxel_plugin_identity moxel_identity = {version, date, comment, fetch_run}
#define MOXEL_PLUGIN_COMMANDS(...)                         \
    const char* moxel_command_list[] = {__VA_ARGS__};      \
    const int moxel_export_count = static_cast<int>(sizeof moxel_command_list / sizeof moxel_command_list[0])
#define MOXEL_PLUGIN_FUNCTIONS(...)                    \
    const char* moxel_function_list[] = {__VA_ARGS__}; \
    static_assert(sizeof moxel_function_list == sizeof moxel_command_list, "one export per command word")

// ---- What the host handed over ---------------------------------------------------------------------
// All NULL until _export_common_routines ran.
extern moxelHostRoutines moxel_host;
// The last checkpoint a command reached (by convention a source line), printed by the exception
// report.
extern int moxel_source_line;

// The host command handlers bound by moxel_init (NULL until found).
struct moxel_bound_commands {
    moxelCmdHandler eval, vars, subst, set, expr, run;
    uint16_t linked;
};
extern moxel_bound_commands moxel_bound;

// 0 once the host's command records are bound (looked up on the first call, then kept), 1 after
// reporting what is missing.
int moxel_init(moxelInterp* interp);
// The host's eval / subst of one text; the result stays in the interpreter. 1 when not bound.
int moxel_call_eval(moxelInterp* interp, const char* script);
int moxel_call_subst(moxelInterp* interp, const char* text);
// The older framework's calls of the other bound commands (vars, expr, set) and helpers.
int moxel_call_vars(moxelInterp* interp, const char* arg);
int moxel_call_expr(moxelInterp* interp, const char* expression);
int moxel_call_set(moxelInterp* interp, const char* name, const char* value);
// A variable written or read by name through the host's assignment (slot 17), as set does: an
// array element is the element, a link its target, a constant is refused with the host's report.
// 0 on success; the write also leaves the value as the result, the read gives it in *value (a heap
// copy of the host's malloc, freed with moxel_host.host_free).
int moxel_assign(moxelInterp* interp, const char* name, const char* value);
int moxel_read_var(moxelInterp* interp, const char* name, char** value);
// Sets a plain variable (current level) to n bytes that may hold NUL bytes: the record then
// carries the byte count, as the host's binary values do. 0 on success.
int moxel_set_var_bytes(moxelInterp* interp, const char* name, const char* bytes, size_t n);
long moxel_call_array_size(moxelInterp* interp, const char* name);
char* get_dll_version_string();
char* double_backslashes(const char* text);
// The wrong-argument report: 6 after printing, 1 (nothing printed) when argc < 1.
int moxel_wrong_args(moxelInterp* interp, int argc, char** argv);
// The exception report in red: "\r\nException in [name] at line N" and " (detail)"; always 1.
int moxel_exception_report(const char* name, const char* detail);
// Formats a message (bounded to 1023 characters), stores it in ::errorMsg and prints it.
int moxel_set_error_msg(moxelInterp* interp, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The interpreter's current result text ("" when there is none).
inline const char* moxel_result(moxelInterp* interp) {
    const char* r = interp ? reinterpret_cast<moxelInterpView*>(interp)->result : nullptr;
    return r ? r : "";
}
// Sets the result (a copy); text NULL sets "".
inline int moxel_set_result(moxelInterp* interp, const char* text) {
    return moxel_host.set_result ? moxel_host.set_result(interp, text ? text : "", 0) : 1;
}

// ---- The guard every command runs in ---------------------------------------------------------------
// While a command's work runs, a fault (a bad address, a division trap) prints the exception report
// with the command word and the checkpoint through an async-signal-safe write and ends the process:
// nothing else can be done safely from a signal handler. A C++ exception never leaves the library:
// it is reported and the command returns 1.
struct moxel_fault_guard {
    explicit moxel_fault_guard(const char* command);
    ~moxel_fault_guard();
    moxel_fault_guard(const moxel_fault_guard&) = delete;
    moxel_fault_guard& operator=(const moxel_fault_guard&) = delete;
    const char* previous_command;
};

// Steps 1 to 3 of every command, then its work: the checkpoint, the host binding (1 when it
// fails), and work() inside the guard. work returns the completion code.
template <class Work>
int moxel_command(moxelInterp* interp, int argc, char** argv, int checkpoint, Work&& work) {
    moxel_source_line = checkpoint;
    if (moxel_init(interp) != 0) return 1;
    const char* word = argc > 0 && argv && argv[0] ? argv[0] : "";
    moxel_fault_guard guard(word);
    try {
        return work();
    } catch (...) {
        moxel_exception_report(word, nullptr);
        return 1;
    }
}
