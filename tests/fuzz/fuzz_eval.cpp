// The evaluator on a sandboxed interpreter, one for the whole run and put back to its start after
// each input: any script text must end with a completion code, never a crash, a sanitizer report,
// a leak, a hang or a blow-up of time or heap beyond its budget.
#include <cstdlib>

#include "core/eval.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

moxelInterp* g_interp = nullptr;

struct job {
    const char* script;
};

void run(void* arg) {
    job* j = static_cast<job*>(arg);
    if (!g_interp) g_interp = fuzz_new_interp();
    fuzz_begin_input();
    moxelEval(g_interp, j->script, 0);
    fuzz_end_input();
    // Within the input's own call: what it left is freed before libFuzzer counts its blocks, and
    // a frame it left open is blamed on it.
    fuzz_reset_interp(g_interp);
}

}  // namespace

// Every allocation records its caller's stack for the sanitizer's reports; a full stack (30 frames,
// and deep nesting makes them long) was a tenth of the run. Two frames still name the allocating
// routine and its caller; ASAN_OPTIONS=malloc_context_size=30 when reproducing a report gives the
// whole stack (the environment is read after these defaults).
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    fuzz_hold_values();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* script = fuzz_text(data, size);
    job j = {script};
    fuzz_run_on_big_stack(run, &j);
    free(script);
    return 0;
}
