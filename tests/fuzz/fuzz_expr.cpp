// The expression compiler on raw text (both modes), and the engine on a sandboxed interpreter put
// back to its start before each input.
#include <cstdlib>

#include "core/expr.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

moxelInterp* g_interp = nullptr;

struct job {
    const char* text;
};

void run(void* arg) {
    job* j = static_cast<job*>(arg);
    fuzz_begin_input();
    char* value = nullptr;
    moxelExprEval(g_interp, j->text, &value);
    free(value);
    fuzz_end_input();
    fuzz_reset_interp(g_interp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    fuzz_hold_values();
    g_interp = fuzz_new_interp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz_text(data, size);
    for (uint8_t mode = 0; mode < 2; ++mode) {
        moxelExprProgram* program = moxelExprCompile(text, mode);
        if (program) {
            if (program->root >= program->node_count) abort();
            moxelExprFreeProgram(program);
        }
    }
    char* copy = fuzz_text(data, size);
    moxelCheckOperators(&copy);
    free(copy);
    job j = {text};
    fuzz_run_on_big_stack(run, &j);
    free(text);
    return 0;
}
