// Processes: exec and @ (run a command line through the command interpreter and wait), shell (an
// interactive command interpreter), spawn (a program whose output is captured) and sleep.
//
// moxelCommandExec is also the evaluator's handler for a command word that names no command while
// autoexec is on: it is called with that word as argv[0], which then belongs to the command line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"

// Everything read from fd until end of input or a failed read, as a new heap text (NUL bytes kept;
// *length gets the byte count); NULL when nothing was read. With echo each piece is also written
// to standard output as it arrives. reserved is not used. Output past what a value can hold is
// read to its end and dropped: NULL with *length SIZE_MAX.
char* moxelPipeCopy(int fd, int reserved, int echo, size_t* length);

int moxelCommandExec(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandShell(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSpawn(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSleep(moxelInterp* interp, int argc, char** argv, void* privdata);

// Fills the evaluator's exec hook.
void moxelInstallProcessHooks();
