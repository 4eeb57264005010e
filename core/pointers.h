// Variable tests (is_empty, is_set, is_const, is_null, is_numeric, is_static, is_pointer, sizeof,
// item) and the pointer commands that expose and use addresses of this process (addressof,
// addressofb / strptr, ofaddress, ofaddressb, setb, sysfree).
//
// Addresses are signed decimal texts of full pointer width. Nothing is trusted: reads go only to
// readable memory (checked first, never a fault), writes only into one live object the
// interpreter handed out (a struct or malloc block, a live variable's value text), see
// core/live_blocks.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interp.h"

// Kinds of number literal, as setb reads them.
enum : int {
    MOXEL_LITERAL_NONE = 0,
    MOXEL_LITERAL_DECIMAL = 1,
    MOXEL_LITERAL_HEX = 3,     // 0x.. or &h..
    MOXEL_LITERAL_BINARY = 4,  // 0b.. or &b..
    MOXEL_LITERAL_OCTAL = 5,   // a leading 0
    MOXEL_LITERAL_OCTAL_O = 6, // 0o.. or oo..
};

// Reads a number literal: the kind (MOXEL_LITERAL_NONE for anything else), its value (wrapping at
// 64 bits) and the number of bytes its digits span (0 when it does not say: decimal numbers and
// short digit strings; a count that is no multiple of 8 is raised by one).
int moxelParseNumberLiteral(const char* text, int64_t* value, int* bytes);

// The text at address up to its terminator, at most max bytes, read without ever faulting: true
// with a new heap text in *out (its length in *n when n is given); false when the first byte is
// not readable.
bool moxelReadTextAt(uintptr_t address, size_t max, char** out, size_t* n);

// An address text as the pointer commands read it (leading blanks, optional sign, decimal digits;
// 64-bit, wrapping).
int64_t moxelAddressValue(const char* text);

int moxelCommandIsEmpty(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsSet(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsConst(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsNull(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsNumeric(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsStatic(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandIsPointer(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSizeOf(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandItem(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandAddressOf(moxelInterp* interp, int argc, char** argv, void* privdata);
// addressofb and strptr.
int moxelCommandAddressOfb(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandOfAddress(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandOfAddressb(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSetb(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandSysFree(moxelInterp* interp, int argc, char** argv, void* privdata);
