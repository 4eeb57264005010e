#include "tests/fuzz/fuzz_common.h"

#include <fcntl.h>
#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "commands/options_help.h"
#include "commands/builtin_table.h"
#include "commands/list_access.h"
#include "core/errors.h"
#include "commands/stacks_stores.h"
#include "commands/truth_random.h"
#include "core/cli.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_functions.h"
#include "core/preprocess.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/numbers.h"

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

// `newline` without counts that would write gigabytes: the script may ask for them, but the time
// goes to one command's output, which the budget (checked at the evaluator's entries) never sees.
constexpr int64_t kMaxNewlines = 100000;
moxelCmdHandler g_real_newline = nullptr;
int safe_newline(moxelInterp* interp, int argc, char** argv, void* privdata) {
    if (argc > 1 && argv[1]) {
        int64_t count = atol32(argv[1]);  // as the command reads it
        if (count < -kMaxNewlines || count > kMaxNewlines) {
            moxelSetResult(interp, "newline count refused under fuzzing", -1);
            return MOXEL_ERROR;
        }
    }
    return g_real_newline(interp, argc, argv, privdata);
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

// The budget of one input (README.md, "Budget and findings"). The script's share: once it is
// spent every re-entry of the evaluator fails, so endless loops and runaway growth end as script
// errors. Values are held to a small limit, so that one command's own work stays small too.
constexpr long kMaxEvaluations = 10000;
constexpr double kMaxSeconds = 0.05;                 // CPU time of the input
constexpr int64_t kMaxHeapBytes = int64_t{64} << 20;  // heap grown since the input began
constexpr size_t kValueLimit = size_t{1} << 20;
// Past these the interpreter, not the script, spent it: the input is a finding. Only for targets
// that hold values to kValueLimit (fuzz_hold_values): elsewhere one command may rightly build a
// value of any size.
constexpr double kTrapSeconds = 2.0;
constexpr int64_t kTrapHeapBytes = int64_t{256} << 20;
bool g_traps = false;

long g_evaluations = 0;
double g_started = 0;
bool g_spent = false;
// Set by the watchdog of fuzz_run_on_big_stack once the input used its time.
std::atomic<bool> g_out_of_time{false};

// Heap bytes allocated minus freed since the input began, counted by the allocator's hooks.
std::atomic<int64_t> g_heap{0};
std::atomic<bool> g_counting{false};
// Evaluator entries of the input, refused ones too (the watchdog reads it).
std::atomic<uint64_t> g_steps{0};

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void heap_trap(int64_t bytes) {
    g_counting.store(false, std::memory_order_relaxed);
    fprintf(stderr, "==fuzz== heap blow-up: %lld bytes live beyond the input's start (its budget ends scripts at %lld)\n",
            static_cast<long long>(bytes), static_cast<long long>(kMaxHeapBytes));
    abort();
}

void malloc_hook(const volatile void*, size_t size) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    int64_t now = g_heap.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    if (now > kTrapHeapBytes && g_traps) heap_trap(now);
}

void free_hook(const volatile void* ptr) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    // A block the allocator does not own (a double free) is left for the sanitizer to report.
    if (!__sanitizer_get_ownership(const_cast<const void*>(ptr))) return;
    g_heap.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(ptr))),
                     std::memory_order_relaxed);
}

// True once the input has used its budget; from then on every evaluation fails at once, so every
// loop and recursion unwinds.
bool budget_spent() {
    g_steps.fetch_add(1, std::memory_order_relaxed);
    if (g_spent) return true;
    ++g_evaluations;
    if (g_evaluations > kMaxEvaluations) g_spent = true;
    else if (g_out_of_time.load(std::memory_order_relaxed)) g_spent = true;
    else if ((g_evaluations & 63) == 0 && thread_cpu_seconds() - g_started > kMaxSeconds) g_spent = true;
    else if (g_heap.load(std::memory_order_relaxed) > kMaxHeapBytes) g_spent = true;
    return g_spent;
}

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

namespace {

// The sandboxed word table, worked out once on a first interpreter; every interpreter of the
// targets starts from it (sorted, heap names, as moxelRegisterCommand would leave it).
moxelCmd* g_words = nullptr;
int g_word_count = 0;

// Process-wide state as it stood when the first interpreter was made.
struct process_state {
    switches options;
    moxelSavedOptions saved_options;
    uint16_t constant_folding, moxel_compile, trace_to_log;
    char prompt[sizeof g_prompt];
    moxelReportRecord last_report;
    moxelErrorChain error_chain;
};
process_state g_start_state;

void remember_start_state() {
    if (g_have_switches) return;
    g_start_switches = current_switches();
    g_have_switches = true;
    g_start_state.options = g_start_switches;
    g_start_state.saved_options = g_saved_options;
    g_start_state.constant_folding = g_constant_folding;
    g_start_state.moxel_compile = g_moxel_compile;
    g_start_state.trace_to_log = g_trace_to_log;
    memcpy(g_start_state.prompt, g_prompt, sizeof g_prompt);
    g_start_state.last_report = g_last_report;
    g_start_state.error_chain = g_error_chain;
}

void restore_start_state(moxelInterp* interp) {
    restore_switches(g_start_state.options);
    g_saved_options = g_start_state.saved_options;
    g_constant_folding = g_start_state.constant_folding;
    g_moxel_compile = g_start_state.moxel_compile;
    g_trace_to_log = g_start_state.trace_to_log;
    memcpy(g_prompt, g_start_state.prompt, sizeof g_prompt);
    g_last_report = g_start_state.last_report;
    g_error_chain = g_start_state.error_chain;
    g_ndebug = 0;
    // Stores outlive interpreters; the generator's seed is the process's.
    fuzz_call_handler(interp, moxelCommandStore, {"store", "clear"});
    fuzz_call_handler(interp, moxelCommandSrand, {"srand", "0"});
}

void build_word_table() {
    moxelInterp first{};
    moxelInitInterp(&first);
    moxelInstallCommands();
    moxelRegisterCoreCommands(&first, 1);
    fuzz_sandbox_interp(&first);
    g_word_count = first.command_count;
    g_words = static_cast<moxelCmd*>(calloc(static_cast<size_t>(g_word_count), sizeof(moxelCmd)));
    if (!g_words) abort();
    for (int i = 0; i < g_word_count; ++i) {
        g_words[i] = first.commands[i];
        g_words[i].name = strdup(first.commands[i].name);
    }
    moxelFreeInterp(&first);
}

// The table as install_start_table left it, while no command came, went or moved since.
const moxelCmd* g_installed_table = nullptr;
uint32_t g_installed_epoch = 0;

bool table_is_start_table(const moxelInterp* interp) {
    if (interp->commands == g_installed_table && g_command_epoch == g_installed_epoch && interp->commands_sorted)
        return true;
    if (interp->command_count != g_word_count || !interp->commands_sorted) return false;
    for (int i = 0; i < g_word_count; ++i) {
        const moxelCmd& have = interp->commands[i];
        const moxelCmd& want = g_words[i];
        if (have.handler != want.handler || have.privdata != want.privdata || have.flags != want.flags ||
            strcmp(have.name, want.name) != 0)
            return false;
    }
    return true;
}

void install_start_table(moxelInterp* interp) {
    moxelFreeCommands(interp);
    interp->commands = static_cast<moxelCmd*>(malloc(static_cast<size_t>(g_word_count) * sizeof(moxelCmd)));
    if (!interp->commands) abort();
    for (int i = 0; i < g_word_count; ++i) {
        interp->commands[i] = g_words[i];
        interp->commands[i].name = strdup(g_words[i].name);
    }
    interp->command_count = g_word_count;
    interp->commands_sorted = 1;
    ++g_command_epoch;
    g_installed_table = interp->commands;
    g_installed_epoch = g_command_epoch;
}

// The script sees a few environment variables, not the run's whole environment: each one is
// made again as an element of ::env after every input.
void trim_environment() {
    static const char* const keep[] = {"PATH=", "HOME=", "LANG=", "TMPDIR=", "MOXEL_", "ASAN_", "UBSAN_", "LLVM_"};
    char** out = environ;
    for (char** entry = environ; entry && *entry; ++entry) {
        for (const char* k : keep)
            if (strncmp(*entry, k, strlen(k)) == 0) {
                *out++ = *entry;
                break;
            }
    }
    if (out) *out = nullptr;
}

void free_string_list(char*** list, int* count) {
    for (int i = 0; *list && i < *count; ++i) free((*list)[i]);
    free(*list);
    *list = nullptr;
    *count = 0;
}

}  // namespace

void fuzz_sandbox_interp(moxelInterp* interp) {
    for (const char* word : kUnsafeWords) moxelUnregisterCommand(interp, word);
    for (int i = 0; i < interp->command_count; ++i) {
        moxelCmd& cmd = interp->commands[i];
        if (strcmp(cmd.name, "option") == 0 && cmd.handler != safe_option) {
            g_real_option = cmd.handler;
            cmd.handler = safe_option;
        } else if (strcmp(cmd.name, "newline") == 0 && cmd.handler != safe_newline) {
            g_real_newline = cmd.handler;
            cmd.handler = safe_newline;
        }
    }
}

moxelInterp* fuzz_new_interp() {
    if (!g_words) {
        trim_environment();
        build_word_table();
    }
    moxelInterp* interp = static_cast<moxelInterp*>(calloc(1, sizeof(moxelInterp)));
    if (!interp) abort();
    moxelInitInterp(interp);
    install_start_table(interp);
    moxelSetStandardVars(interp, 0, nullptr);
    g_autoexec = 0;
    g_eval_hooks.exec_handler = nullptr;
    remember_start_state();
    return interp;
}

void fuzz_free_interp(moxelInterp* interp) {
    moxelFreeInterp(interp);
    free(interp);
}

void fuzz_reset_interp(moxelInterp* interp) {
    // An evaluation that has returned leaves no frame of its own and no depth counted.
    fuzz_check(interp->callframe && !interp->callframe->parent);
    fuzz_check(g_eval_depth == 0 && g_handler_depth == 0);
    interp->result_var = nullptr;
    moxelFreeFrameVars(interp, interp->callframe);
    moxelSetFrameProcName(interp->callframe, nullptr);
    interp->callframe->var_serial = moxelNewFrameSerial();
    if (!table_is_start_table(interp)) install_start_table(interp);
    free(interp->trace_text);
    interp->trace_text = nullptr;
    interp->trace_on = 0;
    interp->watch_on = 0;
    free_string_list(&interp->trace_names, &interp->trace_count);
    free_string_list(&interp->watch_names, &interp->watch_count);
    interp->level = 0;
    interp->command_counter = 0;
    interp->result_defer_ok = 0;
    restore_start_state(interp);
    moxelSetStandardVars(interp, 0, nullptr);
    moxelSetResult(interp, "", 0);
    interp->result_type = 0;
    interp->last_code = MOXEL_OK;
    // The caches of parsed texts, expressions and list splits go too: an input then frees what it
    // allocated (libFuzzer reruns and leak-checks every input that does not), and none finds the
    // forms an earlier one left.
    moxelParseCacheClear();
    moxelExprCacheClear();
    moxelListCacheClear();
    _pglobal_interp = interp;
}

void fuzz_begin_input() {
    static bool hooks = false;
    if (!hooks) {
        hooks = true;
        __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
    }
    if (g_have_switches) restore_switches(g_start_switches);
    g_autoexec = 0;
    if (g_traps) g_moxel_value_limit = kValueLimit;
    g_evaluations = 0;
    g_spent = false;
    g_started = thread_cpu_seconds();
    g_out_of_time.store(false, std::memory_order_relaxed);
    g_heap.store(0, std::memory_order_relaxed);
    g_counting.store(true, std::memory_order_relaxed);
}

void fuzz_end_input() { g_counting.store(false, std::memory_order_relaxed); }

void fuzz_hold_values() {
    g_traps = true;
    g_moxel_value_limit = kValueLimit;
}

bool fuzz_input_spent() { return g_spent; }

namespace {

// The input runs on a stack of its own on the calling thread (a fiber): handing each input to a
// worker thread and waiting for it was two wake-ups a run, a tenth of the time. The switch saves
// the registers the calling convention keeps and swaps the stack pointer; the sanitizer is told of
// each switch, so that it knows which stack is live.
#if !defined(__x86_64__)
#error "the fuzz harness's stack switch is written for x86-64"
#endif

extern "C" void fuzz_switch_stack(void** save_sp, void* next_sp);
asm(R"(
    .text
    .globl fuzz_switch_stack
    .type fuzz_switch_stack, @function
fuzz_switch_stack:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size fuzz_switch_stack, .-fuzz_switch_stack
    .section .note.GNU-stack,"",@progbits
    .text
)");

// The call the next switch to the fiber runs.
struct fiber_call {
    void (*fn)(void*);
    void* arg;
};
fiber_call g_call = {nullptr, nullptr};
void* g_caller_sp = nullptr;
void* g_fiber_sp = nullptr;
void* g_fiber_base = nullptr;  // lowest usable byte of the fiber's stack
size_t g_fiber_size = 0;
const void* g_caller_bottom = nullptr;
size_t g_caller_size = 0;

[[noreturn]] void fiber_main() {
    __sanitizer_finish_switch_fiber(nullptr, &g_caller_bottom, &g_caller_size);
    for (;;) {
        g_call.fn(g_call.arg);
        void* fake = nullptr;
        __sanitizer_start_switch_fiber(&fake, g_caller_bottom, g_caller_size);
        fuzz_switch_stack(&g_fiber_sp, g_caller_sp);
        __sanitizer_finish_switch_fiber(fake, &g_caller_bottom, &g_caller_size);
    }
}

void make_fiber() {
    // Deep enough for the procedure and evaluation limits with the sanitizers' larger frames; a
    // page below it is left unmapped, so that running off the end is a stack overflow.
    constexpr size_t kStack = size_t{1} << 30;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, kStack + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (block == MAP_FAILED) abort();
    if (mprotect(block, page, PROT_NONE) != 0) abort();
    g_fiber_base = static_cast<char*>(block) + page;
    g_fiber_size = kStack;
    // The first switch pops the saved registers (zero), the control words, then "returns" into
    // fiber_main with the stack aligned as at a call.
    uintptr_t top = (reinterpret_cast<uintptr_t>(g_fiber_base) + kStack) & ~uintptr_t{15};
    auto* sp = reinterpret_cast<uint64_t*>(top);
    *--sp = 0;                                          // fiber_main's return address: none
    *--sp = reinterpret_cast<uint64_t>(&fiber_main);    // where the switch returns to
    for (int i = 0; i < 6; ++i) *--sp = 0;               // rbp, rbx, r12-r15
    uint32_t mxcsr = 0;
    uint16_t fpcw = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpcw));
    *--sp = static_cast<uint64_t>(mxcsr) | (static_cast<uint64_t>(fpcw) << 32);
    g_fiber_sp = sp;
}

// The watchdog: a thread of its own looks at the input's CPU time every 10 ms while it runs (an
// evaluation can take long, so the interpreter's own look every 64 entries may come late).
pthread_t g_runner;
clockid_t g_runner_clock;
std::atomic<bool> g_running{false};
std::atomic<double> g_cpu_at_start{0};

double runner_cpu_seconds() {
    timespec now{};
    if (clock_gettime(g_runner_clock, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The input ran far past the time its budget gives a script: it is stopped where it is
// (libFuzzer's crash handler shows its stack and keeps the input).
void time_trap(double seconds, uint64_t steps) {
    fprintf(stderr,
            "==fuzz== time-out of the interpreter: %.1f s of CPU for one input (%llu evaluator entries; its budget ends "
            "scripts at %.2f s)\n",
            seconds, static_cast<unsigned long long>(steps), kMaxSeconds);
    pthread_kill(g_runner, SIGABRT);
    for (;;) pause();
}

void* watchdog_main(void*) {
    for (;;) {
        timespec pause_for{0, 10 * 1000000};
        nanosleep(&pause_for, nullptr);
        if (!g_running.load(std::memory_order_acquire)) continue;
        double spent = runner_cpu_seconds() - g_cpu_at_start.load(std::memory_order_relaxed);
        if (!g_running.load(std::memory_order_acquire)) continue;
        if (spent > kMaxSeconds) g_out_of_time.store(true, std::memory_order_relaxed);
        if (spent > kTrapSeconds && g_traps) time_trap(spent, g_steps.load(std::memory_order_relaxed));
    }
    return nullptr;
}

void start_watchdog() {
    g_runner = pthread_self();
    if (pthread_getcpuclockid(g_runner, &g_runner_clock) != 0) abort();
    // Every signal stays with the thread that runs the inputs (libFuzzer's time-out shows its stack).
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t watchdog;
    if (pthread_create(&watchdog, nullptr, watchdog_main, nullptr) != 0) abort();
    pthread_detach(watchdog);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void fuzz_run_on_big_stack(void (*fn)(void*), void* arg) {
    // One stack for the whole run: a new one per input would make the sanitizer clear the shadow
    // of all of it every time.
    static bool started = false;
    if (!started) {
        started = true;
        make_fiber();
        start_watchdog();
    }
    g_call = {fn, arg};
    g_steps.store(0, std::memory_order_relaxed);
    g_cpu_at_start.store(runner_cpu_seconds(), std::memory_order_relaxed);
    g_running.store(true, std::memory_order_release);
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, g_fiber_base, g_fiber_size);
    fuzz_switch_stack(&g_caller_sp, g_fiber_sp);
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
    g_running.store(false, std::memory_order_release);
}
