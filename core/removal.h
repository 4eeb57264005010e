// Removing what scripts defined: commands and procedures (undef) and the global variables
// (clear). The handlers of undef and clear are these routines; apply and the command line's
// reset call them directly, whatever a script did to the words.
#pragma once

#include <string>
#include <vector>

#include "core/interp.h"

// 0 at the root frame or when no frame of the call chain runs a procedure of that name; 1 when the
// current frame's procedure has it; 2 when a calling frame further up has it. A leading "::" on
// either side is no part of the name.
int moxelIsProcActive(moxelInterp* interp, const char* name);

// undef NAME... [-nocomplain], undef -glob PATTERN [-proc] [-nocomplain]; argv[0] names the word.
int moxelRunUndef(moxelInterp* interp, int argc, char** argv);
// clear [-list]: removes the unprotected global variables; argv[0] names the word.
int moxelRunClear(moxelInterp* interp, int argc, char** argv);

// The names of the command table's records (procedures only when procs_only) that match the
// pattern (every one for NULL), copied: removing records while walking the copy is safe.
std::vector<std::string> moxelMatchingCommandNames(moxelInterp* interp, const char* pattern, bool procs_only);
// The names one blank apart as the result; false (reported) past the value limit.
bool moxelSetNameList(moxelInterp* interp, const char* command, const std::vector<std::string>& names);
// One name as a list element (braced when it needs it, "{}" when empty).
std::string moxelListElement(const std::string& name);
