// The tokenizer: every token lies inside the text, every step moves forward, and the walk ends.
#include <cstdlib>
#include <cstring>

#include "core/parser.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

// Tokens of one text, first as a whole text, then as a span of it (the nested-command form).
void walk(const char* text, int len, bool span) {
    moxelParser parser;
    if (span)
        moxelParserInitSpan(&parser, text, len);
    else
        moxelParserInit(&parser, text);
    const char* limit = text + len;
    // Each token consumes at least one character, except end of command / end of text markers
    // and the {*} prefix, which are followed by progress.
    long steps = 0;
    const long max_steps = 4L * len + 16;
    for (;;) {
        const char* before = parser.p;
        if (moxelNextToken(&parser) != 0) break;
        fuzz_check(++steps <= max_steps);
        fuzz_check(parser.p >= before && parser.p <= limit);
        fuzz_check(parser.len >= 0 && parser.len == static_cast<int>(limit - parser.p));
        if (parser.type == PT_EOF) break;
        if (moxelTokenLength(&parser) > 0) {
            fuzz_check(parser.start >= text && parser.start <= limit);
            fuzz_check(parser.end >= parser.start - 1 && parser.end < limit);
        }
        if (parser.type == PT_VAR && parser.has_subscript) {
            fuzz_check(parser.subscript_start >= text && parser.subscript_start <= limit);
            fuzz_check(parser.subscript_end >= text && parser.subscript_end <= limit);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    char* text = fuzz_text(data, size);
    int len = static_cast<int>(strlen(text));
    walk(text, len, false);
    // A span that stops short of the end, as a bracketed command inside a longer text does.
    walk(text, len / 2, true);
    free(text);
    return 0;
}
