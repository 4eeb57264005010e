// The built-in words and the entry point that connects the command families to the core.
#pragma once

#include "core/startup.h"

// The 429 built-in words in registration order, one row each.
extern const moxelBuiltin moxelBuiltinCommands[];
extern const int moxelBuiltinCount;

// Makes the table the built-in set of every interpreter (moxelRegisterCoreCommands) and connects
// the core's seams that the families serve (autoexec's program runner, secret words). Every
// program calls it once before moxelStartProgram. Idempotent.
void moxelInstallCommands();
