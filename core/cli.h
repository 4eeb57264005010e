// The interactive command line (moxelCli, the `cli` command) and the words that belong to it:
// load, run, prompt, logo and result.
#pragma once

#include <cstdint>

#include "core/interp.h"

constexpr int MOXEL_PROMPT_SIZE = 256;
constexpr int MOXEL_HOST_NAME_SIZE = 264;

extern char g_prompt[MOXEL_PROMPT_SIZE + 1];        // the prompt template; "$u@$h$s$k$g"
extern char* g_loaded_script;                       // the text held by load, run by run
extern int g_script_loaded;                         // load stored a script for run
extern int g_script_running;                        // a script started from the command line runs
extern char g_host_name[MOXEL_HOST_NAME_SIZE + 1];  // "$h" and #__HOST__; left empty

extern const char* const moxelDefaultPrompt;

// Reads, prepares and evaluates lines until one returns MOXEL_EXIT or the input ends. Returns the
// numeric value of the last non-empty result seen.
int32_t moxelCli(moxelInterp* interp, const char* host, const char* prompt_template);

// The prompt text for a template (a new heap text): the macros replaced, without the trailing blank.
// user and cwd are what "$u" and "$p" show; counter is "$k".
char* moxelExpandPrompt(const char* prompt_template, const char* host, const char* user,
                        const char* cwd, uint32_t counter);

// The four banner lines logo prints.
extern const char* const moxelLogoLines[4];

int moxelCommandCli(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLoad(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRun(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandPrompt(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLogo(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandResult(moxelInterp* interp, int argc, char** argv, void* privdata);
