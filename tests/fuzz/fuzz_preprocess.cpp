// The macro preprocessor (directives not evaluated: #if counts as true, #exec does nothing) and the
// radix pass after it.
#include <cstdlib>
#include <cstring>

#include "commands/builtin_table.h"
#include "core/preprocess.h"
#include "core/source.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    // The preprocessor folds constant calc texts through an interpreter of the built-in words.
    moxelInstallCommands();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz_text(data, size);
    int status = moxelPreprocess(&text, "fuzz", 0);
    if (!text) abort();
    if (status > 0 && static_cast<size_t>(status) != strlen(text)) abort();
    moxelRadixPass(&text);
    free(text);
    return 0;
}
