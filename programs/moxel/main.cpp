// moxel: runs a script file.  moxel FILE [ARGS...] | moxel - [ARGS...] | moxel
// Without FILE it starts the interactive command line on a terminal and reads the script from
// standard input otherwise. The usage text below is the reference.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/builtin_table.h"
#include "core/cli.h"
#include "core/compile.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/preprocess.h"
#include "core/source.h"
#include "core/startup.h"
#include "lib/console.h"
#include "lib/files.h"
#include "lib/listing.h"
#include "lib/strings.h"
#include "platform/keys.h"
#include "platform/system_info.h"
#include "platform/terminal.h"
#include "programs/front/front.h"
#include "programs/moxel/line_map.h"

namespace {

const char usage_text[] =
    "Usage: moxel [FILE [ARGS...]]\n"
    "       moxel - [ARGS...]\n"
    "       moxel -h | --help | /?\n"
    "       moxel --version\n"
    "\n"
    "  FILE            run the script FILE; ARGS reach it in argv\n"
    "  -               read the script from standard input; its name (argv0) is \"-\"\n"
    "  (no argument)   on a terminal, the interactive command line; otherwise the script is\n"
    "                  read from standard input, as with \"-\"\n"
    "  -h, --help, /?  show this text\n"
    "  --version       show the version\n"
    "\n"
    "Switches count only as the first argument: in \"moxel FILE -h\" the -h reaches the script.\n"
    "Exit code: the value of `exit N`; 1 when the script ends with an error, holds a NUL byte or\n"
    "fails the preprocessor; 2 when it cannot be read.\n"
    "Inside moxel, `help` lists useful commands and `help TOPIC` shows a topic of moxel.man.\n";

// The name that stands for standard input as the script.
const char stdin_name[] = "-";

struct run_request {
    int argc;
    char** argv;
    bool from_stdin;  // argv[1] names the script ("-" for standard input); args follow it
    int exit_code;
};

// The whole stream as a heap text (size bytes, NUL added); NULL when it cannot be read (errno
// says why; EFBIG past the longest text a script may be). An empty file is an empty text.
char* read_script(FILE* f, size_t* size_out) {
    // A file known to be longer than any script may be is refused before it is read.
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > g_moxel_value_limit) {
        errno = EFBIG;
        return nullptr;
    }
    size_t size = 0, capacity = 65536;
    char* text = static_cast<char*>(malloc(capacity + 1));
    while (text) {
        if (size == capacity) {
            if (capacity > g_moxel_value_limit) {
                free(text);
                errno = EFBIG;
                return nullptr;
            }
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
    bool failed = ferror(f) != 0 || (text && size > g_moxel_value_limit);
    if (failed && !ferror(f)) errno = EFBIG;
    if (!text) fatal_exit("FATAL: out of memory reading the script\r\n", MOXEL_FATAL_EXIT);
    if (failed) {
        free(text);
        return nullptr;
    }
    text[size] = '\0';
    *size_out = size;
    return text;
}

void write_stderr(const std::string& text) {
    term_stream* err = term_stream_get(TERM_STDERR);
    term_write(err, text.data(), text.size());
    term_flush(err);
}

// Standard output and error lead to the same place (one terminal, one file, one pipe): what the
// one showed, the user has seen on the other.
bool same_destination() {
    struct stat out, err;
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
    return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    size_t n = s.size();
    while (n > 0 && strchr(" \t\r\n", s[n - 1])) --n;
    s.resize(n);
    return s;
}

// The script being reported on: the file's text and the prepared one that ran.
struct script_texts {
    const char* original;
    size_t size;
    const char* prepared;
};

// Where the text a step evaluated starts in the prepared script: the outermost step's is the
// script itself; an inner one is a braced word found whole (its braces around it), searched from
// from on. npos when it is not there (a sourced file, a body built at run time).
size_t step_base(const moxelErrorStep& step, bool outermost, size_t from, const std::string& prepared) {
    if (outermost) return step.file[0] ? std::string::npos : 0;
    if (step.file[0] || !step.head[0]) return std::string::npos;
    for (size_t at = prepared.find(step.head, from); at != std::string::npos; at = prepared.find(step.head, at + 1)) {
        if (at > 0 && prepared[at - 1] == '{' && at + step.size < prepared.size() && prepared[at + step.size] == '}')
            return at;
    }
    return std::string::npos;
}

// The file's line of each step's command, innermost first; 0 where it cannot be told.
std::vector<int> step_file_lines(const moxelErrorChain& chain, const script_texts& texts) {
    std::vector<int> lines(static_cast<size_t>(chain.count), 0);
    std::string prepared = texts.prepared ? texts.prepared : "";
    size_t outer_at = 0;
    for (int i = chain.count - 1; i >= 0; --i) {
        const moxelErrorStep& step = chain.step[i];
        // A nested script of the same procedure lies inside the command around it.
        bool same = i + 1 < chain.count && strcmp(step.proc, chain.step[i + 1].proc) == 0;
        size_t base = step_base(step, i == chain.count - 1, same ? outer_at : 0, prepared);
        if (base == std::string::npos || base + step.offset > prepared.size()) continue;
        size_t at = base + step.offset;
        int line = 1;
        for (size_t k = 0; k < at; ++k)
            if (prepared[k] == '\n') ++line;
        lines[static_cast<size_t>(i)] = moxelOriginalLine(texts.original, texts.size, texts.prepared, line);
        outer_at = at;
    }
    return lines;
}

// An uncaught error at the end of the script: its message (unless a report already showed it
// where standard error goes), where it came from, and the way it took through procedures,
// nested scripts and sourced files, innermost first, each with the file's line.
void report_uncaught_error(const char* name, int line, uint32_t reports_before, const script_texts& texts) {
    moxelMaskErrorChain(&g_error_chain);
    const moxelErrorChain& chain = g_error_chain;
    std::string message = trimmed(chain.message);
    bool reported = g_last_report.printed != reports_before &&
                    (message.empty() || strstr(g_last_report.text, message.c_str()) != nullptr);
    bool seen = reported && same_destination();
    // Where standard error goes elsewhere, the report that showed the message is repeated there.
    std::string shown = reported ? trimmed(g_last_report.text) : message;
    std::string out;
    if (seen) {
        if (!g_last_report.line_ended) out += "\n";
    } else if (!shown.empty()) {
        out += shown + "\n";
    }
    out += strcmp(name, stdin_name) == 0 ? std::string("    (standard input") : "    (file \"" + std::string(name) + "\"";
    if (line > 0) out += " line " + std::to_string(line);
    out += ")\n";
    // The outermost step is the file's own line, said above.
    std::vector<int> file_lines = step_file_lines(chain, texts);
    for (int i = 0; i + 1 < chain.count; ++i) {
        const moxelErrorStep& step = chain.step[i];
        out += i == 0 ? "   At: " : "   In: ";
        out += step.text;
        out += "  (";
        if (step.file[0]) out += "file \"" + std::string(step.file) + "\"";
        else if (strcmp(step.proc, "root") == 0) out += "script";
        else out += "proc '" + std::string(step.proc) + "'";
        int shown = file_lines[static_cast<size_t>(i)] > 0 ? file_lines[static_cast<size_t>(i)] : step.line;
        out += " line " + std::to_string(shown) + ")\n";
    }
    if (chain.count == 1 && message.empty() && !seen) out += "   At: " + std::string(chain.step[0].text) + "\n";
    write_stderr(out);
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
    moxelInstallCommands();
    moxelStartProgram(&interp, program, "{}", 0, req->argv + 1, "", 1);
    req->exit_code = static_cast<int>(moxelCli(&interp, g_host_name, g_prompt) & 0xFF);
    term_flush_all();
    return nullptr;
}

void* run_script(void* arg) {
    run_request* req = static_cast<run_request*>(arg);
    const char* path = req->from_stdin ? stdin_name : req->argv[1];
    char program[4096];
    if (!sys_program_path(program, sizeof program)) strcpy_max(program, req->argv[0], sizeof program - 1);
    char full[1024] = "";
    if (!req->from_stdin) get_full_path(path, full);

    static moxelInterp interp;
    int first_arg = req->argc >= 2 ? 2 : req->argc;  // `moxel` alone has no name and no arguments
    moxelInstallCommands();
    moxelStartProgram(&interp, program, path, req->argc - first_arg, req->argv + first_arg, full[0] ? full : path, 1);

    FILE* f = req->from_stdin ? stdin : fopen(path, "rb");
    size_t size = 0;
    char* script = f ? read_script(f, &size) : nullptr;
    int read_errno = errno;
    if (f && f != stdin) fclose(f);
    if (!script) {
        std::string what = req->from_stdin ? std::string("standard input") : "'" + std::string(path) + "'";
        write_stderr("moxel: cannot read " + what + ": " + strerror(read_errno) + "\n");
        req->exit_code = 2;
        return nullptr;
    }
    moxelDropByteOrderMark(script, &size);
    // The text is a C string from here on: a NUL would end the script there without a word.
    if (int line = moxelNulLine(script, size)) {
        std::string what = req->from_stdin ? std::string("standard input") : "'" + std::string(path) + "'";
        write_stderr("moxel: " + what + " holds a NUL byte in line " + std::to_string(line) + "\n");
        free(script);
        req->exit_code = 1;
        return nullptr;
    }
    // The file's own text stays for telling the lines of the prepared one apart.
    char* prepared = static_cast<char*>(malloc(size + 1));
    if (!prepared) fatal_exit("FATAL: out of memory reading the script\r\n", MOXEL_FATAL_EXIT);
    memcpy(prepared, script, size + 1);
    if (!moxelPrepareScript(&prepared, "source")) {
        // The preprocessor has said why on standard output; standard error hears it too unless it
        // goes to the same place. Nothing of the script runs.
        term_flush_all();
        std::string said = trimmed(moxelPreprocessReport()), out;
        for (char c : said)
            if (c != '\r') out += c;
        if (!out.empty() && same_destination()) out.clear();
        if (!out.empty()) out += "\n";
        out += req->from_stdin ? std::string("    (standard input)\n") : "    (file \"" + std::string(path) + "\")\n";
        write_stderr(out);
        free(prepared);
        free(script);
        term_flush_all();
        req->exit_code = 1;
        return nullptr;
    }
    uint32_t reports_before = g_last_report.printed;
    // Nothing reads the script's last result but exit's status: a long one is not made text again.
    int code = moxelEvalHandOn(&interp, prepared);
    term_flush_all();
    if (code == MOXEL_ERROR || code == MOXEL_STOP) {
        int line = moxelOriginalLine(script, size, prepared, moxelErrorLine());
        report_uncaught_error(path, line, reports_before, script_texts{script, size, prepared});
    }
    free(prepared);
    free(script);
    if (code == MOXEL_EXIT) {
        moxelResolveResult(&interp);
        req->exit_code = exit_value(&interp);
    }
    else
        req->exit_code = code == MOXEL_OK || code == MOXEL_RETURN ? 0 : 1;
    return nullptr;
}

// The program's own switches, taken only as the first argument. True when one was handled.
bool own_switch(const char* arg) {
    if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0 || strcmp(arg, "/?") == 0) {
        fputs(usage_text, stdout);
        return true;
    }
    if (strcmp(arg, "--version") == 0) {
        const char* banner = moxel_banner_text;
        while (*banner == ' ') ++banner;
        printf("%s\n", banner);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && own_switch(argv[1])) return ConsoleExitCode("moxel", 0);
    // MOXEL_COMPILE=off runs every command through the general path (the tests compare both).
    if (const char* compile = getenv("MOXEL_COMPILE"); compile && (strcmp(compile, "off") == 0 || strcmp(compile, "0") == 0))
        g_moxel_compile = 0;
    bool from_stdin = argc >= 2 ? strcmp(argv[1], stdin_name) == 0 : !keys_input_is_terminal();
    run_request req = {argc, argv, from_stdin, 0};
    front_run_on_big_stack(argc < 2 && !from_stdin ? run_command_line : run_script, &req);
    return ConsoleExitCode("moxel", req.exit_code);
}
