// moxel_vb: vb, ReverseWords, CharCount and WordCount.
#include <algorithm>
#include <cstdio>
#include <string>

#include "hubrix/hubrix145.h"
#include "lib/console.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(104, "20191201", "Visual BASIC Like Commands Plugin", false);
MOXEL_PLUGIN_COMMANDS("vb", "ReverseWords", "CharCount", "WordCount");
MOXEL_PLUGIN_FUNCTIONS("dorvoVB", "dorvoReverseWords", "dorvoCharCount", "dorvoWordCount");

namespace {

// Shared exit of the commands that need a text: it shows the word the script called, empties the
// result and gives the failing code for the caller to return.
int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

// Decides where ReverseWords ends a word; punctuation is not listed, so it moves with the letters,
// "hi!" becoming "!ih".
bool separator(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; }

// The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold every
// count.
int count_result(moxelInterp* interp, int32_t n) {
    char number[16];
    snprintf(number, sizeof number, "%li", static_cast<long>(n));
    moxel_set_result(interp, number);
    return 0;
}

}  // namespace

// vb: a placeholder word that always fails.
MOXEL_PLUGIN_EXPORT int dorvoVB(moxelInterp*, int, char**, void*) { return 1; }

// ReverseWords text
MOXEL_PLUGIN_EXPORT int dorvoReverseWords(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        std::string text = argv[1];
        // Empty text fails with a message as its result, while text of blanks alone passes through
        // the loop unchanged and succeeds.
        if (text.empty()) {
            moxel_set_result(interp, "vb: Unknown error");
            return 1;
        }
        // The header has no step because both paths advance i: by one over a separator, or to the
        // end of the word just reversed.
        for (size_t i = 0; i < text.size();) {
            if (separator(text[i])) {
                ++i;
                continue;
            }
            // j stops one past the word. For "ab cd" the ranges are 0 to 2 and 3 to 5, giving "ba
            // dc": words keep their order and blanks their places.
            size_t j = i;
            while (j < text.size() && !separator(text[j])) ++j;
            std::reverse(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
        moxel_set_result(interp, text.c_str());
        return 0;
    });
}

// CharCount text
MOXEL_PLUGIN_EXPORT int dorvoCharCount(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        return count_result(interp, hubrix::CharCount(argv[1]));
    });
}

// WordCount text
MOXEL_PLUGIN_EXPORT int dorvoWordCount(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        return count_result(interp, hubrix::WordCount(argv[1]));
    });
}
