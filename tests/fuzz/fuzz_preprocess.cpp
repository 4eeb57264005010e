// The macro preprocessor with its directives evaluated, and the radix pass after it. #if runs on a
// sandboxed interpreter (the preprocessor's private one, stripped as the script targets' are) and
// #exec is refused; the conditions have the script targets' budget and run on their big stack.
#include <cstdlib>
#include <cstring>

#include "core/preprocess.h"
#include "core/source.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// The interpreter the preprocessor finds as the caller's (constant folding runs in it).
moxelInterp* g_interp = nullptr;

struct job {
    char* text;
};

void run(void* arg) {
    job* j = static_cast<job*>(arg);
    fuzz_begin_input();
    int status = moxelPreprocess(&j->text, "fuzz", 1);
    fuzz_end_input();
    if (!j->text) abort();
    if (status > 0 && static_cast<size_t>(status) != strlen(j->text)) abort();
    moxelRadixPass(&j->text);
    fuzz_reset_interp(g_interp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    fuzz_hold_values();
    g_interp = fuzz_new_interp();
    g_preprocess_hooks = {fuzz_sandbox_interp, true};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    job j = {fuzz_text(data, size)};
    fuzz_run_on_big_stack(run, &j);
    free(j.text);
    return 0;
}
