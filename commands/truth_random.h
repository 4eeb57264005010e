// Truth tests over numbers and words (all, any, bool, true, false, sbool), type tests (is_list,
// is_array), character codes (asc, chr), packing digit texts into nibbles (mkn, cvn) and random
// numbers (srand, rndseq, rnd, rnd64). srand seeds the run-time generator; the random numbers
// here come from the Mersenne Twister, as lrand's do.
#pragma once

#include "core/interp.h"

int moxelCommandAll(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAny(moxelInterp* interp, int argc, char** argv, void* privdata);
// bool, true, false and sbool: the command word chooses.
int moxelCommandBool(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsList(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsArray(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAsc(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandChr(moxelInterp* interp, int argc, char** argv, void* privdata);
// mkn packs a digit text two characters to a byte, cvn unpacks it.
int moxelCommandMkn(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSrand(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRndSeq(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRnd(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRnd64(moxelInterp* interp, int argc, char** argv, void* privdata);

// A number of the inclusive range [low, high] (0 <= low <= high) from the Mersenne Twister,
// uniform over the whole 64-bit span.
int64_t moxelRandomInRange64(int64_t low, int64_t high);
