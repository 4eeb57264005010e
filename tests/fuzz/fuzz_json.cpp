// The JSON rewriter of the json plug-in (compiled in from its own source): the counting pass gives
// the exact size the writing pass fills, and a writing pass into any smaller buffer stays inside
// it and ends the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugins/json/json_text.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* json = static_cast<char*>(malloc(size + 1));
    if (!json) return 0;
    memcpy(json, data, size);
    json[size] = '\0';

    size_t needed = 12345;
    check(json_to_list_text(json, nullptr, 0, &needed) == nullptr);
    if (needed == 0) {
        free(json);
        return 0;
    }
    check(needed >= 2);
    // Exactly the counted size, so that AddressSanitizer sees one byte too many.
    char* out = static_cast<char*>(malloc(needed));
    check(json_to_list_text(json, out, needed, nullptr) == out);
    check(strlen(out) + 1 == needed);
    // A buffer of half the size: cut, terminated, nothing written past it.
    size_t room = needed / 2 + 1;
    char* small = static_cast<char*>(malloc(room));
    json_to_list_text(json, small, room, nullptr);
    check(strlen(small) == room - 1);
    check(memcmp(small, out, room - 1) == 0);
    free(small);
    free(out);
    free(json);
    return 0;
}
