// system.cpp -- the older library build's console, system and memory routines, its keyed digest
// and its own forms of a few utility-library routines (over the utility library's console).
#include "plugins/oldlib/system.h"

#include <malloc.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hubrix/hubrix145.h"
#include "lib/console.h"
#include "lib/digest.h"
#include "lib/system.h"
#include "platform/keys.h"
#include "platform/random_source.h"

namespace oldlib {

int return_one() { return 1; }
void do_nothing() {}

// The C library keeps its own count of the bytes in use (small blocks and mapped large ones);
// it stops the process itself on a damaged heap, so a walk never ends in a damaged state here.
int64_t heap_used() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

void* resize_block(void* block, int size) {
    if (!block || size < 1) return nullptr;
    size_t old = malloc_usable_size(block);
    void* fresh = std::malloc(static_cast<size_t>(size));
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, old < static_cast<size_t>(size) ? old : static_cast<size_t>(size));
    std::free(block);
    return fresh;
}

// A sound heap prints nothing; the C library never lets a damaged one go on.
void report_heap_status() {}

uint32_t colour_rgb(short colour) {
    switch (colour) {
        case 0: return 0x000000;
        case 1: return 0x8B0000;
        case 6: return 0x0045FF;
        case 7: return 0xA9A9A9;
        case 9: return 0xFF0000;
        case 10: return 0x00FF00;
        case 11: return 0xFFFF00;
        case 12: return 0x0000FF;
        case 13: return 0x800080;
        case 14: return 0x00FFFF;
        case 15: return 0xFFFFFF;
        default: return 0x808080;
    }
}

int colour_vprintf(uint8_t colour, const char* format, ...) {
    SetTextAttribute(colour);
    if (format) {
        va_list args;
        va_start(args, format);
        ConsoleVPrintf(format, args);
        va_end(args);
    }
    SetTextAttribute(15);
    return 1;
}

// A terminal has no quick-edit mode to switch: with a terminal as input the call succeeds.
int console_quick_edit_off() { return keys_input_is_terminal() ? 1 : 0; }
int console_quick_edit_on() { return keys_input_is_terminal() ? 1 : 0; }

int console_read_key_event(uint16_t want_char) {
    int key = -1;
    while (!keys_input_ended() && keys_pending()) {
        int c = keys_read();
        if (keys_input_ended()) break;  // the end of the input, no key that was typed
        if (key < 0) key = c;
    }
    if (key < 0) return 0;
    return want_char ? key : 1;
}

namespace {

bool valid_utf8(const unsigned char* s) {
    while (*s) {
        unsigned char c = *s;
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (extra == 1 && c < 0xC2) || (c == 0xF4 && s[1] > 0x8F) || c > 0xF4) return false;
        if (c == 0xE0 && extra == 2 && s[1] < 0xA0) return false;
        if (c == 0xED && s[1] >= 0xA0) return false;  // a surrogate has no wide form
        if (c == 0xF0 && s[1] < 0x90) return false;
        for (int k = 1; k <= extra; ++k)
            if ((s[k] & 0xC0) != 0x80) return false;
        s += extra + 1;
    }
    return true;
}

bool space(char c) { return c == ' ' || c == '\t'; }

// The rules of CommandLineToArgvW: the program name ends at white space outside quotes and
// knows no escapes; after it, 2n backslashes and a quote give n backslashes and open or close a
// quoted part, 2n + 1 backslashes and a quote give n backslashes and a quote, other backslashes
// stand as they are, and "" inside a quoted part is one quote.
std::vector<std::string> split_command_line(const char* p) {
    std::vector<std::string> args;
    std::string word;
    bool quoted = false;
    for (; *p && (quoted || !space(*p)); ++p) {
        if (*p == '"') quoted = !quoted;
        else word += *p;
    }
    args.push_back(word);
    for (;;) {
        while (space(*p)) ++p;
        if (!*p) break;
        word.clear();
        quoted = false;
        while (*p && (quoted || !space(*p))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') ++n, ++p;
                if (*p == '"') {
                    word.append(n / 2, '\\');
                    if (n % 2) {
                        word += '"';
                        ++p;
                    }
                } else {
                    word.append(n, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    word += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                word += *p++;
            }
        }
        args.push_back(word);
    }
    return args;
}

}  // namespace

int command_line_to_argv(const char* command_line, char*** out) {
    if (!command_line || !*command_line || !out) return 0;
    if (!valid_utf8(reinterpret_cast<const unsigned char*>(command_line))) return 0;
    std::vector<std::string> args = split_command_line(command_line);
    size_t table = (args.size() + 1) * sizeof(char*), texts = 0;
    for (const std::string& a : args) texts += a.size() + 1;
    char* block = static_cast<char*>(std::malloc(table + texts));
    if (!block) return 0;
    char** argv = reinterpret_cast<char**>(block);
    char* text = block + table;
    for (size_t i = 0; i < args.size(); ++i) {
        argv[i] = text;
        std::memcpy(text, args[i].c_str(), args[i].size() + 1);
        text += args[i].size() + 1;
    }
    argv[args.size()] = nullptr;
    *out = argv;
    return static_cast<int>(args.size());
}

void format_discard(int size, const char* text, const char* format, ...) {
    if (size < 1) return;
    int room = size;
    if (text && *text && std::strlen(text) + 3 > static_cast<size_t>(size)) {
        ConsolePrintf("...");
        room = size - 3;
    }
    if (!format || room < 1) return;
    char* scratch = static_cast<char*>(std::malloc(static_cast<size_t>(room)));
    if (!scratch) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, static_cast<size_t>(room), format, args);
    va_end(args);
    std::free(scratch);
}

char* hmac_md5_hex(char* out, const char* text, const char* key) {
    if (!out || !text || !key) return nullptr;
    std::memset(out, 0, 32);
    unsigned char block[64] = {};
    size_t key_len = std::strlen(key);
    if (key_len > 64) md5_digest(key, key_len, block);
    else std::memcpy(block, key, key_len);
    unsigned char pad[64], inner[16], outer[16];
    md5_context ctx;
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    md5_init(&ctx);
    md5_update(&ctx, pad, 64);
    md5_update(&ctx, text, std::strlen(text));
    md5_final(&ctx, inner);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
    md5_init(&ctx);
    md5_update(&ctx, pad, 64);
    md5_update(&ctx, inner, 16);
    md5_final(&ctx, outer);
    return md5_hex(outer, out);
}

// ---- This build's forms of shared routines ----------------------------------------------------
namespace {

bool console_ready() {
    if (hubrix::ConsoleOpen() || hubrix::OpenConsole()) return true;
    ShowLastError("Failed to open the console", 1);
    return false;
}

}  // namespace

int WriteLn(const char* text) {
    if (!console_ready()) return 0;
    return hubrix::WriteLn(text) ? -1 : 0;
}

int Writes(const char* text) {
    if (console_ready()) hubrix::Writes(text);
    return 0;
}

char* CreateGUID(int16_t dash_flag) {
    unsigned char g[16];
    if (!sys_random_bytes(g, sizeof g)) return nullptr;
    g[6] = static_cast<unsigned char>((g[6] & 0x0F) | 0x40);  // a random (version 4) GUID
    g[8] = static_cast<unsigned char>((g[8] & 0x3F) | 0x80);
    char* out = static_cast<char*>(std::malloc(37));
    if (!out) return nullptr;
    unsigned long d1 = (unsigned long)g[0] << 24 | (unsigned long)g[1] << 16 | (unsigned long)g[2] << 8 | g[3];
    unsigned d2 = (unsigned)g[4] << 8 | g[5], d3 = (unsigned)g[6] << 8 | g[7];
    std::snprintf(out, 37,
                  dash_flag ? "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                            : "%08lX%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X",
                  d1, d2, d3, g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return out;
}

char* BracketStr(const char* text, int32_t position, int32_t inner) {
    int32_t close = hubrix::FindClosingBracket(text, position);
    if (close == 0) return nullptr;
    size_t from = static_cast<size_t>(inner ? position : position - 1);
    size_t n = static_cast<size_t>(inner ? close - position - 1 : close - position + 1);
    if (n == 0) return nullptr;
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return nullptr;
    std::memcpy(out, text + from, n);
    out[n] = '\0';
    return out;
}

}  // namespace oldlib
