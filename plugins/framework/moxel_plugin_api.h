// The plug-in interface, shared by the host and every plug-in library: the exports a plug-in
// offers, the 17 host routines it receives (in slot order), and the leading fields of the host
// records a plug-in may read. A plug-in includes no other host header; the host checks these
// layouts against its own records when it compiles.
#pragma once

#include <cstddef>
#include <cstdint>

struct moxelInterp;
struct moxelVar;
struct moxelCallFrame;
struct moxelCmd;

// A command routine: argv[0] is the command word; the result is left in the interpreter.
typedef int (*moxelCmdHandler)(moxelInterp* interp, int argc, char** argv, void* privdata);

// ---- Record layouts a plug-in reads ---------------------------------------------------------------
// A command record: its name and its handler. Records move whenever a command is registered, so a
// plug-in keeps the handler, never the record's address.
struct moxelCmdView {
    char* name;
    moxelCmdHandler handler;
};
// A variable record: the value text (host heap), its name, its type (0 plain) and, above 0, the
// byte count of a value that may hold NUL bytes.
struct moxelVarView {
    char* value;
    char* name;
    int type;
    int size;
};
// The interpreter: result is the current result text (host heap; NULL before any was set).
struct moxelInterpView {
    int level;
    moxelCallFrame* callframe;
    moxelCmd* commands;
    int command_count;
    uint16_t commands_sorted;
    char* result;
    int result_len;
};

// ---- The 17 host routines, in slot order -----------------------------------------------------------
typedef moxelVar* (*moxelHostGetVar)(moxelInterp* interp, const char* name, int level);              // 1
typedef int (*moxelHostSetVar)(moxelInterp* interp, const char* name, const char* value);            // 2
typedef char* (*moxelHostAppendDynamic)(char** str, const char* text, int64_t n);                    // 3
typedef char* (*moxelHostFreeDynamic)(char** str);                                                   // 4
typedef moxelCallFrame* (*moxelHostGetCallFrame)(moxelInterp* interp, int level);                    // 5
typedef int (*moxelHostFindCommand)(moxelCmd* commands, int count, const char* name);               // 6
typedef moxelCmd* (*moxelHostGetCommand)(moxelInterp* interp, const char* name);                     // 7
typedef int (*moxelHostSplitList)(const char* text, char*** out, uint16_t count_only);              // 8
typedef void (*moxelHostFreeStringArray)(char*** array, int n);                                      // 9
typedef int (*moxelHostSetResult)(moxelInterp* interp, const char* text, int len);                   // 10
typedef void* (*moxelHostMalloc)(size_t size);                                                       // 11
typedef void (*moxelHostFree)(void* block);                                                          // 12
typedef int (*moxelHostGetArrayElement)(moxelInterp* interp, const char* array_name, const char* subscript,
                                        char** value, uint16_t nocase);                              // 13
typedef int (*moxelHostSetArrayElement)(moxelInterp* interp, const char* array_name, const char* subscript,
                                        const char* value, uint32_t unused, uint8_t is_protected,
                                        uint8_t nocase);                                             // 14
typedef int (*moxelHostAppendStringArray)(char*** array, int count, const char* const* source, int n,
                                          int limit);                                                // 15
typedef int (*moxelHostUnsetVar)(moxelInterp* interp, const char* name);                             // 16
typedef int (*moxelHostAssignVar)(moxelInterp* interp, const char* name, const char* value,
                                  uint16_t report);                                                  // 17

constexpr int MOXEL_HOST_ROUTINE_COUNT = 17;

struct moxelHostRoutines {
    moxelHostGetVar get_var;
    moxelHostSetVar set_var;
    moxelHostAppendDynamic append_dynamic;
    moxelHostFreeDynamic free_dynamic;
    moxelHostGetCallFrame get_call_frame;
    moxelHostFindCommand find_command;
    moxelHostGetCommand get_command;
    moxelHostSplitList split_list;
    moxelHostFreeStringArray free_string_array;
    moxelHostSetResult set_result;
    moxelHostMalloc host_malloc;
    moxelHostFree host_free;
    moxelHostGetArrayElement get_array_element;
    moxelHostSetArrayElement set_array_element;
    moxelHostAppendStringArray append_string_array;
    moxelHostUnsetVar unset_var;
    moxelHostAssignVar assign_var;
};

// ---- The exports of a plug-in library ---------------------------------------------------------------
// Looked up by these names; all take no arguments unless shown.
#define MOXEL_EXPORT_FUNCTION_LIST "_get_function_list"    // const char** (NULL: no commands)
#define MOXEL_EXPORT_COMMAND_LIST "_get_command_list"      // const char** (NULL: no commands)
#define MOXEL_EXPORT_COUNT "_get_export_count"             // int: entries of both lists
#define MOXEL_EXPORT_VERSION "_get_dll_version"            // int: version times 100
#define MOXEL_EXPORT_DATE "_get_dll_date"                  // const char*: eight digits, yyyymmdd
#define MOXEL_EXPORT_COMMENT "_get_dll_comment"            // const char*: one line, or NULL
#define MOXEL_EXPORT_ROUTINES "_export_common_routines"    // (17 routines) -> int: how many not NULL
#define MOXEL_EXPORT_INIT "_lib_init"                      // optional; result not used
#define MOXEL_EXPORT_CLEANUP "_lib_cleanup"                // optional; (int 0) -> 255 refuses the unload

typedef const char** (*moxelExportList)();
typedef int (*moxelExportInt)();
typedef const char* (*moxelExportText)();
typedef int (*moxelExportRoutines)(moxelHostGetVar, moxelHostSetVar, moxelHostAppendDynamic, moxelHostFreeDynamic,
                                   moxelHostGetCallFrame, moxelHostFindCommand, moxelHostGetCommand,
                                   moxelHostSplitList, moxelHostFreeStringArray, moxelHostSetResult,
                                   moxelHostMalloc, moxelHostFree, moxelHostGetArrayElement,
                                   moxelHostSetArrayElement, moxelHostAppendStringArray, moxelHostUnsetVar,
                                   moxelHostAssignVar);
typedef int (*moxelExportInit)();
typedef int (*moxelExportCleanup)(int);

// A plug-in's exports carry C names and are the only symbols it makes visible.
#define MOXEL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
