// moxel_bf: bf, a program of the eight-instruction tape language, compressed and run.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "plugins/bf/bf_machine.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/plugin_lib.h"

// Provides the bf command, which takes a program as text, compresses it unless told not to, runs
// it and sets the interpreter's result. dorvoBF turns the option words into a bf_io, whose
// callbacks give bf_run its output, key input, colours and cancel test. During the run
// interrupt_catcher routes Ctrl+C to a flag that get_key and cancelled poll. The way the run ended
// then selects either a message and return value 1, or the result and 0.
MOXEL_PLUGIN_IDENTITY(101, "20191201", "Brainf*ck Language Plugin", false);
MOXEL_PLUGIN_COMMANDS("bf");
MOXEL_PLUGIN_FUNCTIONS("dorvoBF");

namespace {

volatile sig_atomic_t g_interrupted = 0;

// Only sets the flag: a signal handler may interrupt almost any code, so printing or allocating
// here could corrupt state.
void on_interrupt(int) { g_interrupted = 1; }

// Ctrl+C while a program runs stops that program, not the interpreter; the previous handler
// comes back afterwards.
struct interrupt_catcher {
    struct sigaction previous;
    interrupt_catcher() {
        // Cleared before the handler is installed, so a Ctrl+C from an earlier run cannot stop
        // this one.
        g_interrupted = 0;
        struct sigaction action;
        // Zeroed flags also mean no SA_RESTART, so a blocking system call that Ctrl+C interrupts
        // may fail with EINTR instead of resuming.
        memset(&action, 0, sizeof action);
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous);
    }
    ~interrupt_catcher() { sigaction(SIGINT, &previous, nullptr); }
};

bool cancelled() {
    // Tested before the terminal check, so Ctrl+C works with piped input too.
    if (g_interrupted) return true;
    // Esc is looked for only on a terminal: piped bytes are the program's input for ",".
    return keys_from_terminal() && esc_pressed(0) != 0;
}

void put_char(char c) { term_write(term_stream_get(TERM_STDOUT), &c, 1); }

int get_key() {
    // Waits in short steps so that the interrupt flag is seen between them; an interrupted wait
    // returns -1, distinct from the 0 for the end of input.
    ConsolePrintf(">");
    while (!keys_wait(10))
        if (g_interrupted) return -1;
    int key = keys_read();
    // The end of the input is Ctrl+Z, which reads as 0.
    if (keys_input_ended() || key == 26) return 0;
    // CR and LF both reach the program as 10.
    if (key == '\r' || key == '\n') {
        ConsolePrintf("\r\n");
        return 10;
    }
    // Blanks and control keys are returned without an echo.
    if (key > 32) put_char(static_cast<char>(key));
    return key;
}

void set_colour(int colour) {
    if (colour < 0) ClearConsoleAttributes();
    else SetTextColour(static_cast<uint16_t>(colour));
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoBF(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        bool compress = true, keep_blanks = false, keep_lines = false;
        bf_io io;
        // argv[1] is the program, so options start at 2. Words that match no option are passed
        // over.
        for (int i = 2; i < argc; ++i) {
            const char* w = argv[i];
            if (strcmp(w, "-nocompress") == 0) compress = false;
            else if (strcmp(w, "-ks") == 0) keep_blanks = true;
            else if (strcmp(w, "-kc") == 0) keep_lines = true;
            else if (strcmp(w, "-c") == 0) io.capture = true;
            else if (strcmp(w, "-color") == 0 || strcmp(w, "-colour") == 0) io.colour = true;
            else if (strcmp(w, "-blob") == 0) {
                io.blob = true;
                if (i + 1 < argc) {
                    // Only the first byte of the next word counts. Going through unsigned char
                    // keeps bytes from 128 up from looking negative; codes below 31, including the
                    // NUL of an empty word, become 31, while "#" stays 35.
                    unsigned char c = static_cast<unsigned char>(argv[++i][0]);
                    io.block = static_cast<char>(c < 31 ? 31 : c);
                }
            }
        }
        moxel_source_line = __LINE__;
        std::string program = compress ? bf_compress(argv[1], keep_blanks, keep_lines) : std::string(argv[1]);
        // An empty program is an error only after compression; with -nocompress it goes on to the
        // run.
        if (program.empty() && compress) {
            moxel_set_result(interp, "bf: Unknown error");
            return 1;
        }
        // The sign tells which bracket is in excess, positive for "[". This only warns, and the
        // program still runs.
        long balance = bf_bracket_balance(program);
        if (balance != 0) {
            SetTextAttribute(12);
            ConsolePrintf("Warning: Mismatched [] parity in script. %li too many ", balance < 0 ? -balance : balance);
            ConsolePrintf("%s", balance > 0 ? "[" : "]");
            ConsolePrintf(" tokens\r\n");
            ClearConsoleAttributes();
        }
        io.put = put_char;
        io.get = get_key;
        io.cancelled = cancelled;
        io.set_colour = set_colour;
        moxel_source_line = __LINE__;
        bf_result r;
        {
            interrupt_catcher catcher;
            r = bf_run(program, io);
        }
        if (io.colour) ClearConsoleAttributes();
        // The Part ends the process at these; here they end the command with 1.
        const char* near = program.c_str() + (static_cast<size_t>(r.eip) < program.size() ? r.eip : program.size());
        switch (r.end) {
        case bf_end::done: break;
        case bf_end::overflow:
            ConsolePrintf("\r\nOverflow edi:%i with > at eip:%li near %.30s\r\n", r.d, r.eip, near);
            break;
        case bf_end::underflow:
            ConsolePrintf("\r\nUnderflow edi:%i with < at eip:%li near %.30s\r\n", 0, r.eip, near);
            break;
        case bf_end::nesting: ConsolePrintf("depth > MAX_NESTING"); break;
        case bf_end::buffer_full:
            ConsolePrintf("Output buffer overflow at %li near %.30s\r\n", r.eip, near);
            break;
        case bf_end::cancelled: ConsolePrintf("\r\nbf: Cancelled at eip:%li\r\n", r.eip); break;
        }
        // Every unfinished run ends here with an empty result, so output captured with -c is
        // dropped.
        if (r.end != bf_end::done) {
            moxel_set_result(interp, "");
            return 1;
        }
        // The captured bytes may hold NULs: the result keeps them all.
        if (io.capture)
            moxel_host.set_result(interp, io.captured.c_str(), static_cast<int>(io.captured.size()));
        else
            moxel_set_result(interp, "");
        return 0;
    });
}
