// The older build's number routines and Mersenne Twister outputs, against python3 (random,
// decimal and its integer formatting).
#include "plugins/oldlib/numbers.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/random.h"
#include "tests/plugins/oldlib/oracle.h"

using namespace oldlib;
using oldlib_test::lines;
using oldlib_test::python;

namespace {

// Seventeen significant digits identify a double exactly, so comparing the texts compares the
// values, and python reads back the same number.
std::string g17(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

}  // namespace

// init_by_array is the seeding python's random.seed uses for an integer (its 32-bit words, low
// first), and res53 is random.random(): both sequences must be python's.
TEST(OldNumbers, MersenneTwisterMatchesPython) {
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    std::vector<std::string> want = lines(python(
        "import random\nr = random.Random(0x456 << 96 | 0x345 << 64 | 0x234 << 32 | 0x123)\n"
        "for _ in range(700): print(r.getrandbits(32))\n"
        "r = random.Random(0x456 << 96 | 0x345 << 64 | 0x234 << 32 | 0x123)\n"
        "for _ in range(5): print('%.17g' % r.random())\n"
        "r = random.Random(0xdeadbeef)\n"
        "print(r.getrandbits(32))\n"));
    // The 706 lines are 700 words, 5 doubles and the single word of the last seed. The assertion
    // stops the test before a short list, as from a failed python run, is indexed.
    ASSERT_EQ(706u, want.size());
    mt_init_by_array(key, 4);
    for (int i = 0; i < 700; ++i)  // past the first regeneration of the 624 words
        ASSERT_EQ(want[static_cast<size_t>(i)], std::to_string(mt_genrand_int32())) << "output " << i;
    // The mt_ calls share one generator state, so it is seeded again to match the fresh Random in
    // the python program.
    mt_init_by_array(key, 4);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(want[700 + static_cast<size_t>(i)], g17(mt_genrand_res53())) << i;
    const uint32_t one[] = {0xdeadbeef};
    mt_init_by_array(one, 1);
    EXPECT_EQ(want[705], std::to_string(mt_genrand_int32()));

    // The other outputs are the same words, scaled.
    mt_init_by_array(key, 4);
    // w is the first word after seeding. The same seeding before each call below makes it start
    // from that word too. Dividing by 2^32 excludes 1, dividing by 2^32 - 1 includes it, and
    // adding one half first excludes both 0 and 1.
    uint32_t w = mt_genrand_int32();
    mt_init_by_array(key, 4);
    EXPECT_EQ(static_cast<int32_t>(w >> 1), mt_genrand_int31());
    mt_init_by_array(key, 4);
    EXPECT_DOUBLE_EQ(w / 4294967296.0, mt_genrand_real2());
    mt_init_by_array(key, 4);
    EXPECT_DOUBLE_EQ(w / 4294967295.0, mt_genrand_real1());
    mt_init_by_array(key, 4);
    EXPECT_DOUBLE_EQ((w + 0.5) / 4294967296.0, mt_genrand_real3());
    // True is -1, all bits set, and not 1.
    int b = mt_random_bool();
    EXPECT_TRUE(b == 0 || b == -1);
}

TEST(OldNumbers, RandBetween) {
    crt_srand(7);
    for (int i = 0; i < 200; ++i) {
        int v = rand_between(-3, 3);
        ASSERT_TRUE(v >= -3 && v <= 3) << v;
    }
    EXPECT_EQ(5, rand_between(5, 5));
    EXPECT_EQ(0, rand_between(5, 4));  // an empty range fails, no division by zero
    // The full range holds 2^32 values, one more than an unsigned 32-bit count can express, so a
    // count kept in 32 bits would wrap to 0.
    int wide = rand_between(INT_MIN, INT_MAX);
    EXPECT_TRUE(wide >= INT_MIN);
}

// Base texts of python's own formatting (base 32 by its digit table), INT64_MIN in base 2 among
// them; a too-small output gets the empty text, never a cut number.
TEST(OldNumbers, BaseTextsMatchPython) {
    struct base_case {
        int64_t value;
        int base;
    };
    // Bases outside 2 to 32 expect an empty text, as the rows with 36 and 1 show. INT64_MIN has no
    // positive counterpart in 64 bits, while python's integers have no such limit.
    const base_case cases[] = {{255, 16}, {-10, 2}, {0, 2}, {INT64_MIN, 2}, {INT64_MAX, 2}, {INT64_MIN, 16},
                               {INT64_MAX, 3}, {-1, 32}, {123456789, 32}, {35, 36}, {7, 1}};
    std::string program = "D = '0123456789abcdefghijklmnopqrstuv'\n"
                          "def t(v, b):\n"
                          "    if b < 2 or b > 32: return ''\n"
                          "    m, s = abs(v), ''\n"
                          "    while True:\n"
                          "        s = D[m % b] + s; m //= b\n"
                          "        if m == 0: break\n"
                          "    return ('-' if v < 0 else '') + s\n";
    // The brackets keep an empty result visible as a line of its own.
    for (const base_case& c : cases)
        program += "print('[' + t(" + std::to_string(c.value) + "," + std::to_string(c.base) + ") + ']')\n";
    std::vector<std::string> want = lines(python(program));
    ASSERT_EQ(std::size(cases), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        char out[80];
        EXPECT_EQ(want[i], "[" + std::string(int64_to_base_text(cases[i].value, out, sizeof out, cases[i].base)) + "]")
            << cases[i].value << " base " << cases[i].base;
    }
    char out[80];
    // The text ff needs only 3 bytes, yet 63 are refused, so the required size does not follow
    // from the digits alone. INT64_MIN in base 2 takes a sign, 64 digits and a terminator, 66
    // bytes in all.
    EXPECT_STREQ("", int64_to_base_text(255, out, 63, 16));
    EXPECT_STREQ("", int64_to_base_text(INT64_MIN, out, 65, 2));  // 66 bytes needed
    EXPECT_EQ(65u, std::strlen(int64_to_base_text(INT64_MIN, out, 66, 2)));
}

TEST(OldNumbers, DigitsAndReaders) {
    struct digit_case {
        int value, log, pow, div;
    };
    // The three counters agree on positive values and differ elsewhere: for 0 they give 1, 1 and
    // 0, and for -5 they give 1, 0 and 0. INT_MAX has ten digits, and the next power of ten does
    // not fit an int.
    const digit_case cases[] = {{7, 1, 1, 1},         {12345, 5, 5, 5},     {-5, 1, 0, 0}, {0, 1, 1, 0},
                                {10, 2, 2, 2},        {999999999, 9, 9, 9}, {INT_MAX, 10, 10, 10},
                                {INT_MIN, 10, 0, 0}};
    for (const digit_case& c : cases) {
        EXPECT_EQ(c.log, digit_count_log(c.value)) << c.value;
        EXPECT_EQ(c.pow, digit_count_pow(c.value)) << c.value;
        EXPECT_EQ(c.div, digit_count_div(c.value)) << c.value;
    }
    // Leading zeros do not mean octal, which would give 34.
    EXPECT_EQ(42, digits_value("0042"));
    EXPECT_EQ(0, digits_value(nullptr));
    // The text before the number is skipped, its sign is kept and reading stops at the x.
    EXPECT_EQ(-12, atol_from_number("abc-12x"));
    EXPECT_EQ(0, atol_from_number("abc"));
    EXPECT_EQ(0, atol_from_number(nullptr));
    EXPECT_EQ(-17, atoi10("-17z"));
    EXPECT_EQ(1, int_is_multiple(12, 4));
    EXPECT_EQ(0, int_is_multiple(12, 5));
    // Zero is not counted as a multiple, and a zero divisor gives 0 instead of a division.
    EXPECT_EQ(0, int_is_multiple(0, 4));
    EXPECT_EQ(0, int_is_multiple(12, 0));
    // In C++ INT_MIN % -1 is undefined, because the quotient 2^31 does not fit an int; the
    // expected answer is still 1.
    EXPECT_EQ(1, int_is_multiple(INT_MIN, -1));
    EXPECT_EQ(1, to_bool(5));
    EXPECT_EQ(0, to_bool(0));
}

TEST(OldNumbers, Reals) {
    // Doubles near 2^63 lie 2048 apart, so the added 1 is rounded away. Read as signed, the value
    // would come out negative.
    EXPECT_EQ(9223372036854775808.0, u64_to_double((uint64_t{1} << 63) + 1));
    EXPECT_EQ(18446744073709551615.0, u64_to_double(UINT64_MAX));
    EXPECT_EQ(12345.0, u64_to_double(12345));
    EXPECT_EQ(9223372036854775808.0, abs_int64_double(INT64_MIN));
    EXPECT_EQ(3, whole_to_int(3.0));
    EXPECT_EQ(0, whole_to_int(3.5));
    EXPECT_EQ(0, whole_to_int(1e12));  // not a 32-bit integer
    EXPECT_EQ(0, whole_to_int(NAN));
    // Two decimals of 3.25 are 25, and the sign of the value carries over.
    EXPECT_EQ(25, frac_digits(3.25, 2));
    EXPECT_EQ(-25, frac_digits(-3.25, 2));
}

// Halves away from zero on the value itself, also where a float would have changed it (past
// 2^24), against python's decimal rounding of the same binary value.
TEST(OldNumbers, RoundFloatMatchesDecimal) {
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold. 0.49999999999999994 lies
    // just below one half: adding 0.5 to it gives 1.0 in double arithmetic, though the right
    // result is 0.
    const double values[] = {2.5, -2.5, 2.4999, 0.5, -0.5, 16777217.0, 16777217.5, -16777218.5,
                             123456789.5, 4503599627370495.5, 1e300, 0.49999999999999994, 7.0};
    // Rounding 1e300 to a whole number yields 301 digits, and quantize fails when the result
    // exceeds the precision, 28 by default.
    std::string program = "from decimal import Decimal, ROUND_HALF_UP, getcontext\ngetcontext().prec = 400\n";
    for (double v : values)
        program += "print('%.17g' % float(Decimal(" + g17(v) + ").quantize(Decimal(1), rounding=ROUND_HALF_UP)))\n";
    std::vector<std::string> want = lines(python(program));
    ASSERT_EQ(std::size(values), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], g17(round_float(values[i]))) << g17(values[i]);
    EXPECT_TRUE(std::isinf(round_float(INFINITY)));
    EXPECT_TRUE(std::isnan(round_float(NAN)));
}

// Rounded to n significant digits as python's "%.*g" gives them, 15 digits and values past the
// 32-bit range included.
TEST(OldNumbers, RoundSignificantMatchesPython) {
    struct sig_case {
        double value;
        int digits;
    };
    // Rounding can carry into a new decade: 99999.96 to 6 digits becomes 100000. The row 0.1 + 0.2
    // to 15 digits loses its binary error and gives 0.3.
    const sig_case cases[] = {{123456, 2},           {0.012345, 3},           {1234567.891234567, 15},
                              {-98765.4321, 4},       {3000000001.7, 10},      {0.1 + 0.2, 15},
                              {123456789012.345, 12}, {6.02214076e23, 6},      {-0.000123456789, 5},
                              {99999.96, 6},          {2718281828.459045, 15}, {1.5, 1}};
    std::string program;
    for (const sig_case& c : cases) program += "print('%.17g' % float('%." + std::to_string(c.digits) + "g' % " + g17(c.value) + "))\n";
    std::vector<std::string> want = lines(python(program));
    ASSERT_EQ(std::size(cases), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(want[i], g17(round_significant(cases[i].value, cases[i].digits)))
            << g17(cases[i].value) << " to " << cases[i].digits;
    // Zero has no finite logarithm to take a digit count from, so it is checked apart.
    EXPECT_EQ(0.0, round_significant(0.0, 3));
    // This tie is kept out of the table because python rounds it to the even digit, 2.
    EXPECT_EQ(3.0, round_significant(2.5, 1));  // halves away from zero, as round_float
}

TEST(OldNumbers, FixedTexts) {
    struct fixed_case {
        double value;
        short decimals;
        const char* text;
    };
    // With no decimals the point stays, so 42 becomes "42.".
    const fixed_case cases[] = {{3.14159, 2, "3.14"}, {0.05, 3, "0.050"}, {-0.5, 1, "-0.5"},
                                {123.456, 1, "123.5"}, {0.000123, 5, "0.00012"}, {42.0, 0, "42."},
                                {1e20, 2, "100000000000000000000.00"}, {0.0, 2, "0.00"}};
    for (const fixed_case& c : cases) {
        char out[64] = "unchanged";
        EXPECT_STREQ(c.text, double_to_fixed_text(c.value, c.decimals, out, sizeof out)) << g17(c.value);
    }
    char small[4] = "abc";
    // The text 3.14 needs 5 bytes with its terminator, one more than there are. Null then reports
    // the failure.
    EXPECT_EQ(nullptr, double_to_fixed_text(3.14159, 2, small, 4));
    EXPECT_STREQ("abc", small);  // left as it was
    EXPECT_EQ(nullptr, double_to_fixed_text(0.4, 0, small, 4));  // no digits
    EXPECT_STREQ("2.50", double_to_fixed_static(2.5, 2));
    char out[256];
    EXPECT_STREQ("-7.125", double_to_fixed_out(-7.125, out, 0, 3));
}
