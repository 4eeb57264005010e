// The script loader: the input as a script file run by `source`, and the same bytes run from
// memory (the NUL check, the preprocessor and the radix pass, then the evaluator). Both must agree:
// a NUL byte is refused on the same line, a text the preprocessor refuses is refused by both, and
// a script that ends normally gives the same code and result either way. Files hold CR, CR LF,
// long lines and byte order marks as they come.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/builtin_table.h"
#include "core/eval.h"
#include "core/options.h"
#include "core/source.h"
#include "core/startup.h"
#include "core/vars.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

std::string g_path;
std::vector<moxelBuiltin> g_safe_table;

// The preprocessor's #if and #exec run on an interpreter of the built-in set: that set becomes the
// sandbox's words, so that a directive can reach no file, process or clock either.
void sandbox_builtin_set() {
    moxelInterp* sandbox = fuzz_new_interp();
    for (int i = 0; i < moxelBuiltinCount; ++i)
        if (moxelCmd* word = moxelGetCommand(sandbox, moxelBuiltinCommands[i].name)) {
            // The sandbox's handler: `option` without the settings that run programs or wait.
            g_safe_table.push_back(moxelBuiltinCommands[i]);
            g_safe_table.back().handler = word->handler;
        }
    fuzz_free_interp(sandbox);
    moxelSetBuiltinTable(g_safe_table.data(), static_cast<int>(g_safe_table.size()));
}

double seconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct outcome {
    int code = MOXEL_OK;
    std::string result;
    bool spent = false;  // the input's budget ran out on the way
};

// The result, and for an error the message, which goes to ::errorMsg.
outcome result_of(moxelInterp* interp, int code) {
    outcome o;
    o.code = code;
    o.spent = fuzz_input_spent() || (interp->result && strstr(interp->result, "fuzz budget spent"));
    if (code == MOXEL_ERROR) {
        moxelVar* message = moxelGetVar(interp, "::errorMsg", -1);
        if (message && message->value) o.result = message->value;
    } else if (interp->result) {
        o.result.assign(interp->result, static_cast<size_t>(interp->result_len));
    }
    return o;
}

struct job {
    const uint8_t* data;
    size_t size;
};

void run(void* arg) {
    const job* j = static_cast<const job*>(arg);
    FILE* f = fopen(g_path.c_str(), "wb");
    if (!f) abort();
    if (j->size && fwrite(j->data, 1, j->size, f) != j->size) abort();
    fclose(f);

    // From the file.
    moxelInterp* from_file = fuzz_new_interp();
    fuzz_begin_input();
    double started = seconds_now();
    outcome file = result_of(from_file, fuzz_call_handler(from_file, moxelCommandSource, {"source", g_path}));
    double file_seconds = seconds_now() - started;
    fuzz_free_interp(from_file);

    // From memory: the same steps on the same bytes.
    fuzz_begin_input();
    const char* bytes = reinterpret_cast<const char*>(j->data);
    if (j->size == 0) {
        fuzz_check(file.code == MOXEL_ERROR);  // an empty file is a read error
        return;
    }
    size_t mark = j->size >= 3 && memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    if (int line = moxelNulLine(bytes + mark, j->size - mark)) {
        fuzz_check(file.code == MOXEL_ERROR);
        std::string said = "holds a NUL byte in line " + std::to_string(line) + " ";
        fuzz_check(file.result.find(said) != std::string::npos);
        return;
    }
    char* text = static_cast<char*>(malloc(j->size + 1));
    if (!text) abort();
    memcpy(text, bytes, j->size);
    text[j->size] = '\0';
    size_t text_size = j->size;
    moxelDropByteOrderMark(text, &text_size);  // as the loader does
    uint16_t saved_preprocessor = g_preprocessor;
    g_preprocessor = 1;
    bool prepared = moxelPrepareScript(&text, "source");
    g_preprocessor = saved_preprocessor;
    g_backslash_escapes = 1;
    if (!prepared) {
        free(text);
        fuzz_check(file.code == MOXEL_ERROR);
        fuzz_check(file.result.find("preprocessing file") != std::string::npos);
        return;
    }
    moxelInterp* from_memory = fuzz_new_interp();
    started = seconds_now();
    int code = moxelEval(from_memory, text, 0);
    double memory_seconds = seconds_now() - started;
    free(text);
    outcome memory = result_of(from_memory, code == MOXEL_RETURN ? MOXEL_OK : code);
    fuzz_free_interp(from_memory);
    // A spent budget ends either run early, and the budget's clock may run out on one path only
    // (a script can catch that): slow runs are not compared. An error's text names the file on one
    // path only.
    if (file.spent || memory.spent || file_seconds > 0.5 || memory_seconds > 0.5) return;
    fuzz_check(file.code == memory.code);
    if (file.code == MOXEL_OK) fuzz_check(file.result == memory.result);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    g_path = fuzz_scratch_file("moxel-fuzz-loader", "script.tcl");
    sandbox_builtin_set();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    job j = {data, size};
    fuzz_run_on_big_stack(run, &j);
    return 0;
}
