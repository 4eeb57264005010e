// json_text.cpp -- the character-level JSON-to-list rewriter.
#include "plugins/json/json_text.h"

#include <string>

namespace {

// Where the pieces go: counted, or copied into a bounded buffer.
struct Sink {
    char* out;
    size_t room;  // bytes that may still be written, the terminator's kept aside
    size_t total = 0;

    void put(const char* s, size_t n) {
        total += n;
        if (!out) return;
        size_t k = n < room ? n : room;
        for (size_t i = 0; i < k; ++i) *out++ = s[i];
        room -= k;
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
};

// One walk over the input; both passes make the same decisions, so the count is exact.
void rewrite(const char* json, Sink& sink) {
    bool in_comment = false, in_quote = false, key_open = false, pending = false;
    std::string token;
    auto add = [&](char c) {
        token += c;
        pending = true;
    };
    for (const char* p = json; *p;) {
        if (!in_comment && !in_quote && p[0] == '/' && p[1] == '*') {
            in_comment = true;
            p += 2;
            continue;
        }
        // Inside a string "*/" is text: only a comment (or stray text) loses it.
        if (!in_quote && p[0] == '*' && p[1] == '/') {
            in_comment = false;
            p += 2;
            continue;
        }
        char c = *p++;
        if (in_comment) continue;  // a quote in a comment opens no string
        if (c == '"') in_quote = !in_quote;
        if (c == ',' && !in_quote) {
            if (!pending) {
                sink.put("{}} ", 4);
            } else {
                sink.put(token);
                sink.put("} ", 2);
                token.clear();
                pending = false;
                key_open = false;
            }
            continue;
        }
        if (c == ':' && !in_quote) {
            if (pending) {
                sink.put("{", 1);
                sink.put(token);
                sink.put(" ", 1);
                token.clear();
                pending = false;
                key_open = true;
            }
            continue;
        }
        if (in_quote) {
            // An escaped character stays with its backslash and never ends the string.
            if (c == '\\' && *p) {
                add(c);
                c = *p++;
            }
            add(c == '\r' || c == '\n' ? ' ' : c);
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        add(c);
    }
    if (pending) {
        sink.put(token);
        if (key_open) sink.put("}", 1);
    }
}

}  // namespace

char* json_to_list_text(const char* json, char* out, size_t out_size, size_t* needed) {
    if (!json) return out;
    if (needed) *needed = 0;
    if (out && out_size) *out = '\0';
    if (!out && !needed) return nullptr;
    if (!out) {
        Sink counter{nullptr, 0};
        rewrite(json, counter);
        *needed = counter.total ? counter.total + 1 : 0;
        return out;
    }
    if (out_size == 0) return out;
    Sink writer{out, out_size - 1};
    rewrite(json, writer);
    *writer.out = '\0';
    return out;
}
