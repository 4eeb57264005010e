// moxel_html: html remove_header | header | header_field | strip | chomp_tag | unescape | test.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/console.h"
#include "plugins/framework/framework.h"
#include "plugins/html/html_text.h"

MOXEL_PLUGIN_IDENTITY(107, "20220131", "HTML Command Plugin", false);
MOXEL_PLUGIN_COMMANDS("html");
MOXEL_PLUGIN_FUNCTIONS("dorvoHTML");

namespace {

// from skips the positional words, so a text or field name that happens to read "-var" is not
// taken for the option.
bool has_option(int argc, char** argv, int from, const char* option) {
    for (int i = from; i < argc; ++i)
        if (strcmp(argv[i], option) == 0) return true;
    return false;
}

// The text argument, or with -var the value of the plain variable it names. False after the report.
bool text_argument(moxelInterp* interp, char** args, bool by_name, std::string* text, moxelVarView** var) {
    *var = nullptr;
    // var stays null for a literal text, which is how unescape knows that there is no variable to
    // write back to.
    if (!by_name) {
        *text = args[1];
        return true;
    }
    // A host without get_var, an unknown name, a type other than 0 and a null value all end in the
    // same error. On success the value is copied into text, so the subcommands work on their own
    // copy.
    auto* view = reinterpret_cast<moxelVarView*>(moxel_host.get_var ? moxel_host.get_var(interp, args[1], -1) : nullptr);
    if (!view || view->type != 0 || !view->value) {
        moxel_set_error_msg(interp, "%s: Invalid variable '%s'", args[0], args[1]);
        return false;
    }
    *var = view;
    *text = view->value;
    return true;
}

// Takes one tag off the text held in the variable args[1]: the tag becomes the result, the
// remaining text goes back into the variable, and the text before the tag goes into a second
// variable if one is named. When html_chomp_tag returns false, the status is 0, the result is
// empty and both variables keep their values.
int chomp_tag(moxelInterp* interp, int n, char** args) {
    const char* name = args[1];
    bool brackets = true;
    const char* before_name = nullptr;
    // The first word other than -nobrackets names the variable for the text before the tag;
    // further words are ignored.
    for (int i = 2; i < n; ++i) {
        if (strcmp(args[i], "-nobrackets") == 0) brackets = false;
        else if (!before_name) before_name = args[i];
    }
    auto* view = reinterpret_cast<moxelVarView*>(moxel_host.get_var ? moxel_host.get_var(interp, name, -1) : nullptr);
    if (!view) {
        moxel_set_error_msg(interp, "%s: Variable '%s' not found\r\n", args[0], name);
        return 1;
    }
    if (!view->value) return 0;
    // Cleared before the search, so that finding no tag does not leave an older result behind.
    moxel_set_result(interp, "");
    std::string tag, before, rest;
    if (!html_chomp_tag(view->value, brackets, &tag, &before, &rest)) return 0;
    // Stored before the source variable is changed: if this fails, the source still holds its
    // whole text. If both names are the same, the later assignment wins and the variable ends up
    // with rest.
    if (before_name && moxel_assign(interp, before_name, before.c_str()) != 0) return 1;
    if (moxel_host.set_var(interp, name, rest.c_str()) != 0) return 1;
    moxel_set_result(interp, tag.c_str());
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoHTML(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 800, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s value\r\n", argv[0], "", argv[0]);
            moxel_set_result(interp, "");
            return 1;
        }
        // Each subcommand sees the words from itself on.
        char** args = argv + 1;
        // The count includes the subcommand, so needs(2) asks for one argument. For "html strip
        // text" argc is 3, n is 2 and args[1] is the text.
        int n = argc - 1;
        const char* sub = args[0];
        auto needs = [&](int words) { return n >= words; };
        std::string text;
        moxelVarView* var = nullptr;
        if (strcasecmp(sub, "remove_header") == 0) {
            if (!needs(2)) return moxel_wrong_args(interp, n, args);
            text = args[1];
            // The first empty line ends the header, and the 4 added below skips its two line ends.
            // In "A: b\r\n\r\nbody" at is 4, so the result starts at 8 with "body". A text without
            // an empty line is an error.
            size_t at = text.find("\r\n\r\n");
            if (at == std::string::npos) {
                moxel_set_error_msg(interp, "%s: Error processing text", sub);
                return 1;
            }
            moxel_set_result(interp, text.c_str() + at + 4);
            return 0;
        }
        if (strcasecmp(sub, "header") == 0) {
            if (!needs(2)) return moxel_wrong_args(interp, n, args);
            if (!text_argument(interp, args, has_option(n, args, 2, "-var"), &text, &var)) return 1;
            std::string header;
            html_header(text, &header);
            moxel_set_result(interp, header.c_str());
            return 0;
        }
        if (strcasecmp(sub, "header_field") == 0) {
            if (!needs(3)) return moxel_wrong_args(interp, n, args);
            // Options are looked for from 3 on, because args[2] is the name of the field.
            if (!text_argument(interp, args, has_option(n, args, 3, "-var"), &text, &var)) return 1;
            moxel_set_result(interp, html_header_field(text, args[2]).c_str());
            return 0;
        }
        if (strcasecmp(sub, "strip") == 0) {
            if (!needs(2)) return moxel_wrong_args(interp, n, args);
            if (!text_argument(interp, args, has_option(n, args, 2, "-var"), &text, &var)) return 1;
            bool empty = false;
            std::string plain = html_strip(text, &empty);
            // When html_strip sets empty, the command gives an empty result and also returns 1, so
            // a script sees an error status and not just an empty text.
            moxel_set_result(interp, empty ? "" : plain.c_str());
            return empty ? 1 : 0;
        }
        if (strcasecmp(sub, "chomp_tag") == 0) {
            if (!needs(2)) return moxel_wrong_args(interp, n, args);
            return chomp_tag(interp, n, args);
        }
        if (strcasecmp(sub, "unescape") == 0) {
            if (!needs(2)) return moxel_wrong_args(interp, n, args);
            if (!text_argument(interp, args, has_option(n, args, 2, "-var"), &text, &var)) return 1;
            // Decoded into a string of its own before the variable is written; if that write
            // fails, the command returns 1 without setting the decoded text as its result.
            std::string plain = html_unescape(text, has_option(n, args, 2, "-blocklowbytes"));
            // In place: with -var the variable holds the decoded text too.
            if (var && moxel_host.set_var(interp, args[1], plain.c_str()) != 0) return 1;
            moxel_set_result(interp, plain.c_str());
            return 0;
        }
        if (strcasecmp(sub, "test") == 0) {
            long loops = n > 1 ? atol(args[1]) : 100;
            ConsolePrintf("%s: Testing for %li loop(s)\r\n", sub, loops);
            ConsolePrintf("%s: Test done...\r\n", sub);
            return 0;
        }
        // Reached only by an unknown subcommand, since each branch above returns. Subcommand names
        // are compared without regard to case, options with regard to it.
        moxel_set_error_msg(interp, "html: Unknown option '%s'", sub);
        return 1;
    });
}
