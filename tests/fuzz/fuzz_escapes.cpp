// The escape and URL coders and the other text codings of the escapes family: backslash escapes
// (moxelEscape/moxelUnescape), URL coding, base64, hexadecimal texts and the byte text of
// `binary set`. What is encoded decodes back to the input, the encoded lengths are the promised
// ones, and a decoder never writes more than it read.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/escapes.h"
#include "core/script_escapes.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/strings.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

moxelInterp* g_interp = nullptr;

std::string result_text() {
    return std::string(g_interp->result ? g_interp->result : "", g_interp->result ? g_interp->result_len : 0);
}

bool escaped_char(char c) { return c == '\\' || c == '$' || c == '[' || c == ']' || c == '{' || c == '}'; }

void backslash_escapes(const std::string& text) {
    char* escaped = moxelEscape(text.c_str());
    size_t specials = 0;
    for (char c : text) specials += escaped_char(c) ? 1 : 0;
    fuzz_check(strlen(escaped) == text.size() + specials);
    fuzz_check(std::string(moxelUnescape(escaped)) == text);
    free(escaped);
    // Any text unescapes to no more than it was.
    std::string copy = text;
    fuzz_check(strlen(moxelUnescape(copy.data())) <= text.size());
}

void url_coding(const std::string& text) {
    char* encoded = moxelUrlEncode(text.c_str());
    if (text.empty()) {
        fuzz_check(encoded == nullptr);
    } else {
        fuzz_check(encoded != nullptr);
        size_t n = strlen(encoded);
        fuzz_check(n >= text.size() && n <= 3 * text.size());
        for (const char* p = encoded; *p; ++p) fuzz_check(*p > ' ' && *p < 127);
        char* decoded = moxelUrlDecode(encoded);
        fuzz_check(decoded != nullptr && text == decoded);
        free(decoded);
        free(encoded);
    }
    char* decoded = moxelUrlDecode(text.c_str());
    fuzz_check(decoded != nullptr && strlen(decoded) <= text.size());
    free(decoded);
}

void base64(const std::string& bytes, int line_length) {
    char* encoded = nullptr;
    fuzz_check(EncodeString64(bytes.data(), &encoded, bytes.size(), line_length, line_length & 1) == encoded);
    fuzz_check(encoded != nullptr);
    size_t groups = (bytes.size() + 2) / 3;
    size_t n = strlen(encoded);
    fuzz_check(n >= groups * 4 && n <= groups * 6);
    char* back = nullptr;
    size_t got = DecodeString64(encoded, &back);
    if (bytes.empty()) {
        fuzz_check(got == 0);
    } else {
        fuzz_check(got == bytes.size() && back != nullptr && memcmp(back, bytes.data(), got) == 0);
        fuzz_check(back[got] == '\0');
    }
    free(back);
    free(encoded);
    // Any text: at most three bytes for each four characters.
    back = nullptr;
    std::string text(bytes.c_str());
    got = DecodeString64(text.c_str(), &back);
    fuzz_check(got <= text.size() / 4 * 3 + 3);
    free(back);
}

void hex_and_binary(const std::string& text) {
    if (text.empty()) return;
    // tohex then fromhex gives the text back.
    fuzz_check(fuzz_call_handler(g_interp, moxelCommandToHex, {"tohex", text}) == MOXEL_OK);
    std::string hex = result_text();
    fuzz_check(hex.size() == 2 * text.size());
    fuzz_check(fuzz_call_handler(g_interp, moxelCommandFromHex, {"fromhex", hex}) == MOXEL_OK);
    fuzz_check(result_text() == text);
    // fromhex of any text: half its digits at most.
    if (fuzz_call_handler(g_interp, moxelCommandFromHex, {"fromhex", text}) == MOXEL_OK)
        fuzz_check(static_cast<size_t>(g_interp->result_len) <= text.size() / 2);
    // binary set decodes the byte text into no more bytes than it has characters.
    fuzz_check(fuzz_call_handler(g_interp, moxelCommandBinary, {"binary", "set", "b", text}) == MOXEL_OK);
    fuzz_check(fuzz_call_handler(g_interp, moxelCommandBinary, {"binary", "length", "b"}) == MOXEL_OK);
    long n = strtol(result_text().c_str(), nullptr, 10);
    fuzz_check(n >= 0 && static_cast<size_t>(n) <= text.size());
}

// Under a small value limit every command of the family answers within it or fails, and what the
// binary subcommands store stays within it too.
void within_value_limit(const std::string& text) {
    constexpr size_t kLimit = 64;
    size_t saved = g_moxel_value_limit;
    g_moxel_value_limit = kLimit;
    const std::vector<std::vector<std::string>> calls = {
        {"escape", text},          {"unescape", text},         {"urlencode", text},
        {"urldecode", text},       {"base64", text},           {"base64", text, "-decode"},
        {"base64", text, "-wrap", "4"}, {"tohex", text},       {"fromhex", text},
        {"binary", "tohex", text}, {"binary", "fromhex", text, "v"}, {"binary", "base64", text},
        {"binary", "base64", text, "-decode", "v"}, {"binary", "base64", text, "-encode", "v"},
        {"binary", "set", "v", text}, {"binary", "tohex", "v", "-var"}, {"binary", "base64", "v", "-var"},
    };
    for (const std::vector<std::string>& words : calls) {
        const std::string& w = words[0];
        moxelCmdHandler handler = w == "escape" ? moxelCommandEscape
                                  : w == "unescape" ? moxelCommandUnescape
                                  : w == "urlencode" ? moxelCommandUrlEncode
                                  : w == "urldecode" ? moxelCommandUrlDecode
                                  : w == "base64" ? moxelCommandBase64
                                  : w == "tohex" ? moxelCommandToHex
                                  : w == "fromhex" ? moxelCommandFromHex
                                                   : moxelCommandBinary;
        // The decoders never grow their argument: only a long argument may pass. base64 reads the
        // variable its argument names, when there is one (pi is).
        bool shrinks = w == "unescape" || w == "urldecode" || w == "fromhex" || (w == "base64" && words.size() == 3);
        size_t argument = text.size();
        if (w == "base64")
            if (moxelVar* named = moxelGetVar(g_interp, text.c_str(), -1))
                argument = named->size > 0 ? static_cast<size_t>(named->size) : strlen(named->value ? named->value : "");
        if (fuzz_call_handler(g_interp, handler, words) == MOXEL_OK)
            fuzz_check(static_cast<size_t>(g_interp->result_len) <= (shrinks ? argument : kLimit));
        if (moxelVar* v = moxelGetVar(g_interp, "v", -1))
            fuzz_check((v->size > 0 ? static_cast<size_t>(v->size) : strlen(v->value ? v->value : "")) <= kLimit);
    }
    g_moxel_value_limit = saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_quiet_stdio();
    g_interp = fuzz_new_interp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text(bytes.c_str());
    fuzz_begin_input();
    backslash_escapes(text);
    url_coding(text);
    base64(bytes, size ? data[0] % 80 : 0);
    hex_and_binary(text);
    within_value_limit(text);
    return 0;
}
