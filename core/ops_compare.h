// The comparison operator commands: the relational symbols, which compare numbers numerically and
// anything else as text, and the word operators, which always compare texts. Each leaves "1" or
// "0".
#pragma once

#include "core/interp.h"

// > >= < <= == !=   op a b ?-unsigned?
int moxelCommandRelational(moxelInterp* interp, int argc, char** argv, void* privdata);
// eq ne lt gt le ge (?-nocase?), eqi nei lti gti lei gei, eqn nen (count ?-nocase?)
int moxelCommandStringCompare(moxelInterp* interp, int argc, char** argv, void* privdata);
