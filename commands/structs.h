// Structs: blocks of process memory with named fields at fixed offsets. A struct S is a
// zero-filled heap block (registered in the table of live blocks as MOXEL_BLOCK_STRUCT) plus a
// root record S (VAR_STRUCT, value the block's address in decimal, size the block's size, list the
// member names in declaration order) and one member record S.f per field (VAR_FIELD, a pointer
// whose value is the field's address and whose size is its length). Fields follow each other
// without padding. moxelUnsetStruct (core/vars.h) removes a struct.
//
// Every read and write through a member or root stays inside the struct's live block.
#pragma once

#include <cstdint>

#include "core/interp.h"

// Builds struct name of size bytes with the fields "name length" (a blank or a tab between).
// The whole layout is checked first (lengths of at least 1, their sum within size, no member name
// in use): a create that fails leaves nothing behind. init (may be NULL) fills each field from its
// start, as far as the field reaches. The block's address, 0 on failure.
uintptr_t moxelStructCreate(moxelInterp* interp, const char* name, int size, int field_count, char** fields,
                            const char* init);
// Reads a field list (lines and top-level brace groups; an element of an even number of tokens
// above 2 holds one field per pair) into a new string array in *out, which must be NULL on entry.
// The number of field texts.
int moxelStructFieldHelper(const char* text, char*** out);

int moxelCommandStruct(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandNew(moxelInterp* interp, int argc, char** argv, void* privdata);
// -> S.f (the evaluator reads $S.f through it, with the words "item" and the member's name).
int moxelCommandStructItem(moxelInterp* interp, int argc, char** argv, void* privdata);
// => S.f value ?length?
int moxelCommandStructSet(moxelInterp* interp, int argc, char** argv, void* privdata);
// =>> S.f ?word ...?
int moxelCommandStructDereference(moxelInterp* interp, int argc, char** argv, void* privdata);
// <=> text1 text2
int moxelCommandSpaceship(moxelInterp* interp, int argc, char** argv, void* privdata);
// @> text
int moxelCommandSubstEval(moxelInterp* interp, int argc, char** argv, void* privdata);
// struct elements: words "elements", name, ?-size|-value?.
int moxelStructInfo(moxelInterp* interp, int argc, char** argv);
