// moxel_qvx: qvx encode, writefile, decode and run of QVX containers (a scrambled 20-byte header and
// the scrambled script text).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "lib/console.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "plugins/framework/framework.h"
#include "plugins/qvx/qvx_container.h"

MOXEL_PLUGIN_IDENTITY(100, "20211103", "Encrypted QVX Code Handling Plugin", false);
MOXEL_PLUGIN_COMMANDS("qvx");
MOXEL_PLUGIN_FUNCTIONS("dorvoQVX");

namespace {

// Longer passwords are cut to this length without a message. The cut is made before the subcommand
// is chosen, so writing and reading shorten a password alike.
constexpr size_t kPasswordMax = 256;

struct read_options {
    std::string password;
    bool nocomplain = false;
};

int answer(moxelInterp* interp, const char* text, int code) {
    moxel_set_result(interp, text);
    return code;
}

// Here argv[2] is the output path and the options start at argv[4]. The text in argv[3] is already
// inside the container.
int qvx_writefile(moxelInterp* interp, int argc, char** argv, const std::string& container) {
    bool armour = false;
    for (int i = 4; i < argc; ++i)
        if (strcmp(argv[i], "-64") == 0) armour = true;
    if (armour) {
        char* text = nullptr;
        if (!EncodeString64(container.data(), &text, container.size(), 0, 0))
            return answer(interp, "qvx encode: Base64 encoding failed", 1);
        // Base64 text has no zero bytes, so strlen gives its full length. The raw container may
        // have them, so the other branch writes by size.
        int ok = write_file(argv[2], text, strlen(text), 1);
        free(text);
        if (!ok) return answer(interp, "qvx encode: Failed to write output file", 1);
    } else {
        FILE* f = fopen(argv[2], "wb");
        if (!f) {
            ConsolePrintf("%s %s: Failed to open output file '%s'\n", argv[0], argv[1], argv[2]);
            return 1;
        }
        size_t wrote = fwrite(container.data(), 1, container.size(), f);
        // fclose stands first so that it runs even after a short write. It can also report a
        // failure that appears only when buffered data is flushed.
        bool failed = fclose(f) != 0 || wrote != container.size();
        if (failed) {
            ConsolePrintf("%s %s: Write failed to '%s'\n", argv[0], argv[1], argv[2]);
            return 1;
        }
    }
    char count[32];
    // The count is the size of the container in both modes, not of the Base64 text: a 3-character
    // script gives 23.
    snprintf(count, sizeof count, "%li", static_cast<long>(container.size()));
    return answer(interp, count, 0);
}

int qvx_command(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) {
        ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
        return answer(interp, "", 1);
    }
    read_options options;
    for (int i = 1; i < argc; ++i) {
        // The password word is skipped together with its option, so it is not read as an option
        // itself. A -password that is the last word has no value and is passed over.
        if (strcasecmp(argv[i], "-password") == 0 && i + 1 < argc) {
            options.password = std::string(argv[++i]).substr(0, kPasswordMax);
        } else if (strcasecmp(argv[i], "-nocomplain") == 0) {
            options.nocomplain = true;
        }
    }
    std::string sub = argv[1];
    if (sub == "encode" || sub == "writefile") {
        bool file = sub == "writefile";
        if (file && argc < 4) {
            ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
            return answer(interp, "", 1);
        }
        // The script text comes from a C string and so contains no zero byte. Reading relies on
        // this, because a zero in the unscrambled body is taken as the sign of a wrong key.
        std::string container = qvx_make_container(file ? argv[3] : argv[2], options.password);
        if (file) return qvx_writefile(interp, argc, argv, container);
        char* text = nullptr;
        if (!EncodeString64(container.data(), &text, container.size(), 0, 0))
            return answer(interp, "qvx encode: Base64 encoding failed", 1);
        moxel_set_result(interp, text);
        free(text);
        return 0;
    }
    if (sub == "decode" || sub == "run") {
        bool run = sub == "run";
        std::string text;
        moxel_source_line = 264;
        // On success rc is the method number, 1, 2 or 7, and otherwise one of the kQvx codes.
        int rc = qvx_read_container(argv[2], options.password, text);
        // The -nocomplain option silences this message and the next one only. The failure itself
        // still goes on to the tests below.
        if (rc == kQvxNoPassword && !options.nocomplain)
            ConsolePrintf("Error: Password encryption. Bad password. Use: -password <password>\r\n");
        if (rc == kQvxUnknownMethod && !options.nocomplain)
            ConsolePrintf("File encrypted by an unknown method. (File may be corrupted)\r\n");
        if (rc == kQvxEmpty)
            return answer(interp, run ? "qvx run: Base 64 decoded block was empty" : "qvx decode: Decoded block was empty", 1);
        if (rc == kQvxNoHeader) {
            if (run) return answer(interp, "qvx run: Base 64 decoded block was empty", 1);
            ConsolePrintf("%s: %s: Unhandled error\n", argv[0], argv[1]);
            return answer(interp, "qvx decode: Unhandled error", 1);
        }
        // Failures not handled above are told from method numbers by being 30 or more, so a new
        // method must stay below 30 and a new failure code must not. A failed run returns 1
        // without setting a result here.
        if (rc >= 30) return run ? 1 : answer(interp, "qvx decode: Failed to decrypt QVX block", 1);
        // The outcome of run is whatever evaluating the script returns.
        if (run) return moxel_call_eval(interp, text.c_str());
        return answer(interp, text.c_str(), 0);
    }
    if (sub == "debug") return answer(interp, "", 0);
    ConsolePrintf("%s: Unknown option '%s'\n", argv[0], argv[1]);
    return 1;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoQVX(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 498, [&]() -> int { return qvx_command(interp, argc, argv); });
}
