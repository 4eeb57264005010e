// The expression evaluator against python3's eval, folded left to right (the evaluator has no
// precedence), on tables of integer and float expressions with radix literals and word operators.
#include <cmath>
#include <sstream>

#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

class Expressions : public LeakFree {};

// Each case: our text, then python's terms and operators, folded left to right by the oracle.
struct Case {
    const char* text;
    const char* python;  // a python list: [term, op, term, op, term ...]
};

// Rows that differ from usual arithmetic: 2+3*4 is (2+3)*4 = 20, a true comparison is -1, and
// &hFFFFFFFF is the signed 32-bit -1, so adding 1 gives 0. The oracle has no step for rounding, so
// that row holds its finished result as a single term.
const Case cases[] = {
    {"2+3*4", "[2,'+',3,'*',4]"},
    {"10-2-3", "[10,'-',2,'-',3]"},
    {"7/2*4", "[7,'/',2,'*',4]"},
    {"2.5*4-0.25", "[2.5,'*',4,'-',0.25]"},
    {"1.5e+3/7", "[1.5e3,'/',7]"},
    {"17 mod 5 + 1", "[17,'fmod',5,'+',1]"},
    {"-17%5", "[-17,'fmod',5]"},
    {"12 and 10", "[12,'&',10]"},
    {"12 or 3 xor 5", "[12,'|',3,'^',5]"},
    {"1 shl 31", "[1,'<<',31]"},
    {"-16 shr 2", "[-16,'>>',2]"},
    {"&hFF and 15", "[0xFF,'&',15]"},
    {"&hFFFFFFFF + 1", "[-1,'+',1]"},
    {"&b101 * 3", "[0b101,'*',3]"},
    {"&rXIV + 1", "[14,'+',1]"},
    {"2.9 > 2", "[2.9,'>',2]"},
    {"2 gt 2.9", "[2,'>',2.9]"},
    {"3 >= 3 + 0", "[3,'>=',3,'+',0]"},
    {"1 ne 2", "[1,'!=',2]"},
    {"5 eq 5.0", "[5,'==',5.0]"},
    {"4 le 3", "[4,'<=',3]"},
    {"2 pow 10", "[2,'**',10]"},
    {"2.5 pow 0", "[1]"},
    {"1.23456 round 2", "[1.23]"},
    {"-2*-3", "[-2,'*',-3]"},
    {"5--3", "[5,'+',3]"},
    {"not 0 and 7", "[-1,'&',7]"},
    {"true + true", "[-1,'+',-1]"},
    {"1e+308*10", "[1e308,'*',10]"},
};

}  // namespace

TEST_F(Expressions, AgreeWithPythonLeftToRight) {
    std::ostringstream ours, program;
    // 17 significant digits are enough to bring a double back unchanged from its text.
    ours.precision(17);
    // `i32` wraps a value to signed 32 bits, so 1 shl 31 becomes -2147483648, and shift counts are
    // cut to their low five bits. `fmod` keeps the sign of the left operand: -17 mod 5 is -2,
    // where python's own % would give 3.
    program << "import math\n"
               "def i32(v):\n v=int(v)&0xFFFFFFFF\n return v-2**32 if v>=2**31 else v\n"
               "def step(a,op,b):\n"
               " if op=='fmod': return math.fmod(a,b)\n"
               " if op in ('&','|','^'): return float(eval('i32(a)'+op+'i32(b)'))\n"
               " if op=='<<': return float(i32(i32(a)<<(i32(b)&31)))\n"
               " if op=='>>': return float(i32(a)>>(i32(b)&31))\n"
               " if op in ('>','<','>=','<=','==','!='): return -1.0 if eval('a'+op+'b') else 0.0\n"
               " try: return float(eval('a'+op+'b'))\n"
               " except OverflowError: return math.inf\n"
               "for t in [";
    for (const Case& c : cases) {
        // Starting at -1 shows up a call that leaves the error word unwritten.
        int16_t error = -1;
        double v = Expression(c.text, &error);
        // A good line reads "0 value", while a failure starts with "error" and its code, so it
        // cannot pass for a number. Negative zero is written as plain zero.
        ours << (error ? "error" : "") << std::to_string(error) << " " << (v == 0 ? 0.0 : v) << "\n";
        program << c.python << ",";
    }
    // Odd places in the list are operators and even ones terms, so the loop takes them in pairs; a
    // list of one term runs no step.
    program << "]:\n"
               " v=float(t[0])\n"
               " for k in range(1,len(t),2): v=step(v,t[k],float(t[k+1]))\n"
               " print('0', repr(v+0.0) if not math.isinf(v) else 'inf')\n";
    // All rows go through one python run, so a syntax error in any row spoils the whole output.
    std::string expected = python_output(program.str());
    // python's repr and ours differ in form: compare values line by line.
    auto a = lines_of(ours.str()), b = lines_of(expected);
    // This stops the test before the loop indexes `b` and `cases` with a count that does not fit.
    ASSERT_EQ(a.size(), b.size()) << expected;
    for (size_t i = 0; i < a.size(); i++) {
        // `stod` also reads "inf", which the row 1e+308*10 needs on both sides.
        double x = std::stod(a[i].substr(a[i].find(' ') + 1)), y = std::stod(b[i].substr(2));
        EXPECT_EQ(a[i].substr(0, a[i].find(' ')), "0") << cases[i].text;
        EXPECT_DOUBLE_EQ(x, y) << cases[i].text;
    }
}

TEST_F(Expressions, BracketsGroup) {
    struct { const char* text; double value; } cases[] = {
        {"2 + 3 * 4", 20}, {"2 + (3 * 4)", 14}, {"10-(2-5)", 13}, {"((1+2)*(3+4))", 21}, {"2*(3+(4*5))", 46},
        {"(2)", 2},       {"-(3)", -3},
    };
    // Negative bracket values are the delicate rows: in 10-(2-5) the bracket gives -3 right after
    // a minus sign, and the result must be 13.
    for (auto& c : cases) {
        int16_t error = -1;
        EXPECT_EQ(Expression(c.text, &error), c.value) << c.text;
        EXPECT_EQ(error, 0) << c.text;
    }
}

TEST_F(Expressions, ErrorCodes) {
    // `flat` sends the text to `Expr`, which answers 4 to a bracket; the other rows go to
    // `Expression`. Code 8 covers more than overflow: 1e-200*1e-200 is too small for a double, and
    // 2 pow 265 gets it although a double could hold the result.
    struct { const char* text; bool flat; int16_t code; } cases[] = {
        {"5 mod 0", false, 2},   {"1/0", true, 2},          {"1%0", true, 2},         {"(1+2)", true, 4},
        {"1+++2", true, 3},      {"1 2", true, 1},          {"1*/2", true, 3},        {"1+", true, 1},
        {" 1", true, 1},         {"x", true, 1},            {"1 # 2", true, 1},       {"2 pow 265", true, 8},
        {"0 pow 2", true, 10},   {"1e-200*1e-200", true, 8}, {"#inf+1", true, 8},     {"&h123456789", false, 9},
        {"&h", false, 1},        {"&b", false, 1},          {"&b" "111111111111111111111111111111111", false, 12},
        {"&rmmmmmmmmmmmmmmmmmm", false, 11}, {"&r+1", false, 1}, {")(", false, 4},   {"(1", false, 4},
        {"(1))", false, 1},
    };
    for (auto& c : cases) {
        int16_t error = -1;
        double v = c.flat ? Expr(c.text, &error) : Expression(c.text, &error);
        EXPECT_EQ(error, c.code) << c.text;
        // A failure yields 0.0, which is also a valid result, so callers have to look at the error
        // word.
        EXPECT_EQ(v, 0.0) << c.text;
    }
    EXPECT_EQ(Expr("1+1", nullptr), 2.0);  // the error word may be NULL
    int16_t error = -1;
    // Empty text counts as zero without an error, unlike a leading space, which gives code 1.
    EXPECT_EQ(Expr("", &error), 0.0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Expr("3 > 2", &error), -1.0);
    EXPECT_EQ(Expression("true", &error), -1.0);
}

TEST_F(Expressions, LongNumbersAreRefusedNotOverrun) {
    int16_t error = -1;
    std::string digits(300, '1');
    EXPECT_EQ(Expr(digits.c_str(), &error), 0.0);
    EXPECT_EQ(error, 5);
    // 201 characters pass and 300 are refused; the exact limit between them is not fixed by this
    // test.
    std::string ok = std::string(200, '0') + "7";
    EXPECT_EQ(Expr(ok.c_str(), &error), 7.0);
    EXPECT_EQ(error, 0);
    // The product inside the bracket would be 1e600, past the range of a double.
    EXPECT_EQ(Expression("(1e+300*1e+300)", &error), 0.0);  // an infinite bracket value
    EXPECT_NE(error, 0);
}

TEST_F(Expressions, RandomExpressionsEvaluate) {
    MTRandomise(11);
    for (int flag : {0, 1}) {
        for (int i = 0; i < 200; i++) {
            std::string text = take(TestExpression(flag));
            ASSERT_FALSE(text.empty());
            if (flag) {
                EXPECT_EQ(text[0], '(');
            }
            int16_t error = -1;
            Expression(text.c_str(), &error);
            // Codes 2 and 8 come from the values drawn, such as a zero divisor. Codes for bad
            // syntax like 1, 3 or 4 would mean that the generator and the evaluator disagree on
            // the grammar.
            EXPECT_TRUE(error == 0 || error == 2 || error == 8) << text << " gave " << error;
        }
    }
}
