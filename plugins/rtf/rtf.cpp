// moxel_rtf: rtf write, a text as a minimal RTF document.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/rtf/rtf_text.h"
#include "platform/filesystem.h"

// Writes a text, given directly or held in a variable, to a file as an RTF document. dorvoRTF
// reads the options, checks the colour table and the target, has rtf_document build the whole
// document in memory, and only then opens the file. Each failure returns 1, with a message as the
// result unless only the usage is printed.
MOXEL_PLUGIN_IDENTITY(108, "20191201", "RTF (Rich Text Format) Plugin", false);
MOXEL_PLUGIN_COMMANDS("rtf");
MOXEL_PLUGIN_FUNCTIONS("dorvoRTF");

namespace {

// Returns the failing code, so that a check can end the command in one statement.
int fail(moxelInterp* interp, const char* message) {
    moxel_set_result(interp, message);
    return 1;
}

}  // namespace

// rtf write file text ?-y? ?-font name? ?-fs size? ?-rtf? ?-colourtable text? ?-var? ?-v?
MOXEL_PLUGIN_EXPORT int dorvoRTF(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s: Syntax: rtf write filename text ?-rtf? ?-y? ?-font name? ?-fs size?\n", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        if (argc < 4 || strcmp(argv[1], "write") != 0) return fail(interp, "rtf: Unknown error");
        bool overwrite = false, raw = false, var_mode = false;
        long long size = 11;
        std::vector<std::string> fonts;
        std::string colours = kRtfDefaultColourTable;
        for (int i = 4; i < argc; ++i) {
            const char* w = argv[i];
            if (strcmp(w, "-y") == 0) {
                overwrite = true;
            } else if (strcmp(w, "-font") == 0 && i + 1 < argc) {
                fonts.push_back(argv[i + 1]);  // the name is looked at again as an option
            } else if (strcmp(w, "-fs") == 0 && i + 1 < argc) {
                size = atoi(argv[++i]);
                // A size that is zero, negative or not a number falls back to 11.
                if (size <= 0) size = 11;
            } else if (strcmp(w, "-rtf") == 0) {
                raw = true;
            } else if (strcmp(w, "-colourtable") == 0 && i + 1 < argc) {
                colours = argv[++i];
            } else if (strcmp(w, "-var") == 0) {
                var_mode = true;
            }
        }
        // Checked before the file is touched, so a bad table leaves an existing file as it was.
        if (!rtf_colour_table_ok(colours)) return fail(interp, "rtf: Invalid colour table");
        const char* path = argv[2];
        std::string text = argv[3];
        // With -var the text argument is the name of a variable. A missing one gives an empty
        // document, and a positive size lets the text hold NULs.
        if (var_mode) {
            moxelVar* var = moxel_host.get_var(interp, argv[3], -1);
            const auto* view = var ? reinterpret_cast<const moxelVarView*>(var) : nullptr;
            const char* value = view && view->value ? view->value : "";
            text.assign(value, view && view->size > 0 ? static_cast<size_t>(view->size) : strlen(value));
        }
        moxel_source_line = __LINE__;
        struct stat st;
        if (stat(path, &st) == 0) {
            // Without -y nothing that exists at the path is replaced; with it, a directory is
            // still refused.
            if (!overwrite) return fail(interp, "rtf: file exists - use -y to overwrite");
            // A read-only file is never overwritten, not even by root.
            if (S_ISDIR(st.st_mode) || !fs_may_access(path, 1)) return fail(interp, "rtf: Error opening file");
        }
        std::string document = rtf_document(text, fonts, size, colours, raw);
        // Opening with "wb" empties an existing file at once, so every check that can refuse comes
        // earlier.
        FILE* f = fopen(path, "wb");
        if (!f) return fail(interp, "rtf: Error opening file");
        bool written = fwrite(document.data(), 1, document.size(), f) == document.size();
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here
        // after fwrite has succeeded.
        if (fclose(f) != 0) written = false;
        if (!written) return fail(interp, "rtf: Error writing file");
        return 0;
    });
}
