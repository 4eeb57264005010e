// Backslash escapes, URL coding, base64, hexadecimal texts, MD5 digests and binary values.
//
// A binary value is a plain variable whose size field is above 0: it holds exactly size bytes
// (NUL bytes allowed) and a terminating NUL.
#pragma once

#include "core/interp.h"
#include "core/script_escapes.h"

// New heap text: letters, digits and "$-_.!*'()," as they are, a blank as "+", any other byte as
// "%XX". NULL for a NULL or empty text.
char* moxelUrlEncode(const char* text);
// New heap text: "+" as a blank, "%" and the two characters after it as one byte. NULL for NULL.
char* moxelUrlDecode(const char* text);

int moxelCommandEscape(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUnescape(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUrlEncode(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandUrlDecode(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBase64(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandToHex(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandFromHex(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMd5(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandMd5File(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandBinary(moxelInterp* interp, int argc, char** argv, void* privdata);
