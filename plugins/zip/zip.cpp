// moxel_zip: zip writes a new archive of the files a list of file patterns names, deflated,
// with traditional encryption when a password is given.
#include <minizip/zip.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "platform/filesystem.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/plugin_lib.h"
#include "plugins/zip/zip_archive.h"
#include "plugins/zip/zip_names.h"

// Registers the zip command and runs it from argument parsing to the result text. The substituted
// list of patterns is split into words, and each wildcard is expanded into paths that are then
// added one at a time to a newly created archive through zip_add_file. A file that fails is
// reported on the console and the run goes on. The result is a list of archive name, size in
// bytes, number of files added and a code, so scripts can read the outcome without parsing console
// output.
MOXEL_PLUGIN_IDENTITY(111, "20191201", "ZIP Compression Plugin", false);
MOXEL_PLUGIN_COMMANDS("zip");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandZip");

namespace {

// The codes zip_add_file returns (0x200, 0x300, 0x400, 0x800 and 0x10000) must keep matching the
// kZip constants in zip_archive.h; a code without a case here prints as "Unknown error".
const char* zip_message(uint32_t code) {
    switch (code) {
        case 0x0: return "Success";
        case 0x100: return "Couldn't duplicate handle";
        case 0x200: return "Couldn't open the file";
        case 0x300: return "Failed to allocate memory";
        case 0x400: return "Error writing to file";
        case 0x500: return "File not found in the zipfile";
        case 0x600: return "Still more data to unzip";
        case 0x700: return "Zipfile is corrupt or not a zipfile";
        case 0x800: return "Error reading file";
        case 0x10000: return "Caller: faulty arguments";
        case 0x20000: return "Caller: can only get memory of a memory zipfile";
        case 0x30000: return "Caller: not enough space allocated for memory zipfile";
        case 0x40000: return "Caller: there was a previous error";
        case 0x50000: return "Caller: additions to the zip have already been ended";
        case 0x60000: return "Zip-bug: the anticipated size turned out wrong";
        case 0x70000: return "Caller: the file had already been partially unzipped";
        case 0x80000: return "Caller: mixing creation and opening of zip";
        case 0x1000000: return "Zip-bug: internal initialisation not completed";
        case 0x2000000: return "Zip-bug: trying to seek the unseekable";
        case 0x4000000: return "Zip-bug: tried to change mind, but not allowed";
        case 0x5000000: return "Zip-bug: an internal error during flation";
        default: return "Unknown error";
    }
}

bool has_extension(const std::string& name) {
    size_t cut = name.find_last_of("/\\");
    size_t dot = name.rfind('.');
    // A dot counts only after the last separator: "dir.x/out" has its dot at 3 and its cut at 5,
    // so it has no extension and -name makes it "dir.x/out.zip".
    return dot != std::string::npos && (cut == std::string::npos || dot > cut);
}

bool exists(const std::string& path) { return fs_get_attributes(path.c_str()) != FS_INVALID_ATTRIBUTES; }

int64_t file_size(const std::string& path) {
    fs_find_data data;
    // A file that cannot be examined counts as 0 bytes, the same as an empty one.
    return fs_stat(path.c_str(), &data) ? data.size : 0;
}

std::string list_word(const std::string& text) {
    // Braces keep a name with blanks together as one list element; "my a.zip" becomes "{my
    // a.zip}".
    return text.find(' ') != std::string::npos ? "{" + text + "}" : text;
}

std::string answer(const std::string& name, int64_t size, int32_t added, uint32_t code) {
    // Three blanks plus at most 20, 11 and 10 characters for the numbers and a terminator make 45
    // bytes, within the 64. For "my a.zip", 1200 bytes, 2 files and code 0 the answer is "{my
    // a.zip} 1200 2 0".
    char numbers[64];
    snprintf(numbers, sizeof numbers, " %" PRId64 " %" PRId32 " %" PRIu32, size, added, code);
    return list_word(name) + numbers;
}

int zip_command(moxelInterp* interp, int argc, char** argv) {
    if (argc < 2) {
        ConsolePrintf("zip: Syntax is: zip {filespec list} ?-name filename??.zip?? ?-r? ?-p password? ?-verbose? \n");
        return 1;
    }
    moxel_source_line = 161;
    // The pattern list is substituted; a failing substitution fails the command.
    int rc = moxel_call_subst(interp, argv[1]);
    if (rc != 0) {
        // The failure's message becomes the command's own result.
        std::string message = moxel_result(interp);
        // The message was copied into its own string first, so setting the result does not read
        // from the result it replaces.
        moxel_set_result(interp, message.c_str());
        return 1;
    }
    std::string specs_text = moxel_result(interp);
    std::string name, password;
    bool recursive = false, overwrite = false, verbose = false;
    // Option names match in any case. A trailing -name or -p without a value fails its i + 1 <
    // argc test, matches no later branch and is ignored, as are unknown words.
    for (int i = 2; i < argc; ++i) {
        // Names and passwords are data: taken as they stand.
        if (strcasecmp(argv[i], "-name") == 0 && i + 1 < argc) {
            name += argv[++i];
            if (!has_extension(name)) name += ".zip";
        } else if (strcasecmp(argv[i], "-p") == 0 && i + 1 < argc) {
            password += argv[++i];
        } else if (strcasecmp(argv[i], "-r") == 0) {
            recursive = true;
        } else if (strcasecmp(argv[i], "-y") == 0) {
            overwrite = true;
        } else if (strcasecmp(argv[i], "-verbose") == 0) {
            verbose = true;
        }
    }
    char** words = nullptr;
    int n = moxel_host.split_list(specs_text.c_str(), &words, 0);
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        std::string pattern = words[i] ? words[i] : "";
        if (pattern.empty()) continue;
        // A plain name is taken without checking that it exists; a missing file shows up later as
        // code 0x200 from zip_add_file, with its own error line.
        if (!has_wildcard(pattern.c_str())) files.push_back(pattern);
        else zip_expand_pattern(pattern, recursive, files);
    }
    // The words can go now, because each was copied into a std::string before it was used.
    if (words) moxel_host.free_string_array(&words, n);
    moxel_source_line = 201;
    if (name.empty()) {
        char digits[11];
        random_string(digits, 10, 10, 1);
        name = std::string("zip-") + digits + ".zip";
        if (verbose) colour_printf(13, "ZIP:   ", "Random ZIP name [%s]\n", name.c_str());
    }
    // The result of remove is not looked at here: if the old archive could not be deleted, the
    // next test still finds it and the command stops.
    if (overwrite && exists(name)) remove(name.c_str());
    // This must come before zipOpen64, since APPEND_STATUS_CREATE starts a new file and would
    // discard the contents of an existing one.
    if (exists(name)) {
        // An archive that stays as it was is not a success.
        ConsolePrintf("ERROR: Failed to create ZIP file %s\n", name.c_str());
        moxel_set_result(interp, answer(name, 0, 0, 0).c_str());
        return 1;
    }
    if (verbose) colour_printf(13, "ZIP:   ", "Zipping %li file(s) to \"%s\"\n", static_cast<long>(files.size()), name.c_str());
    zipFile archive = zipOpen64(name.c_str(), APPEND_STATUS_CREATE);
    if (!archive) {
        ConsolePrintf("ERROR: Failed to create ZIP file %s\n", name.c_str());
        return moxel_exception_report("zip", "Create failed");
    }
    moxel_source_line = 280;
    if (verbose) colour_printf(9, "ZIP:   ", "Adding %li file(s)\n", static_cast<long>(files.size()));
    int32_t added = 0;
    uint32_t code = 0;
    // Each pass overwrites code, so the result carries the code of the last file, while added
    // counts the successes. With three files of which only the second fails, added ends at 2 and
    // code at 0.
    for (const std::string& path : files) {
        if (verbose) colour_printf(9, "ZIP:   ", "Adding %s\n", path.c_str());
        std::string inner = zip_inner_name(path);
        code = zip_add_file(archive, inner, path, password);
        if (code == 0) {
            ++added;
        } else {
            colour_printf(12, "Error: ", "Failed to ZIP [%s]\n", inner.c_str());
            colour_printf(12, "Error: ", "(Error 0x%x) %s\n", code, zip_message(code));
        }
    }
    moxel_source_line = 303;
    // Closing writes the central directory at the end of the archive, so the size is taken only
    // afterwards; measured earlier it would come out too small.
    zipClose(archive, nullptr);
    int64_t size = file_size(name);
    if (verbose) {
        char count[32], grouped[64];
        snprintf(count, sizeof count, "%" PRId64, size);
        colour_printf(9, "ZIP:   ", "ZIP file is %s bytes", format_thousands(count, grouped, 0, ',', 3, 0));
        ConsolePrintf(", %s attachment(s)\n", format_thousands_int(static_cast<int32_t>(files.size()), 0, ',', 3, 0));
    }
    moxel_set_result(interp, answer(name, size, added, code).c_str());
    // Once the archive has been opened the command returns 0 even if members failed; the count and
    // code in the result tell a caller about those.
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandZip(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 81, [&]() -> int { return zip_command(interp, argc, argv); });
}
