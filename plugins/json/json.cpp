// moxel_json: json_to_list, JSON text to the interpreter's list text.
#include <cstdlib>
#include <cstring>

#include "lib/console.h"
#include "lib/strings.h"
#include "plugins/framework/framework.h"
#include "plugins/json/json_text.h"

// Converts a JSON text, given directly or held in a variable, to list text and delivers it as the
// command's result or in a named variable. json_to_list_text runs twice over the same unchanged
// input: first to count the bytes, then to fill a buffer of exactly that size.
MOXEL_PLUGIN_IDENTITY(107, "20191201", "JSON (Javascript Object Notation) Plugin", false);
MOXEL_PLUGIN_COMMANDS("json_to_list");
MOXEL_PLUGIN_FUNCTIONS("dorvoJSONToList");

// json_to_list value ?varname? ?-var?: with -var the value names the variable holding the JSON.
MOXEL_PLUGIN_EXPORT int dorvoJSONToList(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        bool var_mode = false;
        const char* target = nullptr;
        for (int i = 2; i < argc; ++i) {
            // "-var" may stand anywhere after the value. The first other word is the target, and
            // further words are ignored.
            if (strcmp(argv[i], "-var") == 0) var_mode = true;
            else if (!target) target = argv[i];
        }
        const char* json = argv[1];
        if (var_mode) {
            moxelVar* var = moxel_host.get_var(interp, argv[1], -1);
            const char* value = var ? reinterpret_cast<moxelVarView*>(var)->value : nullptr;
            // An unset variable is treated like an empty one: an empty result and code 0.
            json = value ? value : "";
        }
        if (!*json) {
            moxel_set_result(interp, "");
            return 0;
        }
        moxel_source_line = __LINE__;
        size_t needed = 0;
        json_to_list_text(json, nullptr, 0, &needed);
        // Input that is not empty but yields nothing, such as blanks alone, is an error.
        if (needed == 0) {
            moxel_set_result(interp, "json_to_list: list is empty");
            return 1;
        }
        // Commas outside strings grow the text: it may come out longer than any value may be.
        if (needed - 1 > g_moxel_value_limit || needed - 1 > MOXEL_MAX_VALUE) {
            moxel_set_result(interp, "json_to_list: Value too long");
            return 1;
        }
        char* text = static_cast<char*>(malloc(needed));
        if (!text) {
            moxel_set_result(interp, "json_to_list: Unknown error");
            return 1;
        }
        json_to_list_text(json, text, needed, nullptr);
        int code = 0;
        if (target) {
            // The text is complete in its own buffer by now, so the target may be the variable the
            // JSON came from.
            code = moxel_host.assign_var(interp, target, text, 0);
        } else {
            moxel_set_result(interp, text);
        }
        free(text);
        return code;
    });
}
