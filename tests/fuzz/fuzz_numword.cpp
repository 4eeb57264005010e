// Number words of the numword plug-in (compiled in from its own source): numbers spelled as words
// and words read as numbers. The first byte picks the options; the rest is the text. What is
// spelled uses only the words of the tables, stays within a bound of the text's length, and reads
// back as the number it spells.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "plugins/numword/number_words.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

const std::set<std::string>& spoken_words() {
    static const std::set<std::string> words = {
        "zero",     "one",     "two",       "three",    "four",     "five",     "six",       "seven",
        "eight",    "nine",    "ten",       "eleven",   "twelve",   "thirteen", "fourteen",  "fifteen",
        "sixteen",  "seventeen", "eighteen", "nineteen", "twenty",  "thirty",   "forty",     "fifty",
        "sixty",    "seventy", "eighty",    "ninety",   "hundred",  "thousand", "million",   "billion",
        "trillion", "quadrillion", "quintillion", "and", "minus",   "point",    "overflow"};
    return words;
}

// Every word of text (split at blanks, and at hyphens when hyphen) is a spoken word; no empty word.
void check_words(const std::string& text, bool hyphen) {
    if (text.empty()) return;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ' && !(hyphen && text[i] == '-')) continue;
        check(i > start);
        check(spoken_words().count(text.substr(start, i - start)) == 1);
        start = i + 1;
    }
}

std::vector<std::string> split_blanks(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return words;
}

// The text as a plain decimal of int64_t: an optional "-" and 1 to 19 digits, no high zero.
bool plain_integer(const std::string& s, int64_t* value) {
    size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
    size_t digits = s.size() - i;
    if (digits == 0 || digits > 19 || (s[i] == '0' && digits > 1)) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(s.c_str(), &end, 10);
    if (errno || *end) return false;
    *value = v;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    number_words_options options;
    options.use_and = (data[0] & 1) != 0;
    options.hyphen = (data[0] & 2) != 0;
    options.zero = (data[0] & 4) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(strlen(text.c_str()));

    std::string words = integer_to_words(text.c_str(), options);
    check_words(words, options.hyphen);
    // The bound the command checks against the value limit before it spells.
    check(words.size() <= 6 * text.size() + 256);

    int64_t value = 0;
    if (plain_integer(text, &value) && value != INT64_MIN) {
        std::string spelled = spell_integer(text.c_str(), options);
        int64_t back = 0;
        check(words_value(spelled, &back));
        check(back == value);
        // The command's reader over the spelled words gives the number's text.
        std::string answer, joined;
        bool nocomplain = false;
        check(words_to_integer(split_blanks(spelled), &answer, &joined, &nocomplain));
        char expected[32];
        snprintf(expected, sizeof expected, "%" PRId64, value);
        check(answer == expected);
    }

    // A decimal text reads back from its words as itself: "12.305" is "twelve point three zero five".
    size_t dot = text.find('.');
    if (dot != std::string::npos && dot + 1 < text.size() && plain_integer(text.substr(0, dot), &value) &&
        value != INT64_MIN && text.compare(0, 2, "-0") != 0 &&
        text.find_first_not_of("0123456789", dot + 1) == std::string::npos) {
        std::string answer, joined;
        bool nocomplain = false;
        check(words_to_integer(split_blanks(words), &answer, &joined, &nocomplain));
        check(answer == text);
    }

    // Reading arbitrary words: a value or a refusal, and an answer that is a number text.
    int64_t read = 0;
    words_value(text, &read);
    std::string answer, joined;
    bool nocomplain = false;
    words_to_integer(split_blanks(text), &answer, &joined, &nocomplain);
    check(!answer.empty() && (answer[0] == '-' || (answer[0] >= '0' && answer[0] <= '9')));
    for (char c : answer) check(c == '-' || c == '.' || (c >= '0' && c <= '9'));
    check(joined.size() <= text.size());
    return 0;
}
