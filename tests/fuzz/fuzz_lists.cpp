// The list readers on raw text, and the writer's promise: what moxelMakeList writes, moxelSplitList
// reads back as the same words. Words are the input cut at NUL bytes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/list_text.h"
#include "lib/strings.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

bool is_sep(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool braces_balance(const std::string& w) {
    long depth = 0;
    for (char c : w) {
        if (c == '{') ++depth;
        else if (c == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// The one kind of word the writer documents as having no form that reads back: unbalanced braces
// together with a double quote or an odd run of trailing backslashes, that cannot stand bare.
bool has_no_form(const std::string& w) {
    if (w.empty() || braces_balance(w)) return false;
    bool quote = w.find('"') != std::string::npos;
    size_t tail = 0;
    while (tail < w.size() && w[w.size() - 1 - tail] == '\\') ++tail;
    bool odd_tail = (tail & 1) != 0;
    if (!quote && !odd_tail) return false;
    if (odd_tail || w[0] == '{' || w[0] == '"') return true;
    for (char c : w)
        if (is_sep(c)) return true;
    return false;
}

void read_all(const char* text) {
    char** items = nullptr;
    int n = moxelSplitList(text, &items, 0);
    fuzz_check(n >= 0);
    fuzz_check(moxelSplitList(text, nullptr, 1) == n);
    free_string_array(&items, n);

    items = nullptr;
    int quote_newline = 0;
    n = moxelListItems(text, &items, &quote_newline, 0, 0);
    fuzz_check(n >= 0);
    free_string_array(&items, n);
    items = nullptr;
    n = moxelListItems(text, &items, nullptr, 0, 1);
    free_string_array(&items, n);
    moxelListLength(text);

    items = nullptr;
    n = moxelParseListEx(text, &items, 0);
    fuzz_check(n >= 0);
    free_string_array(&items, n);

    items = nullptr;
    n = moxelSplitLines(text, &items);
    fuzz_check(n >= 0);
    free_string_array(&items, n);

    char* escaped = moxelEscapeListChars(text);
    free(escaped);
    moxelEndIndex(text, 10);
    moxelEndIndex(text, 0);
    char* copy = strdup(text);
    if (copy) {
        moxelStripBraces(copy);
        free(copy);
    }
}

void round_trip(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    words.push_back(current);
    std::vector<char*> argv;
    bool expressible = true;
    for (std::string& w : words) {
        argv.push_back(w.data());
        if (has_no_form(w)) expressible = false;
    }
    char* text = moxelMakeList(argv.data(), static_cast<int>(argv.size()), 0);
    fuzz_check(text != nullptr);
    read_all(text);
    if (expressible) {
        char** items = nullptr;
        int n = moxelSplitList(text, &items, 0);
        // An empty text reads as no element: a single empty word is written "{}".
        fuzz_check(n == static_cast<int>(words.size()));
        for (int i = 0; i < n; ++i) fuzz_check(words[static_cast<size_t>(i)] == items[i]);
        free_string_array(&items, n);
    }
    free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char* text = fuzz_text(data, size);
    read_all(text);
    free(text);
    round_trip(data, size);
    return 0;
}
