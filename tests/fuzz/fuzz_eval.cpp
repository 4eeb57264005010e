// The evaluator on a fresh sandboxed interpreter: any script text must end with a completion code,
// never a crash, a sanitizer report, a leak or a hang.
#include <cstdlib>

#include "core/eval.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

struct job {
    const char* script;
};

void run(void* arg) {
    job* j = static_cast<job*>(arg);
    moxelInterp* interp = fuzz_new_interp();
    fuzz_begin_input();
    moxelEval(interp, j->script, 0);
    fuzz_free_interp(interp);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* script = fuzz_text(data, size);
    job j = {script};
    fuzz_run_on_big_stack(run, &j);
    free(script);
    return 0;
}
