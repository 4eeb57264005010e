// empty, leakmem and tokenise: small words for trying the interpreter out (result handling, memory
// checkers, the list reader).
#include "programs/front/extra_commands.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/list_text.h"
#include "lib/console.h"
#include "lib/numbers.h"
#include "lib/strings.h"

namespace {

// Every block leakmem took. The program never frees them; keeping them listed lets memory checkers
// tell this deliberate growth from a real leak.
std::vector<void*>& leaked_blocks() {
    static std::vector<void*>* blocks = new std::vector<void*>();
    return *blocks;
}
size_t g_leaked_bytes = 0;

}  // namespace

int moxelCommandEmpty(moxelInterp* interp, int, char**, void*) {
    moxelSetResult(interp, "", 0);
    return MOXEL_OK;
}

int moxelCommandLeakMem(moxelInterp*, int argc, char** argv, void*) {
    int32_t bytes = argc > 1 ? atol32(argv[1]) : 8192;
    if (bytes < 1) bytes = 1;
    // A request the system cannot meet takes nothing; the command still succeeds, as the block is
    // never used.
    void* block = malloc(static_cast<size_t>(bytes));
    if (block) {
        leaked_blocks().push_back(block);
        g_leaked_bytes += static_cast<size_t>(bytes);
    }
    return MOXEL_OK;
}

int moxelCommandTokenise(moxelInterp*, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_ERROR;
    char** tokens = nullptr;
    int count = moxelSplitList(argv[1], &tokens, 0);
    ConsolePrintf("%li token(s)\n", static_cast<long>(count));
    print_repeat('-', 75, 1);
    for (int i = 0; i < count; ++i) {
        // The token itself goes out whole, however long it is.
        ConsolePrintf("%i: '", i);
        SafeWriteFile(tokens[i]);
        ConsolePrintf("'\n");
    }
    free_string_array(&tokens, count);
    return MOXEL_OK;
}

size_t moxelLeakedBlocks() { return leaked_blocks().size(); }
size_t moxelLeakedBytes() { return g_leaked_bytes; }

int moxelRegisterExtraCommands(moxelInterp* interp) {
    moxelRegisterCommand(interp, "empty", moxelCommandEmpty, nullptr, 0);
    moxelRegisterCommand(interp, "leakmem", moxelCommandLeakMem, nullptr, 0);
    return moxelRegisterCommand(interp, "tokenise", moxelCommandTokenise, nullptr, 0);
}
