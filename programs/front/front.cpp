// front.cpp -- what the front-end programs share.
#include "programs/front/front.h"

#include <malloc.h>
#include <pthread.h>
#include <csignal>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/eval.h"
#include "core/source.h"
#include "core/startup.h"
#include "lib/console.h"
#include "lib/strings.h"
#include "platform/terminal.h"

namespace {

// 1000 nested procedures, each with nested evaluations, fit in this.
constexpr size_t INTERPRETER_STACK = 512u << 20;

}  // namespace

int front_read_args(const front_program& program, int argc, char** argv, front_args* out,
                    bool (*is_param)(const char*)) {
    out->count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strchr(arg, '"')) {
            ConsolePrintf("Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n");
            return 4;
        }
        if (arg[0] != '/' || (is_param && is_param(arg))) {
            if (out->count == FRONT_MAX_PARAMS) {
                ConsolePrintf("Too many parameters: use %s /? for help\n", program.name);
                return 1;
            }
            out->params[out->count++] = arg;
        } else if (strcmp(arg, "/?") == 0) {
            front_show_help(program);
        }
    }
    return 0;
}

bool front_has_switch(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (strcasecmp(argv[i], name) == 0) return true;
    return false;
}

void front_show_help(const front_program& program) {
    // The pager takes writable lines; it changes none of them.
    std::vector<char*> lines;
    for (int i = 0; i < program.help_count; ++i) lines.push_back(const_cast<char*>(program.help[i]));
    moxelShowHelpAndExit(lines.data(), program.help_count, 16, 7, 0, 1);
}

void front_exit(int code) { exit(ConsoleExitCode(program_invocation_short_name, code)); }

int front_run_embedded(moxelInterp* interp, const front_program& program, const char* script, bool echo) {
    char* text = nullptr;
    if (!append_dynamic(&text, script, 0)) moxelOutOfMemory(program.name);
    if (!moxelPrepareScript(&text, "")) {
        free(text);
        return 1;
    }
    if (echo) {
        SafeWriteFile(text);
        ConsolePrintf("\n");
        free(text);
        return 0;
    }
    int code = moxelEval(interp, text, 0);
    free(text);
    if (code == MOXEL_EXIT) return atoi(interp->result ? interp->result : "") & 0xFF;
    return code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1;
}

void front_run_on_big_stack(void* (*body)(void*), void* arg) {
    // The interpreter's thread shares the process heap: a heap of its own would hold a reserve of
    // its own while the starting thread only waits for it.
    mallopt(M_ARENA_MAX, 1);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, INTERPRETER_STACK);
    pthread_t thread;
    if (pthread_create(&thread, &attr, body, arg) != 0) {
        body(arg);  // without a big stack only very deep recursion is at risk
    } else {
        // Signals belong to the interpreter's thread: a handler run here (Ctrl+C giving the
        // terminal back) would race with the script still running there.
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        pthread_join(thread, nullptr);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    pthread_attr_destroy(&attr);
}
