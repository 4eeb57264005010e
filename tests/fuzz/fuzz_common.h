// Shared set-up of the fuzz targets: quiet standard streams, a sandboxed interpreter (nothing that
// reaches files, processes, the network, the clock or the keyboard), a work budget per input so
// that endless loops end with an error, traps for time or heap the input cannot account for
// (README.md, "Budget and findings"), and a big stack for deep nesting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/interp.h"

// A property that must hold: when it does not, the process aborts and the fuzzer keeps the input.
inline void fuzz_check(bool ok) {
    if (!ok) abort();
}

// Calls a handler as the evaluator does: the words as a NULL-ended vector of copies it may change.
inline int fuzz_call_handler(moxelInterp* interp, moxelCmdHandler handler, std::vector<std::string> words,
                             void* privdata = nullptr) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return handler(interp, static_cast<int>(words.size()), argv.data(), privdata);
}

// Standard input reads from /dev/null (key waits end at once), standard output goes to /dev/null.
void fuzz_quiet_stdio();

// The input as a NUL-terminated heap text (a NUL inside ends it early). Freed with free().
char* fuzz_text(const uint8_t* data, size_t size);

// A new interpreter with the built-in words minus the unsafe ones; freed by fuzz_free_interp.
moxelInterp* fuzz_new_interp();
void fuzz_free_interp(moxelInterp* interp);

// Takes the words that reach the outside world out of an interpreter that registered the
// built-in set (and guards `option`), as fuzz_new_interp's table has them.
void fuzz_sandbox_interp(moxelInterp* interp);

// Puts an interpreter made by fuzz_new_interp back to its start: no variable, procedure, alias or
// trace of an earlier input is left, the command table is the sandboxed set again, and the
// process-wide state a script reaches (options, stores, the random generator, error records)
// starts over. Aborts when an input left a frame or an evaluation depth behind.
void fuzz_reset_interp(moxelInterp* interp);

// Starts the budget of one input: evaluations, time and heap. Process-wide switches a script may
// flip are put back to their start-up values.
void fuzz_begin_input();
// Ends the heap count of the input that fuzz_begin_input started.
void fuzz_end_input();
// True once the current input spent its budget (its later re-entries failed).
bool fuzz_input_spent();
// Holds every value to 1 MB, and from then on time or heap far past an input's budget is a
// finding (README.md, "Budget and findings"); for the targets that run whole scripts.
void fuzz_hold_values();

// Runs fn(arg) on a stack large enough for the interpreter's nesting limits (on the calling
// thread), and traps when it runs far past the input's budget.
void fuzz_run_on_big_stack(void (*fn)(void*), void* arg);
