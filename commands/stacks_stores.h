// Stacks and stores. `stack` keeps named last-in-first-out stacks of texts in stack variables
// (VAR_STACK records holding a strings Stack of fixed capacity, value text "<stack>"). `store`
// keeps named text accumulators for the whole process: each is a Buffer that texts are appended
// to and whose whole text is taken out once, which removes the store. Stores outlive procedures
// and interpreters.
#pragma once

#include <cstddef>

#include "core/interp.h"

int moxelCommandStack(moxelInterp* interp, int argc, char** argv, void* privdata);
int moxelCommandStore(moxelInterp* interp, int argc, char** argv, void* privdata);

// The number of stores that exist (tests).
size_t moxelStoreCount();
