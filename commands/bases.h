// Number bases, number texts and generated texts: integers written in hexadecimal, binary, octal
// or any base from 2 to 16 and read back, IPv4 addresses and numbers, a date text as a day number,
// digit grouping, and the two generators makestr and randomstr.
//
// A number or address that cannot be read is an error with a message, never a silent 0.
#pragma once

#include <cstdint>

#include "core/interp.h"

int moxelCommandIntToHex(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIntToBin(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIntToOct(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBinToInt(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandOctToInt(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandConvBase(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBaseConv(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIpToLong(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLongToIp(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsoToDouble(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandComma(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMakeStr(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandRandomStr(moxelInterp* interp, int argc, char** argv, void* privdata);

// The integer argument of inttohex, inttobin and inttooct: "0x"/"&h" hexadecimal (at most eight
// digits), "0b"/"&b" binary, "0o" octal, each kept to its low 32 bits and sign-widened; anything
// else a signed 64-bit decimal (wrapping). False when the text holds no number its reader can read.
bool moxelReadIntegerArg(const char* text, int64_t* value);
