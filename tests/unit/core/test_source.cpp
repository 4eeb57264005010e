/*
 * Checks how script text is prepared and run: the rewriting of radix literals, the joining of
 * eval's words, and the commands source, eval and interp on a live interpreter. The first two
 * parts are tables of input and expected text that call the C functions directly and free what
 * comes back. The command tests write small scripts into a scratch directory, evaluate them, then
 * read variables, result text and return codes. Much of what they check is isolation: after a
 * sourced file or child interpreter ends, even with an error, the caller must find its own
 * arguments and variables as they were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/source.h"
#include "core/startup.h"
#include "core/vars.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"
#include "tests/unit/scratch_dir.h"

namespace {

// ---- Radix pass ------------------------------------------------------------------------------------

struct RadixCase {
    const char* in;
    const char* out;
};

class RadixPass : public ::testing::TestWithParam<RadixCase> {};

std::string radix_name(const ::testing::TestParamInfo<RadixCase>& info) {
    return moxel_test::param_name(info.index, {info.param.in});
}

// The return value does not tell whether anything was rewritten: rows whose input and output are
// equal, and the empty string, must answer 1 as well.
TEST_P(RadixPass, Rewrites) {
    // The pass receives the address of the pointer, so it is able to put another buffer there. It
    // therefore gets a heap copy, and whatever pointer it leaves behind is the one freed.
    char* text = strdup(GetParam().in);
    ASSERT_EQ(moxelRadixPass(&text), 1);
    EXPECT_STREQ(text, GetParam().out) << "input: " << GetParam().in;
    free(text);
}

// In "0x1Fzz 0b102" the digits 1F give 31 and "zz" is dropped, then binary 10 gives 2 and the
// trailing 2 is dropped. Octal is looser about a missing digit: "0o8" becomes 0, while "0xG" and
// "0b2" stay as written. Sixty-four one bits print as 18446744073709551615 in hexadecimal or
// binary but as -1 in octal, because only octal is signed.
INSTANTIATE_TEST_SUITE_P(
    Literals, RadixPass,
    ::testing::Values(
        RadixCase{"puts 0x1F", "puts 31"}, RadixCase{"puts &HFF", "puts 255"}, RadixCase{"puts 0X1f", "puts 31"},
        RadixCase{"puts 0b101", "puts 5"}, RadixCase{"puts &B11", "puts 3"}, RadixCase{"puts 0o17", "puts 15"},
        // Inside a longer word, and the rest of the run after the digits is dropped.
        RadixCase{"set x0x10", "set x16"}, RadixCase{"0x1F.5", "31"}, RadixCase{"0x1Fzz 0b102", "31 2"},
        // Not a literal of the pass: the run stays.
        RadixCase{"0h1F &x1F &o17 0xG 0b2", "0h1F &x1F &o17 0xG 0b2"},
        RadixCase{"0o8", "0"},
        // Double quotes protect; an escaped quote does not open them, a backslash pair before one does.
        RadixCase{"puts \"0x1F\" 0x1F", "puts \"0x1F\" 31"}, RadixCase{"puts \\\"0x10", "puts \\\"16"},
        RadixCase{"puts \\\\\"0x10\"", "puts \\\\\"0x10\""},
        // 64-bit limits: unsigned for hexadecimal and binary, signed for octal, wrapping beyond.
        RadixCase{"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
        RadixCase{"0x1FFFFFFFFFFFFFFFF", "18446744073709551615"},
        RadixCase{"0o1777777777777777777777", "-1"},
        RadixCase{"0b1111111111111111111111111111111111111111111111111111111111111111",
                  "18446744073709551615"},
        // Words that hold no literal, and braces (not a quoting of this pass).
        RadixCase{"set a 100; incr a &&", "set a 100; incr a &&"}, RadixCase{"{0x10}", "{16}"},
        RadixCase{"", ""}),
    radix_name);

// A null text answers 0 and stays null, unlike an empty text, which answers 1.
TEST(RadixPassNull, NullTextAnswersZero) {
    char* text = nullptr;
    EXPECT_EQ(moxelRadixPass(&text), 0);
    EXPECT_EQ(text, nullptr);
}

// ---- eval's joining of words -----------------------------------------------------------------------

struct JoinCase {
    // The words after the command name; the test itself puts "eval" in front of them.
    std::vector<const char*> words;
    const char* joined;
};

class EvalJoin : public ::testing::TestWithParam<JoinCase> {};

std::string join_name(const ::testing::TestParamInfo<JoinCase>& info) {
    std::vector<std::string> fields;
    for (const char* w : info.param.words) fields.push_back(moxel_test::spelled(moxel_test::text_or(w)));
    return moxel_test::param_name(info.index, fields);
}

// The word at index 0 is the command name, which must not show up in the joined text. The result
// is a heap string that the caller frees.
TEST_P(EvalJoin, Joins) {
    std::vector<char*> argv = {const_cast<char*>("eval")};
    // The words are string literals with their const cast away, so the join must build new text
    // and never write into its arguments.
    for (const char* w : GetParam().words) argv.push_back(const_cast<char*>(w));
    char* text = moxelEvalJoin(static_cast<int>(argv.size()), argv.data());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, GetParam().joined);
    free(text);
}

// A word that opens with a brace is cut down to what lies inside the matching brace, and the text
// after that brace is lost: "{a {b}} c" gives "a {b}". Nested braces are counted, but an escaped
// one is not, so "{a \} b} c" runs on to the last brace and gives "a \} b" with its backslash
// kept.
INSTANTIATE_TEST_SUITE_P(Words, EvalJoin,
                         ::testing::Values(JoinCase{{"puts", "hi"}, "puts hi"}, JoinCase{{"{a} b"}, "a"},
                                           JoinCase{{"{}"}, ""}, JoinCase{{"{a {b}} c", "d"}, "a {b} d"},
                                           JoinCase{{"{a \\} b} c"}, "a \\} b"},
                                           // A brace that never closes: the word is kept whole.
                                           JoinCase{{"{open", "x"}, "{open x"}),
    join_name);

// ---- Commands --------------------------------------------------------------------------------------

class Source : public moxel_test::InterpFixture {
protected:
    // Must stay declared before dir, whose initializer calls scratch.path(); members are
    // initialized in declaration order.
    moxel_test::ScratchDir scratch{"moxel-source"};
    std::string dir = scratch.path();

    Source() : InterpFixture(Words::all) {}
    void SetUp() override {
        InterpFixture::SetUp();
        // "prog" is not counted, so the caller starts with argc 3 and "main.tcl" as argv(0). The
        // backslash in the last argument is there to reveal a second escaping when the arguments
        // are put back.
        set_standard_vars({"prog", "main.tcl", "first", "se\\cond"});
    }

    std::string write(const char* name, const std::string& text) {
        std::string path = dir + "/" + name;
        moxel_test::write_bytes(path, text);
        return path;
    }
    std::string result() override { return interp.result ? interp.result : "<null>"; }
    std::string get(const char* name) { return var_text(name, "<none>", "<null>"); }
    // An element of the script's argv.
    std::string element(const char* subscript) { return element_text("::argv", subscript, "<none>", "<null>"); }
    bool has(const char* word) { return moxelGetCommand(&interp, word) != nullptr; }
};

// File and caller both have argc 3 here, so the count alone cannot prove the restoration; argv(1)
// can, being "x" inside the file and "first" again afterwards.
TEST_F(Source, FileGetsItsOwnArgumentsAndCallerGetsHisBack) {
    std::string path = write("args.tcl", "set seen \"$argc|$argv(0)|$argv(1)|$argv(2)\"\nset inner $argv(2)\n");
    ASSERT_EQ(eval("source {" + path + "} x {y\\z}"), MOXEL_OK) << result();
    // Each argument is stored with backslash escaping.
    EXPECT_EQ(get("seen"), "3|" + path + "|x|y\\\\z");
    EXPECT_EQ(get("inner"), "y\\\\z");
    // The caller's arguments, as they were stored (escaped once, not twice).
    EXPECT_EQ(get("argc"), "3");
    EXPECT_EQ(element("0"), "main.tcl");
    EXPECT_EQ(element("1"), "first");
    EXPECT_EQ(element("2"), "se\\\\cond");
    EXPECT_EQ(element("3"), "<none>");
    moxelVar* argv = moxelGetVar(&interp, "argv", -1);
    ASSERT_NE(argv, nullptr);
    // Restored arguments must be constants again, not just carry the right text.
    EXPECT_TRUE(argv->is_constant);
    EXPECT_TRUE(moxelGetVar(&interp, "argc", -1)->is_constant);
}

TEST_F(Source, ResultIsTheLastCommandsAndReturnBecomesOk) {
    std::string path = write("last.tcl", "set a 1\nset b last\n");
    ASSERT_EQ(eval("source {" + path + "}"), MOXEL_OK);
    EXPECT_EQ(result(), "last");
    // The skip leaves the test at this point, so the checks above still count when return is not
    // registered.
    if (!has("return")) GTEST_SKIP() << "return is not built yet";
    path = write("ret.tcl", "set a 1\nreturn x\nset a 2\n");
    ASSERT_EQ(eval("source {" + path + "}"), MOXEL_OK);
    EXPECT_EQ(result(), "x");
    // The line after return would have set a to 2, so 1 shows that the file stopped there.
    EXPECT_EQ(get("a"), "1");
}

TEST_F(Source, ErrorsOfTheFileAndOfReading) {
    std::string missing = dir + "/nope.tcl";
    EXPECT_EQ(eval("source {" + missing + "}"), MOXEL_ERROR);
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test;
    // further text may follow in the message.
    EXPECT_EQ(get("::errorMsg").rfind("source: File '" + missing + "' not found at level 0 in root", 0), 0u)
        << get("::errorMsg");
    // A file of zero bytes counts as a read failure, not as an empty script, and the report begins
    // with "eval:" although source was called.
    std::string empty = write("empty.tcl", "");
    EXPECT_EQ(eval("source {" + empty + "}"), MOXEL_ERROR);
    EXPECT_EQ(get("::errorMsg").rfind("eval: Error reading file '" + empty + "'", 0), 0u) << get("::errorMsg");
    // A failing script ends with its code; the caller's arguments are back all the same.
    std::string bad = write("bad.tcl", "set a 1\nset nosuch\nset a 2\n");
    EXPECT_EQ(eval("source {" + bad + "} q"), MOXEL_ERROR);
    EXPECT_EQ(get("a"), "1");
    EXPECT_EQ(get("argc"), "3");
    EXPECT_EQ(element("1"), "first");
    // A call without a file name answers MOXEL_STOP, a different code from the MOXEL_ERROR of a
    // failed read or script.
    EXPECT_EQ(eval("source"), MOXEL_STOP);
}

// The unclosed brace is on the second line, yet the first must not run either: the whole text is
// checked before any command is executed.
TEST_F(Source, PreprocessorErrorRunsNothing) {
    std::string path = write("unbalanced.tcl", "set ran yes\nset x {\n");
    EXPECT_EQ(eval("source {" + path + "}"), MOXEL_ERROR);
    EXPECT_EQ(get("ran"), "<none>");
    EXPECT_EQ(element("1"), "first");
}

TEST_F(Source, ScriptNameAndRadixLiterals) {
    std::string path = write("radix.tcl", "set v 0x10\nset q \"0x10\"\n");
    ASSERT_EQ(eval("source {" + path + "}"), MOXEL_OK);
    EXPECT_EQ(get("v"), "16");
    EXPECT_EQ(get("q"), "0x10");
    // The name of the sourced file stays in the global after source has returned.
    EXPECT_EQ(std::string(g_script_name), path);
}

TEST_F(Source, EvalRunsItsWordsAndPassesCodesUp) {
    ASSERT_EQ(eval("eval set a hi"), MOXEL_OK);
    EXPECT_EQ(get("a"), "hi");
    // The parser removes the outer braces, leaving the single word "{set b 1} set b 2". The join
    // keeps only its braced start, so b becomes 1 and the second set never runs.
    ASSERT_EQ(eval("eval {{set b 1} set b 2}"), MOXEL_OK);
    EXPECT_EQ(get("b"), "1");
    // An empty script has to clear the result; otherwise the "5" of the preceding set would still
    // be there.
    EXPECT_EQ(eval("set c 5; eval {}"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(eval("eval set nosuch"), MOXEL_ERROR);
    EXPECT_EQ(eval("eval"), MOXEL_STOP);
    // The plug-in form: {"eval", script}, argc 2, privdata 0.
    char* argv[] = {const_cast<char*>("eval"), const_cast<char*>("set d {x y}")};
    // The word does not begin with a brace, so the join leaves "{x y}" alone and the script's own
    // parsing turns it into the value "x y".
    EXPECT_EQ(moxelCommandEval(&interp, 2, argv, nullptr), MOXEL_OK);
    EXPECT_EQ(get("d"), "x y");
}

TEST_F(Source, ChildInterpreterKeepsItsVariablesToItself) {
    ASSERT_EQ(eval("set v hello"), MOXEL_OK);
    // The child fails on purpose at its last command, which reads a variable that was never set,
    // so the checks below cover the clean-up after an error.
    EXPECT_EQ(eval("interp {set inner 1; set w $v; set missing_$w} -var v"), MOXEL_ERROR);
    EXPECT_EQ(get("inner"), "<none>");
    EXPECT_EQ(get("w"), "<none>");
    // While a child runs, other code may reach the interpreter through this global, so it must
    // point at the caller again even when the child failed.
    EXPECT_EQ(_pglobal_interp, &interp);
    EXPECT_EQ(get("argc"), "3");

    EXPECT_EQ(eval("interp {set x} -var nosuch"), MOXEL_ERROR);
    EXPECT_EQ(get("::errorMsg").rfind("interp: Variable 'nosuch' not found at level 0 in root", 0), 0u);

    if (!has("proc")) GTEST_SKIP() << "proc is not built yet";
    EXPECT_EQ(eval("interp {proc child_only {} {return 1}; set missing}"), MOXEL_ERROR);
    // The child defined the procedure before it failed, and the caller's command table must not
    // have gained it.
    EXPECT_FALSE(has("child_only"));
}

// An exit inside a child ends only that child: the caller goes on with MOXEL_OK, and the argument
// of exit becomes the result of interp.
TEST_F(Source, ChildExitIsOkWithTheChildsResult) {
    if (!has("exit")) GTEST_SKIP() << "exit is not built yet";
    EXPECT_EQ(eval("interp {set q 5; exit 7}"), MOXEL_OK);
    EXPECT_EQ(result(), "7");
    EXPECT_EQ(get("q"), "<none>");
    // -var copies the caller's value; the child's own argc is 0.
    ASSERT_EQ(eval("set v hello"), MOXEL_OK);
    EXPECT_EQ(eval("interp {exit $v/$argc} -var v"), MOXEL_OK);
    EXPECT_EQ(result(), "hello/0");
}

}  // namespace
