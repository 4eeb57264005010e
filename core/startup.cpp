#include "core/startup.h"

#include "commands/console_out.h"
#include "core/eval.h"

// Registration order: the operator families, the symbol words, then the rest alphabetically.
// Words join this table as their command families are built.
const moxelBuiltin moxelBuiltinCommands[] = {
    {"expand", moxelCommandExpand},
    {"puts", moxelCommandPuts},
    {"subst", moxelCommandSubst},
};
const int moxelBuiltinCount = sizeof(moxelBuiltinCommands) / sizeof(moxelBuiltinCommands[0]);

// Connects the core's seams (variable store, list readers, escapes, ...) to the modules that
// serve them. Idempotent.
static void moxelInstallHooks() {
}

int moxelRegisterCoreCommands(moxelInterp* interp, uint16_t no_exit) {
    (void)no_exit;  // "exit" is not built yet
    moxelInstallHooks();
    int result = 0;
    for (int i = 0; i < moxelBuiltinCount; i++)
        result = moxelRegisterCommand(interp, moxelBuiltinCommands[i].name, moxelBuiltinCommands[i].handler,
                                      nullptr, 0);
    return result;
}
