// Deliberately broken plug-ins, without the framework: one whose function list names an export it
// does not have (BROKEN_MISSING_EXPORT), one that takes 16 routines instead of 17.
#include "plugins/framework/moxel_plugin_api.h"

namespace {
const char* g_commands[] = {"pbroken_ok", "pbroken_missing"};
const char* g_functions[] = {"dorvoBrokenOk", "dorvoNoSuchExport"};
}  // namespace

MOXEL_PLUGIN_EXPORT int _get_dll_version() { return 100; }
MOXEL_PLUGIN_EXPORT const char* _get_dll_date() { return "20260101"; }
MOXEL_PLUGIN_EXPORT const char** _get_function_list() { return g_functions; }
MOXEL_PLUGIN_EXPORT const char** _get_command_list() { return g_commands; }
MOXEL_PLUGIN_EXPORT int _get_export_count() { return 2; }
MOXEL_PLUGIN_EXPORT const char* _get_dll_comment() { return "Broken Test Plugin"; }
MOXEL_PLUGIN_EXPORT int _export_common_routines(moxelHostGetVar, moxelHostSetVar, moxelHostAppendDynamic,
                                                moxelHostFreeDynamic, moxelHostGetCallFrame, moxelHostFindCommand,
                                                moxelHostGetCommand, moxelHostSplitList, moxelHostFreeStringArray,
                                                moxelHostSetResult set_result, moxelHostMalloc, moxelHostFree,
                                                moxelHostGetArrayElement, moxelHostSetArrayElement,
                                                moxelHostAppendStringArray, moxelHostUnsetVar, moxelHostAssignVar) {
    (void)set_result;
#ifdef BROKEN_MISSING_EXPORT
    return 17;
#else
    return 16;  // a library of another interface version
#endif
}

MOXEL_PLUGIN_EXPORT int dorvoBrokenOk(moxelInterp*, int, char**, void*) { return 0; }
