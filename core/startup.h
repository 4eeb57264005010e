// Start-up shared by every program: the one registration table of built-in words.
#pragma once

#include <cstdint>

#include "core/interp.h"

// Registers every built-in word (private data 0, flags 0); "exit" last, left out when no_exit is
// non-zero. Returns the result of the last registration.
int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit);

struct moxelBuiltin {
    const char* name;
    moxelCmdHandler handler;
};
// The built-in words in registration order, and their count.
extern const moxelBuiltin moxelBuiltinCommands[];
extern const int moxelBuiltinCount;
