// after (wait, then run a script at once: there is no event queue) and vwait (wait until a
// variable is assigned, or a time limit passes).
#pragma once

#include <cstdint>

#include "core/interp.h"

// The script text after runs: the words from index start joined with single blanks, a word holding
// a blank or a tab in braces, an empty word as "{}". A new heap text.
char* moxelAfterScript(int argc, char** argv, int start);

// Milliseconds of a steady clock (wraps at 32 bits, as the Windows millisecond clock does).
uint32_t moxelMilliseconds();
void moxelSleepMs(uint32_t ms);

int moxelCommandAfter(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandVwait(moxelInterp* interp, int argc, char** argv, void* privdata);
