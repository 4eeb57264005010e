// Type casts and enum. The cast words (char, uchar, short, ushort, long, ulong, int, wide, signed,
// uint, unsigned, float, double) give a number the range and printed form of a fixed-width type:
// integers keep the low bits of the 64-bit value and wrap, never reporting a range. enum defines a
// series of integer constants in the current frame.
#pragma once

#include "core/interp.h"

// word value: the value read with its prefixes (0x, 0b, 0o, &h, &b); the word picks the type.
int moxelCommandTypeCast(moxelInterp* interp, int argc, char** argv, void* privdata);
// enum element ?element ...? ?-nocomplain?: names, each optionally followed by "=" and a value
// (a script of this interpreter whose result must be an integer); the count defined.
int moxelCommandEnum(moxelInterp* interp, int argc, char** argv, void* privdata);
