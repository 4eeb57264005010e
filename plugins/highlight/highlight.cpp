// moxel_highlight: highlight text ?-f bat|asm|html|tcl? ?-rtf? ?-html? ?-reset?, and rtf_escape text.
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/highlight/highlighter.h"

MOXEL_PLUGIN_IDENTITY(114, "20221221", "HTML and RTF Syntax Highlighting Plugin", true);
MOXEL_PLUGIN_COMMANDS("highlight", "rtf_escape");
MOXEL_PLUGIN_FUNCTIONS("dorvoHighlight", "dorvoRtfEscape");

namespace {

// Shared by all calls of highlight: a text that ends inside a string makes the next call in the
// same output format start inside that string.
hl_state g_state;

int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

// The names of the interpreter's commands, asked of the host through its own eval.
std::vector<std::string> command_names(moxelInterp* interp) {
    std::vector<std::string> names;
    // The eval leaves the command list as the interpreter's result, so it must be split before
    // anything else sets a result. A failure gives an empty list, and highlighting goes on with
    // the built-in words alone.
    if (moxel_call_eval(interp, "info commands") != 0 || !moxel_host.split_list) return names;
    char** items = nullptr;
    int count = moxel_host.split_list(moxel_result(interp), &items, 0);
    for (int i = 0; i < count && items; ++i) names.push_back(items[i] ? items[i] : "");
    // The array came from the host and goes back through the host's own function; names holds
    // copies by then.
    if (items && moxel_host.free_string_array) moxel_host.free_string_array(&items, count);
    return names;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoHighlight(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        hl_language language = hl_language::script;
        bool rtf = false;
        // Options start at 2 because argv[1] is the text. They are read in order, so the last of
        // -rtf and -html wins.
        for (int i = 2; i < argc; ++i) {
            const char* a = argv[i];
            // An -f with no word after it fails this test and ends up in the unrecognised option
            // branch.
            if (strcmp(a, "-f") == 0 && i + 1 < argc) {
                const char* l = argv[++i];
                if (strcmp(l, "tcl") == 0) language = hl_language::script;
                else if (strcmp(l, "asm") == 0) language = hl_language::asm_file;
                else if (strcmp(l, "bat") == 0) language = hl_language::bat;
                else if (strcmp(l, "html") == 0) language = hl_language::html;
                else {
                    ConsolePrintf("%s: Unknown option %s '%s'\n", argv[0], a, l);
                    return 1;
                }
            } else if (strcmp(a, "-rtf") == 0) {
                rtf = true;
            } else if (strcmp(a, "-html") == 0) {
                rtf = false;
            } else if (strcmp(a, "-reset") == 0) {
                // Returns at once: the text in argv[1] is not highlighted and the options after
                // -reset are not read.
                g_state.html_in_string = false;
                moxel_set_result(interp, "");
                return 0;
            } else {
                ConsolePrintf("%s: Unrecognised option '%s'\n", argv[0], a);
                return 1;
            }
        }
        std::vector<std::string> commands;
        // hl_keywords uses the commands for these two languages only, so the eval is spared for
        // bat and html.
        if (language == hl_language::script || language == hl_language::asm_file) commands = command_names(interp);
        std::vector<std::string> keywords = hl_keywords(language, commands);
        if (keywords.empty()) {
            moxel_set_result(interp, "highlight: Unknown error");
            return 1;
        }
        moxel_set_result(interp, hl_highlight(argv[1], language, rtf, keywords, &g_state).c_str());
        return 0;
    });
}

MOXEL_PLUGIN_EXPORT int dorvoRtfEscape(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        moxel_set_result(interp, hl_rtf_escape(argv[1]).c_str());
        return 0;
    });
}
