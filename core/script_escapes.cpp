// script_escapes.cpp -- backslash escapes of script texts, both ways.
#include "core/script_escapes.h"

#include <cstdlib>
#include <cstring>

#include "core/interp.h"
#include "lib/strings.h"

// Decoding gives back the text that was encoded: the encoder allocates for the worst case, a
// backslash before every character, and the decoder shortens its text in place.
char* moxelEscape(const char* text) {
    size_t n = text ? std::strlen(text) : 0;
    char* out = static_cast<char*>(std::malloc(2 * n + 1));
    if (!out) fatal_exit("FATAL: out of memory in moxelEscape\r\n", MOXEL_FATAL_EXIT);
    char* w = out;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '\\' || c == '$' || c == '[' || c == ']' || c == '{' || c == '}') *w++ = '\\';
        *w++ = c;
    }
    *w = '\0';
    return out;
}

char* moxelUnescape(char* text) {
    if (!text) return text;
    char* w = text;
    for (const char* r = text; *r;) {
        // A backslash right before the terminator is copied as it stands, so r += 2 never steps
        // past the end.
        if (*r != '\\' || !r[1]) {
            *w++ = *r++;
            continue;
        }
        char c = r[1];
        r += 2;
        *w++ = c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    *w = '\0';
    return text;
}
