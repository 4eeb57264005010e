/*
 * Checks the flow commands mostly by running whole scripts, while the helpers that judge a
 * condition text and split a case list are called directly. The table rows share one test body: it
 * empties t, runs the script and compares the returned code and the final t, which traces which
 * bodies ran and in what order. Each test starts with g_flow_via_eval at 1, where a condition such
 * as {< $i 3} is itself a script whose result is judged. The expression tests set it to 0 and
 * write {$i < 3} instead. The closing tests look at the codes and results that leave a program,
 * and at the single-step flag.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "commands/options_help.h"
#include "core/control.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/jumps.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// ---- Truth of a condition text ------------------------------------------------------------------

TEST(ZeroText, OnlyZerosDotsAndSignsAreFalse) {
    // The text is judged by its characters, not by its value as a number: "+-.0" is no number and
    // still false, while " 0" is true because of its blank and "0x0" because of its x. Empty text
    // counts as zero.
    for (const char* t : {"", "0", "0.0", "-0", ".", "+-.0", "000"}) EXPECT_EQ(moxelIsZeroText(t), 1) << t;
    for (const char* t : {"1", "false", "no", "0x0", " 0", "0 ", "-0.01", "abc"}) EXPECT_EQ(moxelIsZeroText(t), 0) << t;
    // A null pointer differs from empty text: it is not reported as zero.
    EXPECT_EQ(moxelIsZeroText(nullptr), 0);
}

// ---- Case lists of switch -----------------------------------------------------------------------

struct SplitCase {
    const char* text;
    // Nonzero keeps an empty brace group as the item "{}"; zero drops it, so "x {} y" gives two
    // items instead of three.
    int keep_empty;
    const char* joined;  // items joined with "|"
};

class SwitchCases : public ::testing::TestWithParam<SplitCase> {};

// GoogleTest needs names that are unique and free of punctuation, so the case text is passed
// through spelled and accompanied by its index.
std::string split_name(const ::testing::TestParamInfo<SplitCase>& info) {
    const SplitCase& c = info.param;
    return moxel_test::param_name(info.index, {moxel_test::spelled(c.text), c.keep_empty ? "keep" : "drop"});
}

TEST_P(SwitchCases, Split) {
    // Has to start as null, because the splitter refuses a target that already points somewhere.
    char** items = nullptr;
    int n = moxelSplitSwitchCases(GetParam().text, &items, static_cast<uint16_t>(GetParam().keep_empty));
    std::string joined;
    // The bar goes in front of each item but the first, so an empty first item still shows: "|b"
    // means an empty item followed by b.
    for (int i = 0; i < n; ++i) joined += std::string(i ? "|" : "") + items[i];
    // The items are allocated by the splitter; the count goes along because it is what bounds the
    // array.
    free_string_array(&items, n);
    EXPECT_EQ(joined, GetParam().joined) << "text: " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Groups, SwitchCases,
    ::testing::Values(
        SplitCase{"a {puts 1} b {puts 2}", 1, "a|puts 1|b|puts 2"},
        // Nesting is kept inside a brace group; white space of every kind separates.
        SplitCase{"\n\ta\r\n{if {1} {x}}  ", 1, "a|if {1} {x}"},
        SplitCase{"x {} y {}", 1, "x|{}|y|{}"}, SplitCase{"x {} y", 0, "x|y"},
        // Quotes are removed; an escaped quote does not end the group.
        SplitCase{"\"a b\" \"say \\\"hi\\\"\"", 1, "a b|say \\\"hi\\\""}, SplitCase{"\"\" b", 1, "|b"},
        // Brackets are kept, nesting counted.
        SplitCase{"[f [g]] body", 1, "[f [g]]|body"},
        // A bare word keeps inner quotes and drops one that ends it.
        SplitCase{"a\"b c\"", 1, "a\"b|c"},
        // An unclosed group runs to the end.
        SplitCase{"a {b c", 1, "a|b c"}, SplitCase{"", 1, ""}),
    split_name);

// A filled target yields zero items and keeps its pointer, so a caller must null it before
// splitting again. Null text also yields zero.
TEST(SwitchCasesArgs, RefusesFilledTarget) {
    char* dummy[1] = {nullptr};
    char** items = dummy;
    EXPECT_EQ(moxelSplitSwitchCases("a b", &items, 1), 0);
    EXPECT_EQ(items, dummy);
    items = nullptr;
    EXPECT_EQ(moxelSplitSwitchCases(nullptr, &items, 1), 0);
}

// ---- The commands, through the evaluator ----------------------------------------------------------

class Control : public moxel_test::InterpFixture {
protected:
    Control() : InterpFixture(Words::all) {}
    void SetUp() override {
        keep(g_flow_via_eval, 1);
        keep(g_breakpoints);
        InterpFixture::SetUp();
    }
    void TearDown() override {
        // HaltNeedsBreakpoints turns this flag on; a failed assertion there must not leave later
        // tests in single-step mode.
        g_single_step = 0;
        InterpFixture::TearDown();
    }
    // A null result gets a text of its own, so that comparing with "" proves an empty result and
    // not a missing one.
    std::string result() override { return interp.result ? interp.result : "<null>"; }
    std::string get(const char* name) { return var_text(name, "<none>", "<null>"); }
};

// Each script appends to t; the code of the script and the final t are checked.
struct ScriptCase {
    // Used unchanged as the test name, so it must be letters and digits only and unique within its
    // table.
    const char* name;
    const char* script;
    // 0 is success and 1 an error. Rows with a wrong number of words for the command itself expect
    // MOXEL_STOP.
    int code;
    const char* t;
};

// Adds parameters to the Control fixture, so that the three tables below can share one test body.
class ControlScripts : public Control, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ControlScripts, CodeAndTrace) {
    const ScriptCase& c = GetParam();
    // Creating t first means a script that appends nothing leaves empty text, not an unset
    // variable. The trace is compared only if the code was right.
    ASSERT_EQ(eval(std::string("set t {}\n") + c.script), c.code) << c.script << "\nresult: " << result();
    EXPECT_EQ(get("t"), c.t) << c.script;
}

std::string case_name(const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

// For tests its condition after the body, so a start of 10 with a limit of 3 still runs once. In
// LoopBodyMovesCounter the body sets 8 during the first pass and the step makes it 9, hence
// "1,9,10,". The rows at the ends of the 64-bit range expect two passes, which fails if the
// counter steps past its limit and wraps. In ForeachMixedWidths the pair {a b} is used up after
// one pass while c needs three, so a and b are empty in the last two.
INSTANTIATE_TEST_SUITE_P(
    Loops, ControlScripts,
    ::testing::Values(
        ScriptCase{"WhileZeroTextNeverRuns", "while {set x 0.0} {append t body}", 0, ""},
        ScriptCase{"WhileBreakContinue",
                   "set i 0; while {< $i 6} {incr i; if {== $i 2} {continue}; if {== $i 5} {break}; append t $i}", 0,
                   "134"},
        ScriptCase{"WhileReturnsOtherCodes", "while {set x 1} {error boom}", 1, ""},
        ScriptCase{"ForBodyRunsBeforeFirstTest", "for {set i 10} {< $i 3} {incr i} {append t $i}", 0, "10"},
        ScriptCase{"ForCountsAndBreaks", "for {set i 0} {set x 1} {incr i} {if {== $i 3} {break}; append t $i}", 0,
                   "012"},
        ScriptCase{"ForFailingNextIsAnError", "for {set i 0} {set x 1} {error no} {append t $i}", 1, "0"},
        ScriptCase{"DoContinueSkipsTheTest",
                   "set i 0; do {incr i; if {< $i 3} {continue}; append t $i} while {< $i 5}", 0, "345"},
        ScriptCase{"DoWhileFirstForm", "set i 0; do while {< $i 3} {incr i; append t $i}", 0, "123"},
        ScriptCase{"DoUntil", "set i 0; do {incr i; append t $i} until {== $i 3}", 0, "123"},
        ScriptCase{"LoopUpIncludesEnd", "loop i 1 3 {append t $i}; append t /$i", 0, "123/4"},
        ScriptCase{"LoopDownWithoutStep", "loop i 3 1 {append t $i}; append t /$i", 0, "321/0"},
        ScriptCase{"LoopNegativeStepCountsDown", "loop i 10 1 -4 {append t $i,}", 0, "10,6,2,"},
        ScriptCase{"LoopBodyMovesCounter", "loop i 1 10 {append t $i,; if {== $i 1} {set i 8}}", 0, "1,9,10,"},
        ScriptCase{"LoopStopsAtTopOfRange",
                   "loop i 9223372036854775806 9223372036854775807 {append t .}", 0, ".."},
        ScriptCase{"LoopStopsAtBottomOfRange",
                   "loop i -9223372036854775807 -9223372036854775808 -1 {append t .}", 0, ".."},
        ScriptCase{"LoopCountingForm", "loop 3 {append t x}; loop 10 4 {append t y}", 0, "xxxyyy"},
        ScriptCase{"LoopCountingFormAtTopOfRange", "loop 9223372036854775807 9223372036854775000 {append t .}", 0,
                   ".."},
        ScriptCase{"LoopZeroStep", "loop i 1 3 0 {append t $i}", 1, ""},
        ScriptCase{"LoopGivenPositiveStepDownwards", "loop i 3 1 2 {append t $i}", 1, ""},
        ScriptCase{"FLoopDownwardsIgnoresStep", "floop x 1 0 0.25 {append t $x,}", 0,
                   "1.000000000000000,0.000000000000000,"},
        ScriptCase{"FLoopUp", "floop x 0 1 0.5 {append t $x,}", 0,
                   "0.000000000000000,0.500000000000000,1.000000000000000,"},
        ScriptCase{"ForeachPairsPadWithEmpty", "foreach {a b} {1 2 3} {append t <$a$b>}", 0, "<12><3>"},
        ScriptCase{"ForeachTwoListsLongestWins", "foreach a {1 2 3} b {x} {append t $a$b,}", 0, "1x,2,3,"},
        // Each pair needs its own number of passes; no value of any list is dropped.
        ScriptCase{"ForeachMixedWidths", "foreach {a b} {1 2} c {x y z} {append t $a$b$c,}", 0, "12x,y,z,"},
        ScriptCase{"ForeachKeepsEmptyItems", "foreach x {a {} b {}} {append t <$x>}", 0, "<a><><b><>"},
        ScriptCase{"ForeachContinueAndBreak",
                   "foreach x {1 2 3 4} {if {== $x 2} {continue}; if {== $x 4} {break}; append t $x}", 0, "13"},
        ScriptCase{"ForeachTail", "foreach x {1 2} {append t $x} -tail", 0, "12"},
        ScriptCase{"ForeachEmptyVariableList", "foreach {} {1 2} {append t x}", 1, ""},
        ScriptCase{"ForeachOddPairs", "foreach a {1} b {append t x}", 1, ""},
        ScriptCase{"IfElseifElse", "if 0 {append t a} elseif 1 {append t b} else {append t c}", 0, "b"},
        ScriptCase{"IfNumericTruth", "if 0.5 {append t yes}; if {set x abc} {append t no}", 0, "yes"},
        ScriptCase{"IfFallsToElse", "if 0 {append t a} elseif 0 {append t b} ELSE {append t c}", 0, "c"},
        ScriptCase{"IfBadChainWord", "if 0 {append t a} otherwise {append t b}", 1, ""},
        // An elseif without its body is refused, never read past the last word.
        ScriptCase{"IfElseifWithoutBody", "if 0 {append t a} elseif 1", MOXEL_STOP, ""},
        ScriptCase{"IfElseWithoutBody", "if 0 {append t a} else", MOXEL_STOP, ""},
        ScriptCase{"IfConditionErrorPropagates", "if {error x} {append t a}", 1, ""}),
    case_name);

// A body of "-" hands the match to the next pair without testing its pattern: in GlobFallThrough
// xa does not match q, yet the body of q runs. Exact matching also compares numbers, so 007 meets
// 7. In BreakPassesUp the break is not consumed by switch but ends the foreach, so 3 is never
// appended. An odd case list in braces is an error with code 1, while odd separate words give
// MOXEL_STOP.
INSTANTIATE_TEST_SUITE_P(
    Switches, ControlScripts,
    ::testing::Values(
        ScriptCase{"Glob", "switch -glob abc {a* {append t A} default {append t D}}", 0, "A"},
        ScriptCase{"GlobNocase", "switch -glob -nocase ABC {a* {append t A}}", 0, "A"},
        ScriptCase{"ExactIsDefault", "switch a* {abc {append t 1} a* {append t 2}}", 0, "2"},
        ScriptCase{"Nocase", "switch -nocase ABC {abc {append t m}}", 0, "m"},
        ScriptCase{"DoublesMatch", "switch 1.0 {1.00 {append t f}}", 0, "f"},
        ScriptCase{"IntegersMatch", "switch 007 {7 {append t i}}", 0, "i"},
        ScriptCase{"FallThrough", "switch x {x - y {append t y} z {append t z}}", 0, "y"},
        ScriptCase{"FallThroughChain", "switch x {x - y - z {append t z}}", 0, "z"},
        ScriptCase{"GlobFallThrough", "switch -glob xa {x* - q {append t q}}", 0, "q"},
        ScriptCase{"VariablePattern", "set want b; switch b {$want {append t v}}", 0, "v"},
        ScriptCase{"ThisIsTheValue", "switch k {k {append t $this}}", 0, "k"},
        ScriptCase{"Default", "switch q {a {append t a} DEFAULT {append t d}}", 0, "d"},
        ScriptCase{"DefaultNotLast", "switch q {default {append t d} a {append t a}}", 1, ""},
        ScriptCase{"NoMatchIsAnError", "switch q {a {append t a}}", 1, ""},
        ScriptCase{"OddPairs", "switch q {a {append t a} b}", 1, ""},
        ScriptCase{"OneWordOnly", "switch -glob q", 1, ""},
        ScriptCase{"SeparateWords", "switch b a {append t a} b {append t b}", 0, "b"},
        // Options before the value stay options; the cases are the words after the value.
        ScriptCase{"SeparateWordsWithOptions", "switch -glob -- bx a* {append t a} b* {append t b}", 0, "b"},
        ScriptCase{"SeparateWordsOddCount", "switch b a {append t a} b", MOXEL_STOP, ""},
        ScriptCase{"BreakPassesUp", "foreach x {1 2 3} {switch $x {2 {break} default {append t $x}}}", 0, "1"},
        ScriptCase{"EvalPatterns", "set n 4; switch -eval 5 {{$n + 1} {append t e}}", 0, "e"}),
    case_name);

// After a block ends, control runs on into the next one. In GosubReturnsAfterThePair, a appends 1,
// the gosub runs c (3), control comes back to b (2) and then reaches c once more, giving 1323. In
// ReturnFromGosub the first return leads back to x; the second finds no pending gosub and ends the
// run before y, giving sxs. For on, index 2 in OnIndexOnDefaultWord would land on the word
// -default itself and takes the default body instead.
INSTANTIATE_TEST_SUITE_P(
    Jumps, ControlScripts,
    ::testing::Values(
        ScriptCase{"GotoLoop",
                   "goto_block {start {set i 0} loop {incr i; if {< $i 3} {goto loop}} end {append t $i}}", 0, "3"},
        ScriptCase{"GosubReturnsAfterThePair",
                   "goto_block {a {append t 1} gosub c b {append t 2} c {append t 3}}", 0, "1323"},
        ScriptCase{"GotoIgnoresCase", "goto_block {a {goto END} b {append t b} end {append t e}}", 0, "e"},
        ScriptCase{"GotoPairJumps", "goto_block {a {append t a} goto c b {append t b} c {append t c}}", 0, "ac"},
        // A return ends a gosub's block; without a pending gosub it ends the run.
        ScriptCase{"ReturnFromGosub",
                   "goto_block {gosub s x {append t x} s {append t s; return} y {append t y}}", 0, "sxs"},
        ScriptCase{"BreakEndsTheRun", "goto_block {a {append t a; break} b {append t b}}", 0, "a"},
        ScriptCase{"LabelsTakeVariables", "set l here; goto_block {a {goto here} b {append t b} $l {append t $this}}",
                   0, "here"},
        ScriptCase{"UnknownLabel", "goto_block {a {goto nowhere} b {append t b}}", 1, ""},
        ScriptCase{"UnknownPairTarget", "goto_block {gosub nowhere b {append t b}}", 1, ""},
        ScriptCase{"OddList", "goto_block {x}", 1, ""},
        // A gosub pair that names itself fills the return stack; the run fails instead of growing.
        ScriptCase{"GosubDepthIsBounded", "goto_block {gosub gosub}", 1, ""},
        ScriptCase{"ErrorEndsTheRun", "goto_block {a {append t a; error x} b {append t b}}", 1, "a"},
        ScriptCase{"OnPicksByIndex", "on 2 {append t 1} {append t 2} {append t 3}", 0, "2"},
        ScriptCase{"OnBelowOneIsOne", "on -4 {append t 1} {append t 2}", 0, "1"},
        ScriptCase{"OnDefaultBeyondRange", "on 9 {append t 1} -default {append t d}", 0, "d"},
        ScriptCase{"OnOnlyDefault", "on 9 -default {append t d}", 0, "d"},
        ScriptCase{"OnIndexOnDefaultWord", "on 2 {append t 1} -default {append t d}", 0, "d"},
        ScriptCase{"OnNoDefault", "on 3 {append t 1} {append t 2}", 1, ""},
        ScriptCase{"OnSetsThis", "on 1 {append t $this}", 0, "1"},
        ScriptCase{"SubAndGosub", "sub s {global t; append t s}; gosub s; gosub s", 0, "ss"},
        ScriptCase{"GosubPassesTheProcCode", "sub s {global t; append t r; return -code error}; gosub s", 1, "r"},
        ScriptCase{"GosubReturnIsOk", "sub s {global t; append t r; return 5}; gosub s", 0, "r"},
        ScriptCase{"GosubNeedsAProc", "gosub set", 1, ""},
        ScriptCase{"SubNeedsAName", "sub {} {append t x}", 1, ""}),
    case_name);

// With no loop around them the codes reach the caller of eval unchanged.
TEST_F(Control, BreakAndContinueCodes) {
    EXPECT_EQ(eval("break"), MOXEL_BREAK);
    EXPECT_EQ(eval("continue"), MOXEL_CONTINUE);
    EXPECT_EQ(eval("break now"), MOXEL_STOP);  // wrong argument count
}

TEST_F(Control, DoLeavesOneWhenItsConditionEnds) {
    ASSERT_EQ(eval("do {set x 1} until {set y 1}"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    // A failing condition passes its error code on, but the result is 0 and not the error text.
    ASSERT_EQ(eval("do {set x 1} while {error no}"), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
}

TEST_F(Control, SwitchResultFallsBackToTheValue) {
    ASSERT_EQ(eval("switch a {a {set q 5}}"), MOXEL_OK);
    EXPECT_EQ(result(), "5");
    // An empty body produces no result, so the switched value takes its place.
    ASSERT_EQ(eval("switch a {a {}}"), MOXEL_OK);
    EXPECT_EQ(result(), "a");
}

TEST_F(Control, SwitchInsideItsOwnBodyKeepsItsCases) {
    // The same case list runs nested in itself; the outer run keeps its items.
    ASSERT_EQ(eval("set t {}; set d 0\n"
                  "proc f {v} {global t d; incr d; switch $v {a {if {< $d 3} {f a}; append t a} b {append t b}}}\n"
                  "f a; f b"),
              MOXEL_OK)
        << result();
    // The first call nests until d is 3, and each of the three levels then appends its a on the
    // way out. The call with b adds the last letter.
    EXPECT_EQ(get("t"), "aaab");
}

TEST_F(Control, LmapJoinsResults) {
    ASSERT_EQ(eval("lmap {x {+ $x 1}} {1 2 3}"), MOXEL_OK) << result();
    EXPECT_EQ(result(), "2 3 4");
    ASSERT_EQ(eval("lmap {x {set y \"<$x $x>\"}} {a {}}"), MOXEL_OK) << result();
    // Each result becomes one list item, so those containing a blank are wrapped in braces.
    EXPECT_EQ(result(), "{<a a>} {< >}");
    ASSERT_EQ(eval("lmap {x {set y {}}} {a}"), MOXEL_OK);
    EXPECT_EQ(result(), "{}");
    ASSERT_EQ(eval("lmap {x {set y 1}} {}"), MOXEL_OK);
    // An empty input list gives the same text as a single empty result, so the two cannot be told
    // apart here.
    EXPECT_EQ(result(), "{}");
    EXPECT_EQ(eval("lmap {x {error no}} {1 2}"), MOXEL_ERROR);
}

TEST_F(Control, ForeachRefusedStoreStops) {
    // A constant cannot take the loop's value, so foreach has to fail before its first pass: n
    // stays 0 and c keeps its 1.
    ASSERT_EQ(moxelSetConst(&interp, "c", "1", 0, 0), 0);
    EXPECT_EQ(eval("set n 0; foreach c {1 2} {incr n}"), MOXEL_ERROR);
    EXPECT_EQ(get("n"), "0");
    EXPECT_EQ(get("c"), "1");
}

// ---- Expression mode --------------------------------------------------------------------------------

TEST_F(Control, ExpressionModeConditions) {
    // From here on conditions are expressions, not scripts.
    g_flow_via_eval = 0;
    ASSERT_EQ(eval("set t {}; set i 0; while {$i < 3} {incr i; append t $i}"), MOXEL_OK) << result();
    EXPECT_EQ(get("t"), "123");
    ASSERT_EQ(eval("set t {}; for {set i 0} {$i < 3} {incr i} {append t $i}"), MOXEL_OK) << result();
    EXPECT_EQ(get("t"), "012");
    // Uses the i that the for loop above left at 3; line ends inside the braces must not disturb
    // the expression.
    ASSERT_EQ(eval("set t {}; if {\r\n  $i == 3\n} {append t three} else {append t other}"), MOXEL_OK) << result();
    EXPECT_EQ(get("t"), "three");
    ASSERT_EQ(eval("set t {}; if {$i == 9} {append t a} elseif {$i > 1} {append t b}"), MOXEL_OK) << result();
    EXPECT_EQ(get("t"), "b");
    ASSERT_EQ(eval("set t {}; set i 0; do {incr i; append t $i} until {$i >= 2}"), MOXEL_OK) << result();
    EXPECT_EQ(get("t"), "12");
}

TEST_F(Control, ExpressionModeConditionValuesAreNotRun) {
    g_flow_via_eval = 0;
    // The braces make y hold the bracketed text itself. The condition must compare it as plain
    // data; had the text been run as a command, hit would exist.
    ASSERT_EQ(eval("set y {[set hit 1]}; set t {}; if {$y == \"x\"} {append t a} else {append t b}"), MOXEL_OK)
        << result();
    EXPECT_EQ(get("t"), "b");
    EXPECT_EQ(get("hit"), "<none>");
}

TEST_F(Control, ExpressionModeFailureIsReported) {
    g_flow_via_eval = 0;
    // A condition the engine cannot evaluate ends the loop as a failure, not as success.
    EXPECT_EQ(eval("set n 0; while {$n < } {incr n}"), MOXEL_ERROR);
    // The body never ran, so the failure came from the first test of the condition.
    EXPECT_EQ(get("n"), "0");
}

// ---- Program ends, halt, resume and "." ---------------------------------------------------------------

TEST_F(Control, ExitDieStop) {
    EXPECT_EQ(eval("exit 7"), MOXEL_EXIT);
    EXPECT_EQ(result(), "7");
    // Without a value the status is empty (0), not what an earlier command left.
    EXPECT_EQ(eval("set x 3; exit"), MOXEL_EXIT);
    EXPECT_EQ(result(), "");
    // The -code value becomes the result, which serves as the exit status, and the message does
    // not appear there.
    EXPECT_EQ(eval("die \"bye\\tnow\" -code 2"), MOXEL_EXIT);
    EXPECT_EQ(result(), "2");
    EXPECT_EQ(eval("die -code 3"), MOXEL_EXIT);  // the first word is the message
    EXPECT_EQ(result(), "");
    // Unlike exit, stop keeps the result of the command before it.
    EXPECT_EQ(eval("set x 4; stop"), MOXEL_STOP);
    EXPECT_EQ(result(), "4");
    // Outside a goto_block the label is left as the result, next to the MOXEL_GOTO code.
    EXPECT_EQ(eval("goto somewhere"), MOXEL_GOTO);
    EXPECT_EQ(result(), "somewhere");
}

TEST_F(Control, HaltNeedsBreakpoints) {
    g_breakpoints = 0;
    // With breakpoints off the command still succeeds but does not switch stepping on.
    ASSERT_EQ(eval("halt"), MOXEL_OK);
    EXPECT_EQ(g_single_step, 0);
    g_breakpoints = 1;
    // One handler serves both words and decides by argv[0], without regard to case. The names are
    // writable arrays because a command takes char** arguments.
    char halt[] = "HALT", resume[] = "resume";
    char* h[] = {halt, nullptr};
    char* r[] = {resume, nullptr};
    EXPECT_EQ(moxelCommandHalt(&interp, 1, h, nullptr), MOXEL_OK);
    EXPECT_EQ(g_single_step, 1);
    EXPECT_EQ(moxelCommandHalt(&interp, 1, r, nullptr), MOXEL_OK);
    EXPECT_EQ(g_single_step, 0);
}

TEST_F(Control, DotGivesTheFirstCharacter) {
    ASSERT_EQ(eval(". hello"), MOXEL_OK);
    EXPECT_EQ(result(), "h");
    ASSERT_EQ(eval(". {}"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    // With -var the word names a variable and its value is read: v holds xyz, which gives x.
    ASSERT_EQ(eval("set v xyz; . v -var"), MOXEL_OK);
    EXPECT_EQ(result(), "x");
    // No such variable exists, so the word itself is used and gives m.
    ASSERT_EQ(eval(". missing -var"), MOXEL_OK);
    EXPECT_EQ(result(), "m");
}

}  // namespace
