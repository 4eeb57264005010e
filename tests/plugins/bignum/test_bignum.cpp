// The big-number routines of moxel_bignum, compiled with the plug-in's own copy of the library.
// The operators against Python's integers are checked through the real program (oracle.py); here
// the value's rules, the division's hard cases, the limits, the trace and the random values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lib/random.h"
#include "plugins/bignum/bignum.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

// Turns text into a value for the tests below. It uses EXPECT because ASSERT returns without a
// value and so works only in void functions; a bad text is reported and the test goes on.
bignum num(const std::string& text) {
    bignum v;
    EXPECT_EQ(bignum::from_text(text.c_str(), v), BIGNUM_OK) << text;
    return v;
}

std::string text_of(const bignum& v) { return v.to_text(); }

// A random decimal text of the given digit count, made of runs of 0s and 9s and random digits
// (the values where carries, borrows and the division's corrections happen).
std::string random_digits(std::mt19937_64& gen, int digits) {
    std::string s;
    while (static_cast<int>(s.size()) < digits) {
        // Kinds 0 and 1 give runs of 0s and 9s, the other two random digits, so about half the
        // runs are of one repeated digit. The inner loop also stops at the wanted length, which
        // cuts the last run short.
        int kind = static_cast<int>(gen() % 4);
        int run = 1 + static_cast<int>(gen() % 20);
        for (int i = 0; i < run && static_cast<int>(s.size()) < digits; ++i)
            s += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + gen() % 10);
    }
    // A leading zero would not count as a digit, so it becomes 1. The number then has exactly the
    // requested length and cannot be zero, which the division tests rely on for their divisors.
    if (s[0] == '0') s[0] = '1';
    return s;
}

TEST(BignumText, ReadsAndWritesNumbers) {
    // A fraction is dropped towards zero, so -12.9 gives -12 and not -13. A value that ends up as
    // zero loses its sign, as -.5 and -000 show. The long inputs lie on both sides of multiples of
    // nine digits.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"007", "7"},    {"+5", "5"},       {"", "0"},     {"12.9", "12"},  {"-12.9", "-12"},
        {".5", "0"},     {"-.5", "0"},      {"5.", "5"},   {"-0", "0"},     {"+0", "0"},
        {"-000", "0"},   {"0", "0"},        {"-7", "-7"},  {"1000000000", "1000000000"},
        {"999999999", "999999999"},         {"-1000000000000000000", "-1000000000000000000"},
        {"000000000000000000001", "1"},     {"123456789012345678901234567890", "123456789012345678901234567890"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_of(num(c.in)), c.out) << c.in;
}

TEST(BignumText, RefusesWhatIsNoNumber) {
    // Empty text, "5." and ".5" are read as numbers, but a sign or a point with no digit at all is
    // not. Blanks are not skipped at either end.
    for (const char* bad : {"-", "+", ".", "-.", "12a", " 5", "5 ", "1e5", "0x10", "--5", "+-5", "1.2.3", "1.x",
                            "abc", "\t"}) {
        // The starting value of 42 makes any write to the target by a failed read visible.
        bignum v(42);
        EXPECT_EQ(bignum::from_text(bad, v), BIGNUM_NOT_A_NUMBER) << "'" << bad << "'";
        EXPECT_EQ(text_of(v), "42") << "left alone";
    }
}

TEST(BignumText, DigitLimit) {
    std::string most(BIGNUM_MAX_DIGITS, '9');
    bignum v;
    EXPECT_EQ(bignum::from_text(most.c_str(), v), BIGNUM_OK);
    EXPECT_EQ(v.digit_count(), BIGNUM_MAX_DIGITS);
    EXPECT_TRUE(v.fits());
    EXPECT_EQ(text_of(v), most);
    EXPECT_EQ(bignum::from_text(("-" + most).c_str(), v), BIGNUM_OK);
    // One more digit in front is enough to pass the limit. The minus sign in the line above takes
    // up none of it.
    EXPECT_EQ(bignum::from_text(("1" + most).c_str(), v), BIGNUM_OVERFLOW);
    // High-order zeros do not count; a fraction is no part of the value.
    EXPECT_EQ(bignum::from_text((std::string(10000, '0') + "5").c_str(), v), BIGNUM_OK);
    EXPECT_EQ(text_of(v), "5");
    EXPECT_EQ(bignum::from_text(("1." + std::string(10000, '5')).c_str(), v), BIGNUM_OK);
    EXPECT_EQ(text_of(v), "1");
    // Arithmetic itself does not stop at the limit: the sum is returned whole, one digit longer,
    // and fits() is what tells the caller.
    EXPECT_FALSE(bignum::increment(num(most)).fits());
    EXPECT_EQ(bignum::increment(num(most)).digit_count(), BIGNUM_MAX_DIGITS + 1);
}

TEST(BignumCompare, SignsZerosAndLengths) {
    EXPECT_TRUE(num("-0") == num("0"));
    EXPECT_TRUE(num("") == num("0"));
    EXPECT_TRUE(num("007") == num("7"));
    // Sorted from smallest to largest, so the order of two indexes gives the expected answer for
    // their values. For negative numbers the longer one is the smaller.
    const char* ordered[] = {"-1000000000000", "-999999999999", "-10", "-9", "-1", "0",
                             "1",              "9",             "10",  "999999999", "1000000000", "1000000001"};
    const int n = static_cast<int>(sizeof ordered / sizeof ordered[0]);
    // Each of the 12 values meets every other in both orders and also itself, 144 comparisons, so
    // a result that is not mirrored when the operands swap is caught.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            int want = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(bignum::compare(num(ordered[i]), num(ordered[j])), want) << ordered[i] << " vs " << ordered[j];
        }
}

TEST(BignumArithmetic, SmallOperations) {
    EXPECT_EQ(text_of(bignum::subtract(num("100"), num("99"))), "1");
    EXPECT_EQ(text_of(bignum::subtract(num("3"), num("5"))), "-2");
    EXPECT_EQ(text_of(bignum::add(num("-3"), num("3"))), "0");
    EXPECT_EQ(text_of(bignum::multiply(num("-5"), num("0"))), "0");  // no negative zero
    EXPECT_EQ(text_of(bignum::multiply(num("-5"), num("-5"))), "25");
    // Eighteen nines make the carry run through the entire number; the subtraction below sends a
    // borrow the same way back.
    EXPECT_EQ(text_of(bignum::add(num("999999999999999999"), num("1"))), "1000000000000000000");
    EXPECT_EQ(text_of(bignum::subtract(num("1000000000000000000"), num("1"))), "999999999999999999");
    // Halving rounds towards zero, unlike shift_right, which takes -7 to -4.
    EXPECT_EQ(text_of(bignum::div2(num("-7"))), "-3");
    EXPECT_EQ(text_of(bignum::times2(num("-5"))), "-10");
    EXPECT_EQ(text_of(bignum::div10(num("7"))), "0");
    EXPECT_EQ(text_of(bignum::div10(num("-7"))), "0");
    EXPECT_EQ(text_of(bignum::div10(num("-1234"))), "-123");
    // The leading digit has to be carried down as a remainder: ten zeros become nine.
    EXPECT_EQ(text_of(bignum::div10(num("10000000000"))), "1000000000");
    EXPECT_TRUE(bignum::is_even(num("-4")));
    EXPECT_TRUE(bignum::is_even(num("")));
    EXPECT_FALSE(bignum::is_even(num("1000000001")));
    EXPECT_EQ(text_of(bignum::abs(num("-12345678901234567890"))), "12345678901234567890");
    EXPECT_EQ(text_of(bignum::max(num("-0"), num("-1"))), "0");
    EXPECT_EQ(text_of(bignum::min(num("5"), num("-5"))), "-5");
}

TEST(BignumArithmetic, PowersFactorialsFibonacci) {
    bignum r;
    // Bases 0, 1 and -1 do not grow, so even an exponent too large for 64 bits has an answer. Zero
    // to the power of zero is 1, and an odd exponent keeps the sign of a negative base.
    struct Case {
        const char* base;
        const char* e;
        const char* want;
    } cases[] = {
        {"0", "0", "1"},   {"0", "5", "0"},   {"-1", "7", "-1"}, {"-1", "8", "1"},     {"1", "99999999999999999999", "1"},
        {"3", "4", "81"},  {"-2", "3", "-8"}, {"10", "20", "100000000000000000000"}, {"-10", "0", "1"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(bignum::pow(num(c.base), num(c.e), r), BIGNUM_OK) << c.base << "^" << c.e;
        EXPECT_EQ(text_of(r), c.want) << c.base << "^" << c.e;
    }
    // Oversized powers are found before anything big is multiplied.
    EXPECT_EQ(bignum::pow(num("2"), num("99999999999999999999"), r), BIGNUM_OVERFLOW);
    EXPECT_EQ(bignum::pow(num("12345"), num("2000000"), r), BIGNUM_OVERFLOW);
    EXPECT_EQ(bignum::pow(num("10"), num("6499"), r), BIGNUM_OVERFLOW);
    // A power of ten has one digit more than its exponent, here 6499.
    ASSERT_EQ(bignum::pow(num("10"), num("6498"), r), BIGNUM_OK);
    EXPECT_TRUE(r.fits());
    // Near the limit the early test leaves the decision to the digit count.
    ASSERT_EQ(bignum::pow(num("9"), num("6810"), r), BIGNUM_OK);
    EXPECT_EQ(r.digit_count(), 6499);
    ASSERT_EQ(bignum::pow(num("-9"), num("6811"), r), BIGNUM_OK);
    EXPECT_EQ(r.digit_count(), 6500);
    EXPECT_TRUE(r.is_negative());

    ASSERT_EQ(bignum::pow2(num("10"), r), BIGNUM_OK);
    EXPECT_EQ(text_of(r), "1024");
    ASSERT_EQ(bignum::pow2(num("0"), r), BIGNUM_OK);
    EXPECT_EQ(text_of(r), "1");
    bignum bits;
    ASSERT_EQ(bignum::pow2(num("600"), r), BIGNUM_OK);
    // A one and 600 zeros in binary is 2^600, reached here without pow2, so the two routes check
    // each other.
    ASSERT_EQ(bignum::from_binary(("1" + std::string(600, '0')).c_str(), bits), BIGNUM_OK);
    EXPECT_EQ(r, bits);

    EXPECT_EQ(text_of(bignum::fact(0)), "1");
    EXPECT_EQ(text_of(bignum::fact(1)), "1");
    // 20! is the largest factorial that fits a signed 64-bit integer; 1000! is far beyond that
    // range.
    EXPECT_EQ(text_of(bignum::fact(20)), "2432902008176640000");
    EXPECT_EQ(bignum::fact(1000).digit_count(), 2568);
    const char* fibs[] = {"0", "1", "1", "2", "3", "5", "8", "13", "21", "34", "55"};
    for (uint32_t i = 0; i <= 10; ++i) EXPECT_EQ(text_of(bignum::fib(i)), fibs[i]) << i;
    EXPECT_EQ(text_of(bignum::fib(100)), "354224848179261915075");
    EXPECT_EQ(bignum::fib(30000).digit_count(), 6270);
    // The defining sum holds far out.
    EXPECT_EQ(bignum::add(bignum::fib(2998), bignum::fib(2999)), bignum::fib(3000));
}

TEST(BignumDivision, ExactQuotientsAndRemainders) {
    // Quotients are cut towards zero and the remainder takes the dividend's sign: -7 / 2 gives -3
    // and -1, since -3 * 2 - 1 = -7, while 7 / -2 gives -3 and 1. The dividend comes first, then
    // divisor, quotient and remainder.
    struct Case {
        const char* a;
        const char* d;
        const char* q;
        const char* r;
    } cases[] = {
        {"7", "2", "3", "1"},
        {"-7", "2", "-3", "-1"},
        {"7", "-2", "-3", "1"},
        {"-7", "-2", "3", "-1"},
        {"1", "2", "0", "1"},
        {"-1", "-2", "0", "-1"},
        {"-1", "2", "0", "-1"},
        {"5", "5", "1", "0"},
        {"-5", "-5", "1", "0"},
        {"5", "-5", "-1", "0"},
        {"0", "5", "0", "0"},
        {"-9", "1", "-9", "0"},
        {"9", "-1", "-9", "0"},
        {"-4", "2", "-2", "0"},
        // Operands of equal length, where a search for the quotient from the leading digits goes
        // wrong.
        {"99999", "50000", "1", "49999"},
        {"999999999999999999999", "500000000000000000000", "1", "499999999999999999999"},
        {"100", "7", "14", "2"},
        // Each of these needs the step that adds the divisor back once.
        {"500000000999999999999999999000000001", "1000000001000000001", "500000000499999998", "1000000000500000003"},
        {"999999998500000000000000001999999998999999999", "999999998500000000000000002", "999999999999999999",
         "999999998499999999000000001"},
        {"999999998999999999500000000", "499999999499999999792796295", "1", "499999999499999999707203705"},
        {"499999999000000000500000000999999998000000001", "999999998000000001499999999", "499999999999999999",
         "749999999499999999500000000"},
    };
    for (const Case& c : cases) {
        bignum q, r;
        bignum::divide(num(c.a), num(c.d), q, r);
        EXPECT_EQ(text_of(q), c.q) << c.a << " / " << c.d;
        EXPECT_EQ(text_of(r), c.r) << c.a << " % " << c.d;
        // modulo must agree with the remainder that divide hands out, signs included.
        EXPECT_EQ(text_of(bignum::modulo(num(c.a), num(c.d))), c.r);
    }
}

TEST(BignumDivision, QuotientTimesDivisorPlusRemainder) {
    // The fixed seed makes each run draw the same numbers, so a failure can be repeated.
    std::mt19937_64 gen(20191206);
    for (int round = 0; round < 3000; ++round) {
        // The dividend can be shorter than the divisor, so quotients of zero come up as well as
        // long ones.
        int da = 1 + static_cast<int>(gen() % 400), dd = 1 + static_cast<int>(gen() % 200);
        bignum a = num((gen() % 2 ? "-" : "") + random_digits(gen, da));
        bignum d = num((gen() % 2 ? "-" : "") + random_digits(gen, dd));
        bignum q, r;
        bignum::divide(a, d, q, r);
        // This identity alone would accept q = 0 and r = a. Only together with the size and sign
        // checks below does it leave a single right answer.
        ASSERT_EQ(bignum::add(bignum::multiply(q, d), r), a) << text_of(a) << " / " << text_of(d);
        ASSERT_LT(bignum::compare_magnitude(r, d), 0) << text_of(a) << " / " << text_of(d);
        // Zero carries no sign, so it is let through before the signs are compared. The quotient
        // is negative exactly when the operands' signs differ.
        ASSERT_TRUE(r.is_zero() || r.is_negative() == a.is_negative());
        ASSERT_TRUE(q.is_zero() || q.is_negative() == (a.is_negative() != d.is_negative()));
    }
}

TEST(BignumDivision, SquareRoot) {
    // Pairs of a number and its root rounded down, with values just below perfect squares (3, 99,
    // eighteen nines) beside the squares themselves.
    const char* cases[][2] = {{"0", "0"}, {"1", "1"}, {"3", "1"}, {"4", "2"}, {"10", "3"}, {"16", "4"},
                              {"99", "9"}, {"100", "10"}, {"999999999999999999", "999999999"},
                              {"1000000000000000000", "1000000000"}};
    for (auto& c : cases) EXPECT_EQ(text_of(bignum::sqrt(num(c[0]))), c[1]) << c[0];
    std::mt19937_64 gen(7);
    for (int round = 0; round < 200; ++round) {
        bignum n = num(random_digits(gen, 1 + static_cast<int>(gen() % 600)));
        bignum s = bignum::sqrt(n);
        // The root s is right exactly if s * s <= n < (s + 1) * (s + 1), so no table of results is
        // needed. For n = 10 that is 9 <= 10 < 16.
        ASSERT_LE(bignum::multiply(s, s), n);
        bignum s1 = bignum::increment(s);
        ASSERT_GT(bignum::multiply(s1, s1), n);
    }
    // The largest values take few rounds.
    bignum big = num(std::string(BIGNUM_MAX_DIGITS, '9'));
    bignum s = bignum::sqrt(big);
    // A root has half as many digits, rounded up: 9999 gives 99 and 99999 gives 316.
    EXPECT_EQ(s.digit_count(), (BIGNUM_MAX_DIGITS + 1) / 2);
    EXPECT_LE(bignum::multiply(s, s), big);
}

TEST(BignumDivision, TraceMarksEveryStepAndEndsTheLine) {
    // This variable can force colour codes into piped output, and they would upset the
    // byte-by-byte checks below.
    unsetenv("CLICOLOR_FORCE");
    capture::pipe_stream out;
    bignum q, r;
    // The switch is global, so it has to be turned off again at the end or later divisions would
    // print as well.
    bignum_division_trace = true;
    bignum::divide(num("100"), num("7"), q, r);
    std::string marks = out.text();
    EXPECT_EQ(text_of(q), "14");
    // At least one mark and the closing newline.
    ASSERT_GE(marks.size(), 2u);
    EXPECT_EQ(marks.back(), '\n');
    // The first byte other than the mark 0xFE has to be the last one, so nothing but marks stands
    // before the newline.
    EXPECT_EQ(marks.find_first_not_of('\xfe'), marks.size() - 1);
    // A long division marks one step at least per nine digits of the quotient.
    bignum::divide(num(std::string(100, '7')), num("123456789123456789"), q, r);
    marks = out.text();
    EXPECT_GE(marks.size(), 10u);
    // Divisions with nothing to do print nothing.
    bignum::divide(num("5"), num("7"), q, r);
    bignum::divide(num("7"), num("7"), q, r);
    bignum::divide(num("7"), num("1"), q, r);
    bignum::divide(num("0"), num("7"), q, r);
    EXPECT_EQ(out.text(), "");
    bignum_division_trace = false;
    bignum::divide(num("100"), num("7"), q, r);
    EXPECT_EQ(out.text(), "");
}

TEST(BignumBits, BinaryText) {
    EXPECT_EQ(bignum::to_binary(num("0")), "0");
    EXPECT_EQ(bignum::to_binary(num("5")), "101");
    EXPECT_EQ(bignum::to_binary(num("6")), "110");
    EXPECT_EQ(bignum::to_binary(num("4294967296")), "1" + std::string(32, '0'));
    // The prefix 0b is optional, and with no digits after it the value is zero, as for empty text.
    // Signs and blanks are refused.
    struct Case {
        const char* in;
        bignum_status status;
        const char* value;
    } cases[] = {
        {"101", BIGNUM_OK, "5"},        {"0b101", BIGNUM_OK, "5"},  {"", BIGNUM_OK, "0"},
        {"0b", BIGNUM_OK, "0"},         {"000", BIGNUM_OK, "0"},    {"0b0000101", BIGNUM_OK, "5"},
        {"1x1", BIGNUM_NOT_A_NUMBER, ""}, {"102", BIGNUM_NOT_A_NUMBER, ""}, {"-101", BIGNUM_NOT_A_NUMBER, ""},
        {"0b 1", BIGNUM_NOT_A_NUMBER, ""},
    };
    for (const Case& c : cases) {
        bignum v;
        EXPECT_EQ(bignum::from_binary(c.in, v), c.status) << c.in;
        // Refused inputs have no expected value in the table, so only the status is compared for
        // them.
        if (c.status == BIGNUM_OK) {
            EXPECT_EQ(text_of(v), c.value) << c.in;
        }
    }
    bignum ones, two600;
    ASSERT_EQ(bignum::from_binary(std::string(600, '1').c_str(), ones), BIGNUM_OK);
    ASSERT_EQ(bignum::pow2(num("600"), two600), BIGNUM_OK);
    // 600 ones are 2^600 - 1, so adding one has to carry through every bit.
    EXPECT_EQ(bignum::increment(ones), two600);
    // 2^30000 would have 9031 decimal digits.
    EXPECT_EQ(bignum::from_binary(("1" + std::string(30000, '0')).c_str(), ones), BIGNUM_OVERFLOW);
    std::mt19937_64 gen(11);
    for (int round = 0; round < 200; ++round) {
        // The values are drawn without a sign because from_binary refuses one.
        bignum v = num(random_digits(gen, 1 + static_cast<int>(gen() % 300)));
        bignum back;
        ASSERT_EQ(bignum::from_binary(bignum::to_binary(v).c_str(), back), BIGNUM_OK);
        ASSERT_EQ(back, v);
    }
}

TEST(BignumBits, TwosComplementOperations) {
    // Negative numbers act as if their sign bit went on without end: -5 is ...11111011. With 3,
    // which is 011, that gives 011 or 3 for and, ...1011 or -5 for or, and ...1000 or -8 for xor.
    // The rows with 4294967296 have their changes at bit 32.
    struct Case {
        const char* a;
        const char* b;
        const char* band;
        const char* bor;
        const char* bxor;
    } cases[] = {
        {"6", "3", "2", "7", "5"},
        {"12", "10", "8", "14", "6"},
        {"-5", "3", "3", "-5", "-8"},
        {"3", "-5", "3", "-5", "-8"},
        {"-4", "7", "4", "-1", "-5"},
        {"-1", "12345678901234567890", "12345678901234567890", "-1", "-12345678901234567891"},
        {"-4294967296", "-1", "-4294967296", "-1", "4294967295"},
        {"-4294967296", "4294967295", "0", "-1", "-1"},
        {"0", "-7", "0", "-7", "-7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(bignum::bit_and(num(c.a), num(c.b))), c.band) << c.a << " & " << c.b;
        EXPECT_EQ(text_of(bignum::bit_or(num(c.a), num(c.b))), c.bor) << c.a << " | " << c.b;
        EXPECT_EQ(text_of(bignum::bit_xor(num(c.a), num(c.b))), c.bxor) << c.a << " ^ " << c.b;
    }
    // For values from zero up only the written bits are flipped: 5 is 101 and gives 010, or 2, and
    // 0 gives 1. Negative values follow -x - 1, so -3 gives 2.
    const char* nots[][2] = {{"5", "2"}, {"0", "1"}, {"7", "0"}, {"8", "7"}, {"-3", "2"}, {"-1", "0"},
                             {"4294967295", "0"}, {"4294967296", "4294967295"}};
    for (auto& c : nots) EXPECT_EQ(text_of(bignum::bit_not(num(c[0]))), c[1]) << "~" << c[0];
    // Identities on long random values of both signs.
    std::mt19937_64 gen(13);
    for (int round = 0; round < 300; ++round) {
        bignum a = num((gen() % 2 ? "-" : "") + random_digits(gen, 1 + static_cast<int>(gen() % 300)));
        bignum b = num((gen() % 2 ? "-" : "") + random_digits(gen, 1 + static_cast<int>(gen() % 300)));
        bignum band = bignum::bit_and(a, b), bor = bignum::bit_or(a, b);
        // Bits set in both numbers count twice in a sum, once through and, once through or. With 6
        // and 3 that is 2 + 7 = 9, and xor is the difference, 7 - 2 = 5.
        ASSERT_EQ(bignum::add(band, bor), bignum::add(a, b));
        ASSERT_EQ(bignum::bit_xor(a, b), bignum::subtract(bor, band));
        ASSERT_EQ(bignum::bit_xor(bignum::bit_xor(a, b), b), a);
    }
}

TEST(BignumBits, MasksAndShifts) {
    bignum r;
    // Keeps the lowest width bits, so a negative number gets 2^width added until it is not
    // negative: -5 in 4 bits is 16 - 5 = 11. A width beyond the number leaves a positive value as
    // it was.
    struct Mask {
        const char* x;
        uint64_t width;
        const char* want;
    } masks[] = {
        {"255", 4, "15"}, {"-5", 4, "11"}, {"-1", 64, "18446744073709551615"}, {"5", 100, "5"},
        {"4294967296", 32, "0"}, {"4294967297", 33, "4294967297"}, {"-4294967296", 33, "4294967296"},
    };
    for (const Mask& m : masks) {
        ASSERT_EQ(bignum::mask_bits(num(m.x), m.width, r), BIGNUM_OK) << m.x;
        EXPECT_EQ(text_of(r), m.want) << m.x << " width " << m.width;
    }
    // With -1 every bit of the width is set, so the result would be 2^100000 - 1, over 30000
    // digits long.
    EXPECT_EQ(bignum::mask_bits(num("-1"), 100000, r), BIGNUM_OVERFLOW);
    // A positive value is bounded by its own length, so even the widest mask must not lead to work
    // or memory in proportion to the width.
    ASSERT_EQ(bignum::mask_bits(num("7"), UINT64_MAX, r), BIGNUM_OK);
    EXPECT_EQ(text_of(r), "7");

    // Shifting right rounds down, not towards zero: -5 by 1 gives -3, and -1 stays -1 for any
    // count. In the last row 2^64 + 1 shifted by 33 leaves 2^31, the lowest bit falling away.
    struct Shift {
        const char* x;
        uint64_t n;
        const char* left;
        const char* right;
    } shifts[] = {
        {"5", 3, "40", "0"},       {"40", 3, "320", "5"},    {"-5", 1, "-10", "-3"},
        {"-7", 1, "-14", "-4"},    {"-8", 3, "-64", "-1"},   {"-1", 100, "-1267650600228229401496703205376", "-1"},
        {"0", 5, "0", "0"},        {"1", 64, "18446744073709551616", "0"},
        {"18446744073709551616", 0, "18446744073709551616", "18446744073709551616"},
        {"18446744073709551617", 33, "158456325028528675195677835264", "2147483648"},
    };
    for (const Shift& s : shifts) {
        ASSERT_EQ(bignum::shift_left(num(s.x), s.n, r), BIGNUM_OK) << s.x;
        EXPECT_EQ(text_of(r), s.left) << s.x << " << " << s.n;
        EXPECT_EQ(text_of(bignum::shift_right(num(s.x), s.n)), s.right) << s.x << " >> " << s.n;
    }
    EXPECT_EQ(bignum::shift_left(num("1"), 30000, r), BIGNUM_OVERFLOW);
    // Zero stays zero for any count, so the size check must not refuse it because of the count
    // alone.
    EXPECT_EQ(bignum::shift_left(num("0"), UINT64_MAX, r), BIGNUM_OK);
    // Once all bits are shifted out, only the sign is left: -1 for negative numbers, 0 for the
    // others.
    EXPECT_EQ(text_of(bignum::shift_right(num("-12345"), UINT64_MAX)), "-1");
    EXPECT_EQ(text_of(bignum::shift_right(num("12345"), UINT64_MAX)), "0");
}

TEST(BignumRandom, EveryValueOfTheRangeEquallyLikely) {
    // Seeding the generator makes the draws the same in every run, so the statistical limits below
    // cannot fail by chance now and then.
    MTRandomise(12345);
    // 0 to 5: each value about a sixth of the draws (six standard deviations of slack).
    const int draws = 60000;
    int counts[6] = {};
    for (int i = 0; i < draws; ++i) {
        bignum v = bignum::rnd(num("0"), num("5"));
        int64_t k = -1;
        ASSERT_TRUE(v.to_int64(k));
        // This check has to come before the count, because k is used as an index into the six
        // counters.
        ASSERT_TRUE(k >= 0 && k <= 5) << k;
        ++counts[k];
    }
    // The standard deviation is the root of 60000 * 1/6 * 5/6, about 91, so 600 is a little over
    // six of them.
    for (int c : counts) EXPECT_NEAR(c, draws / 6, 600);
    // The bounds themselves come out, and ranges that lie within one length of digits too.
    bool low = false, high = false;
    // Stops as soon as both ends have been seen. Each has one chance in 100 per draw, so missing a
    // given one 2000 times has a chance of about two in a billion.
    for (int i = 0; i < 2000 && !(low && high); ++i) {
        bignum v = bignum::rnd(num("1"), num("100"));
        ASSERT_TRUE(v >= num("1") && v <= num("100"));
        low = low || v == num("1");
        high = high || v == num("100");
    }
    EXPECT_TRUE(low && high);
    for (int i = 0; i < 200; ++i) {
        bignum v = bignum::rnd(num("10"), num("99"));
        ASSERT_TRUE(v >= num("10") && v <= num("99"));
        // This range spans zero, so the lower bound has to be added with its sign.
        bignum w = bignum::rnd(num("-3"), num("3"));
        ASSERT_TRUE(w >= num("-3") && w <= num("3"));
    }
    // A range of one value has nothing to choose and must return that value.
    EXPECT_EQ(text_of(bignum::rnd(num("5"), num("5"))), "5");
    // Over 0 .. 10^600 - 1 nine draws in ten have all 600 digits (a draw of a random digit count
    // would give far fewer).
    bignum top = bignum::decrement(num("1" + std::string(600, '0')));
    int full = 0;
    for (int i = 0; i < 1000; ++i) {
        bignum v = bignum::rnd(num("0"), top);
        ASSERT_TRUE(v <= top && !v.is_negative());
        // A number below 10^600 has all 600 digits unless its first digit is 0, which happens once
        // in ten.
        if (v.digit_count() == 600) ++full;
    }
    // Here the standard deviation is the root of 1000 * 0.9 * 0.1, about 9.5, so 60 allows for
    // more than six of them.
    EXPECT_NEAR(full, 900, 60);
}

}  // namespace
