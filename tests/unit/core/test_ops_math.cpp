// The prefix operator commands. Expected values of the arithmetic were computed with python3
// (64-bit wrap as x mod 2**64, shifts, truncating division, "%.15f" of the real results).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ops_compare.h"
#include "core/ops_math.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/numbers.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

struct Outcome {
    int code;
    std::string result;
};

class Ops : public moxel_test::InterpFixture {
protected:
    // Calls a handler with the words as its vector; the words are copies the handler may not keep.
    Outcome call(moxelCmdHandler handler, std::vector<std::string> words) {
        moxelSetResult(&interp, "", 0);
        int code = InterpFixture::run(handler, std::move(words));
        return {code, result()};
    }
    // The handler registered for the first word.
    Outcome run(std::vector<std::string> words) {
        // Clears what an earlier run left, so that a command that sets no result shows up as an
        // empty text and not as the previous answer.
        moxelSetResult(&interp, "", 0);
        int code = InterpFixture::run(std::move(words));
        return {code, result()};
    }
    // Read this right after the failing run, as the next failure replaces the text.
    std::string error_msg() { return var("::errorMsg"); }
};

// The first word names the command, the rest are its arguments. A null result means that just the
// return code is checked.
struct Case {
    std::vector<std::string> words;
    int code;
    const char* result;
};

// GoogleTest finds this by its name and argument type when it prints a failed case. The quotes
// make empty words and blanks visible.
void PrintTo(const Case& c, std::ostream* os) {
    for (auto& w : c.words) *os << "'" << w << "' ";
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return moxel_test::param_name(info.index, info.param.words);
}

// The fixture already derives from GoogleTest's Test class, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would bring in a second Test base.
class OpsTable : public Ops, public ::testing::WithParamInterface<Case> {};

TEST_P(OpsTable, GivesResult) {
    const Case& c = GetParam();
    Outcome o = run(c.words);
    EXPECT_EQ(o.code, c.code);
    // Comparing a std::string with a null pointer is undefined, so the check is skipped.
    if (c.result) {
        EXPECT_EQ(o.result, c.result);
    }
}

// Sums, differences and products wrap modulo 2^64: 3037000500 squared is 9223372037000250000,
// which reads as -9223372036709301616. Powers wrap too, 2 to the 64 being 0, but a result equal to
// the most negative value is an error. A negative exponent returns the base. The most negative
// value divided by -1 must give itself, since the plain C++ division overflows and can trap.
INSTANTIATE_TEST_SUITE_P(IntegerMath, OpsTable, ::testing::Values(
    Case{{"+", "1", "2", "3"}, 0, "3"},                 // the third word is no operand
    Case{{"+", "0x10", "&b11"}, 0, "19"},
    Case{{"+", "&q5", "1"}, 0, "1"},                    // unknown & form reads 0
    Case{{"+", "1e3", "1"}, 0, "2"},                    // not a real text
    Case{{"+", "0o17", "0B11"}, 0, "18"},
    Case{{"-", "5", "8"}, 0, "-3"},
    Case{{"+", "9223372036854775807", "1"}, 0, "-9223372036854775808"},
    Case{{"-", "-9223372036854775808", "1"}, 0, "9223372036854775807"},
    Case{{"*", "4294967296", "4294967296"}, 0, "0"},
    Case{{"*", "3037000500", "3037000500"}, 0, "-9223372036709301616"},
    Case{{"/", "7", "2"}, 0, "3"},
    Case{{"/", "-7", "2"}, 0, "-3"},
    Case{{"%", "-7", "2"}, 0, "-1"},
    Case{{"%", "7", "-2"}, 0, "1"},
    Case{{"/", "-9223372036854775808", "-1"}, 0, "-9223372036854775808"},
    Case{{"%", "-9223372036854775808", "-1"}, 0, "0"},
    Case{{"/", "7", "0"}, 1, "0"},
    Case{{"%", "7", "0"}, 1, nullptr},
    Case{{"**", "2", "10"}, 0, "1024"},
    Case{{"**", "2", "0"}, 0, "1"},
    Case{{"**", "2", "-3"}, 0, "2"},
    Case{{"**", "2", "63"}, 1, nullptr},                // the most negative value: overflow
    Case{{"**", "2", "64"}, 0, "0"},
    Case{{"**", "3", "40"}, 0, "-6289078614652622815"},
    Case{{"**", "2", "4294967298"}, 0, "4"},            // low 32 bits of the exponent
    Case{{"&", "12", "10"}, 0, "8"},
    Case{{"|", "12", "10"}, 0, "14"},
    Case{{"^", "12", "10"}, 0, "6"},
    Case{{"&&", "2", "3"}, 0, "1"},
    Case{{"&&", "2", "0"}, 0, "0"},
    Case{{"||", "0", "0"}, 0, "0"},
    Case{{"||", "0", "-5"}, 0, "1"}),
    case_name);

// A width of 8, 16 or 32 keeps that many low bits: 0x1FFFF shifted left by 4 is 0x1FFFF0, and its
// low 16 bits are 65520. The count is cut to its low 8 bits, so 257 shifts by 1 while 200 shifts
// everything out. A negative count fails, so its sign has to be seen before the cut, which would
// turn -1 into 255.
INSTANTIATE_TEST_SUITE_P(Shifts, OpsTable, ::testing::Values(
    Case{{"<<", "1", "4", "8"}, 0, "16"},
    Case{{"<<", "1", "8", "8"}, 0, "0"},
    Case{{"<<", "255", "1", "8"}, 0, "254"},
    Case{{"<<", "1", "31", "32"}, 0, "2147483648"},
    Case{{"<<", "0x1FFFF", "4", "16"}, 0, "65520"},
    Case{{"<<", "-1", "4", "32"}, 0, "4294967280"},
    Case{{"<<", "1", "63"}, 0, "-9223372036854775808"},
    Case{{"<<", "1", "64"}, 0, "0"},
    Case{{"<<", "1", "200"}, 0, "0"},
    Case{{"<<", "1", "257"}, 0, "2"},                   // count = low 8 bits
    Case{{"<<", "1", "4", "12"}, 0, "16"},              // another width: the 64-bit shift
    Case{{">>", "-8", "1"}, 0, "9223372036854775804"},  // logical without a width
    Case{{">>", "-8", "70"}, 0, "0"},
    Case{{">>", "-8", "1", "8"}, 0, "252"},             // arithmetic, then the low bits
    Case{{">>", "-8", "70", "16"}, 0, "65535"},
    Case{{">>", "-1", "1", "32"}, 0, "4294967295"},
    Case{{">>", "256", "4"}, 0, "16"},
    Case{{"<<", "1", "-1"}, 1, nullptr},
    Case{{">>", "1", "-1", "8"}, 1, nullptr}),
    case_name);

// One real operand sends both through the real branch, which writes 15 decimals. Bit operators and
// shifts drop the fraction first: 1.5 shifted left by 4 is 16. Doubles near 2^62 lie 1024 apart,
// so the large products show that the exact product is written, not one rounded to a double:
// 2147483648.5 squared keeps its .25. The logical operators still answer with a plain 1 or 0.
INSTANTIATE_TEST_SUITE_P(RealMath, OpsTable, ::testing::Values(
    Case{{"+", "1.5", "1"}, 0, "2.500000000000000"},
    Case{{"+", "1.5", "0x10"}, 0, "17.500000000000000"},
    Case{{"-", ".5", "2"}, 0, "-1.500000000000000"},
    Case{{"-", "-2.", "&h2"}, 0, "-4.000000000000000"},
    Case{{"+", "+1.25", "-.5"}, 0, "0.750000000000000"},
    Case{{"+", "1" + std::string(400, '0') + ".0", "1"}, 0, "1.#INF00000000000"},
    Case{{"&", "7.5", "3"}, 0, "3.000000000000000"},
    Case{{"&", "0x0F", "1.5"}, 0, "0.000000000000000"},  // plain reading in the real branch
    Case{{"<<", "1.5", "4"}, 0, "16.000000000000000"},
    Case{{">>", "-8.0", "1"}, 0, "-4.000000000000000"},  // arithmetic here
    Case{{"%", "7.5", "2"}, 0, "1.500000000000000"},
    Case{{"%", "-7.5", "2"}, 0, "-1.500000000000000"},
    Case{{"%", "10000000000.5", "1.0"}, 0, "0.500000000000000"},  // quotient beyond 32 bits
    Case{{"%", "7.5", "0"}, 1, nullptr},
    Case{{"/", "1.0", "3"}, 0, "0.333333333333333"},
    Case{{"/", "1.0", "0"}, 1, "0"},
    Case{{"/", "1", "0.0"}, 1, "0"},
    Case{{"**", "2.0", "0.5"}, 0, "1.414213562373095"},
    Case{{"*", "1.5", "1.5"}, 0, "2.250000000000000"},
    Case{{"*", "2147483648.5", "2147483648.5"}, 0, "4611686020574871552.250000000000000"},
    Case{{"*", "2147483648.25", "2147483648"}, 0, "4611686018964258816.000000000000000"},
    Case{{"*", "2147483648.03125", "2147483648.5"}, 0, "4611686019568238592.015625000000000"},
    Case{{"*", "10000000000.0", "10000000000.0"}, 0, "100000000000000000000.000000000000000"},
    Case{{"&&", "0.5", "1"}, 0, "1"},
    Case{{"||", "0.0", "0"}, 0, "0"}),
    case_name);

// These commands read more narrowly than the arithmetic: 0b101 is refused here, while + accepts
// 0B11. The option is matched in any case, and an unknown one gives MOXEL_STOP. For precision,
// trailing blanks and then trailing zeros are dropped before the characters behind the point are
// counted, so 1.5e3 gives 3, the exponent included.
INSTANTIATE_TEST_SUITE_P(NotAndPrecision, OpsTable, ::testing::Values(
    Case{{"!", "0"}, 0, "1"},
    Case{{"!", "0.5"}, 0, "1"},                         // read as 0
    Case{{"!", "7"}, 0, "0"},
    Case{{"!", ""}, 0, "1"},
    Case{{"~", ""}, 0, "1"},
    Case{{"~", "0"}, 0, "-1"},
    Case{{"~", "0", "-unsigned"}, 0, "18446744073709551615"},
    Case{{"~", "0", "-UNSIGNED"}, 0, "18446744073709551615"},
    Case{{"~", "0xF0"}, 0, "-241"},
    Case{{"~", " 7"}, 0, "-8"},
    Case{{"~", "0b101"}, 1, nullptr},
    Case{{"~", "0x"}, 1, nullptr},
    Case{{"!", "abc"}, 1, nullptr},
    Case{{"!", "5", "-x"}, MOXEL_STOP, nullptr},
    Case{{"precision", "3.14000"}, 0, "2"},
    Case{{"precision", "12"}, 0, "0"},
    Case{{"precision", "12.000"}, 0, "0"},
    Case{{"precision", ".5"}, 0, "1"},
    Case{{"precision", "1.5e3"}, 0, "3"},
    Case{{"precision", "2.50 \t"}, 0, "1"},
    Case{{"precision", ""}, 0, "0"}),
    case_name);

// Two numbers compare by value, so 9 is below 10; a word such as 9x turns the comparison into one
// of texts. With -unsigned, -1 stands for 2^64 - 1 and is no longer below 1. An operand of empty
// braces equals an empty word.
INSTANTIATE_TEST_SUITE_P(Relational, OpsTable, ::testing::Values(
    Case{{"==", "10", "10.0"}, 0, "1"},
    Case{{"<", "9", "10"}, 0, "1"},
    Case{{"==", "abc", "abc"}, 0, "1"},
    Case{{"<", "abc", "abd"}, 0, "1"},
    Case{{"!=", "{}", "x"}, 0, "1"},
    Case{{"==", "{}", ""}, 0, "1"},
    Case{{"==", "0x10", "16"}, 0, "1"},
    Case{{"==", "0xFF", "255"}, 0, "0"},
    Case{{"==", "&h10", "16"}, 0, "0"},
    Case{{"<", "-1", "1"}, 0, "1"},
    Case{{"<", "-1", "1", "-unsigned"}, 0, "0"},
    Case{{"<", "-1", "1", "-UNSIGNED"}, 0, "1"},        // the switch is case-sensitive
    Case{{"==", "1.2.3", "1"}, 0, "1"},
    Case{{">=", "2.5", "0x2"}, 0, "1"},
    Case{{"<=", "9223372036854775807", "-9223372036854775808"}, 0, "0"},
    Case{{">", "b", "a"}, 0, "1"},
    Case{{">=", "10", "9x"}, 0, "0"},                   // text: "1" sorts before "9"
    Case{{"<", "", "a"}, 0, "1"},
    Case{{"<"}, MOXEL_STOP, nullptr},
    Case{{"<", "1"}, MOXEL_STOP, nullptr}),
    case_name);

// These commands compare texts even when both words are numbers, so 9 is not below 10. Case is
// folded to lower: the underscore is 95, above A at 65 but below a at 97, so lt and lti disagree
// on it. The commands with a count need one that is not negative; a word that is no number counts
// as 0, and then nothing is compared.
INSTANTIATE_TEST_SUITE_P(StringCompare, OpsTable, ::testing::Values(
    Case{{"lt", "9", "10"}, 0, "0"},
    Case{{"eqi", "ABC", "abc"}, 0, "1"},
    Case{{"eq", "ABC", "abc"}, 0, "0"},
    Case{{"eq", "ABC", "abc", "-nocase"}, 0, "1"},
    Case{{"eq", "ABC", "abc", "-NoCase"}, 0, "1"},
    Case{{"eq", "a", "a", "-other"}, 0, "1"},
    Case{{"eqi", "ABC", "abc", "-nocase"}, MOXEL_STOP, nullptr},
    Case{{"eqn", "abcdef", "abcxyz", "3"}, 0, "1"},
    Case{{"eqn", "abcdef", "abcxyz", "4"}, 0, "0"},
    Case{{"nen", "abcdef", "abcxyz", "4"}, 0, "1"},
    Case{{"eqn", "abc", "abd", "x"}, 0, "1"},           // count 0
    Case{{"eqn", "abc", "abc", "100"}, 0, "1"},
    Case{{"eqn", "ABCx", "abcy", "3", "-nocase"}, 0, "1"},
    Case{{"eqn", "abc", "abd", "-2"}, MOXEL_STOP, nullptr},
    Case{{"eqn", "abc", "abd"}, MOXEL_STOP, nullptr},
    Case{{"eq", "abc", "abc", "3"}, MOXEL_STOP, nullptr},
    Case{{"lti", "_", "A"}, 0, "1"},
    Case{{"lt", "_", "A"}, 0, "0"},
    Case{{"eq", "{}", "\"\""}, 0, "1"},
    Case{{"ne", "a", "b"}, 0, "1"},
    Case{{"ge", "b", "a"}, 0, "1"},
    Case{{"le", "a", "a"}, 0, "1"},
    Case{{"gt", "ab", "a"}, 0, "1"},
    Case{{"lt", "\xE9", "z"}, 0, "0"},                  // bytes compare unsigned
    Case{{"gei", "abc", "ABD"}, 0, "0"},
    Case{{"nei", "x", "X"}, 0, "0"}),
    case_name);

// The operators' real formatter is a fast form of format_double's "%.15f": the same text for every
// double, rounding cases and special values included.
TEST(OpsRealFormat, SameTextAsTheGeneralFormatter) {
    // Both zeros, values around half a unit of the fifteenth decimal such as 5e-16, the largest
    // and the smallest positive double, the infinities and a NaN.
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.0 / 3, 2.5, 123456.1, 1e20, 1e300, -1e-20, 5e-16,
                                  4.9999999999999996e-16, 1.5e-15, 0.9999999999999995, 999999999999999.9,
                                  9.9999999999999995e22, 1.7976931348623157e308, 4.9406564584124654e-324,
                                  HUGE_VAL, -HUGE_VAL, std::nan("")};
    uint64_t state = 88172645463325252u;  // xorshift: any bit pattern, then scaled values
    for (int i = 0; i < 100000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double v;
        std::memcpy(&v, &state, sizeof v);
        // Odd rounds take the raw bits, NaNs and infinities included. Even rounds scale a 53-bit
        // integer by 2^-90 to 2^29, which puts many more values where the decimals carry digits.
        values.push_back(i % 2 ? v : std::ldexp(static_cast<double>(state >> 11), static_cast<int>(state % 120) - 90));
    }
    for (double v : values) {
        // The largest double has 309 digits before the point, so its text takes 325 characters
        // plus the terminator. Smaller buffers would not do for the values above.
        char want[MOXEL_REAL_TEXT_SIZE], got[MOXEL_REAL_TEXT_SIZE];
        int wn = format_double(want, sizeof want, "%.15f", v);
        int gn = moxelOpFormatReal(got, v);
        ASSERT_STREQ(got, want) << v;
        ASSERT_EQ(gn, wn);
    }
}

// The text has 301 digits, a point and 15 decimals. It must read back as exactly 1e300 and still
// end in its decimals, so a result cut short at either end would show.
TEST_F(Ops, HugeRealResultIsNeverCut) {
    Outcome o = run({"**", "10.0", "300"});
    ASSERT_EQ(o.code, 0);
    EXPECT_GT(o.result.size(), 42u);
    EXPECT_EQ(atof_text(o.result.c_str()), 1e300);
    EXPECT_EQ(o.result.substr(o.result.size() - 16), ".000000000000000");
}

// The message quotes the operands as they were typed, so 1.5 does not appear with 15 decimals. One
// real operand is enough to change the wording.
TEST_F(Ops, DivisionMessagesNameTheOperands) {
    EXPECT_EQ(run({"/", "7", "0"}).code, 1);
    EXPECT_EQ(error_msg(), "Integer division by zero (7 / 0) at level 0 in root\r\n");
    EXPECT_EQ(run({"/", "1.5", "0"}).code, 1);
    EXPECT_EQ(error_msg(), "Float division by zero (1.5 / 0) at level 0 in root\r\n");
}

// A remainder by zero reports its error and leaves the earlier result standing, unlike the
// division, which sets it to 0. The handler is called directly because run would clear the result
// first.
TEST_F(Ops, ExceptionReportsLeaveTheResult) {
    moxelSetResult(&interp, "kept", 0);
    char w0[] = "%", w1[] = "1", w2[] = "0";
    char* argv[] = {w0, w1, w2, nullptr};
    EXPECT_EQ(moxelCommandMath(&interp, 3, argv, nullptr), 1);
    EXPECT_STREQ(interp.result, "kept");
}

// ---- Compound assignment ---------------------------------------------------------------------------

TEST_F(Ops, CompoundAssignmentStoresInTheVariable) {
    // The stored text is expected both as the command's result and as the variable's new value.
    // With -unsigned the same 64 bits are written without a sign: 3 - 5 gives
    // 18446744073709551614. The option is case-sensitive here, so -UNSIGNED leaves -2.
    struct {
        const char* start;
        std::vector<std::string> words;
        const char* stored;
    } cases[] = {
        {"5", {"+=", "x", "0x10"}, "5"},  // plain reading: 0x10 is 0
        {"2", {"+=", "x", "1.5"}, "3.500000000000000"},
        {"3", {"-=", "x", "5", "-unsigned"}, "18446744073709551614"},
        {"3", {"-=", "x", "5", "-UNSIGNED"}, "-2"},
        {"-1", {"/=", "x", "2", "-unsigned"}, "9223372036854775807"},
        {"-7", {"/=", "x", "2"}, "-3"},
        {"-9223372036854775808", {"/=", "x", "-1"}, "-9223372036854775808"},
        {"", {"*=", "x", "3"}, "0"},
        {"12", {"&=", "x", "10"}, "8"},
        {"12", {"|=", "x", "10"}, "14"},
        {"12", {"^=", "x", "10"}, "6"},
        {"9223372036854775807", {"+=", "x", "1"}, "-9223372036854775808"},
        {"1.5", {"*=", "x", "2"}, "3.000000000000000"},
    };
    for (auto& c : cases) {
        // Each command overwrites x, so the start value is set again for each case.
        moxelSetVar(&interp, "x", c.start);
        Outcome o = run(c.words);
        EXPECT_EQ(o.code, 0) << c.words[0] << " " << c.start;
        EXPECT_EQ(o.result, c.stored) << c.words[0] << " " << c.start;
        EXPECT_EQ(var("x"), c.stored) << c.words[0] << " " << c.start;
    }
}

// A number in the variable's place is used as the value: the sum is returned, and no variable
// named 5 may come into being.
TEST_F(Ops, CompoundAssignmentOnALiteralStoresNothing) {
    Outcome o = run({"+=", "5", "3"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.result, "8");
    EXPECT_EQ(var("5"), "<none>");
}

// A zero divisor fails whether it is written as an integer or as a real, and a bit operator
// refuses a real operand. A missing operand gives MOXEL_STOP and not 1.
TEST_F(Ops, CompoundAssignmentFailures) {
    moxelSetVar(&interp, "x", "4");
    EXPECT_EQ(run({"/=", "x", "0"}).code, 1);
    EXPECT_EQ(error_msg(), "/=: Division by zero at level 0 in root\r\n");
    EXPECT_EQ(run({"/=", "x", "0.0"}).code, 1);
    EXPECT_EQ(run({"&=", "x", "1.5"}).code, 1);
    EXPECT_EQ(error_msg(), "&=: Unhandled float operator at level 0 in root\r\n");
    EXPECT_EQ(var("x"), "4");  // nothing written by a failure
    EXPECT_EQ(run({"+="}).code, MOXEL_STOP);
}

TEST_F(Ops, ConstantsAreNotChanged) {
    ASSERT_EQ(moxelSetConst(&interp, "c", "10", 0, 0), 0);
    for (const char* word : {"+=", "*="}) {
        EXPECT_EQ(run({word, "c", "1"}).code, 1) << word;
        EXPECT_EQ(error_msg(), std::string(word) + ": Variable 'c', object type 'const' not handled at level 0 in root\r\n");
    }
    // The increment commands must refuse a constant as well; the value is checked once, after all
    // four attempts.
    EXPECT_EQ(run({"incr", "c"}).code, 1);
    EXPECT_EQ(run({"+++", "c"}).code, 1);
    EXPECT_EQ(var("c"), "10");
}

// ---- Increment family ----------------------------------------------------------------------------------

TEST_F(Ops, IncrementVariables) {
    // The word behind the variable is the step wherever it stands, so -unsigned in that place adds
    // 0 and has no effect as an option. As a fourth word it works: -10 + 5 is written as 2^64 - 5.
    // A width does not cut a plain variable, so 200 + 100 stays 300 and does not become 44.
    struct {
        const char* start;
        std::vector<std::string> words;
        const char* stored;
    } cases[] = {
        {"9", {"incr", "x"}, "10"},
        {"9", {"decr", "x"}, "8"},
        {"9", {"++", "x", "5"}, "14"},
        {"9", {"--", "x", "5"}, "4"},
        {"-10", {"incr", "x", "5", "-unsigned"}, "18446744073709551611"},
        {"9", {"incr", "x", "-unsigned"}, "9"},  // the option word reads as step 0
        {"0x10", {"incr", "x"}, "17"},           // prefixed reading of the value
        {"9223372036854775807", {"incr", "x"}, "-9223372036854775808"},
        {"", {"incr", "x"}, "1"},
        {"200", {"incr", "x", "100", "-width", "8"}, "300"},  // the width is for array elements
    };
    for (auto& c : cases) {
        moxelSetVar(&interp, "x", c.start);
        Outcome o = run(c.words);
        EXPECT_EQ(o.code, 0) << c.words[0] << " " << c.start;
        EXPECT_EQ(o.result, c.stored) << c.words[0] << " " << c.start;
        EXPECT_EQ(var("x"), c.stored) << c.words[0] << " " << c.start;
    }
}

TEST_F(Ops, IncrementLiteralsAndFailures) {
    EXPECT_EQ(run({"incr", "5"}).result, "6");
    EXPECT_EQ(run({"decr", "5"}).result, "4");
    EXPECT_EQ(run({"+++", "41"}).result, "42");
    EXPECT_EQ(run({"incr", "missing"}).code, 1);
    EXPECT_EQ(error_msg(), "incr: 'missing' is neither scalar or number at level 0 in root\r\n");
    // An unknown & form is an error for incr, although + reads such a word as 0.
    moxelSetVar(&interp, "x", "&zz");
    EXPECT_EQ(run({"incr", "x"}).code, 1);
    EXPECT_EQ(error_msg(), "incr: Unknown type &zz at level 0 in root\r\n");
    EXPECT_EQ(run({"incr"}).code, MOXEL_STOP);
}

// The value is read as hexadecimal and written back in decimal, so 0x0F becomes 16 and the old
// spelling is lost.
TEST_F(Ops, PreIncrementStoresBack) {
    moxelSetVar(&interp, "x", "0x0F");
    Outcome o = run({"+++", "x"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.result, "16");
    EXPECT_EQ(var("x"), "16");
}

// For an array element the width does cut the sum: 255 + 1 at 8 bits is 0, and 0 - 1 at 32 bits is
// 4294967295. Without a width the result is a signed 64-bit number. The element 7.9 is read as 7
// before the step, so 8 is no rounding.
TEST_F(Ops, IncrementArrayElementsWithWidth) {
    struct {
        const char* start;
        std::vector<std::string> words;
        const char* stored;
    } cases[] = {
        {"255", {"incr", "a(k)", "1", "-width", "8"}, "0"},
        {"65535", {"incr", "a(k)", "1", "-WIDTH", "16"}, "0"},
        {"0", {"decr", "a(k)", "1", "-width", "32"}, "4294967295"},
        {"0", {"decr", "a(k)", "1"}, "-1"},
        {"0", {"decr", "a(k)", "1", "-unsigned"}, "18446744073709551615"},
        {"7.9", {"incr", "a(k)"}, "8"},  // plain reading of an element
    };
    for (auto& c : cases) {
        // The element is written anew for each case, as the cases share a(k). It is read back
        // afterwards because the command's result alone would not prove that it was stored.
        ASSERT_EQ(moxelSetArrayElement(&interp, "a", "k", c.start, 0, 0, 0), 0);
        Outcome o = run(c.words);
        EXPECT_EQ(o.code, 0) << c.start;
        EXPECT_EQ(o.result, c.stored) << c.start;
        char* value = nullptr;
        ASSERT_EQ(moxelGetArrayElement(&interp, "a", "k", &value, 0), 1);
        EXPECT_STREQ(value, c.stored) << c.start;
    }
    ASSERT_EQ(moxelSetArrayElement(&interp, "a", "k", "abc", 0, 0, 0), 0);
    EXPECT_EQ(run({"incr", "a(k)"}).code, 1);
    EXPECT_EQ(error_msg(), "incr: Array argument 'abc' is not a number at level 0 in root\r\n");
}

// ---- The conditional command -----------------------------------------------------------------------

TEST_F(Ops, TernaryRunsOneBranch) {
    // The condition may be a command or a plain number, and the colon between the branches is
    // optional. Here 0.5 counts as true, while the ! command reads it as 0.
    EXPECT_EQ(run({"?", "> 1 0", "+ 1 1", "+ 2 2"}).result, "2");
    EXPECT_EQ(run({"?", "0", "+ 1 1", ":", "+ 2 2"}).result, "4");
    EXPECT_EQ(run({"?", "0.5", "+ 1 1", ":", "+ 2 2"}).result, "2");
    EXPECT_EQ(run({"?", "0", "+ 1 1", "+ 3 3"}).result, "6");
    // An empty condition runs neither branch and still succeeds. A failing one passes its error on
    // and leaves its own result, the 0 of the division.
    Outcome none = run({"?", "", "+ 1 1", "+ 2 2"});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.result, "");
    Outcome failed = run({"?", "/ 1 0", "+ 1 1", "+ 2 2"});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.result, "0");
    EXPECT_EQ(run({"?", "1", "+ 1 1"}).code, MOXEL_STOP);
}

}  // namespace

// ---- Reals between operators ----------------------------------------------------------------------

namespace {

// A xorshift step on the caller's state. The state must not start at 0, because it would stay
// there. Fixed start values give the same sequence in each run, so a failure can be repeated.
uint64_t next_random(uint64_t* state) {
    *state ^= *state << 13, *state ^= *state >> 7, *state ^= *state << 17;
    return *state;
}

// Compares the bytes, because == would call 0.0 and -0.0 equal and a NaN different from itself.
bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Values where the rounding to 15 decimals is hard: the neighbours of the points where the
// seventeenth digit or the fifteenth decimal turns, of powers of ten and of the range ends.
std::vector<double> rounding_edges() {
    std::vector<double> out = {0.0, -0.0, 1e-6, 9.99999999999999e-7, 8.0, 7.999999999999999, 0.1, 0.01, 1.0,
                               0.5, 0.25, 1.0 / 3, 2.0 / 3, 1.0 + 0x1p-17, 0.1234567890123455, 4.0000000000000005,
                               0.99999999999999995, 0.9999999999999995, 5e-16, 1.5e-15};
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        // Stays below 8 * 10^15, so that v, in units of 10^-15, falls in the range below 8 that
        // the fixed form covers.
        double unit = static_cast<double>(next_random(&state) % 8000000000000000u);
        // n + 1/2 - 1/2 * 10^-k units of 10^-15: the seventeenth digit's tie for k = 1..3.
        int k = 1 + static_cast<int>(next_random(&state) % 3);
        double scale = std::pow(10.0, -static_cast<double>(next_random(&state) % 6));
        // For unit 3, k = 1 and scale 1 this is 3.45 * 10^-15, just under the point where the
        // fifteenth decimal turns from 3 to 4. With k = 3 the distance shrinks: 3.4995 * 10^-15.
        double v = (unit + 0.5 - 0.5 * std::pow(10.0, -k)) * 1e-15 * scale;
        // Takes v and its three nearest doubles on either side, with both signs: 14 values for
        // each draw. Since v is below 10, moving towards 10 is moving up.
        for (int step = -3; step <= 3; ++step) {
            double w = v;
            for (int s = 0; s < (step < 0 ? -step : step); ++s) w = std::nextafter(w, step < 0 ? 0.0 : 10.0);
            out.push_back(w);
            out.push_back(-w);
        }
        double ten = std::pow(10.0, -static_cast<double>(next_random(&state) % 7));
        out.push_back(std::nextafter(ten, 0.0));
        out.push_back(std::nextafter(ten, 10.0));
    }
    for (int i = 0; i < 200000; ++i) {  // any 53 bits in [1e-7, 16), either sign
        // The integer is below 2^53 and the exponent runs from -49 down to -76, so the largest
        // magnitude stays under 2^4 = 16. Values from 8 up are meant to be declined.
        int scale = -49 - static_cast<int>(next_random(&state) % 28);
        double v = std::ldexp(static_cast<double>(next_random(&state) >> 11), scale);
        out.push_back(i % 2 ? v : -v);
    }
    return out;
}

}  // namespace

// The fixed form is what the formatter gives, and its value what the formatted text reads back as
// (the sign of zero included); where it declines, the caller formats.
TEST(OpsRealFixed, SameTextAndValueAsTheFormattedText) {
    int declined = 0, taken = 0;
    for (double v : rounding_edges()) {
        char want[MOXEL_REAL_TEXT_SIZE];
        format_double(want, sizeof want, "%.15f", v);
        int64_t fixed = -1;
        // Declining is a valid answer, so it is counted and not failed. The count at the end keeps
        // this from hiding a function that declines too often.
        if (!moxelOpRealFixed(v, &fixed)) {
            ++declined;
            continue;
        }
        ++taken;
        // Enough for a sign, one digit, the point, 15 decimals and the terminator, 19 bytes in
        // all, because accepted values stay in the one-digit range.
        char got[32];
        // The sign travels apart from the integer, which could not tell -0.0 from 0.0.
        int n = moxelOpFormatFixed(got, std::signbit(v), fixed);
        ASSERT_STREQ(got, want) << v;
        ASSERT_EQ(n, static_cast<int>(std::strlen(want)));
        double back = std::strtod(want, nullptr);
        // The double made straight from the fixed form must have the same bits as the one read
        // from the text, so a value passed on without its text does not change a later result.
        ASSERT_TRUE(same_double(moxelOpFixedValue(std::signbit(v), fixed), back)) << want;
        double read = 0.0;
        ASSERT_EQ(moxelOpReadReal(want, &read), 1);
        ASSERT_TRUE(same_double(read, back)) << want;
    }
    EXPECT_GT(taken, 10 * declined);  // the ties and the values of 8 or more are the exceptions
    int64_t fixed = 0;
    EXPECT_FALSE(moxelOpRealFixed(HUGE_VAL, &fixed));
    EXPECT_FALSE(moxelOpRealFixed(std::nan(""), &fixed));
    EXPECT_FALSE(moxelOpRealFixed(8.0, &fixed));
    EXPECT_TRUE(moxelOpRealFixed(1.0 + 0x1p-17, &fixed));  // a tie at 17 digits only past them
    // 1 + 2^-17 is 1.00000762939453125. In units of 10^-15 that is 1000007629394531.25, which
    // rounds down to this integer.
    EXPECT_EQ(fixed, 1000007629394531);
}

// The reader of real operands takes exactly what moxelOpIsRealText takes and gives strtod's value.
TEST(OpsReadReal, SameValueAsTheGeneralReader) {
    // The list mixes accepted and refused spellings. 9007199254740993.0 is 2^53 + 1, which no
    // double holds, so the reader has to round it as strtod does. The texts with 400 zeros lead to
    // infinity and to zero.
    std::vector<std::string> texts = {"0.0", "-0.0", "+0.5", ".5", "-.5", "5.", "-5.", "007.250",
                                      "9007199254740991.0", "9007199254740993.0", "0.1234567890123456789",
                                      "123456789012345678901234567890.5", "0.0000000000000000000000001",
                                      "1" + std::string(400, '0') + ".0", "0." + std::string(400, '0') + "1",
                                      "1.0", "", "+", "-", ".", "-.", "1.2.3", "1e5", "1.5e3", " 1.5", "1.5 ",
                                      "abc", "0x1.8", "1,5", "--1.0", "+-1.0", "12"};
    uint64_t state = 42;
    for (int i = 0; i < 100000; ++i) {
        std::string t;
        if (next_random(&state) % 3 == 0) t += next_random(&state) % 2 ? "-" : "+";
        int digits = 1 + static_cast<int>(next_random(&state) % 24);
        // The point may stand before the first digit, between two or behind the last, so .5 and 5.
        // are drawn too.
        int dot = static_cast<int>(next_random(&state) % static_cast<uint64_t>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == dot) t += '.';
            t += static_cast<char>('0' + next_random(&state) % 10);
        }
        // The loop ends before it reaches this position, so a point behind the last digit is added
        // here. Each random text thus has exactly one.
        if (dot == digits) t += '.';
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double v = -1.0;
        int taken = moxelOpReadReal(t.c_str(), &v);
        // Both functions must agree on refused texts as well; only accepted ones have a value to
        // compare.
        ASSERT_EQ(taken, moxelOpIsRealText(t.c_str())) << t;
        if (!taken) continue;
        ASSERT_TRUE(same_double(v, std::strtod(t.c_str(), nullptr))) << t;
    }
}
