// format, printf and scan: printf-style output of script values and scanf-style reading of values
// out of a text into variables.
//
// Each specifier is cut out, checked and carried out by our own code: the script never hands a
// format of its own to the C library, widths and precisions are bounded, "%n" and "*" are ours,
// and wide forms ("%ls", "%S") read narrow text. Integers without a size mark, or with a single
// "l", are 32-bit; "ll" and "I64" make them 64-bit. Reals go through the one double formatter.
#pragma once

#include <cstddef>
#include <string>

#include "core/interp.h"

// Widths and precisions above this are refused (a script's "%*d" must not ask for gigabytes).
constexpr int MOXEL_FORMAT_MAX_FIELD = 1023;

// The formatting of `format`: the specifiers of fmt applied to args[0..count-1] in order. 0 with
// the text in *out, or 1 after a reported error (command names the reports).
int moxelFormatText(moxelInterp* interp, const char* command, const char* fmt, int count, char** args,
                    std::string* out);

// The length of the scan specifier at conv[0] == '%': up to and including the first of
// "%cdefgiosxnCSX" behind the "%", or to the end of the text.
size_t moxelIsFormatLetter(const char* conv);
// The width of a scan specifier (the number right behind the "%", or behind a "*" there): 0 when
// there is none, -1 when it is invalid ("-" there, a "." anywhere, or above the field bound).
int moxelFormatWidth(const char* conv);
// The length of text up to its first blank or tab.
size_t moxelWordLength(const char* text);
// Removes the first "*" from conv in place; true when there was one.
bool moxelStripStar(char* conv);

int moxelCommandFormat(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandPrintf(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandScan(moxelInterp* interp, int argc, char** argv, void* privdata);
