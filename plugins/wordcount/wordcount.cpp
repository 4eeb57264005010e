// moxel_wordcount: wordcount text ?-var? ?-chars?
#include <cstdio>
#include <cstring>
#include <string>

#include "hubrix/hubrix145.h"
#include "lib/console.h"
#include "plugins/framework/framework.h"

// Registers the wordcount command, whose handler counts the words of a text, or its characters
// with -chars, and returns the number as the command's result. The text is the first argument
// itself or, with -var, the value of the variable it names.
MOXEL_PLUGIN_IDENTITY(103, "20191201", "Moxel Wordcount Plugin", false);
MOXEL_PLUGIN_COMMANDS("wordcount");
MOXEL_PLUGIN_FUNCTIONS("dorvoWordcount");

MOXEL_PLUGIN_EXPORT int dorvoWordcount(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        bool by_name = false, chars = false;
        // Options start after the text at index 2 and are matched with exact case; unknown ones
        // are skipped.
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "-var") == 0) by_name = true;
            else if (strcmp(argv[i], "-chars") == 0) chars = true;
        }
        std::string text = argv[1];
        if (by_name) {
            // An unknown variable counts as empty.
            moxelVar* var = moxel_host.get_var ? moxel_host.get_var(interp, argv[1], -1) : nullptr;
            auto* view = reinterpret_cast<moxelVarView*>(var);
            text = view && view->value ? view->value : "";
        }
        int32_t n = chars ? hubrix::CharCount(text.c_str()) : hubrix::WordCount(text.c_str());
        // The longest int32_t, -2147483648, needs 11 characters and a terminator, so 16 bytes
        // suffice.
        char number[16];
        snprintf(number, sizeof number, "%li", static_cast<long>(n));
        moxel_set_result(interp, number);
        return 0;
    });
}
