// number_words.cpp -- numbers as English words and back.
#include "plugins/numword/number_words.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// The slot number is the value. The writers index this with a single digit, 0 to 9, while the
// readers search all eleven slots.
const char* const kUnits[11] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "err"};
// Slots 2-9 are the tens, 10-19 the teens; 0, 1, 20 and 21 are fillers only the reader accepts.
const char* const kTens[22] = {"noughty", "tenty",    "twenty",   "thirty",    "forty",     "fifty",
                               "sixty",   "seventy",  "eighty",   "ninety",    "ten",       "eleven",
                               "twelve",  "thirteen", "fourteen", "fifteen",   "sixteen",   "seventeen",
                               "eighteen", "nineteen", "errty",   "umpteens"};
// Runs parallel to kTens. A ten sits at its first digit and a teen at its own value: slot 3 is
// thirty, slot 13 thirteen.
const int kTensValue[22] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
// Paired slot by slot with kScaleValue. From slot 1 on, slot i stands for 1000 to the power i,
// which lets spell_integer use its group number as the index. Slot 0, "hundred", doesn't fit that
// rule, and both loops treat it apart.
const char* const kScales[7] = {"hundred", "thousand", "million", "billion", "trillion", "quadrillion", "quintillion"};
const int64_t kScaleValue[7] = {100,
                                1000,
                                1000000,
                                1000000000,
                                1000000000000,
                                1000000000000000,
                                1000000000000000000};

// Words are joined with one blank whatever the parts were.
void add(std::string& out, const std::string& word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run-time's 64-bit decimal reading (blanks, a sign, digits up to the first other
// character), without wrapping: false when the value is negative or past INT64_MAX.
bool read_magnitude(const char* s, uint64_t* value) {
    while (is_space(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    uint64_t v = 0;
    for (; is_digit(*s); ++s) {
        // Tests for overflow before multiplying. With v = 922337203685477580, a next digit 7 gives
        // the limit 922337203685477580 and passes; digit 8 gives a limit one lower and is refused.
        if (v > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(*s - '0')) / 10) return false;
        v = v * 10 + static_cast<uint64_t>(*s - '0');
    }
    if (negative && v != 0) return false;
    *value = v;
    return true;
}

}  // namespace

std::string tens_words(int n, bool hyphen) {
    if (n >= 10 && n <= 19) return kTens[n];
    // Outside 10 to 99 the answer is an empty string, which add() drops without leaving a stray
    // blank.
    if (n < 20 || n > 99) return "";
    std::string out = kTens[n / 10];
    if (n % 10) {
        out += hyphen ? '-' : ' ';
        out += kUnits[n % 10];
    }
    return out;
}

std::string three_digits(int n, const number_words_options& options) {
    // A zero group would be spoken as "zero", so spell_integer must skip empty groups itself.
    // Otherwise 1000000 would end in "zero thousand zero".
    if (n <= 0 || n > 999) return "zero";
    std::string out;
    int h = n / 100, r = n % 100;
    if (h) {
        add(out, kUnits[h]);
        add(out, "hundred");
    }
    if (r) {
        if (h && options.use_and) add(out, "and");
        // Remainders below ten come straight from kUnits, because tens_words returns nothing for
        // them.
        add(out, r >= 10 ? tens_words(r, options.hyphen) : kUnits[r]);
    }
    return out;
}

std::string spell_integer(const char* text, const number_words_options& options) {
    const char* p = text ? text : "";
    while (*p == ' ' || *p == '\t' || (!options.zero && *p == '0')) ++p;
    // Reached by empty text and, without the zero option, by text made up of zeros, since the loop
    // above has eaten them.
    if (!*p) return "zero";
    bool negative = *p == '-';
    const char* digits = negative ? p + 1 : p;
    // Leading zeros after the sign say nothing about the size either.
    if (!options.zero)
        while (*digits == '0' && is_digit(digits[1])) ++digits;
    size_t n = strlen(digits);
    // The largest value has 19 digits, so anything longer is refused by length alone. With the
    // zero option, leading zeros count towards that length.
    if (n > 19) return "overflow";
    // Between texts of 19 digits, alphabetical order is numeric order, so strcmp will do. A
    // negative number of that length is left for read_magnitude to judge.
    if (n == 19 && !negative && strcmp(digits, "9223372036854775807") > 0) return "overflow";
    uint64_t value = 0;
    if (!read_magnitude(digits, &value)) return "overflow";

    std::string out;
    // The sign is spoken only for a value other than zero, so "-0" reads "zero".
    if (negative && value != 0) add(out, "minus");
    // A spoken leading zero, unless the number is zero itself.
    if (options.zero && digits[0] == '0' && value != 0) add(out, "zero");
    // Zero must be handled here, because the loop below skips empty groups and would return no
    // words at all.
    if (value < 1000) {
        add(out, three_digits(static_cast<int>(value), options));
        return out;
    }
    // Goes through the groups of three digits from the highest down. 1002005 has group 1 at i = 2,
    // group 2 at i = 1 and group 5 at i = 0: "one million two thousand and five".
    for (int i = 6; i >= 0; --i) {
        uint64_t power = i ? static_cast<uint64_t>(kScaleValue[i]) : 1;
        int group = static_cast<int>((value / power) % 1000);
        if (group == 0) continue;
        // The units group after larger ones: "one thousand and five", with or without -noand.
        if (!out.empty() && i == 0 && group < 100) add(out, "and");
        add(out, three_digits(group, options));
        if (i > 0) add(out, kScales[i]);
    }
    return out;
}

std::string spell_fraction(const char* text) {
    std::string out;
    // Digits are spoken one by one, so zeros keep their place: ".05" gives "point zero five".
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '.') add(out, "point");
        else if (is_digit(*p)) add(out, kUnits[*p - '0']);
    }
    return out;
}

std::string integer_to_words(const char* text, const number_words_options& options) {
    const char* t = text ? text : "";
    if (strcmp(t, "0.0") == 0) return "zero point zero";
    const char* dot = strchr(t, '.');
    // The cut is at the first dot. An empty part before it counts as zero, so ".5" becomes "zero
    // point five".
    std::string integer = dot ? std::string(t, static_cast<size_t>(dot - t)) : std::string(t);
    std::string out = spell_integer(integer.c_str(), options);
    // The fraction is handed over with its dot, which supplies the word "point". An overflow stays
    // the bare word, without a fraction after it.
    if (out != "overflow" && dot) add(out, spell_fraction(dot));
    return out;
}

bool words_value(const std::string& text, int64_t* value) {
    *value = 0;
    // Digit runs become their words: "5 thousand" reads as "five thousand".
    std::string spelled;
    number_words_options plain;
    plain.use_and = false;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (is_digit(c)) {
            size_t j = i;
            while (j < text.size() && is_digit(text[j])) ++j;
            // A run too long for 64 bits turns into "overflow", which is in none of the word
            // tables, so the reading below fails as it should.
            spelled += spell_integer(text.substr(i, j - i).c_str(), plain);
            i = j;
            continue;
        }
        // Hyphens become blanks so that "thirty-four" splits into two words. The sign is therefore
        // taken only from the word "minus".
        spelled += (c == '-' || c == '\t') ? ' ' : c;
        ++i;
    }
    std::vector<std::string> words;
    for (size_t i = 0; i < spelled.size();) {
        size_t j = spelled.find(' ', i);
        if (j == std::string::npos) j = spelled.size();
        if (j > i) words.push_back(spelled.substr(i, j - i));
        i = j + 1;
    }
    size_t first = 0;
    bool negative = false;
    if (!words.empty() && strcasecmp(words[0].c_str(), "minus") == 0) {
        negative = true;
        first = 1;
    }
    int64_t total = 0, m = 1;
    bool hundred = false;
    // Read from the last word to the first, so that a scale is known before the amounts it
    // multiplies. In "two thousand three hundred five", five adds 5, "hundred" sets the flag,
    // three adds 300, "thousand" sets m to 1000 and two adds 2000: 2305.
    for (size_t k = words.size(); k > first; --k) {
        const char* w = words[k - 1].c_str();
        if (strcasecmp(w, "and") == 0) continue;
        if (strcasecmp(w, "hundred") == 0) {
            hundred = true;
            continue;
        }
        bool scale = false;
        // Starts at 1 because "hundred" doesn't replace the scale but multiplies within it: "two
        // hundred thousand" is 2 * 1000 * 100.
        for (int s = 1; s < 7 && !scale; ++s)
            if (strcasecmp(w, kScales[s]) == 0) m = kScaleValue[s], scale = true;
        if (scale) continue;
        int64_t amount = -1;
        for (int t = 0; t < 22 && amount < 0; ++t)
            if (strcasecmp(w, kTens[t]) == 0) amount = kTensValue[t];
        for (int u = 0; u < 11 && amount < 0; ++u)
            if (strcasecmp(w, kUnits[u]) == 0) amount = u;
        // Each failing return leaves *value at the 0 stored on entry.
        if (amount < 0) return false;
        int64_t product = 0;
        // The builtin returns true on overflow. "ten quintillion" stops here, as 10 * 10^18 is
        // past the 64-bit limit.
        if (__builtin_mul_overflow(amount, m, &product)) return false;
        if (hundred && __builtin_mul_overflow(product, int64_t{100}, &product)) return false;
        // "hundred" applies to one amount only, the word just before it.
        hundred = false;
        if (__builtin_add_overflow(total, product, &total)) return false;
    }
    *value = negative ? -total : total;
    return true;
}

bool words_to_integer(const std::vector<std::string>& args, std::string* answer, std::string* joined,
                      bool* nocomplain) {
    std::string text;
    *nocomplain = false;
    bool first = true;
    for (const std::string& a : args) {
        // The flag is taken out wherever it stands among the words, so it doesn't reach the text
        // or the error message.
        if (strcasecmp(a.c_str(), "-nocomplain") == 0) {
            *nocomplain = true;
            continue;
        }
        if (strcasecmp(a.c_str(), "and") == 0) continue;
        if (!first) text += ' ';
        text += a;
        first = false;
    }
    *joined = text;
    // Done after *joined was stored, so the message shows the hyphens as they were typed.
    for (char& c : text)
        if (c == '-' || c == '\t') c = ' ';

    char number[32];
    size_t cut = std::string::npos, skip = 0;
    // The first "point" in either case marks the cut, even inside a longer word. A dot is looked
    // for only when there is none.
    for (size_t i = 0; i + 5 <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, "point", 5) == 0) {
            cut = i;
            skip = 5;
            break;
        }
    if (cut == std::string::npos && (cut = text.find('.')) != std::string::npos) skip = 1;
    if (cut == std::string::npos) {
        int64_t value = 0;
        bool ok = words_value(text, &value);
        // On failure the answer is still filled in, with "0", and that is what the command returns
        // under -nocomplain.
        snprintf(number, sizeof number, "%" PRId64, ok ? value : int64_t{0});
        *answer = number;
        return ok;
    }
    int64_t value = 0;
    // Once there is a point the function returns true, and a whole part that can't be read counts
    // as 0.
    if (!words_value(text.substr(0, cut), &value)) value = 0;
    std::string digits;
    bool valid = true;
    size_t i = cut + skip;
    while (i < text.size() && (text[i] == ' ' || text[i] == '.')) ++i;
    // The fraction is read word by word and each must be a name in kUnits: "five point two five"
    // gives "5.25". One unknown word, or no words at all, makes the fraction "0".
    while (i < text.size() && valid) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        if (j > i) {
            std::string word = text.substr(i, j - i);
            int digit = -1;
            for (int u = 0; u < 11 && digit < 0; ++u)
                if (strcasecmp(word.c_str(), kUnits[u]) == 0) digit = u;
            if (digit < 0) valid = false;
            else digits += std::to_string(digit);
        }
        i = j + 1;
    }
    snprintf(number, sizeof number, "%" PRId64, value);
    *answer = std::string(number) + "." + (valid && !digits.empty() ? digits : "0");
    return true;
}
