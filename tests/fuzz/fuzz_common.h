// Shared set-up of the fuzz targets: quiet standard streams, a sandboxed interpreter (nothing that
// reaches files, processes, the network, the clock or the keyboard), a work budget per input so
// that endless loops end with an error instead of a time-out, and a big stack for deep nesting.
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

// Starts the budget of one input: evaluations and time. Process-wide switches a script may flip
// are put back to their start-up values.
void fuzz_begin_input();

// Runs fn(arg) on a thread with a stack large enough for the interpreter's nesting limits.
void fuzz_run_on_big_stack(void (*fn)(void*), void* arg);
