// moxel_bmp: bmp read, write, info and graph of data BMP files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "plugins/bmp/bmp_format.h"
#include "plugins/framework/framework.h"

// Implements one script command, bmp, that keeps data in bitmap files and gets it back. dorvoBMP
// picks the handler from argv[1]; the handlers parse their own words, load files whole through
// read_file and leave the header layout to the bmp_build, bmp_extract_data and bmp_info functions.
// Only bmp_graph walks the pixel area itself. An outcome has two parts, the interpreter's result
// text and the return code, and they can differ: a write that fails to store its file gives the
// text 0 with the code 0.
MOXEL_PLUGIN_IDENTITY(109, "20220207", "Bitmap Handling Plugin", false);
MOXEL_PLUGIN_COMMANDS("bmp");
MOXEL_PLUGIN_FUNCTIONS("dorvoBMP");

namespace {

int unknown(moxelInterp* interp) {
    moxel_set_result(interp, "bmp: Unknown error");
    return 1;
}

int answer(moxelInterp* interp, const char* text, int code) {
    moxel_set_result(interp, text);
    return code;
}

// True means the file could be opened: an empty file gives true with no bytes, and the size checks
// of the parsers turn that away. When the open fails, bytes keeps its former content.
bool read_file(const char* path, std::string& bytes) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char block[65536];
    size_t got;
    bytes.clear();
    while ((got = fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
    fclose(f);
    return true;
}

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

int bmp_read(moxelInterp* interp, int argc, char** argv) {
    if (argc < 4) {
        ConsolePrintf("bmp: %s: Insufficient arguments\r\n", argv[1]);
        return answer(interp, "0", 1);
    }
    bool nocomplain = false;
    for (int i = 3; i < argc; ++i)
        if (strcmp(argv[i], "-nocomplain") == 0) nocomplain = true;
    std::string file, data;
    if (!read_file(argv[2], file) || !bmp_extract_data(u8(file), file.size(), data)) return answer(interp, "0", 1);
    // The check comes after the file has been extracted, so a bad file answers 0 whether or not
    // the variable exists. With -nocomplain an existing variable is overwritten.
    if (!nocomplain && moxel_host.get_var(interp, argv[3], -1)) {
        ConsolePrintf("bmp: %s - variable '%s' exists\r\n", argv[1], argv[3]);
        return 1;
    }
    if (moxel_set_var_bytes(interp, argv[3], data.data(), data.size()) != 0) {
        ConsolePrintf("bmp %s - Failed to process '%s'\r\n", argv[1], argv[2]);
        return answer(interp, "0", 1);
    }
    return answer(interp, "1", 0);
}

int bmp_write(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3 || !argv[2][0]) {
        ConsolePrintf("bmp write: Filename required\r\n");
        return 1;
    }
    if (argc < 4 || !argv[3][0]) {
        ConsolePrintf("bmp write: String or variable required\r\n");
        return 1;
    }
    bool var = false, binary = false, encrypt = false;
    uint32_t fore = bmp_swap_red_blue(0), back = bmp_swap_red_blue(0xFFFFFF);
    long length = 0;
    int plain = 0;
    // Needs three words without a leading dash: write, the file name and the data. The values
    // after -fore, -back and -length are not skipped and count as well.
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        if (w[0] != '-') ++plain;
        if (strcmp(w, "-var") == 0) var = true;
        else if (strcmp(w, "-binary") == 0) binary = true;
        else if (strcmp(w, "-encrypt") == 0) encrypt = true;
        else if (strcmp(w, "-fore") == 0 && i + 1 < argc) fore = bmp_swap_red_blue(static_cast<uint32_t>(atol(argv[i + 1])));
        else if (strcmp(w, "-back") == 0 && i + 1 < argc) back = bmp_swap_red_blue(static_cast<uint32_t>(atol(argv[i + 1])));
        else if (strcmp(w, "-length") == 0 && i + 1 < argc) length = std::max(0L, atol(argv[i + 1]));
    }
    if (plain < 3) {
        ConsolePrintf("bmp write: Insufficient arguments: Wrap filenames in quotes\r\n");
        return 1;
    }
    const char* data = nullptr;
    size_t n = 0;
    if (var) {
        const auto* view = reinterpret_cast<const moxelVarView*>(moxel_host.get_var(interp, argv[3], -1));
        if (view && view->value && view->type == 0) {
            data = view->value;
            n = binary ? static_cast<size_t>(std::max(0, view->size))
                       : (view->size > 0 ? static_cast<size_t>(view->size) : strlen(view->value));
        }
    } else {
        data = argv[3];
        n = strlen(argv[3]);
        // -length can only shorten a literal: 3 keeps hel of hello, 9 keeps all five bytes. The
        // -var branch does not use it.
        if (length > 0 && static_cast<size_t>(length) < n) n = static_cast<size_t>(length);
    }
    // Leaving before fopen keeps an existing file from being emptied when there is nothing to
    // write; building the image ahead of the open does the same for a failed build.
    if (!data || n < 1) return answer(interp, "0", 0);
    // The swap made while parsing is undone here, less the high byte: -fore 255 becomes 0xFF0000,
    // then 0xFF again, which bmp_build stores as full blue for the set bits.
    std::vector<unsigned char> file = bmp_build(reinterpret_cast<const unsigned char*>(data), n,
                                                bmp_swap_red_blue(fore), bmp_swap_red_blue(back), encrypt);
    bool ok = false;
    if (!file.empty()) {
        if (FILE* f = fopen(argv[2], "wb")) {
            ok = fwrite(file.data(), 1, file.size(), f) == file.size();
            // fclose writes out what is still buffered, so its failure counts too. It stands first
            // so that the file is closed even after a short write.
            ok = fclose(f) == 0 && ok;
        }
    }
    return answer(interp, ok ? "1" : "0", 0);
}

int bmp_info(moxelInterp* interp, int argc, char** argv) {
    if (argc < 3) return unknown(interp);
    std::string file;
    bmp_metrics m;
    if (!read_file(argv[2], file) || !bmp_info_memory(u8(file), file.size(), m)) return unknown(interp);
    return answer(interp, bmp_info_text(m, get_file_size64(argv[2])).c_str(), 0);
}

uint16_t colour_word(const char* w) {
    return is_integer_text(w) ? static_cast<uint16_t>(atol(w)) : ColourFromName(w);
}

int bmp_graph(moxelInterp* interp, int argc, char** argv) {
    bool reverse = false, solid = false, crop = false, html = false, asterisk = false;
    long wrap = 0;
    uint16_t fore = 12, back = 7;
    for (int i = 3; i < argc; ++i) {
        const char* w = argv[i];
        bool more = i + 1 < argc;
        if (strcmp(w, "-r") == 0) reverse = true;
        else if (strcmp(w, "-solid") == 0) solid = true;
        else if (strcmp(w, "-crop") == 0) crop = true;
        else if (strcmp(w, "-html") == 0) html = true;
        else if (strcmp(w, "-asterisk") == 0) asterisk = true;
        else if (strcmp(w, "-w") == 0 && more) wrap = std::max(0L, atol(argv[++i]));
        else if (strcmp(w, "-bytes") == 0 && more) ++i;  // accepted, not used
        else if (strcmp(w, "-fore") == 0 && more) fore = colour_word(argv[++i]);
        else if (strcmp(w, "-back") == 0 && more) back = colour_word(argv[++i]);
    }
    const char* var_name = nullptr;
    // This search starts at 2, not 3, because -var may stand where the file name would: bmp graph
    // -var name. The first -var wins.
    for (int i = 2; i + 1 < argc; ++i)
        if (strcmp(argv[i], "-var") == 0) {
            var_name = argv[i + 1];
            break;
        }
    std::string bytes;
    if (var_name) {
        const auto* view = reinterpret_cast<const moxelVarView*>(moxel_host.get_var(interp, var_name, -1));
        char* decoded = nullptr;
        size_t n = view && view->value ? DecodeString64(view->value, &decoded) : 0;
        if (decoded && n) bytes.assign(decoded, n);
        free(decoded);
        if (bytes.empty()) {
            ConsolePrintf("bmp graph: Variable '%s' contains no data\r\n", var_name);
            return 1;
        }
    } else {
        if (argc < 3 || !argv[2][0]) {
            ConsolePrintf("bmp graph: A file name is required\r\n");
            return 1;
        }
        // A failed read is caught below: bytes stays empty, bmp_info_memory leaves the metrics at
        // 0 and the width check reports them.
        read_file(argv[2], bytes);
    }
    bmp_metrics m;
    bmp_info_memory(u8(bytes), bytes.size(), m);
    if (m.width <= 0 || m.height <= 0 || m.image_size <= 0 || m.bpp > 1) {
        ConsolePrintf("bmp graph: Invalid BMP metrics found width:%li height:%li length:%li bpp:%li\r\n",
                      static_cast<long>(m.width), static_cast<long>(m.height), static_cast<long>(m.image_size),
                      static_cast<long>(m.bpp));
        return 1;
    }
    // The pixels start where the header says.
    if (m.data_offset >= bytes.size()) {
        ConsolePrintf("bmp graph: No data retrieved\r\n");
        return 1;
    }
    const unsigned char* px = u8(bytes) + m.data_offset;
    size_t avail = bytes.size() - m.data_offset;
    // Rows start on 4-byte boundaries. A width of 33 gives a stride of 8, 5 used bytes and 7
    // padding bits, so the fifth byte holds one pixel.
    size_t stride = (static_cast<size_t>(m.width) + 31) / 32 * 4;
    size_t used = (static_cast<size_t>(m.width) + 7) / 8;
    int padding = static_cast<int>(used * 8 - static_cast<size_t>(m.width));
    auto cell = [&](bool bit) {
        if (asterisk) ConsolePrintf("%s", bit ? "*" : " ");
        else if (html) ConsolePrintf("%s", bit ? "&#9608;" : "&nbsp;");
        else {
            SetTextAttribute(bit ? back : fore);
            ConsolePrintf("%c", solid ? '\xDB' : '\xB1');
        }
    };
    // With a positive height the bottom row is stored first. -r draws the last stored row first,
    // from the left and from the high bit, which is upright; without it rows, bytes and bits all
    // run the other way, so the picture is turned by 180 degrees.
    for (int32_t r = 0; r < m.height; ++r) {
        size_t row = reverse ? static_cast<size_t>(m.height - 1 - r) : static_cast<size_t>(r);
        size_t start = row * stride;
        if (start >= avail) continue;
        for (size_t j = 0; j < used; ++j) {
            size_t b = reverse ? j : used - 1 - j;
            if (start + b >= avail) continue;
            unsigned char v = px[start + b];
            int skip = b == used - 1 ? padding : 0;
            if (reverse) {
                for (int bit = 7; bit >= skip; --bit) cell((v >> bit) & 1);
            } else {
                for (int bit = skip; bit <= 7; ++bit) cell((v >> bit) & 1);
            }
        }
        // -crop ends each drawn row with a break. Otherwise -w counts stored bytes: with a stride
        // of 4 and -w 8, breaks follow rows 2, 4, 6 and so on, never row 0. With neither, no break
        // is printed.
        if (crop) ConsolePrintf("\r\n");
        else if (wrap > 0 && start > 0 && start % static_cast<size_t>(wrap) == 0) ConsolePrintf("\r\n");
    }
    ClearConsoleAttributes();
    fflush(stdout);
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoBMP(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, __LINE__, [&]() -> int {
        if (argc < 2) {
            ConsolePrintf("%s %s: Syntax is: %s arg\r\n", argv[0], "", argv[0]);
            return answer(interp, "", 1);
        }
        const char* sub = argv[1];
        if (strcmp(sub, "read") == 0) return bmp_read(interp, argc, argv);
        // write with fewer than four words ends as an unknown error, so in bmp_write the filename
        // and string messages appear only for empty words.
        if (strcmp(sub, "write") == 0 && argc >= 4) return bmp_write(interp, argc, argv);
        if (strcmp(sub, "write") == 0) return unknown(interp);
        if (strcmp(sub, "info") == 0) return bmp_info(interp, argc, argv);
        if (strcmp(sub, "graph") == 0 && argc >= 3) return bmp_graph(interp, argc, argv);
        return unknown(interp);
    });
}
