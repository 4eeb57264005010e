// Numbers as English words and back.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "plugins/numword/number_words.h"

namespace {

// Checks the speller and the reader of number words each against a table, then against each other.
// The tables pin the exact wording, the limits and the failure answers. The round trip spells edge
// values and generated numbers under four sets of options and reads every result back, so a
// wording changed on one side only shows up there. Numbers travel as decimal text in both
// directions, which lets the tables cover leading zeros, stray signs and values too big for 64
// bits.
struct SpellCase {
    const char* number;
    const char* options;  // n: -noand, h: -hyphen, z: -zero
    const char* words;
};

number_words_options options_of(const char* flags) {
    // Starts from the default options, so an empty flag string tests the defaults; letters other
    // than these three are ignored.
    number_words_options o;
    for (const char* p = flags; *p; ++p) {
        if (*p == 'n') o.use_and = false;
        if (*p == 'h') o.hyphen = true;
        if (*p == 'z') o.zero = true;
    }
    return o;
}

TEST(IntegerToWords, Spells) {
    // Without "and", 105 loses the word inside its hundreds, but 1005 keeps the one that joins a
    // last group below a hundred to the thousands. The range is symmetric: -9223372036854775808
    // counts as overflow although an int64_t could hold it. Leading zeros do not count towards the
    // size, so a 26-digit 12 is still twelve.
    const SpellCase cases[] = {
        {"105", "", "one hundred and five"},
        {"105", "n", "one hundred five"},
        {"1005", "", "one thousand and five"},
        {"1005", "n", "one thousand and five"},
        {"1234", "", "one thousand two hundred and thirty four"},
        {"1234", "h", "one thousand two hundred and thirty-four"},
        {"7", "n", "seven"},
        {"-12", "", "minus twelve"},
        {"-0", "", "zero"},
        {"0", "", "zero"},
        {"", "", "zero"},
        {"  0007", "", "seven"},
        {"-007", "", "minus seven"},
        {"3.05", "", "three point zero five"},
        {"0.0", "", "zero point zero"},
        {".5", "", "zero point five"},
        {"1.2.3", "", "one point two point three"},
        {"12abc", "", "twelve"},
        {"100", "", "one hundred"},
        {"110", "", "one hundred and ten"},
        {"1100", "", "one thousand one hundred"},
        {"1000100", "", "one million one hundred"},
        {"1000020", "h", "one million and twenty"},
        {"101000", "", "one hundred and one thousand"},
        {"-1000005", "", "minus one million and five"},
        {"05", "z", "zero five"},
        {"-05", "z", "minus zero five"},
        {"0", "z", "zero"},
        {"9223372036854775807", "nh",
         "nine quintillion two hundred twenty-three quadrillion three hundred seventy-two trillion thirty-six "
         "billion eight hundred fifty-four million seven hundred seventy-five thousand eight hundred seven"},
        {"-9223372036854775807", "n",
         "minus nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty "
         "six billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven"},
        {"9223372036854775808", "", "overflow"},
        {"-9223372036854775808", "", "overflow"},
        {"12345678901234567890", "", "overflow"},
        {"12345678901234567890.5", "", "overflow"},
        {"00000000000000000000000012", "", "twelve"},
        {"-00000000000000000000000012", "", "minus twelve"},
        {"--5", "", "overflow"},  // the second sign turns the value negative
    };
    for (const SpellCase& c : cases) EXPECT_EQ(integer_to_words(c.number, options_of(c.options)), c.words) << c.number;
}

// An element may hold one word or a whole phrase. Failed rows also answer "0", so only ok
// separates "banana" from an input that really yields zero.
struct ReadCase {
    std::vector<std::string> words;
    const char* answer;
    bool ok;
};

TEST(WordsToInteger, Reads) {
    // An unknown word fails the whole reading, except after "point", where "pi" is dropped and the
    // fraction becomes 0.
    const ReadCase cases[] = {
        {{"two", "hundred", "thousand"}, "200000", true},
        {{"one thousand two hundred thirty-four"}, "1234", true},
        {{"minus", "five"}, "-5", true},
        {{"three", "point", "one", "four"}, "3.14", true},
        {{"three point"}, "3.0", true},
        {{"three", "point", "pi"}, "3.0", true},
        {{"banana"}, "0", false},
        {{"banana", "-NoComplain"}, "0", false},
        {{"One", "Hundred", "AND", "Five"}, "105", true},
        {{"5", "thousand"}, "5000", true},
        {{"twenty\tone"}, "21", true},
        {{"noughty", "tenty", "errty", "umpteens", "err"}, "61", true},
        {{"nine quintillion two hundred twenty three quadrillion three hundred seventy two trillion thirty six "
          "billion eight hundred fifty four million seven hundred seventy five thousand eight hundred seven"},
         "9223372036854775807", true},
        {{"ten quintillion"}, "0", false},  // past 64 bits: no wrapped value
        {{"nine quintillion nine quintillion"}, "0", false},
        {{"12345678901234567890"}, "0", false},
        {{"five", "minus"}, "0", false},
        {{"-nocomplain"}, "0", true},
    };
    for (const ReadCase& c : cases) {
        std::string answer, joined;
        bool nocomplain = false;
        // The first word labels a failure, so each row needs at least one element.
        EXPECT_EQ(words_to_integer(c.words, &answer, &joined, &nocomplain), c.ok) << c.words[0];
        EXPECT_EQ(answer, c.answer) << c.words[0];
    }
}

// Whatever is spelled reads back as the same number, with every combination of options.
TEST(NumberWords, RoundTrip) {
    // The lowest number is -INT64_MAX, because the speller answers "overflow" for the value below
    // it.
    std::vector<int64_t> numbers = {0, 1, 9, 10, 11, 19, 20, 21, 99, 100, 101, 110, 999, 1000, 1001, 1010, 1100,
                                    999999, 1000000, 1000001, 123456789, INT64_MAX, -INT64_MAX, -1, -1000};
    // The fixed seed gives the same numbers on every run. It must not be zero, since xorshift
    // never leaves zero.
    uint64_t x = 88172645463325252ull;  // xorshift: a spread of sizes
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Lengths run from 1 to 19 digits. The limit 10^19 still fits in a uint64_t; a twentieth
        // digit would wrap it.
        int digits = 1 + i % 19;
        uint64_t cut = 1;
        for (int d = 0; d < digits; ++d) cut *= 10;
        // A 19-digit remainder can exceed INT64_MAX, so the mask clears the top bit before the
        // cast; the negation of every third number then cannot overflow.
        numbers.push_back(static_cast<int64_t>((x % cut) & 0x7fffffffffffffffull) * (i % 3 == 0 ? -1 : 1));
    }
    for (int64_t n : numbers) {
        char text[32];
        snprintf(text, sizeof text, "%" PRId64, n);
        for (const char* flags : {"", "n", "h", "nh"}) {
            std::string words = integer_to_words(text, options_of(flags));
            std::string answer, joined;
            bool nocomplain = false;
            // The phrase goes in as a single element, so the reader has to split it at blanks and
            // hyphens itself.
            ASSERT_TRUE(words_to_integer({words}, &answer, &joined, &nocomplain)) << words;
            EXPECT_EQ(answer, text) << words;
        }
    }
}

}  // namespace
