/*
 * Feeds small script texts to moxelPreprocess and checks the three things a caller can see: the
 * rewritten text, the returned status and what went to standard output. The helper preprocess()
 * makes one such run and hands back an Outcome, which the tables of passing and failing cases and
 * the single tests compare. A run that succeeds returns the length of its text, a failing one a
 * negative code that tells the kind of failure. Flags such as g_verbose, g_ndebug and
 * g_preprocess_hooks are globals shared by the tests, so a test sets those it depends on before it
 * runs a text.
 */
#include "core/preprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/param_names.h"

namespace {

struct Outcome {
    int status;
    std::string text;     // the caller's text afterwards
    std::string printed;  // what the preprocessor wrote to standard output
};

// The text is a heap copy because moxelPreprocess takes the address of the pointer and may leave
// another one there; whatever pointer it holds afterwards is the one read and freed. The last
// argument, 1, lets directives evaluate commands; WithoutEvaluationConditionsAreTrue passes 0.
Outcome preprocess(const std::string& in) {
    capture::pipe_stream out;
    char* text = strdup(in.c_str());
    Outcome r;
    r.status = moxelPreprocess(&text, "source", 1);
    // A std::string cannot be built from a null pointer, so a null text shows up as a readable
    // word in a failed comparison.
    r.text = text ? text : "<null>";
    free(text);
    r.printed = out.text();
    return r;
}

// The tables use calc, expr, proc and other words inside directives, so the fixture is asked for
// the full set of words.
class Preprocess : public moxel_test::InterpFixture {
protected:
    Preprocess() : InterpFixture(Words::all) {}
    void SetUp() override {
        InterpFixture::SetUp();
        set_standard_vars();
        // The Escapes table needs escapes turned on; EscapesOffKeepBackslashes sets the flag to 0
        // after this has run.
        keep(g_backslash_escapes, 1);
    }
};

// ---- Texts that pass -----------------------------------------------------------------------------

struct PassCase {
    const char* in;
    const char* out;
};

class PreprocessPasses : public Preprocess, public ::testing::WithParamInterface<PassCase> {};

std::string pass_name(const ::testing::TestParamInfo<PassCase>& info) {
    return moxel_test::param_name(info.index, {info.param.in});
}

// Compares the text first, then the status with its length: "#define N 10\nputs N" must give "puts
// 10" and return 7. The input and the printed output are added to a failure because the case name
// alone may not show what went wrong.
TEST_P(PreprocessPasses, Rewrites) {
    Outcome r = preprocess(GetParam().in);
    EXPECT_EQ(r.text, GetParam().out) << "input: " << GetParam().in << "\nprinted: " << r.printed;
    EXPECT_EQ(r.status, static_cast<int>(strlen(GetParam().out)));
}

INSTANTIATE_TEST_SUITE_P(
    Macros, PreprocessPasses,
    ::testing::Values(
        PassCase{"#define N 10\nputs N", "puts 10"}, PassCase{"#define N 10\nputs xN", "puts x10"},
        PassCase{"#define N 10\nputs \"N\"", "puts \"N\""},
        // Chains are followed at use; a value naming a macro is resolved when it is defined.
        PassCase{"#define A B\n#define B 2\nputs A", "puts 2"},
        PassCase{"#define B 2\n#define C B\n#define B 3\nputs C B", "puts 2 3"},
        PassCase{"#define X\nputs X", "puts 1"},
        PassCase{"#define N 1\n#undef N\nputs N", "puts N"},
        PassCase{"#define G \"hello world\"\nputs G", "puts hello world"},
        PassCase{"#define E \"\"\nputs [E]", "puts []"},
        PassCase{"#define Q \"a \\\"b\\\" c\"\nputs Q", "puts a \"b\" c"},
        // A value ending in a quoted word keeps its closing quote.
        PassCase{"#define SAY puts \"hi\"\nSAY", "puts \"hi\""},
        PassCase{"#define V 5 # five\nputs V", "puts 5"},
        PassCase{"\n#define L #__LINE__\nputs L", "puts 2"},
        PassCase{"#define N 7\nputs __LINE__ N", "puts 2 7"}),
    pass_name);

// A condition has its macros replaced before it is judged, so LIMIT counts as 0 and takes the
// #else branch. A procedure made by #exec can be called from a later #if of the same text.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, PreprocessPasses,
    ::testing::Values(PassCase{"#ifdef X\na\n#else\nb\n#endif", "b"},
                      PassCase{"#define X\n#ifdef X\na\n#else\nb\n#endif", "a"},
                      PassCase{"#ifndef X\na\n#endif\nc", "a\nc"},
                      PassCase{"#if 0\na\n#endif\nb", "b"}, PassCase{"#if 1\na\n#endif\nb", "a\nb"},
                      PassCase{"#if [expr 1 > 2]\na\n#endif\nb", "b"},
                      PassCase{"#if {}\na\n#endif", "a"},  // an empty result counts as true
                      PassCase{"#exec proc ok {} {return 1}\n#if [ok]\nyes\n#endif", "yes"},
                      PassCase{"#define LIMIT 0\n#if LIMIT\nbig\n#else\nsmall\n#endif", "small"},
                      // Skipped text is not counted: its unbalanced brace is no error.
                      PassCase{"#if 0\nset x {\n#endif\nok", "ok"},
                      // A word that only starts like a directive is a comment.
                      PassCase{"a\n#endiffy\nb", "a\nb"}),
    pass_name);

INSTANTIATE_TEST_SUITE_P(
    CommentsAndLines, PreprocessPasses,
    ::testing::Values(PassCase{"puts \"a#b\" ;# note\nputs c", "puts \"a#b\" ;\r\nputs c"},
                      PassCase{"# head\n## more\nputs a", "puts a"},
                      PassCase{"\n\nputs #__LINE__ x", "puts 3 x"},
                      PassCase{"a /* x\ny */ b\nputs #__LINE__", "a  b\nputs 3"},
                      PassCase{"a /* never closed\nb", "a"},
                      PassCase{"a\n\n\nb", "a\nb"}, PassCase{"a\r\n\r\nb", "a\r\n\r\nb"},
                      // Lines of a quoted text stay as written.
                      PassCase{"set x \"a\n\nb\"", "set x \"a\n\nb\""},
                      PassCase{"a   \t\nb  \r\nc", "a\nb\r\nc"},
                      PassCase{"puts a \\\n  b", "puts a   b"},
                      PassCase{"a\n#exit\nb {", "a"}, PassCase{"  \n\t text \n\n", "text"}),
    pass_name);

// Hex 41 and octal 101 both stand for A. An escape whose result would upset the text is kept or
// replaced: \x22 would close the quoted word and stays as written, \x00 would end the C string and
// stays too, and \0 turns into a question mark.
INSTANTIATE_TEST_SUITE_P(
    Escapes, PreprocessPasses,
    ::testing::Values(PassCase{"puts \"a\\tb\\n\"", "puts \"a\tb\n\""}, PassCase{"puts \\x41\\x4a", "puts AJ"},
                      PassCase{"puts \\101\\0", "puts A?"}, PassCase{"puts \"\\x22\"", "puts \"\\x22\""},
                      PassCase{"puts \\x00", "puts \\x00"},
                      PassCase{"puts \"a\\\"b\" \\\\", "puts \"a\\\"b\" \\\\"},
                      // Escaped braces and "#" are neither counted nor read as comments.
                      PassCase{"puts \\{ \\# x", "puts \\{ \\# x"}, PassCase{"puts \\d+", "puts \\d+"}),
    pass_name);

// calc is worked out while preprocessing when its operands are constants, so 1 + 2 becomes 3. With
// variables it turns into nested prefix commands: $a * ($b + 2) becomes * $a [+ $b 2], the inner
// bracket first. The branches of ?: are wrapped in K so that they are scripts yielding a value. An
// expr is kept as a call, with a doubled word and extra blanks removed.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, PreprocessPasses,
    ::testing::Values(PassCase{"set y [expr {$a + 1}]", "set y [expr {$a + 1}]"},
                      PassCase{"set y [ expr  expr $a + 1 ]", "set y [expr $a + 1]"},
                      PassCase{"set y [expr   ]", "set y [expr {}]"},
                      PassCase{"puts \"v=[expr {\"~\" eq $s}]\"", "puts \"v=[expr {\"~\" eq $s}]\""},
                      PassCase{"set y [calc 1 + 2]", "set y [3]"},
                      PassCase{"set y [calc $a + 1]", "set y [+ $a 1]"},
                      PassCase{"set y [calc {$a * ($b + 2)}]", "set y [* $a [+ $b 2]]"},
                      PassCase{"set y [calc $x ? 1 : 2]", "set y [? $x {K 1} {K 2}]"},
                      PassCase{"set y [calc $::x + 1]", "set y [+ $::x 1]"},
                      PassCase{"set y [calc $a * 2 -explain]", "set y [* $a 2]"},
                      PassCase{"set y [calc {}]", "set y [expr {}]"},
                      PassCase{"set y {calc $a - 1}", "set y {- $a 1}"},
                      // Not a call of either word.
                      PassCase{"set y [expression 1]; set z {calculate 2}", "set y [expression 1]; set z {calculate 2}"}),
    pass_name);

// ---- Texts that fail ------------------------------------------------------------------------------

struct FailCase {
    const char* in;
    int status;
    const char* message;  // part of what is printed
    bool unchanged;       // the caller's text stays as it was
};

class PreprocessFails : public Preprocess, public ::testing::WithParamInterface<FailCase> {};

std::string fail_name(const ::testing::TestParamInfo<FailCase>& info) {
    return moxel_test::param_name(info.index, {info.param.in});
}

// Looks for a part of the printed output, so a case need not spell out the lines around its
// message. The text is compared only where a case promises that it stays untouched.
TEST_P(PreprocessFails, Reports) {
    Outcome r = preprocess(GetParam().in);
    EXPECT_EQ(r.status, GetParam().status) << "input: " << GetParam().in << "\nprinted: " << r.printed;
    EXPECT_NE(r.printed.find(GetParam().message), std::string::npos) << r.printed;
    // The other cases make no promise about the text after a failure.
    if (GetParam().unchanged) {
        EXPECT_EQ(r.text, GetParam().in);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Balance, PreprocessFails,
    ::testing::Values(
        FailCase{"set ran 1\nproc p {} {\n  puts x\n", -5,
                 "Error: 1 too many { braces\nError: Open brace started at line 2, last closing brace at 2\n", false},
        FailCase{"set a {x}}\nputs b", -5, "Error: 1 too many } braces\n", false},
        FailCase{"puts [a\nputs b", -6, "Error: 1 too many '[' brackets. Missing ']' bracket(s) near line 1\n", false},
        FailCase{"puts a]", -6, "Error: 1 too many ']' brackets. Missing '[' bracket(s) near line 1\n", false},
        FailCase{"puts (a", -7, "Error: 1 too many ( brackets\n", false},
        FailCase{"#define Q \"abc\nputs Q", -4,
                 "Error: Quote mismatch near line 1 (Count:1)\n"
                 "       Check \\\\path escapes, \\\" combinations and mismatched \"quotes\n"
                 "Preprocessor error near line 1\nError: Mismatched double quotes (1)\n",
                 true},
        FailCase{"puts \\xZZ", -3, "Error: Invalid Hex or Octal escape sequence near line 1\n", false}),
    fail_name);

INSTANTIATE_TEST_SUITE_P(
    Directives, PreprocessFails,
    ::testing::Values(
        FailCase{"a\n#ifdef A\nb", -1,
                 "Error: #if(def) without matching #endif, or nested #if(def) near line: 2\n"
                 "       Did you intend a macro '#if' or the comment '# if' ?\n",
                 false},
        FailCase{"a\n#endif", -2, "Error: Unexpected #endif near line: 2\n", false},
        FailCase{"#define A\n#define B\n#ifdef A\n#ifdef B\nx\n#endif\n#endif", -1,
                 "Preprocessor error near line 6\nError: #if(def) without matching #endif, or nested #if(def) near "
                 "line: 4\n",
                 false},
        FailCase{"#echo text /* never closed", -9, "Error: Mismatched /* ... */ comment\n", false},
        FailCase{"#exec no_such_command_here\nputs a", -9,
                 "Preprocessor error near line 1\nUnhandled error near line 1\n", false}),
    fail_name);

// These failures share the code -13 and leave the caller's text as it was. The message quotes the
// expression, or the text from the bracket on, so the place can be found in a long script.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, PreprocessFails,
    ::testing::Values(
        FailCase{"puts [expr 1 +++ 2]", -13, "Preprocessor: Improper combination of + or - in '1 +++ 2'\n", true},
        FailCase{"puts [calc {1 --- 2}]", -13, "Preprocessor: Improper combination of + or - in '1 --- 2'\n", true},
        FailCase{"a\nputs [calc (1 + ]", -13, "Preprocessor: Bad expression at line 2, near '[calc (1 + ]'\n", true},
        // Brackets in quotes are not counted by the first pass; the rewrite finds no close.
        FailCase{"puts \"[expr 1 + 2\"", -13, "Preprocessor: Bad expression at line 1, near '[expr 1 + 2\"'\n",
                 true}),
    fail_name);

// ---- Everything else -----------------------------------------------------------------------------

TEST_F(Preprocess, NullEmptyAndEmptyResult) {
    // A null text and a null address of the text both give -10, which keeps them apart from an
    // empty text with its status of 0.
    char* text = nullptr;
    EXPECT_EQ(moxelPreprocess(&text, "source", 1), -10);
    EXPECT_EQ(moxelPreprocess(nullptr, "source", 1), -10);
    Outcome r = preprocess("");
    EXPECT_EQ(r.status, 0);
    // Only comments: an empty result, which is not an error.
    r = preprocess("# one\n/* two */\n#define X 1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    // Nothing may be printed either, since callers would take a message for a failure.
    EXPECT_EQ(r.printed, "");
}

TEST_F(Preprocess, ExitWithArgument) {
    Outcome r = preprocess("a\n#exit 3\nb");
    // An #exit with an argument returns a negative status, yet the text gathered before it is
    // still delivered. Without an argument, as below, the status is the length of that text.
    EXPECT_EQ(r.status, -12);
    EXPECT_EQ(r.text, "a");
    // Inside an open conditional the depth no longer matters.
    r = preprocess("#define X\n#ifdef X\na\n#exit\n");
    // The missing #endif would give -1 at the end of the text; #exit ends the run before that
    // check.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.text, "a");
}

TEST_F(Preprocess, EchoPrintsWithMacrosAndEscapes) {
    // Unlike ordinary script, #echo replaces macros inside quotes: N becomes 10, \t a tab, and the
    // outer quotes and the trailing comment go. The bare #echo prints an empty line, which
    // accounts for the second line break.
    Outcome r = preprocess("#define N 10\n#echo \"value N\\tnext\" # comment\n#echo\nputs N");
    EXPECT_EQ(r.printed, "value 10\tnext\n\n");
    EXPECT_EQ(r.text, "puts 10");
    // In the first line the # starts a comment, so just "line" is printed. The last #echo uses the
    // plain __LINE__ and prints 3, its own line in the source.
    r = preprocess("#echo line #__LINE__ and __LINE__\n\n#echo __LINE__");
    EXPECT_EQ(r.printed, "line\n3\n");
}

// The command's failure must fail the whole run and not count as a false condition. With g_verbose
// at 1 the report quotes the command without its brackets. The flag is put back before the checks,
// so a failed check cannot leave it changed.
TEST_F(Preprocess, FailingConditionReportsWhenVerbose) {
    uint16_t saved = g_verbose;
    g_verbose = 1;
    Outcome r = preprocess("#if [no_such_command_here]\na\n#endif");
    g_verbose = saved;
    EXPECT_LT(r.status, 0);
    EXPECT_NE(r.printed.find("Error: Error in #if or #exec macro expression 'no_such_command_here'\n"),
              std::string::npos)
        << r.printed;
    EXPECT_NE(r.printed.find("Preprocessor error near line 1\n"), std::string::npos);
}

TEST_F(Preprocess, EscapesOffKeepBackslashes) {
    g_backslash_escapes = 0;
    Outcome r = preprocess("puts \"a\\tb\" \\x41 \\{");
    EXPECT_EQ(r.text, "puts \"a\\tb\" \\x41 \\{");
    // The escaped open brace is still left out of the brace count; otherwise this text would fail
    // as unbalanced.
    EXPECT_GT(r.status, 0);
    r = preprocess("puts a \\\nb");  // lines still join
    EXPECT_EQ(r.text, "puts a b");
}

// With evaluation off, #exec vanishes from the text without being run and even #if 0 keeps its
// lines, so the result is "a" with length 1.
TEST_F(Preprocess, WithoutEvaluationConditionsAreTrue) {
    char* text = strdup("#exec set never 1\n#if 0\na\n#endif");
    EXPECT_EQ(moxelPreprocess(&text, "source", 0), 1);
    EXPECT_STREQ(text, "a");
    free(text);
}

// A host that keeps directives from the outside world: its setup shapes the interpreter #if runs
// in, and #exec is refused, while both run as before without the hooks.
int g_setups = 0;
// Used as the setup hook: it receives the interpreter that directives run in, takes set away from
// it and counts its calls, so a test can see both that it ran and that it had an effect.
void drop_set(moxelInterp* priv) {
    ++g_setups;
    moxelUnregisterCommand(priv, "set");
}

TEST_F(Preprocess, HostHooksShapeConditionsAndRefuseExec) {
    // The same directive without hooks comes first, to show that the refusal further down is due
    // to the hooks.
    Outcome exec_runs = preprocess("#exec set y 1\nb");
    EXPECT_EQ(exec_runs.status, 1);
    EXPECT_EQ(exec_runs.text, "b");

    keep(g_preprocess_hooks, moxelPreprocessHooks{drop_set, true});
    g_setups = 0;
    Outcome skipped = preprocess("#if 0\na\n#endif\nb");
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.text, "b");
    // One run with one condition calls the setup once.
    EXPECT_EQ(g_setups, 1);
    // The hook has removed set, so the condition cannot be evaluated and the run fails.
    EXPECT_LT(preprocess("#if [set x 1]\na\n#endif\nb").status, 0);
    Outcome refused = preprocess("b\n#exec puts hi\nc");
    EXPECT_LT(refused.status, 0);
    // A missing "hi" shows that the command was refused before it ran, not reported after it.
    EXPECT_EQ(refused.printed.find("hi"), std::string::npos) << refused.printed;
    keep(g_verbose, 1);
    EXPECT_NE(preprocess("#exec puts hi").printed.find("Error: #exec is refused here\n"), std::string::npos);
}

// An interpreter made and freed before (a front end's, or one a run used and let go) is not
// the one constants are folded in: the preprocessor's own is made for it.
TEST_F(Preprocess, FoldsConstantsAfterAnInterpreterWasFreed) {
    keep(_pglobal_interp, _pglobal_interp);
    moxelInterp* other = static_cast<moxelInterp*>(calloc(1, sizeof(moxelInterp)));
    moxelInitInterp(other);
    moxelRegisterCoreCommands(other, 0);
    // Making an interpreter sets the global pointer to it and freeing it clears the pointer. A
    // pointer left on freed memory would be used by the calc below.
    EXPECT_EQ(_pglobal_interp, other);
    moxelFreeInterp(other);
    free(other);
    EXPECT_EQ(_pglobal_interp, nullptr);
    Outcome folded = preprocess("set y [calc 1 + 2]");
    EXPECT_EQ(folded.text, "set y [3]");
}

TEST_F(Preprocess, NdebugAndExpansionLine) {
    g_ndebug = 0;
    // Defining NDEBUG also raises a flag outside the preprocessor, and #undef lowers it again; the
    // lower-case name in the second text shows that case does not matter there.
    preprocess("#define NDEBUG\nputs a");
    EXPECT_EQ(g_ndebug, 1);
    preprocess("#undef ndebug\nputs a");
    EXPECT_EQ(g_ndebug, 0);

    preprocess("set a 1\nputs {*}$x");
    // The global holds the source line on which {*} was seen. The next text starts with {*} and
    // gives 0, so the 2 of this run is not carried over.
    EXPECT_EQ(g_expand_seen_line, 2);
    preprocess("{*}$x");
    EXPECT_EQ(g_expand_seen_line, 0);
}

TEST_F(Preprocess, BuiltinMacros) {
    char saved[sizeof g_script_name];
    // The whole array is saved and put back before the first assertion, because a failing ASSERT
    // leaves the test at once. The name holds a blank to show that the macro inserts it unchanged.
    memcpy(saved, g_script_name, sizeof saved);
    strcpy(g_script_name, "/tmp/dir/my script.tcl");
    Outcome r = preprocess("puts #__FILE__ #__DATE__ #__TIME__");
    memcpy(g_script_name, saved, sizeof saved);
    // Must hold before substr is called, which throws when the text is shorter than the prefix.
    ASSERT_EQ(r.text.rfind("puts /tmp/dir/my script.tcl ", 0), 0u) << r.text;
    std::string rest = r.text.substr(strlen("puts /tmp/dir/my script.tcl "));
    // Eight characters of date, one blank and eight of time make 17. The time starts at index 9,
    // so its colons fall on 11 and 14.
    ASSERT_EQ(rest.size(), 8u + 1 + 8) << rest;
    EXPECT_EQ(rest[8], ' ');
    EXPECT_EQ(rest[11], ':');
    EXPECT_EQ(rest[14], ':');
}

// Macros are listed in the order of their definition, ZED before ALPHA, with names padded to 15
// columns and a tab before the value. __LINE__ comes first and shows 3, the line of #deflist
// itself.
TEST_F(Preprocess, DeflistShowsMacrosInOrder) {
    Outcome r = preprocess("#define ZED 1\n#define ALPHA two words\n#deflist\nputs ok");
    EXPECT_EQ(r.printed,
              "MPP deflist:\n------------\n__LINE__       \t3\nZED            \t1\nALPHA          \ttwo words\n\n");
    EXPECT_EQ(r.text, "puts ok");
}

// The directives of one run share an interpreter, so #if can read what #exec set. Afterwards the
// global pointer must be the fixture's interpreter again and g_autoexec must have its old value,
// because the caller goes on working with both.
TEST_F(Preprocess, PrivateInterpreterLeavesNoTrace) {
    uint16_t saved_autoexec = g_autoexec;
    g_autoexec = 1;
    Outcome r = preprocess("#exec set leaked 1\n#if [set leaked]\nputs yes\n#endif");
    EXPECT_EQ(r.text, "puts yes");
    EXPECT_EQ(g_autoexec, 1);
    EXPECT_EQ(_pglobal_interp, &interp);
    g_autoexec = 0;
    // The caller's interpreter never saw the variable, and the next run starts afresh.
    {
        // Swallows the error report that the failing set prints.
        capture::pipe_stream quiet;
        EXPECT_EQ(moxelEval(&interp, "set leaked", 0), MOXEL_ERROR);
    }
    g_autoexec = saved_autoexec;
    r = preprocess("#ifdef N\nno\n#endif\n#define N 1\nputs N");
    EXPECT_EQ(r.text, "puts 1");
    // N was defined by the run before; here it stays a plain word, so macros do not outlive a run.
    r = preprocess("puts N");
    EXPECT_EQ(r.text, "puts N");
}

TEST_F(Preprocess, DeepNestingAndLongLinesStayLinear) {
    // Braces nested past the line stack's capacity still balance.
    std::string deep = "set x " + std::string(3000, '{') + "y" + std::string(3000, '}');
    Outcome r = preprocess(deep);
    // The text must come back whole: 6 characters, 3000 braces, y and 3000 braces give 6007.
    EXPECT_EQ(r.status, static_cast<int>(deep.size()));

    // One long word with macros defined: every position is a candidate, none may rescan the word.
    std::string longline = "#define N 1\n#define LONGER_NAME 2\nputs " + std::string(2000000, 'a') + "N";
    auto start = std::chrono::steady_clock::now();
    r = preprocess(longline);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.text, "puts " + std::string(2000000, 'a') + "1");
    EXPECT_LT(seconds, 5.0);

    // Many short words, many blanks and a long run of comment lines.
    std::string words;
    for (int i = 0; i < 100000; ++i) words += "w N ";
    words += "\n";
    for (int i = 0; i < 100000; ++i) words += "# c\n";
    r = preprocess("#define N 1\n" + words + "end");
    EXPECT_GT(r.status, 0);
    EXPECT_EQ(r.text.substr(0, 8), "w 1 w 1 ");
    // The 100000 comment lines must leave nothing behind, not even blank lines, between the long
    // line and "end".
    EXPECT_EQ(r.text.substr(r.text.size() - 4), "\nend");
}

}  // namespace

namespace {

// Runs without the fixture, since that provides an interpreter. The global pointer is null before
// the run and must be null after it, so the interpreter made for folding and for #if does not stay
// behind as the global one. The answer 7 also shows that * binds tighter than +.
TEST(PreprocessWithoutInterpreter, CalcStillDecomposes) {
    // A front end that prepares a script without an interpreter of its own.
    moxelInstallCommands();
    moxelInterp* saved = _pglobal_interp;
    _pglobal_interp = nullptr;
    Outcome r = preprocess("set y [calc 1 + 2 * 3]\n#if [expr 1]\nok\n#endif");
    EXPECT_EQ(_pglobal_interp, nullptr);
    _pglobal_interp = saved;
    EXPECT_EQ(r.text, "set y [7]\nok");
}

}  // namespace
