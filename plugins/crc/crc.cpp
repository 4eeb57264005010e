// moxel_crc: crc (the CRC-32 of a text) and file_crc (of a file's bytes), which the core's
// `file crc` runs by name.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/files.h"
#include "plugins/crc/crc32.h"
#include "plugins/framework/framework.h"

// Computes CRC-32 checksums for two script commands, one over an argument or a variable's value,
// the other over a file read in blocks. Both read their options after the first argument, run the
// bytes through the crc32 functions and end in answer, which sets the formatted number and returns
// 0, or in fail, which prints a message, sets a result and returns 1. The file command carries the
// raw register from block to block and inverts it once, after the last one.
MOXEL_PLUGIN_IDENTITY(112, "20220122", "CRC (Cyclic Redundancy Checksum) Plugin", false);
MOXEL_PLUGIN_COMMANDS("crc", "file_crc");
MOXEL_PLUGIN_FUNCTIONS("dorvoCRC", "dorvoFileCRC");

namespace {

// Files are read in pieces of this size, so memory use does not grow with the file. The checksum
// does not depend on it, because the register carries over between blocks.
constexpr size_t kBlock = 1048576;

int syntax(moxelInterp* interp, char** argv) {
    ConsolePrintf("%s %s: Syntax is: %s value\n", argv[0], "", argv[0]);
    moxel_set_result(interp, "");
    return 1;
}

// Sets the checksum in the form the options ask for.
int answer(moxelInterp* interp, uint32_t crc, bool hex, bool noprefix) {
    // The longest texts, 4294967295 and 0xffffffff, take ten characters and a NUL.
    char text[24];
    if (!hex) snprintf(text, sizeof text, "%" PRIu32, crc);
    else snprintf(text, sizeof text, noprefix ? "%" PRIx32 : "0x%" PRIx32, crc);
    moxel_set_result(interp, text);
    return 0;
}

// A failure: the message printed (with the line end) and, without it, the result.
int fail(moxelInterp* interp, const std::string& result, const std::string& message) {
    ConsolePrintf("%s\n", message.c_str());
    moxel_set_result(interp, result.c_str());
    return 1;
}

std::string file_name_of(const char* path) {
    std::vector<char> name(MAX_PATH_TEXT + 1);
    get_filename(path, name.data());
    return name.data();
}

}  // namespace

// crc text ?-hex? ?-noprefix? ?-var?: with -var the text names a variable whose whole value
// (NUL bytes included) is summed.
MOXEL_PLUGIN_EXPORT int dorvoCRC(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        bool hex = false, noprefix = false, var_mode = false;
        // Options may come in any order, and unknown words are skipped without a message.
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "-hex") == 0) hex = true;
            else if (strcmp(argv[i], "-noprefix") == 0) noprefix = true;
            else if (strcmp(argv[i], "-var") == 0) var_mode = true;
        }
        if (!var_mode) return answer(interp, crc32_text(argv[1]), hex, noprefix);
        moxelVar* var = moxel_host.get_var(interp, argv[1], -1);
        if (!var) {
            std::string message = std::string(argv[0]) + ": No variable '" + argv[1] + "'";
            return fail(interp, message, message);
        }
        const auto* view = reinterpret_cast<const moxelVarView*>(var);
        const char* value = view->value ? view->value : "";
        // A positive size is taken as the byte count, so the sum goes on past NUL bytes. Otherwise
        // the value counts as a C string, and an empty one gives 0.
        size_t n = view->size > 0 ? static_cast<size_t>(view->size) : strlen(value);
        return answer(interp, crc32_bytes(value, n), hex, noprefix);
    });
}

// file_crc file ?-hex? ?-noprefix? ?-seed n?
MOXEL_PLUGIN_EXPORT int dorvoFileCRC(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) return syntax(interp, argv);
        bool hex = false, noprefix = false;
        uint32_t reg = CRC32_PRESET;
        for (int i = 2; i < argc; ++i) {
            if (strcmp(argv[i], "-hex") == 0) {
                hex = true;
            } else if (strcmp(argv[i], "-noprefix") == 0) {
                noprefix = true;
            } else if (strcmp(argv[i], "-seed") == 0 && i + 1 < argc) {
                // A 32-bit pattern: negative values and values up to 4294967295 alike.
                auto seed = static_cast<uint32_t>(strtoll(argv[++i], nullptr, 10));
                // The seed replaces the starting register itself, without inversion. 0 keeps the
                // preset, and so do a word that is no number and 4294967296, whose low 32 bits are
                // 0; -1 becomes 0xFFFFFFFF, which equals the preset.
                if (seed != 0) reg = seed;
            }
        }
        const char* path = argv[1];
        if (!file_exists(path))
            return fail(interp, "file_crc: File " + file_name_of(path) + " not found",
                        std::string("file_crc: File '") + path + "' not found");
        moxel_source_line = __LINE__;
        FILE* f = fopen(path, "rb");
        if (!f)
            return fail(interp, "file_crc: Error opening file " + file_name_of(path),
                        std::string("file_crc: Error opening file '") + path + "' (" + strerror(errno) + ")");
        std::vector<unsigned char> block(kBlock);
        bool failed = false;
        int error = 0;
        for (;;) {
            size_t got = fread(block.data(), 1, block.size(), f);
            reg = crc32_update(reg, block.data(), got);
            // A short read means either the end of the file or an error, and only ferror tells
            // them apart.
            if (got < block.size()) {
                if (ferror(f)) {
                    failed = true;
                    // Kept before fclose, which may change errno.
                    error = errno;
                }
                break;
            }
        }
        fclose(f);
        if (failed)
            return fail(interp, "file_crc: Error reading file " + file_name_of(path),
                        std::string("file_crc: Error reading file '") + path + "' (" + strerror(error) + ")");
        // An empty file with the preset register gives ~0xFFFFFFFF, which is 0.
        return answer(interp, ~reg, hex, noprefix);
    });
}
