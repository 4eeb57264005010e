// options.cpp -- the process-wide interpreter options.
#include "core/options.h"

#include "core/startup.h"
#include "lib/strings.h"

// Gives the switches their start values and keeps one configuration path, replaced by its setter
// for every interpreter.
uint16_t g_autoexec = 1;
uint16_t g_verbose = 1;
int g_stacktrace = 0;
int g_console_echo = 0;
uint16_t g_backslash_escapes = 1;
uint16_t g_flow_via_eval = 1;
uint16_t g_preprocessor = 1;
int g_breakpoints = 0;
uint16_t g_moxel_compile = 1;

const char* moxelConfigPath() { return g_config_path; }

// A null path is stored as the empty string, which means no lookup.
void moxelSetConfigPath(const char* path) { strcpy_max(g_config_path, path ? path : "", 260); }
