// The info command: questions about the interpreter, the running script, procedures, variables,
// the host and the system, and the routine behind its version answers (the GUID maker is
// lib/system.h).
#pragma once

#include <cstdint>

#include "core/interp.h"

// The system's version text: 'Windows NAME [MAJOR.MINOR.BUILD] (SP) 64 bit', or with list the
// list form '{Windows NAME} MAJOR.MINOR.BUILD SP 64'; with vernum only the version. A new heap
// text, or NULL when there is none.
char* moxelWindowsVersionText(uint16_t list, uint16_t vernum, uint16_t truever);
// info winver [-list] [-vernum] [-truever]: argv[0] is the subcommand word.
int moxelInfoWinver(moxelInterp* interp, int argc, char** argv);

int moxelCommandInfo(moxelInterp* interp, int argc, char** argv, void* privdata);
