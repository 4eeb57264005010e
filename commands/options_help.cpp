// Interpreter options, autoexec, help, find, defined and functions (see options_help.h).
#include "commands/options_help.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/eval.h"
#include "core/help_trace.h"
#include "core/startup.h"
#include "lib/config.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/listing.h"
#include "lib/strings.h"

// Commands that read and change process-wide switches, show help topics and answer questions about
// names. The option command first fills the store used by push and pop, gathers its words into
// flags, then applies them in the branch for the named switch. A reset takes most switches from
// the configuration through read_config, which autoexec also uses when it goes off. The help and
// find commands pass the same manual to moxelHelpReader, while defined and functions share one
// table of function names.
moxelSavedOptions g_saved_options;

// The walks over this table use its full size, so a list shorter than 40 would leave null entries
// that reach strcmp. The order here is also the order in which functions lists the names.
const char* const moxelFunctionNames[40] = {
    "abs",   "acos",  "asin", "atan",  "bool",     "ceil",  "decr", "div",   "cos", "cosh",
    "degrees", "double", "exp", "fib", "fix",      "floor", "fmod", "fraction", "hypot", "incr",
    "int",   "integral", "log", "log10", "max",    "min",   "mul",  "pow",   "rand", "rnd",
    "round", "sgn",   "sin",  "sinh",  "sqr",      "sqrt",  "srand", "tan",  "tanh", "wide",
};

namespace {

const char help_file[] = "moxel.man";

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

// Reads a yes/no key of section "Config"; false (value unchanged) when it cannot be read.
template <typename T>
bool read_config(const char* key, T* value) {
    const char* path = moxelConfigPath();
    // A missing path counts as an unreadable setting, so a reset then keeps the current value.
    if (!path || !*path) return false;
    // The switches are 16-bit or int, but the reader writes 32 bits. The local takes that write,
    // so a 16-bit switch can't have its neighbour overwritten.
    int32_t setting = 0;
    if (!ini_read_bool(path, "Config", key, &setting)) return false;
    *value = static_cast<T>(setting);
    return true;
}

void fill_saved_options() {
    // Later calls must not refill the store, or they would overwrite what a push saved. A pop
    // without an earlier push gives back the value from this first fill.
    if (g_saved_options.filled) return;
    g_saved_options.filled = 1;
    g_saved_options.autoexec = g_autoexec;
    g_saved_options.console_echo = g_console_echo;
    g_saved_options.backslash_escapes = g_backslash_escapes;
    g_saved_options.flow_via_eval = g_flow_via_eval;
    g_saved_options.preprocessor = g_preprocessor;
    g_saved_options.stacktrace = g_stacktrace;
    g_saved_options.breakpoints = g_breakpoints;
}

void print_option_table() {
    ConsolePrintf("Option Settings:\r\n\r\n");
    ConsolePrintf("Subcommand    Arg  Comment\r\n");
    ConsolePrintf("%s\n", std::string(75, '-').c_str());
    ConsolePrintf("autoexec      %3s: Autoexec unknown (disables CLI C-like escapes if ON)\r\n", on_off(g_autoexec));
    ConsolePrintf("echo          %3s: Echo command and error results\r\n", on_off(g_console_echo));
    ConsolePrintf("escape        %3s: C-like escapes. (Disabled in CLI by autoexec ON)\r\n", on_off(g_backslash_escapes));
    // The flag is stored the other way round: g_flow_via_eval 1 shows as OFF with [eval], 0 as ON
    // with [expr].
    ConsolePrintf("expression    %3s: Flow control uses %s\r\n", on_off(!g_flow_via_eval),
                  g_flow_via_eval ? "[eval]" : "[expr]");
    ConsolePrintf("preprocessor  %3s: Macro preprocessor\r\n", on_off(g_preprocessor));
    ConsolePrintf("stacktrace    %3s: Debug stack trace\r\n", on_off(g_stacktrace));
    ConsolePrintf("breakpoint    %3s: Debugging Breakpoints\r\n", on_off(g_breakpoints));
}

// The words are only gathered here, so their order on the command line has no effect; precedence
// is decided where the flags are applied.
struct option_values {
    bool on = false, off = false, push = false, pop = false, reset = false;
};

// push / pop / on / off on one switch (when reset was not given).
template <typename T>
void apply_plain(const option_values& v, T* value, T* saved) {
    // There is one slot, not a stack: a second push overwrites the first, and a pop leaves the
    // slot as it is.
    if (v.push)
        *saved = *value;
    else if (v.pop)
        *value = *saved;
    // Runs after push, so both can be given at once: with the value 0, "push on" saves 0 and sets
    // 1, and a later pop returns to 0. If on and off are both given, on wins.
    if (v.on)
        *value = 1;
    else if (v.off)
        *value = 0;
}

}  // namespace

int moxelCommandOption(moxelInterp* interp, int argc, char** argv, void*) {
    EnsureConsole(0);
    // Must come before any switch changes, so that the store holds the values from before this
    // command.
    fill_saved_options();
    if (argc < 2) {
        print_option_table();
        return MOXEL_OK;
    }
    const char* name = argv[1] ? argv[1] : "";
    option_values v;
    for (int i = 2; i < argc; ++i) {
        const char* w = argv[i] ? argv[i] : "";
        if (strcasecmp(w, "on") == 0) v.on = true;
        else if (strcasecmp(w, "off") == 0) v.off = true;
        else if (strcasecmp(w, "push") == 0) v.push = true;
        else if (strcasecmp(w, "pop") == 0) v.pop = true;
        else if (strcasecmp(w, "reset") == 0) v.reset = true;
    }
    // Only the bare name asks for the state; with further words the switch is handled and no ON or
    // OFF is returned.
    bool query = argc == 2;
    bool on = false;
    moxelSavedOptions& saved = g_saved_options;
    if (strcasecmp(name, "autoexec") == 0) {
        if (v.reset)
            read_config("AutoExec", &g_autoexec);
        else
            apply_plain(v, &g_autoexec, &saved.autoexec);
        on = g_autoexec != 0;
    } else if (strcasecmp(name, "echo") == 0) {
        if (v.reset) {
            read_config("ConsoleEcho", &g_console_echo);
            read_config("Verbose", &g_verbose);
        } else {
            if (v.push)
                saved.console_echo = g_console_echo;
            else if (v.pop)
                g_console_echo = saved.console_echo;
            if (v.on) {
                g_console_echo = 1;
                g_verbose = 1;
            } else if (v.off) {
                g_console_echo = 0;
                g_verbose = 0;
            }
        }
        // Both switches must be set to report ON. Since push and pop move only the console echo,
        // echo 1 with verbose 0 after a pop reads as OFF.
        on = g_console_echo && g_verbose;
    } else if (strcasecmp(name, "escape") == 0) {
        if (v.reset) {
            read_config("BackslashEscapes", &g_backslash_escapes);
            // Autoexec ON disables the escapes at the command line, so turning them on has to
            // switch it off.
            if (g_backslash_escapes) g_autoexec = 0;
        } else {
            apply_plain(v, &g_backslash_escapes, &saved.backslash_escapes);
            if (v.on) g_autoexec = 0;
        }
        on = g_backslash_escapes != 0;
    } else if (strcasecmp(name, "expression") == 0) {
        if (v.reset) {
            // The key has the opposite sense to the flag, so it is read into a local and inverted:
            // 1 in the configuration gives g_flow_via_eval 0. A failed read changes nothing.
            uint16_t uses_expression = 0;
            if (read_config("FlowControlUsesExpression", &uses_expression)) g_flow_via_eval = uses_expression ? 0 : 1;
        } else {
            if (v.push)
                saved.flow_via_eval = g_flow_via_eval;
            else if (v.pop)
                g_flow_via_eval = saved.flow_via_eval;
            if (v.on)
                g_flow_via_eval = 0;
            else if (v.off)
                g_flow_via_eval = 1;
        }
        on = g_flow_via_eval == 0;
    } else if (strcasecmp(name, "stacktrace") == 0) {
        if (v.reset)
            read_config("StackTrace", &g_stacktrace);
        else
            apply_plain(v, &g_stacktrace, &saved.stacktrace);
        on = g_stacktrace != 0;
    } else if (strcasecmp(name, "preprocessor") == 0) {
        option_values rest = v;
        if (v.reset) {
            read_config("EnablePreprocessor", &g_preprocessor);
            // After a reset push and pop are dropped, but on and off still apply: "reset off" ends
            // at 0 whatever the configuration says.
            rest.push = rest.pop = false;
        }
        apply_plain(rest, &g_preprocessor, &saved.preprocessor);
        on = g_preprocessor != 0;
    } else if (strcasecmp(name, "breakpoint") == 0) {
        option_values rest = v;
        if (v.reset) {
            // This reset reads no configuration; it always turns breakpoints on.
            g_breakpoints = 1;
            rest.push = rest.pop = false;
        }
        apply_plain(rest, &g_breakpoints, &saved.breakpoints);
        // Breakpoints bring echo and stack trace with them. Turning breakpoints off later leaves
        // those two on.
        if (g_breakpoints) {
            g_console_echo = 1;
            g_stacktrace = 1;
        }
        on = g_breakpoints != 0;
    } else {
        std::string message = std::string(argv[0] ? argv[0] : "option") + ": Unknown option '" + name + "'\r\n";
        // The message contains a word from the caller, so it goes in as an argument; a percent
        // sign in it is not read as a format.
        moxelReportError(interp, "%s", message.c_str());
        moxelSetResult(interp, message.c_str(), static_cast<int>(message.size()));
        return MOXEL_ERROR;
    }
    if (query) moxelSetResult(interp, on_off(on), 0);
    return MOXEL_OK;
}

int moxelCommandAutoexec(moxelInterp*, int argc, char** argv, void*) {
    if (argc == 2) {
        if (argv[1] && strcasecmp(argv[1], "on") == 0) {
            g_autoexec = 1;
        } else {
            // Any single word other than "on" lands here. With autoexec off the escapes can work
            // again, so their configured value is read back.
            g_autoexec = 0;
            read_config("BackslashEscapes", &g_backslash_escapes);
        }
        return MOXEL_OK;
    }
    ConsolePrintf("Autoexec is %s\r\n", on_off(g_autoexec));
    return MOXEL_OK;
}

int moxelCommandHelp(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) {
        print_banner(16, 15, 0);
        ClearConsoleAttributes();
        static const char* const lines[] = {
            " Useful Commands:",
            "",
            " help  topic          Show detailed help",
            " find  keyword        List topics containing keyword",
            " run   ?filename?     Run a script file",
            " option               Show the current option settings",
            " <command>            Run a Windows command if autoexec is on",
            " exit ?n?             Exit the Moxel shell with optional errorlevel",
            " moxel /?             Detailed command-line help",
            "",
        };
        for (const char* line : lines) ConsolePrintf("%s\r\n", line);
        return MOXEL_OK;
    }
    // The words are joined with a blank after each, so "help a b" looks up "a b " with the
    // trailing blank; it is trimmed only for the not-found message.
    std::string topic;
    for (int i = 1; i < argc; ++i) {
        topic += argv[i] ? argv[i] : "";
        topic += ' ';
    }
    int found = moxelHelpReader(interp, help_file, topic.c_str(), 0, 1, 15);
    // -1 means the manual could not be found, 0 that it has no such topic. Both are only printed,
    // and the command still returns MOXEL_OK.
    if (found == -1) {
        ConsolePrintf("Help file '%s' not found\r\n", help_file);
    } else if (found == 0) {
        while (!topic.empty() && topic.back() == ' ') topic.pop_back();
        ConsolePrintf("Help topic '%s' not found\r\n", topic.c_str());
    }
    return MOXEL_OK;
}

int moxelCommandFind(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2 || argv[1] == nullptr) return MOXEL_OK;
    char header[257];
    snprintf(header, sizeof header, " Help topics containing keyword '%s'", argv[1]);
    SetTextAttribute(62);
    // Pads or cuts to exactly 79 columns, so the bar has the same width for any keyword. The
    // attribute is changed back before the line ends.
    ConsolePrintf("%-79.79s", header);
    SetTextAttribute(7);
    ConsolePrintf("\r\n\r\n");
    int found = moxelHelpReader(interp, help_file, argv[1], 1, 1, 15);
    ConsolePrintf("\r\nFound %i topic(s)\r\n", found);
    return MOXEL_OK;
}

int moxelCommandDefined(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return moxelWrongArgs(interp, argc, argv);
    bool want_proc = false, want_command = false, want_funct = false;
    for (int i = 2; i < argc; ++i) {
        const char* w = argv[i] ? argv[i] : "";
        if (strcmp(w, "-proc") == 0) want_proc = true;
        else if (strcmp(w, "-command") == 0) want_command = true;
        else if (strcmp(w, "-funct") == 0) want_funct = true;
    }
    const char* name = argv[1] ? argv[1] : "";
    bool yes = false;
    // -funct goes first and looks only in the table, without asking for a command. Of the other
    // two, -proc wins over -command.
    if (want_funct) {
        for (const char* f : moxelFunctionNames)
            if (strcmp(f, name) == 0) yes = true;
    } else {
        moxelCmd* cmd = moxelGetCommand(interp, name);
        if (cmd) {
            // The lowest flag bit tells procedures from other commands; without an option either
            // kind counts as defined.
            if (want_proc)
                yes = (cmd->flags & 1) != 0;
            else if (want_command)
                yes = (cmd->flags & 1) == 0;
            else
                yes = true;
        }
    }
    moxelSetResult(interp, yes ? "1" : "0", 1);
    return MOXEL_OK;
}

int moxelCommandFunctions(moxelInterp* interp, int argc, char** argv, void*) {
    const char* pattern = argc > 1 && argv[1] ? argv[1] : "";
    std::string out;
    for (const char* f : moxelFunctionNames) {
        // A missing or empty pattern lists every name.
        if (*pattern && !WildcardMatch(f, pattern, 1)) continue;
        // The blank goes before each name but the first, so the list has none at its end, and no
        // match gives an empty result.
        if (!out.empty()) out += ' ';
        out += f;
    }
    moxelSetResult(interp, out.c_str(), static_cast<int>(out.size()));
    return MOXEL_OK;
}
