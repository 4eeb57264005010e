// The clipboard (our own store, shared by the user's processes: platform/clipboard.h), sound
// (WAV data played in the background, a tone: platform/sound.h) and drive queries (free space,
// drive type, the state of a drive letter that may be a network connection).
#pragma once

#include "core/interp.h"

int moxelCommandClipboard(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandPlayWav(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStopWav(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBeep(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDiskFree(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDiskType(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandDiskStat(moxelInterp* interp, int argc, char** argv, void* privdata);

// The clipboard subcommands: each gets the words from the subcommand on.
int moxelClipboardGet(moxelInterp* interp, int argc, char** argv);
int moxelClipboardClear(moxelInterp* interp, int argc, char** argv);
int moxelClipboardIsEmpty(moxelInterp* interp, int argc, char** argv);
int moxelClipboardPrintScreen(moxelInterp* interp, int argc, char** argv);
int moxelClipboardSet(moxelInterp* interp, int argc, char** argv);
