/*
 * Builds and reads QVX containers, with one scrambling routine serving both directions. Writing
 * lays out a plain header naming the method, then scrambles header and body separately. Reading
 * undoes the Base64, restores the header first because its method number selects the body key, and
 * only then restores and checks the body. Each scrambling step reseeds the random generator, so
 * seeding and scrambling must stay together and use the same keys and lengths on both sides.
 */
#include "plugins/qvx/qvx_container.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/digest.h"
#include "lib/random.h"

namespace {

// The reader compares exactly 5 bytes and expects the method at offset 10, so this name must stay
// five characters long.
const char kProduct[] = "Moxel";
const char kVersion[] = "1.00";

// Stored containers depend on the keys: the defaults must stay, a setting may replace them.
std::string setting(const char* name, const char* fallback) {
    const char* value = getenv(name);
    // A variable that is set but empty counts as unset, so the key falls back to its default.
    return value && *value ? value : fallback;
}
std::string first_key() { return setting("MOXEL_QVX_KEY", "Vexor"); }
std::string second_key() { return setting("MOXEL_QVX_KEY2", "2.31"); }

std::string lower(std::string text) {
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, which bytes from 0x80 up become where char is signed.
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

void scramble(unsigned char* bytes, size_t n, const std::string& seed_key, const std::string& key) {
    seed_rand(static_cast<uint32_t>(scramble_key_sum(seed_key.c_str())));
    xor_scramble(bytes, n, key.c_str());
}

void scramble_header(unsigned char* header, const std::string& key, size_t body) {
    // The body length is part of the seed, so a container that has lost or gained bytes normally
    // fails the product name test when read.
    seed_rand(static_cast<uint32_t>(scramble_key_sum(key.c_str()) + static_cast<int32_t>(body)));
    xor_scramble(header, kQvxHeader, key.c_str());
}

}  // namespace

std::string qvx_make_container(const std::string& text, const std::string& password) {
    int method = password.empty() ? 1 : 7;
    std::string key = first_key();
    std::string out(kQvxHeader + text.size(), '\0');
    unsigned char* bytes = reinterpret_cast<unsigned char*>(out.data());
    char header[kQvxHeader + 1] = {};
    // For method 1 this gives "Moxel1.00 01": five characters of name, the version padded to five
    // and two digits of method. The rest of the header stays zero, and the extra array byte holds
    // the terminator.
    snprintf(header, sizeof header, "%s%-5.5s%2.2i", kProduct, kVersion, method);
    memcpy(bytes, header, kQvxHeader);
    scramble_header(bytes, key, text.size());
    memcpy(bytes + kQvxHeader, text.data(), text.size());
    scramble(bytes + kQvxHeader, text.size(), method == 7 ? password : lower(key), key);
    return out;
}

// A wrong password mostly leaves a zero byte; one that does not leaves noise, which a script text
// never is: control characters, or many high bytes that are not UTF-8.
bool qvx_looks_like_text(const unsigned char* p, size_t n) {
    size_t high = 0, bad_utf8 = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f)
            return false;
        if (c < 0x80) continue;
        ++high;
        size_t extra = (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 0;
        // The whole sequence must fit in the buffer before its following bytes are read. A
        // character cut off at the end counts as bad.
        bool ok = extra > 0 && i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) ok = (p[i + k] & 0xc0) == 0x80;
        if (!ok) {
            // Only the one bad byte is passed over, so the next byte is judged afresh as a
            // possible start.
            ++bad_utf8;
            continue;
        }
        high += extra;
        i += extra;
    }
    // Some invalid bytes are tolerated if at most a quarter of the text is high, which lets
    // through scripts in a single-byte character set. In 100 bytes, 25 high ones pass and 26 do
    // not.
    return bad_utf8 == 0 || high * 4 <= n;
}

int qvx_read_container(const std::string& armoured, const std::string& password, std::string& out) {
    char* decoded = nullptr;
    size_t length = DecodeString64(armoured.c_str(), &decoded);
    std::string bytes;
    if (decoded) {
        bytes.assign(decoded, length);
        free(decoded);
    }
    if (bytes.empty()) return kQvxEmpty;
    // Shorter than a header: nothing to unscramble, so no header either.
    if (bytes.size() < kQvxHeader) return kQvxNoHeader;
    std::string key = first_key();
    unsigned char* p = reinterpret_cast<unsigned char*>(bytes.data());
    size_t n = bytes.size() - kQvxHeader;
    scramble_header(p, key, n);
    if (memcmp(p, kProduct, 5) != 0) return kQvxNoHeader;
    char digits[3] = {static_cast<char>(p[10]), static_cast<char>(p[11]), 0};
    // Characters that are not digits give 0, which ends as an unknown method.
    int method = atoi(digits);
    std::string body_key;
    if (method == 1) {
        body_key = lower(key);
    } else if (method == 2) {
        // Method 2 is only read: qvx_make_container writes 1 or 7.
        body_key = lower(second_key());
    } else if (method == 7) {
        if (password.empty()) return kQvxNoPassword;
        body_key = password;
    } else {
        return kQvxUnknownMethod;
    }
    scramble(p + kQvxHeader, n, body_key, key);
    // This test applies to every method, the text test below to passwords alone. An empty body
    // passes both.
    if (memchr(p + kQvxHeader, 0, n)) return kQvxWrongKey;
    if (method == 7 && !qvx_looks_like_text(p + kQvxHeader, n)) return kQvxWrongKey;
    // The caller's text is assigned only here, so every failure leaves it as it was.
    out.assign(bytes, kQvxHeader, n);
    return method;
}
