// moxel_line: line count and line extraction; lines end at CR LF only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "plugins/framework/framework.h"

// Splits a text at CR LF and returns either the number of lines or the lines from position n on.
// The text is the argument itself or, with -var, the value of the variable it names; that is
// settled before the split, so both subcommands see the same lines. The chosen lines come back as
// one list text or go into array elements, and then the result is how many were assigned.
MOXEL_PLUGIN_IDENTITY(102, "20191201", "String Line Processing Plugin", false);
MOXEL_PLUGIN_COMMANDS("line");
MOXEL_PLUGIN_FUNCTIONS("dorvoLine");

namespace {

// The lines of text; *last_open is set when the last one has no line end.
std::vector<std::string> split_lines(const std::string& text, bool* last_open) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Restarting two characters past the match keeps empty lines: "a\r\n\r\nb" gives "a", "" and
    // "b".
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    *last_open = start < text.size();
    // A closing CR LF starts no further line: "a\r\n" is one line, "a\r\nb" two, and an empty text
    // has none.
    if (*last_open) lines.push_back(text.substr(start));
    return lines;
}

// A list element as the Part writes it: {} for an empty line, braces around a line with a blank
// unless it begins with "{".
std::string element(const std::string& line) {
    if (line.empty()) return "{}";
    if (line.find(' ') != std::string::npos && line[0] != '{') return "{" + line + "}";
    return line;
}

bool is_number(const char* s) {
    char* end = nullptr;
    strtol(s, &end, 10);
    // strtol must have used at least one digit and stopped at the very end: "12" passes, "12x" and
    // "" do not.
    return *s && end != s && *end == '\0';
}

}  // namespace

// line count text ?-var?  |  line n text ?-var? ?-array name? ?count?
MOXEL_PLUGIN_EXPORT int dorvoLine(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 3) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        bool by_name = false;
        const char* array = nullptr;
        for (int i = 3; i < argc; ++i) {
            if (strcmp(argv[i], "-var") == 0) by_name = true;
            else if (strcmp(argv[i], "-array") == 0 && i + 1 < argc) array = argv[++i];
        }
        std::string text = argv[2];
        if (by_name) {
            moxelVar* var = moxel_host.get_var ? moxel_host.get_var(interp, argv[2], -1) : nullptr;
            auto* view = reinterpret_cast<moxelVarView*>(var);
            if (!view || !view->value) {
                ConsolePrintf("line: Variable %s not found\r\n", argv[2]);
                return 1;
            }
            // A positive size sets the length, so NUL bytes inside the value are kept; otherwise
            // the value ends at its first NUL.
            text = view->size > 0 ? std::string(view->value, static_cast<size_t>(view->size))
                                  : std::string(view->value);
        }
        bool last_open = false;
        std::vector<std::string> lines = split_lines(text, &last_open);
        char number[32];
        if (strcmp(argv[1], "count") == 0) {
            snprintf(number, sizeof number, "%li", static_cast<long>(static_cast<int32_t>(lines.size())));
            moxel_set_result(interp, number);
            return 0;
        }
        long count = 1;
        for (int i = 3; i < argc; ++i) {
            if (argv[i][0] == '-') continue;
            long c = atol(argv[i]);
            if (c > 0) count = c;
            break;
        }
        // A word that is no whole number becomes 0 and so gets the same answer as a position past
        // the end: an empty result with success.
        long n = is_number(argv[1]) ? atol(argv[1]) : 0;
        if (n <= 0 || static_cast<size_t>(n) > lines.size()) {
            moxel_set_result(interp, "");
            return 0;
        }
        size_t first = static_cast<size_t>(n - 1);
        // Comparing the lines left with count avoids a sum that could overflow. Five lines, n 4
        // and count 10: first is 3, two are left, so end is 5.
        size_t end = lines.size() - first > static_cast<size_t>(count) ? first + static_cast<size_t>(count)
                                                                        : lines.size();
        if (array) {
            // The count is that of the elements really assigned, whatever stood in the array.
            long assigned = 0;
            // Elements are numbered from 0 whatever n was. A failed assignment ends the command,
            // and the elements set before it stay.
            for (size_t i = first; i < end; ++i) {
                std::string name = std::string(array) + "(" + std::to_string(i - first) + ")";
                if (moxel_assign(interp, name.c_str(), lines[i].c_str()) != 0) return 1;
                ++assigned;
            }
            snprintf(number, sizeof number, "%li", assigned);
            moxel_set_result(interp, number);
            return 0;
        }
        std::string out;
        for (size_t i = first; i < end; ++i) {
            if (i > first) out += ' ';
            // A single line passes through here too, so a b comes back as {a b}.
            out += element(lines[i]);
        }
        moxel_set_result(interp, out.c_str());
        return 0;
    });
}
