// moxel_qvx: qvx encode, writefile, decode and run of QVX containers (a scrambled 20-byte header and
// the scrambled script text).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "lib/console.h"
#include "lib/digest.h"
#include "lib/files.h"
#include "lib/random.h"
#include "plugins/framework/framework.h"

MOXEL_PLUGIN_IDENTITY(100, "20211103", "Encrypted QVX Code Handling Plugin", false);
MOXEL_PLUGIN_COMMANDS("qvx");
MOXEL_PLUGIN_FUNCTIONS("dorvoQVX");

namespace {

constexpr size_t kHeader = 20;
constexpr size_t kPasswordMax = 256;
const char kProduct[] = "Moxel";
const char kVersion[] = "1.00";

// Stored containers depend on the keys: the defaults must stay, a setting may replace them.
std::string setting(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value && *value ? value : fallback;
}
std::string first_key() { return setting("MOXEL_QVX_KEY", "Vexor"); }
std::string second_key() { return setting("MOXEL_QVX_KEY2", "2.31"); }

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

void scramble(unsigned char* bytes, size_t n, const std::string& seed_key, const std::string& key) {
    seed_rand(static_cast<uint32_t>(scramble_key_sum(seed_key.c_str())));
    xor_scramble(bytes, n, key.c_str());
}

void scramble_header(unsigned char* header, const std::string& key, size_t body) {
    seed_rand(static_cast<uint32_t>(scramble_key_sum(key.c_str()) + static_cast<int32_t>(body)));
    xor_scramble(header, kHeader, key.c_str());
}

std::string make_container(const std::string& text, const std::string& password) {
    int method = password.empty() ? 1 : 7;
    std::string key = first_key();
    std::string out(kHeader + text.size(), '\0');
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out.data());
    char header[kHeader + 1] = {};
    snprintf(header, sizeof header, "%s%-5.5s%2.2i", kProduct, kVersion, method);
    memcpy(bytes, header, kHeader);
    scramble_header(bytes, key, text.size());
    memcpy(bytes + kHeader, text.data(), text.size());
    scramble(bytes + kHeader, text.size(), method == 7 ? password : lower(key), key);
    return out;
}

// A wrong password mostly leaves a zero byte; one that does not leaves noise, which a script text
// never is: control characters, or many high bytes that are not UTF-8.
bool looks_like_text(const unsigned char* p, size_t n) {
    size_t high = 0, bad_utf8 = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f)
            return false;
        if (c < 0x80) continue;
        ++high;
        size_t extra = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        bool ok = extra > 0 && i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) ok = (p[i + k] & 0xc0) == 0x80;
        if (!ok) {
            ++bad_utf8;
            continue;
        }
        high += extra;
        i += extra;
    }
    return bad_utf8 == 0 || high * 4 <= n;
}

struct read_options {
    std::string password;
    bool nocomplain = false;
};

// The method number, or a failure: 0 header mismatch, 31 empty, 36 missing password, 38 unknown
// method or wrong key. The text is left in out on success.
int read_container(const std::string& armoured, const read_options& options, std::string& out) {
    moxel_source_line = 264;
    char* decoded = nullptr;
    size_t length = DecodeString64(armoured.c_str(), &decoded);
    std::string bytes;
    if (decoded) {
        bytes.assign(decoded, length);
        free(decoded);
    }
    if (bytes.empty()) return 31;
    // Shorter than a header: nothing to unscramble, so no header either.
    if (bytes.size() < kHeader) return 0;
    std::string key = first_key();
    unsigned char* p = reinterpret_cast<unsigned char*>(bytes.data());
    size_t n = bytes.size() - kHeader;
    scramble_header(p, key, n);
    if (memcmp(p, kProduct, 5) != 0) return 0;
    char digits[3] = {static_cast<char>(p[10]), static_cast<char>(p[11]), 0};
    int method = atoi(digits);
    std::string body_key;
    if (method == 1) {
        body_key = lower(key);
    } else if (method == 2) {
        body_key = lower(second_key());
    } else if (method == 7) {
        if (options.password.empty()) {
            if (!options.nocomplain) ConsolePrintf("Error: Password encryption. Bad password. Use: -password <password>\r\n");
            return 36;
        }
        body_key = options.password;
    } else {
        if (!options.nocomplain) ConsolePrintf("File encrypted by an unknown method. (File may be corrupted)\r\n");
        return 38;
    }
    scramble(p + kHeader, n, body_key, key);
    if (memchr(p + kHeader, 0, n)) return 38;
    if (method == 7 && !looks_like_text(p + kHeader, n)) return 38;
    out.assign(bytes, kHeader, n);
    return method;
}

int answer(moxelInterp* interp, const char* text, int code) {
    moxel_set_result(interp, text);
    return code;
}

int qvx_writefile(moxelInterp* interp, int argc, char** argv, const std::string& container) {
    bool armour = false;
    for (int i = 4; i < argc; ++i)
        if (strcmp(argv[i], "-64") == 0) armour = true;
    if (armour) {
        char* text = nullptr;
        if (!EncodeString64(container.data(), &text, container.size(), 0, 0))
            return answer(interp, "qvx encode: Base64 encoding failed", 1);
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
        bool failed = fclose(f) != 0 || wrote != container.size();
        if (failed) {
            ConsolePrintf("%s %s: Write failed to '%s'\n", argv[0], argv[1], argv[2]);
            return 1;
        }
    }
    char count[32];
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
        std::string container = make_container(file ? argv[3] : argv[2], options.password);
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
        int rc = read_container(argv[2], options, text);
        if (rc == 31)
            return answer(interp, run ? "qvx run: Base 64 decoded block was empty" : "qvx decode: Decoded block was empty", 1);
        if (rc == 0) {
            if (run) return answer(interp, "qvx run: Base 64 decoded block was empty", 1);
            ConsolePrintf("%s: %s: Unhandled error\n", argv[0], argv[1]);
            return answer(interp, "qvx decode: Unhandled error", 1);
        }
        if (rc >= 30) return run ? 1 : answer(interp, "qvx decode: Failed to decrypt QVX block", 1);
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
