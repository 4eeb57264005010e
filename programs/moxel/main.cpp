// moxel: runs a script file.  moxel FILE [ARGS...]
// Without FILE it starts the interactive command line.
//
// Every argument after FILE reaches the script in argv; moxel has no switches of its own.
// Exit code: the value of `exit N`; 1 when the script ends with an error or its text fails the
// preprocessor; 2 when the file cannot be read.
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cli.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/source.h"
#include "core/startup.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "platform/system_info.h"
#include "platform/terminal.h"

namespace {

// Procedures nest 1000 deep, each with nested evaluations: the interpreter runs on a thread whose
// stack is large enough for that, never on the 8 MB of the main thread.
constexpr size_t INTERPRETER_STACK = 512u << 20;

struct run_request {
    int argc;
    char** argv;
    int exit_code;
};

// The whole file as a heap text; NULL when it cannot be read. An empty file is an empty text.
char* read_script(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    size_t size = 0, capacity = 65536;
    char* text = static_cast<char*>(malloc(capacity + 1));
    while (text) {
        if (size == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(realloc(text, capacity + 1));
            if (!grown) {
                free(text);
                text = nullptr;
                break;
            }
            text = grown;
        }
        size_t n = fread(text + size, 1, capacity - size, f);
        size += n;
        if (n == 0) break;
    }
    bool failed = ferror(f) != 0;
    fclose(f);
    if (!text) fatal_exit("FATAL: out of memory reading the script\r\n", MOXEL_FATAL_EXIT);
    if (failed) {
        free(text);
        return nullptr;
    }
    text[size] = '\0';
    return text;
}

// The value of `exit N` (the result when it is a whole integer); 0 otherwise.
int exit_value(const moxelInterp* interp) {
    const char* text = interp->result;
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return 0;
    return static_cast<int>(static_cast<unsigned long long>(value) & 0xFFu);
}

void* run_command_line(void* arg) {
    run_request* req = static_cast<run_request*>(arg);
    char program[4096];
    if (!sys_program_path(program, sizeof program)) strcpy_max(program, req->argv[0], sizeof program - 1);
    static moxelInterp interp;
    moxelStartProgram(&interp, program, "{}", 0, req->argv + 1, "", 1);
    req->exit_code = static_cast<int>(moxelCli(&interp, g_host_name, g_prompt) & 0xFF);
    term_flush_all();
    return nullptr;
}

void* run_script(void* arg) {
    run_request* req = static_cast<run_request*>(arg);
    const char* path = req->argv[1];
    char program[4096];
    if (!sys_program_path(program, sizeof program)) strcpy_max(program, req->argv[0], sizeof program - 1);
    char full[1024] = "";
    get_full_path(path, full);

    static moxelInterp interp;
    moxelStartProgram(&interp, program, path, req->argc - 2, req->argv + 2, full[0] ? full : path, 1);

    char* script = read_script(path);
    if (!script) {
        fprintf(stderr, "moxel: cannot read '%s': %s\n", path, strerror(errno));
        req->exit_code = 2;
        return nullptr;
    }
    if (!moxelPrepareScript(&script, "source")) {
        // The preprocessor has said why; nothing of the script runs.
        free(script);
        term_flush_all();
        req->exit_code = 1;
        return nullptr;
    }
    int code = moxelEval(&interp, script, 0);
    free(script);
    term_flush_all();
    if (code == MOXEL_EXIT)
        req->exit_code = exit_value(&interp);
    else
        req->exit_code = code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    run_request req = {argc, argv, 0};
    void* (*body)(void*) = argc < 2 ? run_command_line : run_script;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, INTERPRETER_STACK);
    pthread_t thread;
    if (pthread_create(&thread, &attr, body, &req) != 0) {
        // Without a big stack the script still runs; only very deep recursion is at risk.
        body(&req);
    } else {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attr);
    return req.exit_code;
}
