// Console output commands.
#pragma once

#include "core/interp.h"

int moxelCommandPuts(moxelInterp* interp, int argc, char** argv, void* privdata);
