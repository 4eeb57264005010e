// after_vwait.cpp -- after and vwait.
#include "core/after_vwait.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "lib/system.h"

char* moxelAfterScript(int argc, char** argv, int start) {
    size_t size = 1;
    for (int i = start; i < argc; ++i) size += strlen(argv[i]) + 3;
    char* script = static_cast<char*>(malloc(size));
    if (!script) return nullptr;
    char* p = script;
    for (int i = start; i < argc; ++i) {
        const char* word = argv[i];
        size_t n = strlen(word);
        if (i > start) *p++ = ' ';
        // An empty word would vanish from the script and shift the words after it.
        bool braced = n == 0 || strpbrk(word, " \t") != nullptr;
        if (braced) *p++ = '{';
        memcpy(p, word, n);
        p += n;
        if (braced) *p++ = '}';
    }
    *p = '\0';
    return script;
}

uint32_t moxelMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    uint64_t ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    return static_cast<uint32_t>(ms);
}

void moxelSleepMs(uint32_t ms) {
    if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int moxelCommandAfter(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    int32_t delay = atol32(argv[1]);
    if (delay < 0) delay = 0;
    char* script = moxelAfterScript(argc, argv, 2);
    if (!script) return MOXEL_ERROR;
    moxelSleepMs(static_cast<uint32_t>(delay));
    int code = moxelEval(interp, script, 0);
    free(script);
    return code;
}

namespace {

bool assigned(moxelInterp* interp, const char* name) {
    moxelVar* var = moxelGetVar(interp, name, -1);
    return var && var->changed;
}

}  // namespace

// The result tells the two ends apart: "1" after an assignment, "0" when the limit passed.
int moxelCommandVwait(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    uint32_t limit = argc > 2 ? static_cast<uint32_t>(atol32(argv[2])) : 0u;
    uint32_t start = limit ? moxelMilliseconds() : 0u;
    const char* name = argv[1];
    // Every assignment sets the flag and nothing clears it: a variable assigned before the wait
    // (after runs its script at once) ends the wait at once.
    bool hit = assigned(interp, name);
    while (!hit) {
        moxelSleepMs(10);
        // Window procedures run nested inside the pump and have returned when it does.
        DoEvents();
        if (assigned(interp, name)) {
            hit = true;
            break;
        }
        if (limit && moxelMilliseconds() - start > limit) break;
    }
    moxelSetResult(interp, hit ? "1" : "0", -1);
    return MOXEL_OK;
}
