/*
 * Checks infix expressions from three sides: the values they give, the reports they leave on
 * failure, and the nested prefix commands they are decomposed into. Text goes in by one of two
 * routes: expr hands it unsubstituted to the command handler, while run evaluates a whole script,
 * so the evaluator substitutes first. Both return the code together with the result, and error
 * messages are read back from a script variable. The larger tables feed parameterised suites.
 * Folding and compiling are governed by global switches, which the tests that change them set back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/eval.h"
#include "core/expr.h"
#include "core/expr_functions.h"
#include "core/interp.h"
#include "core/options.h"
#include "core/startup.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// retcode N ?value?: leaves value and returns code N (the control-flow words are not needed here).
int cmd_retcode(moxelInterp* interp, int argc, char** argv, void*) {
    moxelSetResult(interp, argc > 2 ? argv[2] : "", 0);
    // The value is set whatever the code is, so one bracket can supply an operand and a status
    // together: "[retcode 4 3] + 1" has the operand 3 and the code 4.
    return argc > 1 ? atoi(argv[1]) : 0;
}

// Holds the result as a copy, so one outcome can be kept and compared after another evaluation has
// replaced the interpreter's result.
struct Outcome {
    int code;
    std::string result;
};

class ExprTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        // Added after the base SetUp, because registering needs an interpreter that is ready.
        moxelRegisterCommand(&interp, "retcode", cmd_retcode, nullptr, 0);
    }

    // Hides the base class function of the same name, which is why expr has to call
    // InterpFixture::run by its full name.
    Outcome run(const std::string& script) {
        int code = eval(script);
        return {code, result()};
    }
    // The value of expr with text as its one (braced) word.
    Outcome expr(const std::string& text) {
        // No evaluator pass happens first, so "$x" reaches the expression code as written, just as
        // if the script had put it in braces.
        int code = InterpFixture::run(moxelCommandExpr, {"expr", text});
        return {code, result()};
    }
    // A variable as the evaluator reads it.
    std::string var(const char* name) {
        char* value = nullptr;
        if (!g_eval_hooks.var_value || g_eval_hooks.var_value(&interp, name, &value) != 0) return "<none>";
        std::string out = value ? value : "";
        // The hook gives the caller its own copy, which has to be released here; free accepts a
        // null pointer.
        free(value);
        return out;
    }
    std::string error_msg() { return var("::errorMsg"); }
};

struct ValueCase {
    const char* text;
    const char* expected;
};

// Some rules behind the expected values: ">>" shifts in zeros, so -8 >> 1 is 9223372036854775804,
// and shifting by 64 gives 0. Equal levels group from the left even for powers, so 2 ** 3 ** 2 is
// 8 ** 2 = 64. A leading minus means "0 -", so -2**2 is 0 - 4 = -4. A condition of 0.5 counts as
// false.
class ExprValue : public ExprTest, public ::testing::WithParamInterface<ValueCase> {};

std::string value_name(const ::testing::TestParamInfo<ValueCase>& info) {
    // The index keeps two cases apart whose spelled texts come out the same, since test names
    // within a suite must be unique.
    return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.text)});
}

// The function table fixes how numbers are rounded: int and wide go down, so int(-2.5) is -3,
// while fix and integral go toward zero and fix(-2.5) is -2. round takes halves away from zero.
// div(1,0) gives 0, although the "/" operator treats an integer division by zero as an error.
// Arguments may be expressions, so max(1,2+3) compares 1 with 5.
TEST_P(ExprValue, MatchesOracle) {
    Outcome o = expr(GetParam().text);
    EXPECT_EQ(o.code, MOXEL_OK) << GetParam().text << " -> " << o.result;
    EXPECT_EQ(o.result, GetParam().expected) << GetParam().text;
}

// Expected values computed independently (Python: 64-bit wrap, truncating division, "%.15f").
INSTANTIATE_TEST_SUITE_P(Arithmetic, ExprValue, ::testing::Values(
    ValueCase{"9223372036854775807 + 1", "-9223372036854775808"},
    ValueCase{"-9223372036854775807 - 3", "9223372036854775806"},
    ValueCase{"4294967296 * 4294967296", "0"},
    ValueCase{"3037000500 * 3037000500", "-9223372036709301616"},
    ValueCase{"-7 / 2", "-3"}, ValueCase{"7 / -2", "-3"}, ValueCase{"-7 % 2", "-1"}, ValueCase{"7 % -2", "1"},
    ValueCase{"1 << 62", "4611686018427387904"}, ValueCase{"1 << 63", "-9223372036854775808"},
    ValueCase{"3 << 63", "-9223372036854775808"}, ValueCase{"-8 >> 1", "9223372036854775804"},
    ValueCase{"1 << 64", "0"}, ValueCase{"2 ** 62", "4611686018427387904"},
    ValueCase{"3 ** 40", "-6289078614652622815"},
    ValueCase{"1.5 + 1", "2.500000000000000"}, ValueCase{"7.5 % 2", "1.500000000000000"},
    ValueCase{"1 / 4.0", "0.250000000000000"}, ValueCase{"0.1 + 0.2", "0.300000000000000"},
    ValueCase{"1.0 / 3", "0.333333333333333"}, ValueCase{"-1.5 * 2", "-3.000000000000000"},
    ValueCase{"2 ** 0.5", "1.414213562373095"}),
    value_name);

// One order for every infix path; equal levels left to right; a leading "-" is "0-".
INSTANTIATE_TEST_SUITE_P(Precedence, ExprValue, ::testing::Values(
    ValueCase{"1+2*3", "7"}, ValueCase{"2*3+4*5", "26"}, ValueCase{"1+5%3", "3"}, ValueCase{"1<2*3", "1"},
    ValueCase{"2*3**2", "18"}, ValueCase{"-2**2", "-4"}, ValueCase{"2 ** 3 ** 2", "64"},
    ValueCase{"10-2*3-1", "3"}, ValueCase{"100 - 10 - 1", "89"}, ValueCase{"1 + 2 * 3 - 4 / 2", "5"},
    ValueCase{"1 << 2 + 1", "8"}, ValueCase{"1 + 2 << 1", "6"}, ValueCase{"6 & 3 | 8", "10"},
    ValueCase{"6 | 3 & 1", "7"}, ValueCase{"5 ^ 1 & 3", "4"}, ValueCase{"6 ^ 3 | 1", "5"},
    ValueCase{"1 < 2 == 1", "1"}, ValueCase{"3 > 2 > 1", "0"}, ValueCase{"1 || 0 && 0", "1"},
    ValueCase{"0 && 1 || 1", "1"}, ValueCase{"1&&0||1", "1"}, ValueCase{"(1+2)*3", "9"},
    ValueCase{"2 * -3", "-6"}, ValueCase{"-3 * -3", "9"}, ValueCase{"1 - -1", "2"}, ValueCase{"1--2", "3"},
    ValueCase{"1+-2", "-1"}, ValueCase{"1-+2", "-1"}, ValueCase{"1++2", "3"}, ValueCase{"-5", "-5"},
    ValueCase{"-(2+3)", "-5"}, ValueCase{"+5", "5"}, ValueCase{"!0", "1"}, ValueCase{"~0", "-1"},
    ValueCase{"!1 + 1", "1"}, ValueCase{"-1.5", "-1.500000000000000"},
    ValueCase{"1 ? 2 : 3", "2"}, ValueCase{"0.5 ? 2 : 3", "3"}, ValueCase{"0 ? 1 : 0 ? 2 : 3", "3"},
    ValueCase{"1 ? 0 ? 7 : 8 : 9", "8"}, ValueCase{"1 < 2 ? 1 + 1 : 5", "2"},
    // Word comparisons stay operands here; juxtaposed values are joined.
    ValueCase{"1 eq 1", "1 eq 1"}, ValueCase{"1 2", "1 2"}, ValueCase{"1+2 3*4", "3 12"},
    ValueCase{"", "{}"}, ValueCase{"{}", "{}"}, ValueCase{"{a b}", "a b"}, ValueCase{"\"x y\" == {x y}", "1"},
    ValueCase{"abc", "abc"}),
    value_name);

// Each function against the oracle; reals in fixed notation with 15 decimals.
INSTANTIATE_TEST_SUITE_P(Functions, ExprValue, ::testing::Values(
    ValueCase{"sqrt(2)", "1.414213562373095"}, ValueCase{"sin(1)", "0.841470984807897"},
    ValueCase{"cos(0.5)", "0.877582561890373"}, ValueCase{"tan(1)", "1.557407724654902"},
    ValueCase{"atan(1)", "0.785398163397448"}, ValueCase{"exp(1)", "2.718281828459045"},
    ValueCase{"log(10)", "2.302585092994046"}, ValueCase{"log10(2)", "0.301029995663981"},
    ValueCase{"abs(-2.5)", "2.500000000000000"}, ValueCase{"ceil(1.2)", "2.000000000000000"},
    ValueCase{"floor(-1.2)", "-2.000000000000000"}, ValueCase{"acos(0.5)", "1.047197551196598"},
    ValueCase{"asin(0.5)", "0.523598775598299"}, ValueCase{"cosh(1)", "1.543080634815244"},
    ValueCase{"sinh(1)", "1.175201193643801"}, ValueCase{"tanh(0.5)", "0.462117157260010"},
    ValueCase{"degrees(1)", "57.295779514719953"}, ValueCase{"double(3)", "3.000000000000000"},
    ValueCase{"sqr(1.5)", "2.250000000000000"}, ValueCase{"fraction(2.75)", "0.750000000000000"},
    ValueCase{"fraction(-2.75)", "-0.750000000000000"}, ValueCase{"hypot(3,4)", "5.000000000000000"},
    ValueCase{"fmod(7.5,2)", "1.500000000000000"}, ValueCase{"fmod(-7.5,2)", "-1.500000000000000"},
    ValueCase{"pow(2,10)", "1024.000000000000000"}, ValueCase{"pow(2,0.5)", "1.414213562373095"},
    ValueCase{"max(1,2.5)", "2.500000000000000"}, ValueCase{"min(1,2.5)", "1.000000000000000"},
    ValueCase{"div(1,4)", "0.250000000000000"}, ValueCase{"div(1,0)", "0.000000000000000"},
    ValueCase{"mul(1.5,3)", "4.500000000000000"}, ValueCase{"SQRT(16)", "4.000000000000000"},
    ValueCase{"max(1,2+3)", "5.000000000000000"}, ValueCase{"round(3.14159,2)", "3.14"},
    ValueCase{"round(2.5)", "3"}, ValueCase{"round(-2.5)", "-3"}, ValueCase{"round(2.5,-1)", "3"},
    ValueCase{"int(-2.5)", "-3"}, ValueCase{"int(2.9)", "2"}, ValueCase{"wide(-0.5)", "-1"},
    ValueCase{"fix(-2.5)", "-2"}, ValueCase{"integral(-3.7)", "-3"}, ValueCase{"sgn(-4)", "-1"},
    ValueCase{"sgn(0)", "0"}, ValueCase{"fib(10)", "55"}, ValueCase{"incr(9223372036854775807)", "-9223372036854775808"},
    ValueCase{"decr(0)", "-1"}, ValueCase{"bool(TRUE)", "1"}, ValueCase{"bool(0.5)", "0"}, ValueCase{"bool(yes)", "0"},
    ValueCase{"int(-1e300)", "-1"},  // "1e300" is no real text to the operators: 0 - 1
    ValueCase{"fix(1e300)", "9223372036854775807"},
    ValueCase{"double(1e20)", "100000000000000000000.000000000000000"},
    ValueCase{"sqrt(16) + 1", "5.000000000000000"}),
    value_name);

TEST_F(ExprTest, SubstitutesOperandsOnceAndNeverRunsData) {
    // The braces store the bracket and the dollar as plain text. If a later expression ran the
    // value of y as code, n would no longer be 0, which is what the check on n below detects.
    run("set x 5; set a(k) 3; set n 0; set y {[incr n]}; set z {$x}");
    EXPECT_EQ(expr("$x").result, "5");
    EXPECT_EQ(expr("x").result, "5");  // a bare name standing alone reads as the variable
    EXPECT_EQ(expr("$x*2+1").result, "11");
    EXPECT_EQ(expr("$a(k) * 2").result, "6");
    EXPECT_EQ(expr("${x} + $::x").result, "10");
    EXPECT_EQ(expr("\"v$x\" == {v5}").result, "1");
    // Substituted values are operands, never code or operators.
    EXPECT_EQ(expr("$y == \"x\"").result, "0");
    EXPECT_EQ(expr("$y").result, "[incr n]");
    EXPECT_EQ(expr("$z").result, "$x");
    EXPECT_EQ(var("n"), "0");
    run("set w {1 + 1}");
    EXPECT_EQ(expr("$w == {1 + 1}").result, "1");
    // Unbraced words are substituted by the evaluator first, as the writer asked for.
    EXPECT_EQ(run("expr $x+1").result, "6");
}

TEST_F(ExprTest, BracketsRunOnceEachInTextOrder) {
    run("set n 0; set log {}");
    // The multiplication binds tighter than the plus, yet the brackets run from left to right
    // before any operator is applied, so log reads "ab". The value itself is not checked, only the
    // code and the side effects.
    Outcome o = expr("[append log a][incr n] + [append log b][incr n] * 0");
    EXPECT_EQ(o.code, MOXEL_OK);
    EXPECT_EQ(var("n"), "2");
    EXPECT_EQ(var("log"), "ab");
    // No short-circuit: both sides' commands run.
    run("set n 0");
    EXPECT_EQ(expr("0 && [incr n]").result, "0");
    EXPECT_EQ(var("n"), "1");
    // The bracket's result is used as an operand: 3 + 1 = 4.
    EXPECT_EQ(expr("[retcode 0 3]+1").result, "4");
}

TEST_F(ExprTest, OnlyTheChosenBranchIsComputed) {
    run("set d 0; set n 0");
    // With d at 0 the first branch would divide by zero and fail, so an MOXEL_OK here proves that
    // it was not computed.
    Outcome o = expr("$d != 0 ? 10 / $d : -1");
    EXPECT_EQ(o.code, MOXEL_OK);
    EXPECT_EQ(o.result, "-1");
    // Brackets of the other branch still run (once, before the operators).
    EXPECT_EQ(expr("1 ? 2 : [incr n]").result, "2");
    EXPECT_EQ(var("n"), "1");
    // The chosen branch is a value, not a script.
    run("set s {exit 9}");
    EXPECT_EQ(expr("1 ? $s : 0").result, "exit 9");
}

TEST_F(ExprTest, HugeRealsBecomeIntegersWithoutOverflow) {
    // The values go in through variables because the operators do not read "1e300" in expression
    // text as a real. -1e999 is beyond the range of a double. A plain cast of such numbers to 64
    // bits is undefined in C++, so the conversions have to stop at the smallest integer,
    // -9223372036854775808.
    run("set big -1e300; set nan -1e999");
    EXPECT_EQ(expr("int($big)").result, "-9223372036854775808");
    EXPECT_EQ(expr("wide($big)").result, "-9223372036854775808");
    EXPECT_EQ(expr("fix($big)").result, "-9223372036854775808");
    EXPECT_EQ(expr("int($nan)").result, "-9223372036854775808");
}

TEST_F(ExprTest, AssignmentOperatorsReachTheirCommands) {
    run("set x 2");
    // On the left of an assignment the bare x is a name and not its value. The operator stores the
    // new value and also returns it: 2 + 3 = 5.
    EXPECT_EQ(expr("x += 3").result, "5");
    EXPECT_EQ(var("x"), "5");
    EXPECT_EQ(expr("x = 1 + 2").result, "3");
    EXPECT_EQ(var("x"), "3");
}

// A failure is reported in two places: the command's result and the ::errorMsg variable. The cases
// check both, because some failures leave a message in neither or in just one of them.
struct ErrorCase {
    const char* text;
    const char* result;  // expected result text
    const char* message; // part of ::errorMsg; "" when none is stored
};

class ExprError : public ExprTest, public ::testing::WithParamInterface<ErrorCase> {};

std::string error_name(const ::testing::TestParamInfo<ErrorCase>& info) {
    return moxel_test::param_name(info.index, {moxel_test::spelled(info.param.text)});
}

TEST_P(ExprError, FailsWithItsReport) {
    // Cleared first, so that a message left by an earlier failure cannot satisfy the search or
    // spoil a case that expects none.
    run("set ::errorMsg {}");
    Outcome o = expr(GetParam().text);
    EXPECT_EQ(o.code, MOXEL_ERROR) << GetParam().text;
    EXPECT_EQ(o.result, GetParam().result) << GetParam().text;
    std::string msg = error_msg();
    // A given message is searched for as a part of the stored one, so a case may leave out the
    // location and the line end. An empty message is strict: nothing at all may have been stored.
    if (*GetParam().message)
        EXPECT_NE(msg.find(GetParam().message), std::string::npos) << GetParam().text << ": " << msg;
    else
        EXPECT_EQ(msg, "") << GetParam().text;
}

// The general result text; the details go to ::errorMsg. Each case in the table below leaves it
// except "1---2", whose result is empty.
const char* const kFailed = "Error found in expr. Check expression arguments";

// A bracket that returns a break code fails with a report naming the code. One that returns a
// continue code also fails here, but without a message, whereas moxelExprEval passes that code to
// its caller, as EngineInterface shows.
INSTANTIATE_TEST_SUITE_P(Reports, ExprError, ::testing::Values(
    ErrorCase{"1---2", "", "expr: Improper combination of + or - in '1---2' at level 0 in root"},
    ErrorCase{"sqrt(-4)", kFailed, "sqrt(-4): Domain error at level 0 in root"},
    // A failing function fails the expression instead of leaving a wrong value behind.
    ErrorCase{"1 + sqrt(-4)", kFailed, "Domain error"},
    ErrorCase{"(1+2", kFailed, ""},
    ErrorCase{"1 +", kFailed, "expr@3479: Missing operand at '+' (arity 2) at level 0 in root"},
    ErrorCase{"* 2", kFailed, "Missing operand at '*'"},
    ErrorCase{"1 ? 2", kFailed, "Missing operand at '?'"},
    ErrorCase{"()", kFailed, "expr: Empty expression at level 0 in root"},
    ErrorCase{"1 @ 2", kFailed, "expr: Unhandled operator '@' arity '0' at level 0 in root"},
    ErrorCase{"1 %= 2", kFailed, "expr: Unhandled operator '%=' arity '2'"},
    ErrorCase{"\"abc", kFailed, "expr: Failed to decompose expression '\"abc' at level 0 in root"},
    ErrorCase{"7 / 0", kFailed, "Integer division by zero"},
    ErrorCase{"$nosuch + 1", kFailed, "nosuch"},
    ErrorCase{"nofunc(1)", kFailed, ""},
    ErrorCase{"[retcode 3] + 1", kFailed, "expr@3461: Code 3 (break) returned from sub-expression 'retcode 3'"},
    ErrorCase{"[retcode 4 1] + 1", kFailed, ""},
    ErrorCase{"pow(2,1001)", kFailed, "Error: RValue overflow - pow(2,1001) at level 0 in root"}),
    error_name);

TEST_F(ExprTest, HostileDepthFailsCleanly) {
    // Nested parentheses must end in an error with a message rather than exhaust the stack.
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    Outcome o = expr(deep);
    EXPECT_EQ(o.code, MOXEL_ERROR);
    EXPECT_NE(error_msg().find("nested too deeply"), std::string::npos);
    std::string chain = "1";
    // A flat chain also uses up depth, since each plus takes the whole sum before it as its left
    // operand. 3000 of them are refused, while the 500 below must work and give 1 + 500 = 501.
    for (int i = 0; i < 3000; ++i) chain += "+1";
    EXPECT_EQ(expr(chain).code, MOXEL_ERROR);
    std::string ok = "1";
    for (int i = 0; i < 500; ++i) ok += "+1";
    EXPECT_EQ(expr(ok).result, "501");
}

TEST_F(ExprTest, TextIsCompiledOnceAndReused) {
    // The counts below are exact, so the cache must start empty; a text compiled by an earlier
    // test would be counted as a hit.
    moxelExprCacheClear();
    run("set n 100; set i 0");
    for (int k = 0; k < 50; ++k) EXPECT_EQ(expr("$i < $n").result, "1");
    run("set i 200");
    // The same text now has to give another answer, so what is cached is the compiled form and not
    // the values of the variables.
    EXPECT_EQ(expr("$i < $n").result, "0");
    moxelExprCacheStats stats;
    moxelExprCacheStatsGet(&stats);
    EXPECT_EQ(stats.compiles, 1u);
    // 51 evaluations of one text: the first compiles it, the other 49 in the loop and the one
    // after i changed find it in the cache.
    EXPECT_EQ(stats.hits, 50u);
}

TEST_F(ExprTest, EngineInterface) {
    char* value = nullptr;
    // Set to 0 before the call, so that a code left by an earlier command is not taken for the
    // status of this expression.
    interp.last_code = 0;
    EXPECT_EQ(moxelExprEval(&interp, "2*[set q 4]", &value), MOXEL_OK);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "8");
    // A value pointer already set is refused and left alone.
    EXPECT_EQ(moxelExprEval(&interp, "1", &value), MOXEL_ERROR);
    EXPECT_STREQ(value, "8");
    free(value);
    // The pointer must be null again before the next call, because a set one is refused; the old
    // text has just been freed.
    value = nullptr;
    interp.last_code = 0;
    // A bracketed command's continue code stands as the status, beside the value.
    EXPECT_EQ(moxelExprEval(&interp, "[retcode 4 3] + 1", &value), MOXEL_CONTINUE);
    EXPECT_STREQ(value, "4");
    EXPECT_EQ(interp.last_code, MOXEL_CONTINUE);
    free(value);
    // The cast makes a literal fit the parameter, so the check may move the pointer but must not
    // write to the text. Three signs in a row are rejected, yet a blank breaks the run, so "- --"
    // passes, and signs inside braces are plain text.
    char* text = const_cast<char*>("1 - -- 2");
    EXPECT_EQ(moxelCheckOperators(&text), 0);
    text = const_cast<char*>("{---} + 1");
    EXPECT_EQ(moxelCheckOperators(&text), 0);
    text = const_cast<char*>("1 +-+ 2");
    EXPECT_EQ(moxelCheckOperators(&text), 1);
}

TEST_F(ExprTest, ClassifiesOperators) {
    // length counts the characters used up in the text, not those of the operator: " *=1" gives 3
    // with its blank, and "+-1" folds two signs into one minus and gives 2. For "--1" just the
    // first minus is taken, which leaves the second as the sign of the operand. The arity is the
    // number of operands, 3 for the question mark.
    struct { const char* text; const char* op; int length; int arity; } cases[] = {
        {"**2", "**", 2, 2}, {" *=1", "*=", 3, 2}, {"+-1", "-", 2, 2}, {"--1", "-", 1, 2}, {"++1", "+", 1, 2},
        {"&&1", "&&", 2, 2}, {"<=", "<=", 2, 2}, {"!x", "!", 1, 1}, {"!=", "!=", 2, 2}, {"?", "?", 1, 3},
        {"~", "~", 1, 1}, {"eq 1", "eq", 2, 2}, {"GE\t1", "GE", 2, 2},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that text left by a longer operator cannot hide a missing
        // terminator.
        char op[8] = {};
        int length = 0;
        ASSERT_NE(moxelClassifyOperator(c.text, op, &length), nullptr) << c.text;
        EXPECT_STREQ(op, c.op) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(moxelIsOperatorStart(op), c.arity) << c.text;
    }
    char op[8];
    int length;
    // A word operator has to end where the word ends: "eq 1" is one, "eqx" is not.
    EXPECT_EQ(moxelClassifyOperator("eqx", op, &length), nullptr);
    EXPECT_EQ(moxelClassifyOperator("5", op, &length), nullptr);
}

// ---- funct, arity, explain, calc, content --------------------------------------------------------

TEST_F(ExprTest, FunctAndArity) {
    // A wrong number of arguments does not fail the command: "funct max 1" returns 0 with a zero
    // value, and the complaint goes to ::errorMsg alone. arity answers -1 for an unknown name and
    // is case-sensitive, so "MAX" is unknown to it although an expression accepts "SQRT(16)". The
    // range 5 to 5 makes the random function predictable.
    struct { const char* script; int code; const char* result; } cases[] = {
        {"funct sqrt 16", 0, "4.000000000000000"}, {"funct sqrt -1", 1, ""}, {"funct foo 1", 1, ""},
        {"funct int -2.5", 0, "-3"}, {"funct int 2.9", 0, "2"}, {"funct fix -2.5", 0, "-2"},
        {"funct integral -3.7", 0, "-3"}, {"funct round 3.14159 2", 0, "3.14"}, {"funct round 2.5", 0, "3"},
        {"funct div 1 0", 0, "0.000000000000000"}, {"funct pow 2 1001", 1, ""},
        {"funct max 1", 0, "0.000000000000000"}, {"funct max 1 2+3", 0, "5.000000000000000"},
        {"funct bool TRUE", 0, "1"}, {"funct bool 0.5", 0, "0"}, {"funct bool yes", 0, "0"},
        {"funct rnd 5 5", 0, "5"}, {"funct srand 7", 0, "0"}, {"funct sqrt", 0, "0.000000000000000"},
        {"arity max", 0, "2"}, {"arity MAX", 0, "-1"}, {"arity nothing", 0, "-1"}, {"arity rand", 0, "0"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.script);
        EXPECT_EQ(o.code, c.code) << c.script;
        EXPECT_EQ(o.result, c.result) << c.script;
    }
    run("funct sqrt -1");
    // The whole message is compared here, including the carriage return and line feed that end
    // each stored report.
    EXPECT_EQ(error_msg(), "sqrt(-1): Domain error at level 0 in root\r\n");
    run("funct foo 1");
    EXPECT_EQ(error_msg(), "funct: foo is not a funct at level 0 in root\r\n");
    run("funct max 1");
    EXPECT_EQ(error_msg(), "function: Error, wrong # of args (1) for 'max' at level 0 in root\r\n");
    run("funct sqrt 1 2");
    EXPECT_EQ(error_msg(), "Error: Wrong number of arguments (2) for function 'sqrt' at level 0 in root\r\n");
    // An empty argument is an error of its own, and the report shows the gap as "max(,2)".
    run("funct max {} 2");
    EXPECT_EQ(error_msg(), "Error: Improper argument for function max(,2) at level 0 in root\r\n");
    Outcome r = run("funct rand");
    ASSERT_EQ(r.code, 0);
    double v = atof(r.result.c_str());
    EXPECT_TRUE(v >= 0.0 && v < 1.0) << r.result;
    // One digit, the point and fifteen decimals make 17 characters.
    EXPECT_EQ(r.result.size(), 17u);
}

TEST_F(ExprTest, ExplainShowsTheDecomposition) {
    // Expressions with dollars or blanks are braced so that the evaluator leaves them for explain.
    // Both branches of a ternary become braced scripts, which lets the operator run just one of
    // them. A minus before a number joins it as in -3, but before a variable it becomes a
    // subtraction from 0.
    struct { const char* words; const char* shown; } cases[] = {
        {"1+2*3", "[+ 1 [* 2 3]]"},
        {"{$a > 0 ? 1 : 2}", "[? [> $a 0] {K 1} {K 2}]"},
        {"{max(1,2)+3}", "[+ [funct max 1 2] 3]"},
        {"{1 eq 1}", "[eq 1 1]"},
        {"{!$x}", "[! $x]"},
        {"{-2**2}", "[- 0 [** 2 2]]"},
        {"{2*-3}", "[* 2 -3]"},
        {"{2*-$x}", "[* 2 [- 0 $x]]"},
        {"{1<2*3}", "[< 1 [* 2 3]]"},
        {"{$a lt $b && $c ge 2}", "[&& [lt $a $b] [ge $c 2]]"},
        {"{[llength $l] + {a b}}", "[+ [llength $l] {a b}]"},
        {"{x = 1 + 2}", "[= x [+ 1 2]]"},
        {"{rand()}", "[funct rand]"},
        {"{1, 2+3}", "1 [+ 2 3]"},
    };
    for (const auto& c : cases) {
        Outcome o = run(std::string("explain ") + c.words);
        EXPECT_EQ(o.code, 0) << c.words;
        EXPECT_EQ(o.result, c.shown) << c.words;
    }
    EXPECT_EQ(g_constant_folding, 1);  // switched back after every explain
    EXPECT_EQ(run("explain 1---2").code, MOXEL_ERROR);
    EXPECT_EQ(run("explain {(1}").code, MOXEL_ERROR);
}

TEST_F(ExprTest, CalcEvaluatesTheDecomposition) {
    run("set a 5; set s abc");
    // The words of calc are taken together as one expression, so "calc 1 + 2" needs no braces.
    // Functions still give reals, which is why max(1,7) prints with fifteen decimals while 1+2*3
    // stays an integer.
    struct { const char* script; const char* result; } cases[] = {
        {"calc 1+2*3", "7"}, {"calc 1 + 2", "3"}, {"calc $a*2", "10"}, {"calc {$s eq \"abc\"}", "1"},
        {"calc {$a > 2 ? 10 : 20}", "10"}, {"calc max(1,7)", "7.000000000000000"}, {"calc -5", "-5"},
        {"calc 2*3**2", "18"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.script);
        EXPECT_EQ(o.code, 0) << c.script;
        EXPECT_EQ(o.result, c.result) << c.script;
    }
    run("set r untouched; setresult untouched");
    EXPECT_EQ(run("calc").code, 0);
    // Folding reports its failure; a failing evaluation passes its code on.
    EXPECT_EQ(run("calc 1/0").code, MOXEL_ERROR);
    // Both operands are constants, so the division is tried while folding and its failure is
    // reported as one of decomposition, not as a division by zero.
    EXPECT_EQ(error_msg(), "calc: (Runtime) Failed to decompose expression '1/0'\r\n");
    EXPECT_EQ(run("calc $a/0").code, MOXEL_ERROR);
    EXPECT_EQ(run("calc 1---2").code, MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "calc: (Runtime) Improper combination of + or - in '1---2'\r\n");
}

TEST_F(ExprTest, DecomposerInterface) {
    char* out = nullptr;
    // Empty text counts as a success but produces nothing, so the caller must be ready for a null
    // pointer along with code 0.
    EXPECT_EQ(decompose_expression("", &out, nullptr), 0);
    EXPECT_EQ(out, nullptr);
    // The quotes around the whole text are dropped and the constant sum is folded, so the output
    // is the value 3 and not a command.
    EXPECT_EQ(decompose_expression("\"1+2\"", &out, nullptr), 0);
    EXPECT_STREQ(out, "3");
    free(out);
    out = nullptr;
    // The preprocessor marks ternary colons with byte 5.
    g_constant_folding = 0;
    // The blank after the byte also ends the hex escape in this literal; a hex digit directly
    // behind it would become part of the escape.
    EXPECT_EQ(decompose_expression("$a ? 1 \x05 $::b", &out, nullptr), 0);
    // Switched back before the checks, so the calls that follow fold constants again.
    g_constant_folding = 1;
    EXPECT_STREQ(out, "[? $a {K 1} {K $::b}]");
    free(out);
    out = nullptr;
    // A failure returns 1 and leaves the pointer null, so there is nothing to free.
    EXPECT_EQ(decompose_expression("(1", &out, nullptr), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(moxelExprIsFoldable("[+ 1 [funct sqrt 2]]"), 1);
    EXPECT_EQ(moxelExprIsFoldable("[+ $a 1]"), 0);
    // A random number must not be folded, or each later use of the text would repeat the first
    // value. The same goes for anything that contains a variable, as in the check before this one.
    EXPECT_EQ(moxelExprIsFoldable("[funct rand]"), 0);
    EXPECT_EQ(moxelHasTopLevelComma("max(1,2)"), 0);
    EXPECT_EQ(moxelHasTopLevelComma("1,max(1,2)"), 1);
    char** parts = nullptr;
    // The empty argument between the two commas is dropped and the comma inside the parentheses
    // does not split, so the parts are "a", "max(1,2)" and "b".
    int n = moxelSplitFunctionArgs("a,,max(1,2),b", &parts, ',');
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(parts[1], "max(1,2)");
    free_string_array(&parts, n);
}

TEST_F(ExprTest, Content) {
    // Pairs are matched by nesting, so the first opener in "f(a(b)c)" ends at the last parenthesis
    // and gives "a(b)c". Where the opener and closer are the same character, the next occurrence
    // closes, and "a|b|c" gives "b".
    struct { const char* script; const char* result; } cases[] = {
        {"content {a[b[c]]d} {[} {]}", "b[c]"}, {"content abc ( )", "abc"}, {"content x<y>z < >", "y"},
        {"content {f(a(b)c)} ( )", "a(b)c"}, {"content {()} ( )", "()"}, {"content a ( )", ""},
        {"content x<>z < >", ""}, {"content {a|b|c} | |", "b"},
    };
    for (const auto& c : cases) {
        Outcome o = run(c.script);
        EXPECT_EQ(o.code, 0) << c.script;
        EXPECT_EQ(o.result, c.result) << c.script;
    }
    run("set t {<in>}");
    // With -var the text comes from the variable t, and the first word is not looked at.
    EXPECT_EQ(run("content ignored < > -var t").result, "in");
    EXPECT_EQ(run("content ignored < > -var missing").code, MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "content: Variable 'missing' not found at level 0 in root\r\n");
}

}  // namespace

// Reals go from operator to operator as numbers: every chain gives what the operator commands
// give when each one's text is handed to the next, for operands of every size and sign.
TEST_F(ExprTest, RealChainsGiveWhatTheOperatorCommandsGive) {
    moxel_test::ConsoleCapture console;  // the reports of divisions by zero
    console.start();
    // Chosen to expose differences in rounding: zeros of both signs, neighbours of 8 in the last
    // printed digit, a number above the 64-bit range, and 9007199254740993, which a double cannot
    // hold exactly. A tiny value such as 0.000000000000000123 prints as zero with fifteen
    // decimals, so the commands would hand it on as zero and the expression must do likewise.
    const char* operands[] = {"0.1", "-2.75", "3", "-7", "0", "0.0", "-0.0", "-0.000000000000000", "2.5",
                              "7.999999999999999", "8.000000000000001", "12345.678901234567", "0.000000000000000123",
                              "100000000000000000000.0", "-3000000000.5", "1.0000076293945312", "0.333333333333333",
                              "4.0000000000000005", "0.1234567890123455", "9007199254740993.0", ".5", "-5."};
    const char* ops[] = {"+", "-", "*", "/", "%", "**", "<", ">=", "==", "!=", "&&", "||"};
    // A fixed start value makes each run draw the same combinations, so a failure can be repeated.
    uint64_t state = 7;
    auto pick = [&state](size_t n) {
        // An xorshift generator. Its state must not be 0, because shifts and exclusive-ors of 0
        // would give 0 for good.
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return static_cast<size_t>(state % n);
    };
    // The real paths, and with the shortcuts off the general evaluation alone.
    uint16_t compile = g_moxel_compile;
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds keep the configured setting and even rounds switch the shortcuts off, so both
        // ways of evaluating are held to the same reference.
        g_moxel_compile = i % 2 ? compile : 0;
        std::string a = operands[pick(std::size(operands))], b = operands[pick(std::size(operands))],
                    c = operands[pick(std::size(operands))];
        // The last operator is drawn from the first four, the arithmetic ones, so the outcome of
        // the second, which may be a comparison or a remainder, always feeds into a sum, product
        // or quotient.
        std::string op1 = ops[pick(std::size(ops))], op2 = ops[pick(std::size(ops))], op3 = ops[pick(4)];
        // ((a op1 b) op2 c) op3 a, the operands read from variables, and the same through the commands.
        ASSERT_EQ(run("set a " + a + "; set b " + b + "; set c " + c).code, 0);
        std::string chain = "(($a " + op1 + " $b) " + op2 + " $c) " + op3 + " $a";
        // The same calculation as nested prefix commands, from the inside out: with +, * and - it
        // reads "- [* [+ a b] c] a", with the values written in. Each bracket passes its result on
        // as text, and that is the rounding which the expression has to reproduce.
        Outcome want = run(op3 + " [" + op2 + " [" + op1 + " " + a + " " + b + "] " + c + "] " + a);
        Outcome got = expr(chain);
        ASSERT_EQ(got.code, want.code) << chain << " with " << a << ", " << b << ", " << c;
        // When the commands fail, matching codes are enough; the result texts are compared for
        // successful chains alone.
        if (want.code == 0) {
            ASSERT_EQ(got.result, want.result) << chain;
        }
    }
    // The switch is global, so the configured value goes back for the tests that follow.
    g_moxel_compile = compile;
}
