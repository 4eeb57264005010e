// processes.cpp -- exec, @, shell, spawn and sleep.
#include "commands/processes.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/escapes.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/vars.h"
#include "lib/console.h"
#include "lib/strings.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

constexpr size_t kPipePiece = 4096;

// A word as the command sees it: unescaped when the backslash option is on.
std::string command_word(const char* word) {
    std::string text = word ? word : "";
    if (g_backslash_escapes && !text.empty()) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        moxelUnescape(buffer.data());
        text = buffer.data();
    }
    return text;
}

// The words from first on, one blank apart, as they are: the line is a command line for the
// command interpreter, so pipes, redirection and its quoting work (data put into it must be quoted
// by the script). exec unescapes the joined line when the backslash option is on; shell does not.
std::string shell_line(int argc, char** argv, int first, bool unescape) {
    std::string line;
    for (int i = first; i < argc; i++) {
        if (i > first) line.push_back(' ');
        if (argv[i]) line.append(argv[i]);
    }
    return unescape ? command_word(line.c_str()) : line;
}

// The child shares our standard output and error: whatever descriptors the terminal layer writes.
proc_stdio console_stdio() {
    proc_stdio io;
    io.out = term_fd(term_stream_get(TERM_STDOUT));
    io.err = term_fd(term_stream_get(TERM_STDERR));
    return io;
}

int set_result_int32(moxelInterp* interp, int32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRId32, n);
    moxelSetResult(interp, text, 0);
    return MOXEL_OK;
}

// Starts interpreter -c line (or interpreter alone with extra), waits and gives the exit code; -1
// with *started false when it could not start.
int32_t run_interpreter(char* const* child_argv, bool* started) {
    term_flush_all();  // what we wrote comes before what the child writes
    proc_stdio io = console_stdio();
    proc_child child;
    *started = proc_start(child_argv, &io, 0, &child) == 0;
    if (!*started) return -1;
    return proc_wait(&child);
}

// moxelEscape over bytes that may hold NULs: each NUL-free stretch escaped, the NULs kept.
std::string escape_output(const char* data, size_t length) {
    std::string out;
    size_t start = 0;
    while (start <= length) {
        size_t end = start;
        while (end < length && data[end] != '\0') end++;
        std::string piece(data + start, end - start);
        char* escaped = moxelEscape(piece.c_str());
        if (escaped) {
            out.append(escaped);
            std::free(escaped);
        }
        if (end < length) out.push_back('\0');
        start = end + 1;
    }
    return out;
}

bool equal_nocase(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

char* moxelPipeCopy(int fd, int reserved, int echo, size_t* length) {
    (void)reserved;
    if (length) *length = 0;
    std::string text;
    term_stream* out = echo ? term_stream_get(TERM_STDOUT) : nullptr;
    char piece[kPipePiece];
    bool too_long = false;
    for (;;) {
        ptrdiff_t n = proc_read(fd, piece, sizeof piece);
        if (n <= 0) break;
        // Past what a value can hold the rest is read to the end (the program must not block on a
        // full pipe) and dropped.
        if (!too_long && !moxelValueFits(text.size(), static_cast<size_t>(n))) {
            too_long = true;
            std::string().swap(text);
        }
        if (!too_long) text.append(piece, static_cast<size_t>(n));
        // A console that refuses output stops the echo, never the capture.
        if (out && !term_write(out, piece, static_cast<size_t>(n))) out = nullptr;
    }
    if (out) term_flush(out);
    if (too_long) {
        if (length) *length = SIZE_MAX;
        return nullptr;
    }
    if (text.empty()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) fatal_exit("FATAL: out of memory in moxelPipeCopy\r\n", MOXEL_FATAL_EXIT);
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    if (length) *length = text.size();
    return copy;
}

int moxelCommandExec(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    // exec itself is no part of the line. "@" is the command interpreter's no-echo prefix; a POSIX
    // shell echoes nothing anyway and would take it for a program, so it goes too.
    int first = 0;
    if (argc > 0 && argv[0] && (equal_nocase(argv[0], "exec") || std::strcmp(argv[0], "@") == 0)) first = 1;
    std::string line = shell_line(argc, argv, first, true);
    std::string interpreter = proc_command_interpreter();
    char dash_c[] = "-c";
    char* child_argv[] = {interpreter.data(), dash_c, line.data(), nullptr};
    bool started = false;
    int32_t code = run_interpreter(child_argv, &started);
    if (!started) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    return set_result_int32(interp, code);
}

int moxelCommandShell(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    int first = argc > 0 && argv[0] && equal_nocase(argv[0], "shell") ? 1 : 0;
    std::string interpreter = proc_command_interpreter();
    char dash_c[] = "-c";
    char dash_i[] = "-i";
    std::string line;
    std::vector<char*> child_argv;
    child_argv.push_back(interpreter.data());
    if (argc > first) {
        // Runs the words, then stays open as an interactive shell.
        line = shell_line(argc, argv, first, false);
        line.append("; exec ");
        proc_append_shell_word(&line, interpreter.c_str());
        line.append(" -i");
        child_argv.push_back(dash_c);
        child_argv.push_back(line.data());
    } else {
        child_argv.push_back(dash_i);
    }
    child_argv.push_back(nullptr);

    term_flush_all();
    proc_stdio io = console_stdio();
    proc_child child;
    if (proc_start(child_argv.data(), &io, 0, &child) != 0) {
        moxelSetResult(interp, "", 0);
        return MOXEL_ERROR;
    }
    if (argc <= first) {
        ConsolePrintf("Type EXIT to exit the shell and return to %s\r\n\r\n", "Moxel");
        term_flush_all();
    }
    proc_wait(&child);
    moxelSetResult(interp, "0", 0);
    return MOXEL_OK;
}

int moxelCommandSpawn(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc < 3) return moxelWrongArgs(interp, argc, argv);
    const char* target = argv[1];
    bool to_result = std::strcmp(target, "-") == 0;
    int echo = 0, nowait = 0;
    int start = 2;
    while (start < argc && start <= 3) {
        if (equal_nocase(argv[start], "-echo")) echo = 1;
        else if (equal_nocase(argv[start], "-nowait")) nowait = 1;
        else break;
        start++;
    }

    // The program gets its words as they are: no command line to split again.
    std::vector<std::string> words;
    for (int i = start; i < argc; i++) words.push_back(command_word(argv[i]));
    std::vector<char*> child_argv;
    for (std::string& w : words) child_argv.push_back(w.data());
    child_argv.push_back(nullptr);

    term_flush_all();
    proc_stdio io;  // our standard input; output and error go into the pipe
    proc_child child;
    int flags = PROC_CAPTURE_OUTPUT | (nowait ? PROC_NEW_GROUP : 0);
    if (proc_start(child_argv.data(), &io, flags, &child) != 0) {
        if (g_verbose || g_debug) {
            // The line as the program would have seen it on a command line.
            std::string shown;
            for (size_t i = 0; i < words.size(); i++) {
                if (i) shown.push_back(' ');
                bool quote = words[i].find(' ') != std::string::npos;
                if (quote) shown.push_back('"');
                shown.append(words[i]);
                if (quote) shown.push_back('"');
            }
            ConsolePrintf("%s: Error creating child process for:\n'%s'\r\nCommand:'%s'\r\n", argv[0],
                          words.empty() ? "" : words[0].c_str(), shown.c_str());
            ConsolePrintf("%s: Try prefixing the command with: cmd.exe /c or $::env(COMSPEC) /c\r\n", argv[0]);
        }
        return MOXEL_ERROR;
    }

    char* output = nullptr;
    size_t length = 0;
    if (!nowait) output = moxelPipeCopy(child.output_fd, 0, echo, &length);
    proc_close_fd(&child.output_fd);
    proc_release(&child);

    int code = MOXEL_OK;
    if (!output && length == SIZE_MAX) {
        moxelCheckValueSize(interp, SIZE_MAX, argv[0]);
        return MOXEL_ERROR;
    }
    if (!output) {
        if (to_result) moxelSetResult(interp, "", 0);
        else code = moxelSetVar(interp, target, "") == 0 ? MOXEL_OK : MOXEL_ERROR;
        return code;
    }
    bool binary = std::memchr(output, '\0', length) != nullptr;
    std::string escaped = escape_output(output, length);
    std::free(output);
    if (!moxelCheckValueSize(interp, escaped.size(), argv[0])) return MOXEL_ERROR;
    int size = static_cast<int>(escaped.size());
    if (to_result) {
        moxelSetResult(interp, escaped.c_str(), size);
        return MOXEL_OK;
    }
    int failed = binary ? moxelSetVarBinary(interp, target, escaped.data(), size)
                        : moxelSetVar(interp, target, escaped.c_str());
    if (failed) return MOXEL_ERROR;
    return set_result_int32(interp, size);
}

int moxelCommandSleep(moxelInterp* interp, int argc, char** argv, void* privdata) {
    (void)privdata;
    if (argc != 2) return moxelWrongArgs(interp, argc, argv);
    // Leading decimal digits; more than 32 bits can hold is the longest wait there is.
    uint64_t ms = 0;
    for (const char* p = argv[1]; *p >= '0' && *p <= '9'; p++) {
        ms = ms * 10u + static_cast<unsigned>(*p - '0');
        if (ms > UINT32_MAX) {
            ms = UINT32_MAX;
            break;
        }
    }
    term_flush_all();
    proc_sleep_ms(static_cast<uint32_t>(ms));
    moxelSetResult(interp, "1", 0);
    return MOXEL_OK;
}

void moxelInstallProcessHooks() { g_eval_hooks.exec_handler = moxelCommandExec; }
