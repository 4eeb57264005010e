#include "tests/fuzz/fuzz_common.h"

#include <fcntl.h>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/options_help.h"
#include "commands/builtin_table.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/startup.h"

namespace {

// Words that would touch the outside world, block, wait, or end the process.
const char* const kUnsafeWords[] = {
    "@", "@>", "exec", "shell", "spawn", "run", "load", "source", "interp", "cli", "lib", "calldll",
    "open", "close", "gets", "read", "eof", "rewind", "tell", "input_csv", "md5_file", "readfile",
    "writefile", "file", "glob", "ls", "cd", "chdir", "mkdir", "mkdirs", "md", "rmdir", "unlink",
    "ren", "rename", "copyfile", "movefile", "mktemp", "setenv", "elevate", "http", "trace",
    "sleep", "after", "vwait", "pause", "halt", "resume", "doevents", "timer", "getkey", "inkey",
    "input", "waitkey", "inputbox", "msgbox", "get_fileopen", "get_filesave", "get_folder",
    "clipboard", "play_wav", "stop_wav", "beep", "console", "screen", "help", "find", "autoexec",
    "exit", "die", "malloc", "free", "memcpy", "memset", "dumpmem", "checkheap", "debug", "util",
    "ticks", "now", "time", "date", "clock",  // the clock (the dates target feeds their readers)
};

// `option` without the settings that would run programs or wait for keys.
moxelCmdHandler g_real_option = nullptr;
int safe_option(moxelInterp* interp, int argc, char** argv, void* privdata) {
    if (argc > 1 && argv[1] && (strcasecmp(argv[1], "autoexec") == 0 || strcasecmp(argv[1], "breakpoint") == 0)) {
        moxelSetResult(interp, "option refused under fuzzing", -1);
        return MOXEL_ERROR;
    }
    return g_real_option(interp, argc, argv, privdata);
}

struct switches {
    uint16_t autoexec, verbose, debug, backslash_escapes, flow_via_eval, preprocessor;
    int console_echo, breakpoints, stacktrace, single_step, try_quiet, on_error_active;
};
switches g_start_switches;
bool g_have_switches = false;

switches current_switches() {
    return {g_autoexec,   g_verbose,     g_debug,      g_backslash_escapes, g_flow_via_eval, g_preprocessor,
            g_console_echo, g_breakpoints, g_stacktrace, g_single_step,      g_try_quiet,     g_on_error_active};
}

void restore_switches(const switches& s) {
    g_autoexec = s.autoexec;
    g_verbose = s.verbose;
    g_debug = s.debug;
    g_backslash_escapes = s.backslash_escapes;
    g_flow_via_eval = s.flow_via_eval;
    g_preprocessor = s.preprocessor;
    g_console_echo = s.console_echo;
    g_breakpoints = s.breakpoints;
    g_stacktrace = s.stacktrace;
    g_single_step = s.single_step;
    g_try_quiet = s.try_quiet;
    g_on_error_active = s.on_error_active;
}

// The budget of one input.
constexpr long kMaxEvaluations = 200000;
constexpr double kMaxSeconds = 2.0;
constexpr size_t kMaxHeapBytes = size_t{256} << 20;
long g_evaluations = 0;
timespec g_started{};
bool g_spent = false;

double seconds_since_start() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - g_started.tv_sec) + static_cast<double>(now.tv_nsec - g_started.tv_nsec) / 1e9;
}

// True once the input has used its budget; from then on every evaluation fails at once, so every
// loop and recursion unwinds.
bool budget_spent() {
    if (g_spent) return true;
    ++g_evaluations;
    if (g_evaluations > kMaxEvaluations) g_spent = true;
    else if ((g_evaluations & 63) == 0 && seconds_since_start() > kMaxSeconds) g_spent = true;
    else if (__sanitizer_get_current_allocated_bytes() > kMaxHeapBytes) g_spent = true;
    return g_spent;
}

struct thread_call {
    void (*fn)(void*);
    void* arg;
};

// True (with the failure left in the interpreter) once the input's budget is spent.
bool refuse_when_spent(moxelInterp* interp) {
    if (!budget_spent()) return false;
    moxelSetResult(interp, "fuzz budget spent", -1);
    interp->last_code = MOXEL_ERROR;
    return true;
}

}  // namespace

// The linker sends every call of moxelEval, moxelEvalHandOn (branches of if, floop bodies),
// moxelExprEval, moxelEvalParsed (procedure bodies) and moxelHeldScript::run (loop bodies and
// conditions) made outside their own files through these
// (-Wl,--wrap): that is where loops and procedure calls re-enter the evaluator.
extern "C" {
int __real__Z9moxelEvalP11moxelInterpPKct(moxelInterp* interp, const char* script, uint16_t subst_only);
int __wrap__Z9moxelEvalP11moxelInterpPKct(moxelInterp* interp, const char* script, uint16_t subst_only) {
    if (refuse_when_spent(interp)) return MOXEL_ERROR;
    return __real__Z9moxelEvalP11moxelInterpPKct(interp, script, subst_only);
}
int __real__Z15moxelEvalParsedP11moxelInterpP11moxelParsedb(moxelInterp* interp, moxelParsed* parsed, bool hand_on);
int __wrap__Z15moxelEvalParsedP11moxelInterpP11moxelParsedb(moxelInterp* interp, moxelParsed* parsed, bool hand_on) {
    if (refuse_when_spent(interp)) return MOXEL_ERROR;
    return __real__Z15moxelEvalParsedP11moxelInterpP11moxelParsedb(interp, parsed, hand_on);
}
int __real__Z15moxelEvalHandOnP11moxelInterpPKc(moxelInterp* interp, const char* script);
int __wrap__Z15moxelEvalHandOnP11moxelInterpPKc(moxelInterp* interp, const char* script) {
    if (refuse_when_spent(interp)) return MOXEL_ERROR;
    return __real__Z15moxelEvalHandOnP11moxelInterpPKc(interp, script);
}
int __real__ZN15moxelHeldScript3runEP11moxelInterpb(moxelHeldScript* held, moxelInterp* interp, bool hand_on);
int __wrap__ZN15moxelHeldScript3runEP11moxelInterpb(moxelHeldScript* held, moxelInterp* interp, bool hand_on) {
    if (refuse_when_spent(interp)) return MOXEL_ERROR;
    return __real__ZN15moxelHeldScript3runEP11moxelInterpb(held, interp, hand_on);
}
int __real__Z13moxelExprEvalP11moxelInterpPKcPPc(moxelInterp* interp, const char* text, char** value);
int __wrap__Z13moxelExprEvalP11moxelInterpPKcPPc(moxelInterp* interp, const char* text, char** value) {
    if (refuse_when_spent(interp)) return MOXEL_ERROR;
    return __real__Z13moxelExprEvalP11moxelInterpPKcPPc(interp, text, value);
}
}

void fuzz_quiet_stdio() {
    static bool done = false;
    if (done) return;
    done = true;
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (in > 1) close(in);
    if (out > 1) close(out);
    unsetenv("CLICOLOR_FORCE");
}

char* fuzz_text(const uint8_t* data, size_t size) {
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) abort();
    if (size) memcpy(text, data, size);
    text[size] = '\0';
    return text;
}

moxelInterp* fuzz_new_interp() {
    // The sandboxed word list is worked out once, on a first interpreter; later ones register it.
    static moxelCmd* words = nullptr;
    static int word_count = 0;
    if (!words) {
        moxelInterp first{};
        moxelInitInterp(&first);
        moxelInstallCommands();
        moxelRegisterCoreCommands(&first, 1);
        for (const char* word : kUnsafeWords) moxelUnregisterCommand(&first, word);
        word_count = first.command_count;
        words = static_cast<moxelCmd*>(calloc(static_cast<size_t>(word_count), sizeof(moxelCmd)));
        if (!words) abort();
        for (int i = 0; i < word_count; ++i) {
            words[i] = first.commands[i];
            words[i].name = strdup(first.commands[i].name);
            if (strcmp(words[i].name, "option") == 0) {
                g_real_option = words[i].handler;
                words[i].handler = safe_option;
            }
        }
        moxelFreeInterp(&first);
    }
    moxelInterp* interp = static_cast<moxelInterp*>(calloc(1, sizeof(moxelInterp)));
    if (!interp) abort();
    moxelInitInterp(interp);
    // The table as moxelRegisterCommand would leave it (sorted, heap names), in one step.
    interp->commands = static_cast<moxelCmd*>(malloc(static_cast<size_t>(word_count) * sizeof(moxelCmd)));
    if (!interp->commands) abort();
    for (int i = 0; i < word_count; ++i) {
        interp->commands[i] = words[i];
        interp->commands[i].name = strdup(words[i].name);
    }
    interp->command_count = word_count;
    interp->commands_sorted = 1;
    moxelSetStandardVars(interp, 0, nullptr);
    g_autoexec = 0;
    g_eval_hooks.exec_handler = nullptr;
    if (!g_have_switches) {
        g_start_switches = current_switches();
        g_have_switches = true;
    }
    return interp;
}

void fuzz_free_interp(moxelInterp* interp) {
    moxelFreeInterp(interp);
    free(interp);
}

void fuzz_begin_input() {
    if (g_have_switches) restore_switches(g_start_switches);
    g_autoexec = 0;
    g_evaluations = 0;
    g_spent = false;
    clock_gettime(CLOCK_MONOTONIC, &g_started);
}

void fuzz_run_on_big_stack(void (*fn)(void*), void* arg) {
    // One worker thread for the whole run: a new thread per input would make the sanitizer clear
    // the shadow of its whole stack every time.
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    static thread_call pending = {nullptr, nullptr};
    static bool started = false;
    pthread_mutex_lock(&lock);
    if (!started) {
        started = true;
        // Deep enough for the procedure and evaluation limits with the sanitizers' larger frames.
        constexpr size_t kStack = size_t{1} << 30;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, kStack);
        pthread_t thread;
        auto worker = [](void*) -> void* {
            pthread_mutex_lock(&lock);
            for (;;) {
                while (!pending.fn) pthread_cond_wait(&changed, &lock);
                thread_call call = pending;
                pthread_mutex_unlock(&lock);
                call.fn(call.arg);
                pthread_mutex_lock(&lock);
                pending.fn = nullptr;
                pthread_cond_broadcast(&changed);
            }
            return nullptr;
        };
        if (pthread_create(&thread, &attr, worker, nullptr) != 0) abort();
        pthread_detach(thread);
        pthread_attr_destroy(&attr);
    }
    pending = {fn, arg};
    pthread_cond_broadcast(&changed);
    while (pending.fn) pthread_cond_wait(&changed, &lock);
    pthread_mutex_unlock(&lock);
}
