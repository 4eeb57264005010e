// moxel_zip: zip writes a new archive of the files a list of specifications names, deflated,
// with traditional encryption when a password is given.
#include <minizip/zip.h>
#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "lib/console.h"
#include "lib/files.h"
#include "lib/numbers.h"
#include "lib/random.h"
#include "platform/filesystem.h"
#include "plugins/framework/framework.h"
#include "plugins/framework/plugin_lib.h"
#include "plugins/zip/zip_names.h"

MOXEL_PLUGIN_IDENTITY(111, "20191201", "ZIP Compression Plugin", false);
MOXEL_PLUGIN_COMMANDS("zip");
MOXEL_PLUGIN_FUNCTIONS("dorvoCommandZip");

namespace {

constexpr uint32_t kOpenFailed = 0x200, kNoMemory = 0x300, kWriteFailed = 0x400, kReadFailed = 0x800;
constexpr uint32_t kFaultyArguments = 0x10000;
// Members from this size on get ZIP64 records.
constexpr int64_t kZip64From = 0xffffffffLL;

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
    return dot != std::string::npos && (cut == std::string::npos || dot > cut);
}

bool exists(const std::string& path) { return fs_get_attributes(path.c_str()) != FS_INVALID_ATTRIBUTES; }

int64_t file_size(const std::string& path) {
    fs_find_data data;
    return fs_stat(path.c_str(), &data) ? data.size : 0;
}

// Reads the whole source file.
uint32_t read_source(const std::string& given, std::vector<unsigned char>& bytes, time_t& mtime) {
    // A drive form ("C:\\data\\a.txt") names its file through the drive table.
    char mapped[4096];
    if (!fs_map_drive_path(given.c_str(), mapped, sizeof mapped)) return kOpenFailed;
    std::string path = mapped;
    fs_find_data data;
    if (!fs_stat(path.c_str(), &data) || (data.attributes & 0x10)) return kOpenFailed;
    mtime = static_cast<time_t>(data.write_time);
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return kOpenFailed;
    bytes.clear();
    unsigned char block[65536];
    size_t got;
    try {
        while ((got = fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + got);
    } catch (...) {
        fclose(f);
        return kNoMemory;
    }
    bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? kReadFailed : 0;
}

// Raw deflate (RFC 1951) of the whole file.
bool deflate_raw(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, in.size()) + 16);
    z.next_in = const_cast<unsigned char*>(in.data());
    z.next_out = out.data();
    size_t in_left = in.size(), out_done = 0;
    int rc;
    do {
        uInt chunk_in = static_cast<uInt>(std::min<size_t>(in_left, 1u << 30));
        z.avail_in = chunk_in;
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - out_done, 1u << 30));
        unsigned char* before = z.next_out;
        rc = deflate(&z, in_left == chunk_in ? Z_FINISH : Z_NO_FLUSH);
        in_left -= chunk_in - z.avail_in;
        out_done += static_cast<size_t>(z.next_out - before);
    } while (rc == Z_OK || (rc == Z_BUF_ERROR && in_left > 0));
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
    out.resize(out_done);
    return true;
}

// The traditional PKWARE encryption (application note 6.1): a 12-byte header whose last byte is
// the CRC's high byte, then the data, both through the three keys.
struct zip_keys {
    uint32_t k[3] = {305419896u, 591751049u, 878082192u};
    const z_crc_t* table = get_crc_table();
    uint32_t crc_byte(uint32_t crc, unsigned char c) const { return table[(crc ^ c) & 0xff] ^ (crc >> 8); }
    void update(unsigned char c) {
        k[0] = crc_byte(k[0], c);
        k[1] = (k[1] + (k[0] & 0xff)) * 134775813u + 1;
        k[2] = crc_byte(k[2], static_cast<unsigned char>(k[1] >> 24));
    }
    unsigned char stream() const {
        uint32_t t = (k[2] | 2) & 0xffff;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }
    unsigned char encrypt(unsigned char c) {
        unsigned char e = c ^ stream();
        update(c);
        return e;
    }
};

void encrypt_traditional(std::vector<unsigned char>& data, const std::string& password, uint32_t crc) {
    zip_keys keys;
    for (unsigned char c : password) keys.update(c);
    unsigned char header[12];
    std::random_device device;
    for (int i = 0; i < 11; ++i) header[i] = static_cast<unsigned char>(device());
    header[11] = static_cast<unsigned char>(crc >> 24);
    std::vector<unsigned char> out(12 + data.size());
    for (int i = 0; i < 12; ++i) out[i] = keys.encrypt(header[i]);
    for (size_t i = 0; i < data.size(); ++i) out[12 + i] = keys.encrypt(data[i]);
    data.swap(out);
}

// One member: deflated, encrypted with the password when there is one, with the file's time.
uint32_t add_file(zipFile archive, const std::string& inner, const std::string& path, const std::string& password) {
    if (inner.empty()) return kFaultyArguments;
    std::vector<unsigned char> bytes;
    time_t mtime = 0;
    uint32_t code = read_source(path, bytes, mtime);
    if (code) return code;
    zip_fileinfo info{};
    struct tm local{};
    localtime_r(&mtime, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < bytes.size();) {
        uInt n = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, bytes.data() + at, n);
        at += n;
    }
    // Deflated here and handed over raw, so that the encryption is ours (bit 0 of the flags).
    std::vector<unsigned char> packed;
    if (!deflate_raw(bytes, packed)) return kNoMemory;
    if (!password.empty()) encrypt_traditional(packed, password, static_cast<uint32_t>(crc));
    int zip64 = static_cast<int64_t>(bytes.size()) >= kZip64From ? 1 : 0;
    if (zipOpenNewFileInZip4_64(archive, inner.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                0, password.empty() ? 0 : 1, zip64) != ZIP_OK)
        return kWriteFailed;
    for (size_t at = 0; at < packed.size();) {
        unsigned n = static_cast<unsigned>(std::min<size_t>(packed.size() - at, 1u << 30));
        if (zipWriteInFileInZip(archive, packed.data() + at, n) != ZIP_OK) {
            zipCloseFileInZipRaw64(archive, bytes.size(), crc);
            return kWriteFailed;
        }
        at += n;
    }
    return zipCloseFileInZipRaw64(archive, bytes.size(), crc) == ZIP_OK ? 0 : kWriteFailed;
}

std::string list_word(const std::string& text) {
    return text.find(' ') != std::string::npos ? "{" + text + "}" : text;
}

std::string answer(const std::string& name, int64_t size, int32_t added, uint32_t code) {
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
    // The specification list is substituted; a failing substitution fails the command.
    int rc = moxel_call_subst(interp, argv[1]);
    if (rc != 0) {
        // The failure's message becomes the command's own result.
        std::string message = moxel_result(interp);
        moxel_set_result(interp, message.c_str());
        return 1;
    }
    std::string specs_text = moxel_result(interp);
    std::string name, password;
    bool recursive = false, overwrite = false, verbose = false;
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
        std::string spec = words[i] ? words[i] : "";
        if (spec.empty()) continue;
        if (!has_wildcard(spec.c_str())) files.push_back(spec);
        else zip_expand_spec(spec, recursive, files);
    }
    if (words) moxel_host.free_string_array(&words, n);
    moxel_source_line = 201;
    if (name.empty()) {
        char digits[11];
        random_string(digits, 10, 10, 1);
        name = std::string("zip-") + digits + ".zip";
        if (verbose) colour_printf(13, "ZIP:   ", "Random ZIP name [%s]\n", name.c_str());
    }
    if (overwrite && exists(name)) remove(name.c_str());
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
    for (const std::string& path : files) {
        if (verbose) colour_printf(9, "ZIP:   ", "Adding %s\n", path.c_str());
        std::string inner = zip_inner_name(path);
        code = add_file(archive, inner, path, password);
        if (code == 0) {
            ++added;
        } else {
            colour_printf(12, "Error: ", "Failed to ZIP [%s]\n", inner.c_str());
            colour_printf(12, "Error: ", "(Error 0x%x) %s\n", code, zip_message(code));
        }
    }
    moxel_source_line = 303;
    zipClose(archive, nullptr);
    int64_t size = file_size(name);
    if (verbose) {
        char count[32], grouped[64];
        snprintf(count, sizeof count, "%" PRId64, size);
        colour_printf(9, "ZIP:   ", "ZIP file is %s bytes", format_thousands(count, grouped, 0, ',', 3, 0));
        ConsolePrintf(", %s attachment(s)\n", format_thousands_int(static_cast<int32_t>(files.size()), 0, ',', 3, 0));
    }
    moxel_set_result(interp, answer(name, size, added, code).c_str());
    return 0;
}

}  // namespace

MOXEL_PLUGIN_EXPORT int dorvoCommandZip(moxelInterp* interp, int argc, char** argv, void*) {
    return moxel_command(interp, argc, argv, 81, [&]() -> int { return zip_command(interp, argc, argv); });
}
