/*
 * Tests two random generators and the functions built on them: a 15-bit one that repeats the
 * sequence of the Windows runtime, and a 32-bit Mersenne Twister compared with std::mt19937. Both
 * keep their state between calls and tests, so checks on exact values seed first, and an added or
 * removed draw shifts what follows. Range and string functions are checked by replaying a seed or
 * by drawing often enough to see all the allowed results.
 */
#include "lib/random.h"
#include "tests/unit/param_names.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// Must run before anything in this program seeds the twister.
TEST(MersenneTwister, SeedsItselfOnFirstUse) {
    int32_t v = MTRnd(1, 6);
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 6);
}

TEST(RuntimeGenerator, ReproducesTheWindowsSequence) {
    // The sequence every Windows program gets after srand(1), and at start.
    crt_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(crt_rand(), e);

    crt_srand(12345);
    EXPECT_EQ(crt_rand(), 7584);
    EXPECT_EQ(crt_rand(), 19164);
    EXPECT_EQ(crt_rand(), 25795);

    // The state wraps at 32 bits and results stay 15-bit.
    crt_srand(0xFFFFFFFFu);
    for (int i = 0; i < 100000; i++) {
        int r = crt_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }

    // seed_rand must leave the same state as crt_srand, so the same seed leads to the same first
    // number.
    seed_rand(99);
    int a = crt_rand();
    crt_srand(99);
    EXPECT_EQ(crt_rand(), a);
}

TEST(RuntimeGenerator, RangeAndModulo) {
    crt_srand(5);
    for (int i = 0; i < 2000; i++) {
        int32_t r = rand_range(10, 3);  // reversed bounds
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 10);
    }
    EXPECT_EQ(rand_range(7, 7), 7);
    // The widest range does not overflow.
    for (int i = 0; i < 100; i++) {
        int32_t r = rand_range(INT32_MIN, INT32_MAX);
        // A draw has 15 bits, so the result lies at most 32767 above the lower bound, however wide
        // the range is.
        ASSERT_LE(static_cast<int64_t>(r), static_cast<int64_t>(INT32_MIN) + 32767);
    }
    crt_srand(5);
    int raw = crt_rand();
    crt_srand(5);
    // The generator is seeded again before the comparison so that rand_mod works on the same draw
    // as raw; a modulus of 0 returns that draw unchanged.
    EXPECT_EQ(rand_mod(0), raw);
    crt_srand(5);
    EXPECT_EQ(rand_mod(254), raw % 254);
    EXPECT_EQ(rand_mod(-1), 0);
    // In C++ a remainder takes the sign of the dividend, so a draw that is not negative gives no
    // negative result, even with a negative modulus.
    EXPECT_GE(rand_mod(INT32_MIN), 0);
}

TEST(MersenneTwister, ReferenceSequence) {
    // 5489 is the default seed of std::mt19937, and the C++ standard fixes its 10000th output at
    // 4123659995, the value checked in the loop.
    std::mt19937 reference(5489u);
    mt_init_genrand(5489u);
    EXPECT_EQ(mt_genrand(), 3499211612u);
    // One number has already been taken from our generator, so the reference skips one too and
    // both stay in step.
    reference.discard(1);
    for (int i = 2; i <= 10000; i++) {
        uint32_t mine = mt_genrand();
        uint32_t ref = reference();
        ASSERT_EQ(mine, ref) << "output " << i;
        if (i == 10000) {
            EXPECT_EQ(mine, 4123659995u);
        }
    }

    std::mt19937 other(42u);
    MTRandomise(42u);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(mt_genrand(), other());
}

TEST(MersenneTwister, RangeRules) {
    mt_init_genrand(5489u);
    // Result is (tempered word mod span) + low.
    EXPECT_EQ(MTRnd(0, 99), static_cast<int32_t>(3499211612u % 100u));
    // The span is 1, and any word modulo 1 is 0, so only the lower bound can come out.
    EXPECT_EQ(MTRnd(5, 5), 5);

    mt_init_genrand(77u);
    int32_t forward[50];
    for (int32_t& v : forward) v = MTRnd(1, 6);
    mt_init_genrand(77u);
    // Reversed bounds are put in order before the draw, so the same seed gives the same fifty
    // numbers.
    for (int32_t v : forward) EXPECT_EQ(MTRnd(6, 1), v);

    // Bounds are signed: -5 is below 5, not a huge unsigned value.
    for (int i = 0; i < 1000; i++) {
        int32_t v = MTRnd(5, -5);
        ASSERT_GE(v, -5);
        ASSERT_LE(v, 5);
    }
    // The whole 32-bit span gives the words themselves, not a constant.
    mt_init_genrand(5489u);
    // The span of this range is 2^32, which becomes 0 in 32 bits and cannot serve as a divisor, so
    // the range needs a case of its own.
    EXPECT_EQ(MTRnd(INT32_MIN, INT32_MAX), static_cast<int32_t>(3499211612u));
    std::set<int32_t> seen;
    for (int i = 0; i < 10; i++) seen.insert(MTRnd(INT32_MIN, INT32_MAX));
    EXPECT_GT(seen.size(), 5u);

    // Every value of a small range shows up.
    std::set<int32_t> dice;
    for (int i = 0; i < 1000; i++) dice.insert(MTRnd(1, 6));
    EXPECT_EQ(dice.size(), 6u);
}

// ---- random_string ----------------------------------------------------------------------------
struct class_case {
    int32_t cls;
    const char* allowed;
};

const char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kLower[] = "abcdefghijklmnopqrstuvwxyz";
const char kDigits[] = "0123456789";

std::string letters() { return std::string(kUpper) + kLower; }

// GoogleTest finds this function by the argument's type and prints the class number; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const class_case& c, std::ostream* os) { *os << "class " << c.cls; }

class RandomStringClass : public ::testing::TestWithParam<class_case> {};

std::string class_name(const ::testing::TestParamInfo<class_case>& info) {
    return moxel_test::param_name(info.index, {"class" + std::to_string(info.param.cls)});
}

TEST_P(RandomStringClass, DrawsOnlyItsCharactersFromBothGenerators) {
    const class_case& c = GetParam();
    std::string allowed = c.allowed;
    std::set<char> seen;
    char buf[2001];
    for (int use_mt = 0; use_mt <= 1; use_mt++) {
        // Both generators get fixed seeds, so the characters drawn are the same in each run and
        // the check that all of them appear cannot fail by chance.
        mt_init_genrand(1234u + static_cast<uint32_t>(c.cls));
        crt_srand(99u);
        ASSERT_EQ(random_string(buf, 2000, c.cls, use_mt), buf);
        ASSERT_EQ(std::strlen(buf), 2000u);
        for (const char* p = buf; *p; p++) {
            ASSERT_NE(allowed.find(*p), std::string::npos) << "class " << c.cls << " drew '" << *p << "'";
            seen.insert(*p);
        }
    }
    // 4000 draws from at most 94 characters show every one of them.
    EXPECT_EQ(seen.size(), std::set<char>(allowed.begin(), allowed.end()).size()) << "class " << c.cls;
}

std::string printable_no_backquote() {
    std::string s;
    // Codes 33 to 126 are the 94 visible ASCII characters; leaving out the backquote makes 93.
    for (int ch = 33; ch <= 126; ch++)
        if (ch != '`') s.push_back(static_cast<char>(ch));
    return s;
}

// A class_case stores only a pointer, so these strings have to outlive the tests that read it; the
// result of a temporary string would dangle.
const std::string kLetters = letters();
const std::string kMixedAlnum = letters() + kDigits;
const std::string kPrintable = printable_no_backquote();

INSTANTIATE_TEST_SUITE_P(
    Classes, RandomStringClass,
    ::testing::Values(class_case{0, kLetters.c_str()}, class_case{1, kLower}, class_case{2, kUpper},
                      class_case{3, kDigits}, class_case{4, kMixedAlnum.c_str()},
                      class_case{99, kMixedAlnum.c_str()}, class_case{6, "0123456789ABCDEF"},
                      class_case{7, "01"}, class_case{8, "01"}, class_case{9, "01"},
                      class_case{10, "0123456789abcdef"}, class_case{11, kPrintable.c_str()},
                      class_case{12, "0123456789ABCDEFabcdef"}, class_case{13, "01234567"},
                      class_case{14, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:#"},
                      class_case{15, "abcdefghijkmnopqrstuvwxyzACDEFGHIJKLMNPRSTUVWXYZ0123456789"},
                      class_case{16, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"}),
    class_name);

TEST(RandomString, WeightedBinaryClasses) {
    char buf[20001];
    mt_init_genrand(3u);
    random_string(buf, 20000, 8, 1);
    int zeros = 0;
    for (const char* p = buf; *p; p++) zeros += *p == '0';
    // With 20000 draws the standard deviation of the share is about 0.003, so a margin of 0.02 is
    // over six times that, yet it clearly separates 0.75 from an even split.
    EXPECT_NEAR(zeros / 20000.0, 0.75, 0.02);

    random_string(buf, 20000, 9, 1);
    int ones = 0;
    for (const char* p = buf; *p; p++) ones += *p == '1';
    EXPECT_NEAR(ones / 20000.0, 0.75, 0.02);

    random_string(buf, 20000, 7, 1);
    ones = 0;
    for (const char* p = buf; *p; p++) ones += *p == '1';
    EXPECT_NEAR(ones / 20000.0, 0.5, 0.02);
}

TEST(RandomString, LengthsAndBytes) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_STREQ(random_string(buf, 0, 16, 1), "");
    // A negative length counts as 0: the buffer still gets its terminator, so it needs at least
    // one byte.
    EXPECT_STREQ(random_string(buf, -3, 16, 1), "");
    EXPECT_EQ(random_string(nullptr, 5, 16, 1), nullptr);

    std::memset(buf, 'x', sizeof buf);
    random_string(buf, 8, 16, 1);
    EXPECT_EQ(std::strlen(buf), 8u);
    EXPECT_EQ(buf[8], '\0');
    EXPECT_EQ(buf[9], 'x');  // nothing written past length + 1

    // Class 5 covers high bytes and terminates at length.
    char bytes[4097];
    mt_init_genrand(11u);
    random_string(bytes, 4096, 5, 1);
    EXPECT_EQ(bytes[4096], '\0');
    bool high = false;
    // The cast matters where char is signed: a byte above 127 would be negative there, and the
    // comparison would never be true.
    for (int i = 0; i < 4096 && bytes[i]; i++) high |= static_cast<unsigned char>(bytes[i]) > 127;
    EXPECT_TRUE(high);
}

}  // namespace
