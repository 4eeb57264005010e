// Named numeric commands beside the operators: statistics over the arguments (mode, median, mean),
// conversions and rounding of reals (ceil, atof, ftoa, fmod, round, fpart, fraction, integral,
// vfract), integer commands (max, min, fib, is_mod, inrange, hextoint) and the bit reversal bit.
//
// Arguments are read the run-time way: reals with atof, integers as wrapping decimals, some with
// the prefixed reading (0x, 0b, 0o, &h, &b). Malformed numbers read as what can be read, often 0.
#pragma once

#include "core/interp.h"

int moxelCommandIsMod(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMode(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMedian(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMean(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandCeil(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAToF(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFToA(moxelInterp* interp, int argc, char** argv, void* privdata);
// max and min: the word "min" keeps the smallest value, any other word the largest.
int moxelCommandMinMax(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandInRange(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFMod(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandHexToInt(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFib(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFPart(moxelInterp* interp, int argc, char** argv, void* privdata);
// fraction and integral: the word "fraction" (any case) gives the fractional part.
int moxelCommandFraction(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRound(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandVFract(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBit(moxelInterp* interp, int argc, char** argv, void* privdata);

