// moxel: runs a script file.  moxel FILE [ARGS...]
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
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

bool read_script(const char* path, std::string& text) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

void* run_script(void* arg) {
    run_request* req = static_cast<run_request*>(arg);
    std::string script;
    if (!read_script(req->argv[1], script)) {
        fprintf(stderr, "moxel: cannot read '%s': %s\n", req->argv[1], strerror(errno));
        req->exit_code = 2;
        return nullptr;
    }
    static moxelInterp interp;
    memset(&interp, 0, sizeof interp);
    moxelInitInterp(&interp);
    moxelRegisterCoreCommands(&interp, 0);

    int code = moxelEval(&interp, script.c_str(), 0);
    term_flush_all();
    req->exit_code = code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: moxel FILE [ARGS...]\n");
        return 2;
    }
    run_request req = {argc, argv, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, INTERPRETER_STACK);
    pthread_t thread;
    if (pthread_create(&thread, &attr, run_script, &req) != 0) {
        // Without a big stack the script still runs; only very deep recursion is at risk.
        run_script(&req);
    } else {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attr);
    return req.exit_code;
}
