// let: assignment statements (targets, an operator, an expression).
#pragma once

#include "core/interp.h"

int moxelCommandLet(moxelInterp* interp, int argc, char** argv, void* privdata);
