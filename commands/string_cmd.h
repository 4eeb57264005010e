// The string command with its 25 subcommands, and the text commands beside it: tolower, toupper,
// trim, trimprefix, trimsuffix, trunc, len, slice, match, replacechar, the character-class tests
// is_alnum .. is_xdigit, and wchar_to_string / wchar_length, which read what "string to_wchar"
// stores.
//
// Letter case and character classes are plain ASCII. Where "-var" names a variable, a plain
// variable's value is the text and is changed in place; any other name is taken as the text.
// Constants are never changed.
#pragma once

#include <cstddef>

#include "core/interp.h"

int moxelCommandString(moxelInterp* interp, int argc, char** argv, void* privdata);
// True for the string calls that only read their words: index, length and range without -var.
bool moxelStringReadsOnly(int argc, char** argv);
int moxelCommandToLower(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandToUpper(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTrim(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTrimPrefix(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTrimSuffix(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandTrunc(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandLen(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSlice(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMatch(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandReplaceChar(moxelInterp* interp, int argc, char** argv, void* privdata);
// One handler for is_alnum, is_alpha, is_digit, is_lower, is_punct, is_space, is_upper and
// is_xdigit: the command word picks the class.
int moxelCommandIsCharClass(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWCharToString(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandWCharLength(moxelInterp* interp, int argc, char** argv, void* privdata);

// Fixed-column fields of slice: stops ascending (the caller checks). A new heap text, or NULL when
// it would pass the value limit (the length it would have reached in *too_long when given).
char* moxelSliceText(const char* text, const int32_t* stops, int count, size_t* too_long = nullptr);
