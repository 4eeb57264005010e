// moxel_numword: integer_to_words and words_to_integer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/strings.h"
#include "plugins/framework/framework.h"
#include "plugins/numword/number_words.h"

MOXEL_PLUGIN_IDENTITY(105, "20220219", "Moxel Integer to English Word Conversion Plugin", true);
// The two lists pair by position: the first command name goes with the first function name.
MOXEL_PLUGIN_COMMANDS("integer_to_words", "words_to_integer");
MOXEL_PLUGIN_FUNCTIONS("dorvoIntToWords", "dorvoWordsToInt");

namespace {

// For integer_to_words this prints "integer_to_words : Syntax is: integer_to_words value" and
// empties the result. The 1 it returns becomes the caller's status.
int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: %s value\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

bool fits(size_t n) { return n <= g_moxel_value_limit && n <= MOXEL_MAX_VALUE; }

}  // namespace

// integer_to_words number ?-noand? ?-hyphen? ?-zero?
MOXEL_PLUGIN_EXPORT int dorvoIntToWords(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        number_words_options options;
        // Options are looked for only after the number, so a first argument such as "-5" is read
        // as a value. Unknown options are passed over.
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "-noand") == 0) options.use_and = false;
            else if (strcmp(argv[i], "-hyphen") == 0) options.hyphen = true;
            else if (strcmp(argv[i], "-zero") == 0) options.zero = true;
        }
        // Each character of a fraction gives at most a blank and a five-letter word.
        size_t longest = strlen(argv[1]);
        // The division comes first, because longest * 6 could wrap around and then look small
        // enough. The 256 leaves room for the words of the integer part: 1000 characters need
        // 6256.
        if (longest > SIZE_MAX / 6 || !fits(longest * 6 + 256)) {
            ConsolePrintf("%s: Value too long\n", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        moxel_set_result(interp, integer_to_words(argv[1], options).c_str());
        return 0;
    });
}

// words_to_integer words ... ?-nocomplain?
MOXEL_PLUGIN_EXPORT int dorvoWordsToInt(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        // Copies the arguments without the command's name, which would otherwise be read as a
        // number word.
        std::vector<std::string> args(argv + 1, argv + argc);
        std::string answer, joined;
        bool nocomplain = false;
        // The call must stand on the left, since it is what sets nocomplain. With the flag given,
        // a failed conversion ends below with the result "0" and status 0.
        if (!words_to_integer(args, &answer, &joined, &nocomplain) && !nocomplain) {
            ConsolePrintf("%s: Error converting '%s'\n", argv[0], joined.c_str());
            moxel_set_result(interp, "0");
            return 1;
        }
        moxel_set_result(interp, answer.c_str());
        return 0;
    });
}
