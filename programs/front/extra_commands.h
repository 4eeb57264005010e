// The three words that the interpreters of kevra and plonix carry beside the built-in set: empty,
// leakmem and tokenise. moxel itself does not register them.
#pragma once

#include <cstddef>

#include "core/interp.h"

// Registers empty, leakmem and tokenise (private data 0, flags 0). Returns the result of the last
// registration.
int moxelRegisterExtraCommands(moxelInterp* interp);

// empty ?any ...?: the result becomes the empty text.
int moxelCommandEmpty(moxelInterp* interp, int argc, char** argv, void* privdata);
// leakmem ?bytes?: takes a block of bytes (8192 by default, 1 below 1) that is never given back.
int moxelCommandLeakMem(moxelInterp* interp, int argc, char** argv, void* privdata);
// tokenise list ?...?: prints the elements of the list as the list reader splits them.
int moxelCommandTokenise(moxelInterp* interp, int argc, char** argv, void* privdata);

// The blocks leakmem has taken so far and their bytes (the test of the command reads them).
size_t moxelLeakedBlocks();
size_t moxelLeakedBytes();
