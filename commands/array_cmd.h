// The array command: creation, tests, listing, searching, sorting, trimming, bulk writing,
// iteration, removal and diagnostic dumps of array variables (see commands/arrays.h for how an
// array holds its elements).
#pragma once

#include "core/interp.h"

int moxelCommandArray(moxelInterp* interp, int argc, char** argv, void* privdata);

// array foreach: words[0] is "foreach", then array, valueVar, ?subscriptVar?, body. Visits the
// elements present when it starts, in table order, reading each value when its turn comes; elements
// the body removes are passed over and the walk stops when the body removes the array.
int moxelArrayForeach(moxelInterp* interp, int count, char** words);
