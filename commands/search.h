// Search, position and comparison commands: where a text or a character stands in a text, the
// pieces before and after it, character counts and runs, and comparisons that answer a position
// or a yes/no.
//
// Positions given and answered are 1-based, 0 meaning "not found" (index alone counts from 0).
// None of these commands changes a variable.
#pragma once

#include "core/interp.h"

int moxelCommandInStr(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStrChr(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStrStr(moxelInterp* interp, int argc, char** argv, void* privdata);
// rinstr and strstrr
int moxelCommandRInStr(moxelInterp* interp, int argc, char** argv, void* privdata);
// stripto and striptor
int moxelCommandStripTo(moxelInterp* interp, int argc, char** argv, void* privdata);
// strto and strtor
int moxelCommandStrTo(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCharCount(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIndex(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLastChar(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandExtract(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFilter(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCmp(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSc(moxelInterp* interp, int argc, char** argv, void* privdata);
