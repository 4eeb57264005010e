// zanfold: wraps a script in a batch file that runs it with moxel.
//   zanfold infile ?outfile? [/Y] [/Q] [/ECHO] [/?]
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <strings.h>

#include "commands/builtin_table.h"
#include "core/interp.h"
#include "core/source.h"
#include "core/startup.h"
#include "lib/console.h"
#include "lib/dates.h"
#include "lib/files.h"
#include "lib/strings.h"
#include "programs/front/front.h"
#include "programs/zanfold/front.h"

namespace {

const char* const help_lines[] = {
    "           zanfold v1.01",
    "",
    " Moxel Tcl to batch file converter. Outfile is optional",
    " Uses an embeded Moxel Tcl interpreter",
    " Wraps the Tcl file in a Windows batch script and removes surplus whitespace",
    " and duplicate blank lines",
    "",
    " The resulting batch file must have access to moxel",
    " Wildcards are not supported in the filename",
    "",
    " Syntax: zanfold infile ?outfile? [/switches]",
    "",
    " Command line switches",
    " ---------------------",
    " /Y         Overwrite any output file without prompting",
    " /Q         Quiet mode",
    " /ECHO      Echo processed Tcl script to the console",
    "",
};

const front_program zanfold{"zanfold", help_lines, static_cast<int>(std::size(help_lines))};

// folder + name without extension + ".bat", from the input's full path.
bool default_output(const char* input, char* out) {
    char full[262] = "";
    get_full_path(input, full);
    if (!*full) return false;
    char folder[262] = "";
    get_path(full, folder, 260);
    add_trailing_char(folder, '/');
    char name[262] = "";
    get_basename(full, name);
    std::string path = std::string(folder) + name + ".bat";
    if (path.size() > 260) return false;
    memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Switches begin with "/", and so do absolute paths here: an argument that is no switch of ours
// is a path when it names something or goes on past its first folder; else it is ignored.
bool is_path_argument(const char* arg) {
    static const char* const switches[] = {"/?", "/ECHO", "/Y", "/Q"};
    for (const char* s : switches)
        if (strcasecmp(arg, s) == 0) return false;
    if (strchr(arg + 1, '/')) return true;
    struct stat st;
    return stat(arg, &st) == 0;
}

// A new heap text with each LF that has no CR before it written as CR LF (the old text is freed).
char* crlf_line_ends(char* text) {
    size_t extra = 0, n = strlen(text);
    for (size_t i = 0; i < n; ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++extra;
    if (!extra) return text;
    char* out = static_cast<char*>(malloc(n + extra + 1));
    if (!out) return text;
    char* p = out;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) *p++ = '\r';
        *p++ = text[i];
    }
    *p = '\0';
    free(text);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    static moxelInterp interp;
    moxelInstallCommands();
    moxelStartProgram(&interp, argv[0], nullptr, argc - 1, argv + 1, "internal.tcl", 1);

    front_args args;
    if (int code = front_read_args(zanfold, argc, argv, &args, is_path_argument)) front_exit(code);
    if (args.count == 0) front_show_help(zanfold);
    bool verbose = !front_has_switch(argc, argv, "/Q"), overwrite = front_has_switch(argc, argv, "/Y"),
         echo = front_has_switch(argc, argv, "/ECHO");

    const char* input = args.params[0];
    const char* named_output = args.count > 1 ? args.params[1] : nullptr;
    char output[262];
    if (!named_output) {
        if (!default_output(input, output)) {
            ConsolePrintf("Output file for '%s' cannot be named: the path is too long\n", input);
            front_exit(3);
        }
    } else {
        strcpy_max(output, named_output, 260);
        if (strlen(named_output) > 260) {
            ConsolePrintf("Output file '%s' cannot be written: the path is too long\n", named_output);
            front_exit(3);
        }
    }

    if (!file_exists(input)) {
        if (verbose) ConsolePrintf("Input file '%s' not found\n", input);
        front_exit(2);
    }
    char* text = nullptr;
    int64_t size = read_whole_file(input, &text, 0, "rb", 0);
    if (size <= 0) {
        free(text);
        if (verbose) ConsolePrintf("Input file '%s' is empty\n", input);
        front_exit(2);
    }
    // The text is a C string from here on: a NUL would end the script there. Refused as moxel
    // refuses such a script, and nothing is written.
    if (int line = moxelNulLine(text, static_cast<size_t>(size))) {
        free(text);
        std::string message = "zanfold: '" + std::string(input) + "' holds a NUL byte in line " + std::to_string(line) + "\n";
        term_stream* err = term_stream_get(TERM_STDERR);
        term_write(err, message.data(), message.size());
        term_flush(err);
        front_exit(5);
    }

    // Line ends become CR LF first, so that a script with LF line ends is prepared exactly as the
    // same script with CR LF ones (the preprocessor treats the two differently).
    text = crlf_line_ends(text);

    // Prepared as a script is, never evaluated. A text the preprocessor rejected is not converted.
    if (!moxelPrepareScript(&text, "")) {
        free(text);
        front_exit(5);
    }

    int32_t lines = 0;
    char* cleaned = zanfold_clean(text, &lines);
    free(text);
    ConsolePrintf("Now has %li line(s)\r\n", static_cast<long>(lines));

    if (echo) {
        ConsolePrintf("%s\n", cleaned);
        free(cleaned);
        front_exit(0);
    }

    if (same_file(input, output)) {
        ConsolePrintf("Output file '%s' is the input file: not overwritten\n", output);
        free(cleaned);
        front_exit(3);
    }
    if (file_exists(output) && !overwrite) {
        ConsolePrintf("Output file '%s' exists. Overwrite?", output);
        int key = key_choice("YN", nullptr, 1, 0, 0, 7, 0);
        if (key != 'Y') {
            SetTextAttribute(12);
            ConsolePrintf("* Cancelled * - Use /Y to force overwrite\n");
            ClearConsoleAttributes();
            free(cleaned);
            front_exit(255);
        }
    }

    FILE* f = fopen(output, "wb");
    if (!f) {
        ConsolePrintf("Output file '%s' cannot be written\n", output);
        free(cleaned);
        front_exit(3);
    }
    time_t now = time(nullptr);
    struct tm local;
    char date[PHP_DATE_SIZE];
    date[0] = '\0';
    if (localtime_r(&now, &local)) php_date("r", date, &local);
    char* batch = zanfold_batch(output, date, cleaned);
    free(cleaned);
    bool written = batch && fwrite(batch, 1, strlen(batch), f) == strlen(batch);
    written = fclose(f) == 0 && written;
    free(batch);
    if (!written) {
        ConsolePrintf("Output file '%s' cannot be written\n", output);
        front_exit(3);
    }
    if (verbose) {
        SetTextAttribute(14);
        ConsolePrintf("Converted %s to\n%s\n", input, output);
        ClearConsoleAttributes();
    }
    front_exit(0);
}
