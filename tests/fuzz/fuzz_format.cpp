// format, printf and scan with the format text, the scanned text and the arguments from the input.
// The first byte picks the escape option and how many lines are arguments; the rest is split at
// line feeds: line 0 the format, line 1 the text to scan, the others the arguments.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/format.h"
#include "commands/options_help.h"
#include "core/interp.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

moxelInterp* g_interp = nullptr;

int call(const char* word, std::vector<std::string>& words) {
    moxelCmd* cmd = moxelGetCommand(g_interp, word);
    fuzz_check(cmd != nullptr);
    return fuzz_call_handler(g_interp, cmd->handler, words, cmd->privdata);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    g_interp = fuzz_new_interp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    char* text = fuzz_text(data + 1, size - 1);
    std::vector<std::string> lines;
    for (const char* p = text;;) {
        const char* end = strchr(p, '\n');
        lines.emplace_back(p, end ? static_cast<size_t>(end - p) : strlen(p));
        if (!end) break;
        p = end + 1;
    }
    free(text);
    fuzz_begin_input();
    g_backslash_escapes = pick & 1;
    const std::string fmt = lines[0];
    const std::string scanned = lines.size() > 1 ? lines[1] : std::string();
    size_t max_args = (pick >> 1) & 7;
    std::vector<std::string> args(lines.begin() + (lines.size() > 1 ? 2 : 1), lines.end());
    if (args.size() > max_args + 2) args.resize(max_args + 2);

    // The formatter itself, then the commands around it: their results must agree.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out;
    int code = moxelFormatText(g_interp, "format", fmt.c_str(), static_cast<int>(args.size()), argv.data(), &out);
    fuzz_check(code == MOXEL_OK || code == MOXEL_ERROR);
    std::vector<std::string> words = {"format", fmt};
    words.insert(words.end(), args.begin(), args.end());
    int again = call("format", words);
    fuzz_check(again == code);
    if (code == MOXEL_OK)
        fuzz_check(static_cast<size_t>(g_interp->result_len) == out.size() &&
              memcmp(g_interp->result, out.data(), out.size()) == 0);
    words[0] = "printf";
    fuzz_check(call("printf", words) == code);

    // scan with the format over the scanned line, into a few variables or none.
    std::vector<std::string> scan = {"scan", scanned, fmt};
    for (size_t i = 0; i < (pick >> 4) % 5; i++) scan.push_back("v" + std::to_string(i));
    code = call("scan", scan);
    fuzz_check(code == MOXEL_OK || code == MOXEL_ERROR);
    // And the format's own text as what is scanned, the first argument as the format.
    if (!args.empty()) {
        std::vector<std::string> other = {"scan", fmt, args[0], "w0", "w1"};
        code = call("scan", other);
        fuzz_check(code == MOXEL_OK || code == MOXEL_ERROR);
    }
    return 0;
}
