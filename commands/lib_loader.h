// The plug-in loader: the lib command and its table of loaded modules.
#pragma once

#include "core/interp.h"

struct dynlib_handle;

// One loaded library: its module name (the file name without folder and extension, as the script
// wrote it) and its handle.
struct moxelModuleRecord {
    char* name;
    dynlib_handle* handle;
};
extern moxelModuleRecord* g_module_table;
extern int g_module_count;

// lib library ?options?; lib -modules; lib -loaded name
int moxelCommandLib(moxelInterp* interp, int argc, char** argv, void* privdata);
