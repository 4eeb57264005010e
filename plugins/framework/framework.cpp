// The framework part of every plug-in: the exports the host's lib command calls, the store of
// host routines, the binding to the host's commands, the reports and the command guard.
#include "plugins/framework/framework.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "lib/strings.h"
#include "platform/terminal.h"

// Connects a plug-in to its host and gives it shared helpers for variables, reports and faults.
// The order matters: _export_common_routines fills moxel_host, moxel_init uses it to look up the
// host's command handlers into moxel_bound, and the moxel_call_ functions then run those handlers
// with words copied for the call. The reports and the fault handler share moxel_source_line as the
// place to name. The fault guard wraps a command's work and puts the earlier signal handlers back
// when the outermost guard ends.
moxelHostRoutines moxel_host = {};
// The line that reports name. It is only as exact as the last assignment, so code sets it before
// work that may fail.
int moxel_source_line = 0;
moxel_bound_commands moxel_bound = {};

// ---- Exports ------------------------------------------------------------------------------------------

MOXEL_PLUGIN_EXPORT int _get_dll_version() { return moxel_identity.version; }
MOXEL_PLUGIN_EXPORT const char* _get_dll_date() { return moxel_identity.date; }
MOXEL_PLUGIN_EXPORT const char** _get_function_list() { return moxel_function_list; }
MOXEL_PLUGIN_EXPORT const char** _get_command_list() { return moxel_command_list; }
MOXEL_PLUGIN_EXPORT int _get_export_count() { return moxel_export_count; }
MOXEL_PLUGIN_EXPORT const char* _get_dll_comment() { return moxel_identity.comment; }

MOXEL_PLUGIN_EXPORT int _export_common_routines(moxelHostGetVar r1, moxelHostSetVar r2, moxelHostAppendDynamic r3,
                                                moxelHostFreeDynamic r4, moxelHostGetCallFrame r5,
                                                moxelHostFindCommand r6, moxelHostGetCommand r7,
                                                moxelHostSplitList r8, moxelHostFreeStringArray r9,
                                                moxelHostSetResult r10, moxelHostMalloc r11, moxelHostFree r12,
                                                moxelHostGetArrayElement r13, moxelHostSetArrayElement r14,
                                                moxelHostAppendStringArray r15, moxelHostUnsetVar r16,
                                                moxelHostAssignVar r17) {
    // Filled by position, so the member order of moxelHostRoutines has to match the parameter
    // order.
    moxel_host = moxelHostRoutines{r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15, r16, r17};
    const void* given[] = {reinterpret_cast<const void*>(r1),  reinterpret_cast<const void*>(r2),
                           reinterpret_cast<const void*>(r3),  reinterpret_cast<const void*>(r4),
                           reinterpret_cast<const void*>(r5),  reinterpret_cast<const void*>(r6),
                           reinterpret_cast<const void*>(r7),  reinterpret_cast<const void*>(r8),
                           reinterpret_cast<const void*>(r9),  reinterpret_cast<const void*>(r10),
                           reinterpret_cast<const void*>(r11), reinterpret_cast<const void*>(r12),
                           reinterpret_cast<const void*>(r13), reinterpret_cast<const void*>(r14),
                           reinterpret_cast<const void*>(r15), reinterpret_cast<const void*>(r16),
                           reinterpret_cast<const void*>(r17)};
    // Counts the non-null routines, 17 when the host gave all of them; null ones are stored as
    // they are, and users test before calling.
    int count = 0;
    for (const void* routine : given)
        if (routine) ++count;
    return count;
}

// ---- Binding to the host's commands -------------------------------------------------------------------

int moxel_init(moxelInterp* interp) {
    // Binding happens once; later calls return at once, whatever interpreter they pass.
    if (moxel_bound.linked) return 0;
    // Without the host routines (the host never handed them over) nothing can be looked up.
    if (!moxel_host.get_command) return moxel_exception_report("moxel_init: host routines not linked\n", nullptr);
    struct {
        const char* name;
        moxelCmdHandler* slot;
        const char* missing;
    } wanted[] = {
        {"eval", &moxel_bound.eval, "moxel_init: eval not linked\n"},
        {"vars", &moxel_bound.vars, "moxel_init: vars not linked\n"},
        {"subst", &moxel_bound.subst, "moxel_init: subst not linked\n"},
        {"set", &moxel_bound.set, "moxel_init: set not linked\n"},
        {"expr", &moxel_bound.expr, "moxel_init: expr not linked\n"},
        {"run", &moxel_bound.run, "moxel_init: run not linked\n"},
    };
    for (auto& w : wanted) {
        // "run" is optional and must stay last in the table, because this break ends the whole
        // loop and would skip the entries after it.
        if (w.slot == &moxel_bound.run && !moxel_identity.fetch_run) break;
        moxelCmd* record = moxel_host.get_command(interp, w.name);
        // Reads the handler through moxelCmdView, which has to match the layout of the host's
        // command record.
        moxelCmdHandler handler = record ? reinterpret_cast<moxelCmdView*>(record)->handler : nullptr;
        // Slots filled so far keep their handlers, but linked stays 0, so the next moxel_init goes
        // through the table again.
        if (!handler) return moxel_exception_report(w.missing, nullptr);
        *w.slot = handler;
    }
    moxel_bound.linked = 1;
    return 0;
}

namespace {

// Runs one host handler with up to two arguments and returns its code, or 1 when the handler is
// not bound or a copy fails. arg2 is meant to come only with arg1; each caller here passes arg1
// non-null.
int call_bound(moxelCmdHandler handler, moxelInterp* interp, const char* word, const char* arg1, const char* arg2) {
    if (!handler) return 1;
    // What this library holds back belongs before what the host writes.
    term_flush_all();
    // The handlers get vectors of their own: words a handler may change are not the caller's.
    char* w0 = strdup(word);
    char* w1 = arg1 ? strdup(arg1) : nullptr;
    char* w2 = arg2 ? strdup(arg2) : nullptr;
    char* argv[4] = {w0, w1, w2, nullptr};
    int argc = arg2 ? 3 : arg1 ? 2 : 1;
    // A null copy counts as a failure only if its argument was given, since w1 and w2 are also
    // null when there is no argument.
    int code = (w0 && (!arg1 || w1) && (!arg2 || w2)) ? handler(interp, argc, argv, nullptr) : 1;
    // Frees the saved pointers and not the argv entries, so a handler may replace entries in argv.
    free(w0);
    free(w1);
    free(w2);
    return code;
}

}  // namespace

int moxel_call_eval(moxelInterp* interp, const char* script) {
    // A null script is sent as an empty word, which keeps argc at 2.
    return call_bound(moxel_bound.eval, interp, "eval", script ? script : "", nullptr);
}
int moxel_call_subst(moxelInterp* interp, const char* text) {
    return call_bound(moxel_bound.subst, interp, "subst", text ? text : "", nullptr);
}
int moxel_call_vars(moxelInterp* interp, const char* arg) {
    return call_bound(moxel_bound.vars, interp, "vars", arg ? arg : "", nullptr);
}
int moxel_call_expr(moxelInterp* interp, const char* expression) {
    return call_bound(moxel_bound.expr, interp, "expr", expression ? expression : "", nullptr);
}
int moxel_call_set(moxelInterp* interp, const char* name, const char* value) {
    // A null or empty value sends the two-word form "set name". moxel_assign, in contrast, hands
    // an empty value on to the host.
    if (!value || !*value) return call_bound(moxel_bound.set, interp, "set", name ? name : "", nullptr);
    return call_bound(moxel_bound.set, interp, "set", name ? name : "", value);
}

int moxel_assign(moxelInterp* interp, const char* name, const char* value) {
    if (!moxel_host.assign_var || !name || !value) return 1;
    // Any non-zero host code becomes 1.
    return moxel_host.assign_var(interp, name, value, 1) == 0 ? 0 : 1;
}

// On success *value is a block from the host's allocator that the caller has to release with the
// host's free; on failure it is null. value itself must not be null.
int moxel_read_var(moxelInterp* interp, const char* name, char** value) {
    *value = nullptr;
    if (!moxel_host.assign_var || !moxel_host.host_malloc || !name) return 1;
    if (moxel_host.assign_var(interp, name, nullptr, 0) != 0) return 1;
    // The text is picked up from the interpreter's result, so a caller should save an earlier
    // result it still needs.
    const char* text = moxel_result(interp);
    size_t n = strlen(text);
    *value = static_cast<char*>(moxel_host.host_malloc(n + 1));
    if (!*value) return 1;
    memcpy(*value, text, n + 1);
    return 0;
}

// Stores n bytes that may contain NULs. For the 5 bytes "ab", NUL, "cd", set_var first stores
// "ab"; then the value is replaced by a 6-byte block and the size set to 5.
int moxel_set_var_bytes(moxelInterp* interp, const char* name, const char* bytes, size_t n) {
    if (!moxel_host.set_var || !name || (!bytes && n)) return 1;
    std::string text(bytes ? bytes : "", n);
    // This comes first even for binary data, because it makes sure that the variable exists before
    // its record is edited.
    if (moxel_host.set_var(interp, name, text.c_str()) != 0) return 1;
    if (text.find('\0') == std::string::npos) return 0;
    // Bytes after a NUL: the record's value becomes the whole block, its size the byte count.
    moxelVar* var = moxel_host.get_var ? moxel_host.get_var(interp, name, -1) : nullptr;
    auto* view = reinterpret_cast<moxelVarView*>(var);
    // Only a record of type 0 is edited, and n must fit the record's int size.
    if (!view || view->type != 0 || n > INT32_MAX || !moxel_host.host_malloc || !moxel_host.host_free) return 1;
    // The new block is allocated before the old one is freed, so on failure the variable keeps the
    // text up to the first NUL.
    char* block = static_cast<char*>(moxel_host.host_malloc(n + 1));
    if (!block) return 1;
    memcpy(block, text.data(), n);
    block[n] = '\0';
    // The value belongs to the host, so both the old and the new block go through the host's
    // allocator.
    moxel_host.host_free(view->value);
    view->value = block;
    view->size = static_cast<int>(n);
    return 0;
}

long moxel_call_array_size(moxelInterp* interp, const char* name) {
    if (!moxel_bound.eval) return 1;
    std::string script = "array size ";
    script += name ? name : "";
    moxel_call_eval(interp, script.c_str());
    // The count arrives as text in the interpreter's result; atol gives 0 for text that does not
    // begin with a number.
    return atol(moxel_result(interp));
}

// Version 104 gives "1.04". The buffer is static, so the next call overwrites it and the caller
// must not free it.
char* get_dll_version_string() {
    static char text[42];
    snprintf(text, sizeof text, "%.2f", moxel_identity.version / 100.0);
    return text;
}

char* double_backslashes(const char* text) {
    if (!text) return nullptr;
    char* out = nullptr;
    // The empty append runs even for an empty text, for which the loop appends nothing.
    append_dynamic(&out, "", 0);
    for (const char* p = text; *p; ++p) {
        if (*p == '\\') append_char_dynamic(&out, '\\');
        append_char_dynamic(&out, *p);
    }
    return out;
}

// ---- Reports ------------------------------------------------------------------------------------------

int moxel_wrong_args(moxelInterp*, int argc, char** argv) {
    moxel_source_line = __LINE__;
    if (argc < 1 || !argv) return 1;
    ConsolePrintf("Wrong number of args (%i) for '%s", argc, argv[0] ? argv[0] : "");
    if (argc > 1) ConsolePrintf(" %s", argv[1] ? argv[1] : "");
    ConsolePrintf("'\nArguments may need enclosing [] {} or \"\". Try: help %s\r\n", argv[0] ? argv[0] : "");
    // 6 sets this case apart from the 1 returned for an unusable argument vector.
    return 6;
}

// Returns 1 in every case, so a caller can report and fail in one statement, as moxel_init does.
int moxel_exception_report(const char* name, const char* detail) {
    SetTextAttribute(12);
    if (name) ConsolePrintf("\r\nException in [%s] at line %li", name, static_cast<long>(moxel_source_line));
    if (detail && *detail) ConsolePrintf(" (%s)", detail);
    ClearConsoleAttributes();
    ConsolePrintf("\n");
    return 1;
}

int moxel_set_error_msg(moxelInterp* interp, const char* format, ...) {
    if (!format || !*format) return 0;
    // The line is put back at the end, so a later report still names the place in the command and
    // not this function.
    int saved = moxel_source_line;
    moxel_source_line = __LINE__;
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // Longer messages are cut to 1023 characters plus the NUL.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) text[--n] = '\0';
    // Trailing line ends are already gone, so the variable holds bare text. Without an interpreter
    // the message still goes to the console.
    if (interp && moxel_host.set_var) moxel_host.set_var(interp, "::errorMsg", text);
    EnsureConsole(0);
    ConsolePrintf("%s\r\n", text);
    ClearConsoleAttributes();
    moxel_source_line = saved;
    return 1;
}

// ---- The fault guard ----------------------------------------------------------------------------------

namespace {

const char* g_guarded_command = nullptr;  // the command whose work runs now
int g_guard_depth = 0;
// Each entry belongs to the signal at the same index in kFaults.
struct sigaction g_saved[4];
const int kFaults[4] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Async-signal-safe: the console layer's signal writer (a held CR first; the colour reset only
// where colour is on) and the digits worked out here.
term_stream* g_fault_stream = nullptr;  // taken outside the handler: getting it may set it up
void write_text(const char* text) { term_signal_write(g_fault_stream, text, false); }

void on_fault(int signo) {
    term_signal_write(g_fault_stream, nullptr, true);
    write_text("\nException in [");
    write_text(g_guarded_command ? g_guarded_command : "");
    write_text("] at line ");
    char digits[16];
    int i = 15;
    digits[i] = '\0';
    long line = moxel_source_line;
    bool negative = line < 0;
    // Subtracting as unsigned gives the magnitude without the overflow that negating the smallest
    // long would cause.
    unsigned long v = negative ? 0ul - static_cast<unsigned long>(line) : static_cast<unsigned long>(line);
    do {
        digits[--i] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && i > 1);
    if (negative) digits[--i] = '-';
    write_text(digits + i);
    write_text("\n");
    // Nothing more can be done safely: the fault ends the process the way it would have.
    signal(signo, SIG_DFL);
    // The signal is blocked while its handler runs, so it is delivered, with the default action,
    // when the handler returns.
    raise(signo);
}

}  // namespace

moxel_fault_guard::moxel_fault_guard(const char* command) : previous_command(g_guarded_command) {
    // Keeps the pointer and not a copy, so the command name has to outlive the guard.
    g_guarded_command = command;
    // Only the outermost guard installs handlers. A nested one would save on_fault as the earlier
    // handler, and the host's own would be lost.
    if (g_guard_depth++ > 0) return;
    // Has to come before sigaction, since on_fault may use the stream as soon as it is installed.
    g_fault_stream = term_stream_get(TERM_STDOUT);
    struct sigaction sa = {};
    sa.sa_handler = on_fault;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kFaults[i], &sa, &g_saved[i]);
}

moxel_fault_guard::~moxel_fault_guard() {
    // Guards must end in the reverse order of their creation, as scoped objects do, or the wrong
    // command name comes back.
    g_guarded_command = previous_command;
    // The host writes next: nothing of this library's may stay held back behind it.
    term_flush_all();
    if (--g_guard_depth > 0) return;
    for (int i = 0; i < 4; ++i) sigaction(kFaults[i], &g_saved[i], nullptr);
}
