// The string command family and the substring commands: pieces, in-place edits, map, the
// tokenisers, wrap, slice, the class tests and the wide-character values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/arrays.h"
#include "core/list_text.h"
#include "commands/string_cmd.h"
#include "commands/substrings.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"

namespace {

// Runs string commands from word lists and compares the result, the variable afterwards and the
// text left in errorMsg. Tables with one row per case drive the parameterised classes; the other
// tests are sequences in which a step often works on what the step before left in a variable, so
// their order matters. Wrong argument counts give MOXEL_STOP, while a command that starts and
// cannot finish gives MOXEL_ERROR.
class StringsCmdTest : public moxel_test::InterpFixture {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with the old value.
    void set(const char* name, const char* value) { ASSERT_EQ(0, moxelSetVar(&interp, name, value)); }
    std::string value(const char* name) { return var_text(name, "<none>", "<none>"); }
    // Read it right after the failing command, because the next failure replaces it.
    std::string error_msg() { return value("errorMsg"); }
};

// ---- Pieces --------------------------------------------------------------------------------------

struct PieceCase {
    // The command's own name comes first, so left and string left can share one table.
    std::vector<std::string> words;
    const char* want;
};

class PiecesTest : public StringsCmdTest, public ::testing::WithParamInterface<PieceCase> {};

// Counts below 1 give an empty text and counts past the end give what there is. Positions of mids
// start at 1, and 0 is taken as 1: from position 4 of hello, 99 characters give "lo".
TEST_P(PiecesTest, GivesThePiece) { EXPECT_EQ(GetParam().want, ok(GetParam().words)); }

INSTANTIATE_TEST_SUITE_P(
    Table, PiecesTest,
    ::testing::Values(PieceCase{{"left", "hello", "2"}, "he"}, PieceCase{{"left", "hello", "9"}, "hello"},
                      PieceCase{{"left", "hello", "0"}, ""}, PieceCase{{"left", "hello", "-3"}, ""},
                      PieceCase{{"left", "hello", "2", "x"}, ""},  // four words without -var
                      PieceCase{{"right", "hello", "3"}, "llo"}, PieceCase{{"right", "hello", "0"}, ""},
                      PieceCase{{"right", "hello", "99"}, "hello"}, PieceCase{{"right", "hello", "-1"}, ""},
                      PieceCase{{"mids", "hello", "2"}, "ello"}, PieceCase{{"mids", "hello", "2", "3"}, "ell"},
                      PieceCase{{"mids", "hello", "9"}, ""}, PieceCase{{"mids", "hello", "0", "2"}, "he"},
                      PieceCase{{"mids", "hello", "4", "99"}, "lo"}, PieceCase{{"mids", "hello", "2", "-4"}, ""},
                      PieceCase{{"string", "left", "hello", "3"}, "hel"},
                      PieceCase{{"string", "right", "hello", "2"}, "lo"},
                      PieceCase{{"string", "mids", "hello", "2", "2"}, "el"}),
    moxel_test::WordsName());

TEST_F(StringsCmdTest, PiecesReadAPlainVariableWithVar) {
    set("v", "abcdef");
    EXPECT_EQ("abc", ok({"left", "v", "3", "-var"}));
    EXPECT_EQ("ef", ok({"right", "v", "2", "-var"}));
    // Position 3 is c, and two characters from there are "cd".
    EXPECT_EQ("cd", ok({"mids", "v", "3", "2", "-var"}));
    // left reads a missing variable as an empty text, where mids below reports an error.
    EXPECT_EQ("", ok({"left", "nosuch", "3", "-var"}));
    ASSERT_EQ(0, moxelSetArrayElement(&interp, "arr", "k", "x", 0, 0, 0));
    EXPECT_EQ("", ok({"left", "arr", "3", "-var"}));  // an array is no text

    // mids needs a text: a missing variable or an empty word is refused.
    EXPECT_EQ(MOXEL_ERROR, run({"mids", "nosuch", "1", "-var"}));
    EXPECT_EQ("mids nosuch: Improper argument at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, run({"mids", "", "1"}));
    EXPECT_EQ(MOXEL_STOP, run({"mids", "v", "-var"}));  // -var does not count as an argument
}

TEST_F(StringsCmdTest, SetAtStoresAPieceInAVariableOrElement) {
    // Positions start at 1, so 2 and 3 mean three characters from the e.
    EXPECT_EQ(MOXEL_OK, run({"setat", "v", "hello", "2", "3"}));
    EXPECT_EQ("ell", value("v"));
    EXPECT_EQ(MOXEL_OK, run({"setat", "v", "hello", "9", "3"}));  // start lowered to the last character
    EXPECT_EQ("o", value("v"));
    // A start below 1 is raised to 1.
    EXPECT_EQ(MOXEL_OK, run({"setat", "v", "hello", "-5", "2"}));
    EXPECT_EQ("he", value("v"));
    // A count of 0 stores an empty text; it does not leave the old value "he" in place.
    EXPECT_EQ(MOXEL_OK, run({"setat", "v", "hello", "2", "0"}));
    EXPECT_EQ("", value("v"));

    ASSERT_EQ(0, moxelSetArrayElement(&interp, "a", "x", "old", 0, 0, 0));
    // The element y is new, but its array exists, and that is enough. With no array, as in
    // nosuch(y), nothing is created.
    EXPECT_EQ(MOXEL_OK, run({"setat", "a(y)", "hello", "1", "4"}));
    EXPECT_EQ("hell", element("a", "y"));
    EXPECT_EQ(MOXEL_ERROR, run({"setat", "nosuch(y)", "hello", "1", "4"}));
    EXPECT_EQ("setat: Variable 'nosuch(y)' not found at level 0 in root\r\n", error_msg());

    ASSERT_EQ(0, moxelSetConst(&interp, "c", "keep", 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run({"setat", "c", "hello", "1", "2"}));
    EXPECT_EQ("keep", value("c"));
}

// ---- In-place edits ------------------------------------------------------------------------------

struct EditCase {
    const char* start;
    std::vector<std::string> words;  // the variable is always "v"
    // The count the command answers, which is not the number of characters written in all cases.
    // WXYZ over "ab" changes two characters, yet setl and setc answer 4 while setr answers 2. mid
    // answers what fitted: XYZW at position 5 of abcdef gives 2.
    const char* result;
    // Has the length of start in each row, because these commands overwrite characters and never
    // make the value longer.
    const char* after;
};

class EditTest : public StringsCmdTest, public ::testing::WithParamInterface<EditCase> {};

// The start value is part of the name because rows can share their words: "setc v XY" runs on
// abcdef and on an empty value.
std::string edit_name(const ::testing::TestParamInfo<EditCase>& info) {
    std::vector<std::string> fields{info.param.start};
    fields.insert(fields.end(), info.param.words.begin(), info.param.words.end());
    return moxel_test::param_name(info.index, fields);
}

TEST_P(EditTest, OverwritesInPlace) {
    const EditCase& c = GetParam();
    set("v", c.start);
    // The command runs before v is read, so the next line sees the edited value.
    EXPECT_EQ(c.result, ok(c.words));
    EXPECT_EQ(c.after, value("v"));
}

// Where the new text lands: mid counts from 1, so position 3 of abcdef replaces c and d. setr
// begins at 6 - 2 = 4 for two characters. setc begins at half of what is left over, (7 - 3) / 2 =
// 2 for XYZ in abcdefg, which gives abXYZfg.
INSTANTIATE_TEST_SUITE_P(
    Table, EditTest,
    ::testing::Values(EditCase{"abcdef", {"mid", "v", "XY", "3"}, "2", "abXYef"},
                      EditCase{"abcdef", {"mid", "v", "XYZW", "5"}, "2", "abcdXY"},
                      EditCase{"abcdef", {"mid", "v", "XYZ", "2", "1"}, "1", "aXcdef"},
                      EditCase{"abcdef", {"mid", "v", "XY", "0"}, "2", "XYcdef"},
                      EditCase{"abcdef", {"setl", "v", "XYZ"}, "3", "XYZdef"},
                      EditCase{"ab", {"setl", "v", "WXYZ"}, "4", "WX"},
                      EditCase{"abcdef", {"setr", "v", "XY"}, "2", "abcdXY"},
                      EditCase{"ab", {"setr", "v", "WXYZ"}, "2", "WX"},
                      EditCase{"abcdef", {"setc", "v", "XY"}, "2", "abXYef"},
                      EditCase{"ab", {"setc", "v", "WXYZ"}, "4", "WX"},
                      EditCase{"abcdefg", {"setc", "v", "XYZ"}, "3", "abXYZfg"},
                      EditCase{"abcdef", {"setc", "v", "WXYZ", "2"}, "2", "abWXef"},
                      EditCase{"", {"setc", "v", "XY"}, "0", ""},
                      EditCase{"", {"setr", "v", "XY"}, "0", ""}),
    edit_name);

TEST_F(StringsCmdTest, EditsReportTheirFailuresAndLeaveTheValue) {
    EXPECT_EQ(MOXEL_ERROR, run({"mid", "nosuch", "XY", "1"}));
    EXPECT_EQ("mid: Variable 'nosuch' not found at level 0 in root\r\n", error_msg());

    set("v", "abc");
    // The last position that can be overwritten is 3, and the value is not extended to reach 4.
    EXPECT_EQ(MOXEL_ERROR, run({"mid", "v", "XY", "4"}));
    EXPECT_EQ("mid: Bounds error. Insert position 4 in string length 3 at level 0 in root\r\n", error_msg());
    EXPECT_EQ("abc", value("v"));

    // A count below 1 changes nothing and sets no result.
    moxelSetResult(&interp, "before", 0);
    EXPECT_EQ(MOXEL_OK, run({"mid", "v", "", "1"}));
    EXPECT_EQ("before", result());

    set("e", "");
    // Only setl is refused here; the table above shows setr and setc answering 0 for an empty
    // value.
    EXPECT_EQ(MOXEL_ERROR, run({"setl", "e", "XY"}));
    EXPECT_EQ("setl: Target string is empty at level 0 in root\r\n", error_msg());

    ASSERT_EQ(0, moxelSetArrayElement(&interp, "arr", "k", "x", 0, 0, 0));
    // One call shape serves all four: mid needs the last word as its position, and the others
    // accept a fourth word too.
    for (const char* cmd : {"mid", "setl", "setr", "setc"}) {
        EXPECT_EQ(MOXEL_ERROR, run({cmd, "arr", "XY", "1"})) << cmd;
        EXPECT_EQ(std::string(cmd) + ": Can't assign to variable arr of type array at level 0 in root\r\n",
                  error_msg());
        // The array must still be an array, not replaced by a text.
        EXPECT_EQ("<array>", value("arr"));
    }
    // Constants are never written.
    ASSERT_EQ(0, moxelSetConst(&interp, "c", "const", 0, 0));
    for (const char* cmd : {"mid", "setl", "setr", "setc"}) {
        EXPECT_EQ(MOXEL_ERROR, run({cmd, "c", "XY", "1"})) << cmd;
        EXPECT_EQ(std::string(cmd) + ": Can't assign to variable c of type const at level 0 in root\r\n",
                  error_msg());
        EXPECT_EQ("const", value("c"));
    }
}

TEST_F(StringsCmdTest, EditsKeepTheChangedFlagButReachALinkedElement) {
    set("v", "abcdef");
    // Cleared by hand, since the set above may have raised it. The edit must then leave it at 0.
    moxelGetVar(&interp, "v", -1)->changed = 0;
    EXPECT_EQ("2", ok({"mid", "v", "XY", "1"}));
    EXPECT_EQ(0, moxelGetVar(&interp, "v", -1)->changed);

    // A link to an element edited in place: the element itself carries the edit.
    ASSERT_EQ(MOXEL_OK, eval("set a(k) abcdef\nupvar 0 a(k) e\nmid e XY 2\nsetr e Z\nchomp e 1")) << result();
    // Step by step: XY at position 2 gives aXYdef, Z at the right end gives aXYdeZ, and chomp
    // takes the a away.
    EXPECT_EQ("XYdeZ", element("a", "k"));
}

TEST_F(StringsCmdTest, ChompTakesWordsAndCounts) {
    set("v", "  one two");
    // Leading blanks are dropped and the word is cut off, but the blank behind it stays until the
    // next call drops it in turn.
    EXPECT_EQ("one", ok({"chomp", "v"}));
    EXPECT_EQ(" two", value("v"));
    EXPECT_EQ("two", ok({"chomp", "v"}));
    EXPECT_EQ("", value("v"));
    // An empty value gives an empty word and no error, so a loop may go on until nothing comes
    // back.
    EXPECT_EQ("", ok({"chomp", "v"}));

    set("v", "abcd");
    EXPECT_EQ("ab", ok({"chomp", "v", "2"}));
    EXPECT_EQ("cd", value("v"));
    set("v", "abcd");
    // With -leave the characters are given but stay in the variable.
    EXPECT_EQ("ab", ok({"chomp", "v", "2", "-leave"}));
    EXPECT_EQ("abcd", value("v"));
    // A negative count takes everything, as does a count above the length.
    EXPECT_EQ("abcd", ok({"chomp", "v", "-1"}));
    EXPECT_EQ("", value("v"));
    set("v", "abcd");
    EXPECT_EQ("abcd", ok({"chomp", "v", "99"}));
    EXPECT_EQ("", value("v"));

    // "-leave" in the count's place reads as 0: the first word, leading white space still removed.
    set("v", "\r\n\tword rest");
    EXPECT_EQ("word", ok({"chomp", "v", "-leave"}));
    // With -leave in this place the word stays, yet the white space in front of it is gone.
    EXPECT_EQ("word rest", value("v"));

    ASSERT_EQ(0, moxelSetConst(&interp, "c", "const", 0, 0));
    ASSERT_EQ(0, moxelSetArrayElement(&interp, "arr", "k", "x", 0, 0, 0));
    // A missing variable, a constant and an array share one message, and the result is emptied.
    for (const char* name : {"nosuch", "c", "arr"}) {
        EXPECT_EQ(MOXEL_ERROR, run({"chomp", name}));
        EXPECT_EQ(std::string("chomp: Variable '") + name + "' is invalid at level 0 in root\r\n", error_msg());
        EXPECT_EQ("", result());
    }
    EXPECT_EQ("const", value("c"));
}

// ---- map -----------------------------------------------------------------------------------------

TEST_F(StringsCmdTest, MapTranslatesLeftToRightWithoutRescanning) {
    // At each position the keys are tried in turn. c matches none and is copied.
    EXPECT_EQ("12c12", ok({"map", "a 1 b 2", "abcab"}));
    // At the first a the key ab does not fit, because another a follows, so a gives Y. At the
    // second a the key ab fits and gives X.
    EXPECT_EQ("YX", ok({"map", "ab X a Y", "aab"}));       // the first key in list order wins
    EXPECT_EQ("bc", ok({"map", "a b b c", "ab"}));        // replacements are not scanned again
    EXPECT_EQ("x-x", ok({"map", "-nocase", "A x", "a-A"}));
    EXPECT_EQ("a-x", ok({"map", "A x", "a-A"}));
    // Braces make keys with blanks: "a b" becomes x, the lone a is copied and "c d" becomes y.
    EXPECT_EQ("xay", ok({"map", "{a b} x {c d} y", "a bac d"}));
    EXPECT_EQ("", ok({"map", "a b", ""}));
    EXPECT_EQ("q", ok({"string", "map", "a q", "a"}));

    // A plain variable named by the last word is the text and receives the result.
    set("v", "hello");
    EXPECT_EQ("heLLo", ok({"map", "l L", "v"}));
    EXPECT_EQ("heLLo", value("v"));
}

TEST_F(StringsCmdTest, MapRefusesOddListsAndEmptyKeys) {
    EXPECT_EQ(MOXEL_ERROR, run({"map", "a", "abc"}));
    // The dots are added even where the list was not shortened.
    EXPECT_EQ("map: Error unpaired arglist:'a...' argcount:1 at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, run({"map", "", "abc"}));
    EXPECT_EQ("map: Error unpaired arglist:'...' argcount:0 at level 0 in root\r\n", error_msg());
    // An empty key would match at any position without using up a character of the text.
    EXPECT_EQ(MOXEL_ERROR, run({"map", "a 1 {} 2", "abc"}));
    EXPECT_EQ("map: Error list lvalue 2 is empty: {} at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, run({"map", "abcdefghijklmnopqrstuvwxyz0123456789 x y", "abc"}));
    // The list is cut to its first 25 characters, a to y.
    EXPECT_EQ("map: Error unpaired arglist:'abcdefghijklmnopqrstuvwxy...' argcount:3 at level 0 in root\r\n",
              error_msg());

    ASSERT_EQ(0, moxelSetConst(&interp, "c", "abc", 0, 0));
    // The result would be written back into the variable, so a constant is refused.
    EXPECT_EQ(MOXEL_ERROR, run({"map", "a x", "c"}));
    EXPECT_EQ("abc", value("c"));
}

// ---- Tokenisers and joining ----------------------------------------------------------------------

TEST_F(StringsCmdTest, TokenisersFillArraysFromZero) {
    // Each character of ",;" is a delimiter by itself, and two in a row leave no empty piece,
    // which makes a, b and c.
    EXPECT_EQ("3", ok({"chartok", "a,,b;c", ",;", "arr"}));
    EXPECT_EQ("a", element("arr", "0"));
    EXPECT_EQ("b", element("arr", "1"));
    EXPECT_EQ("c", element("arr", "2"));

    // A leading delimiter gives no empty piece: numbering still starts at 0.
    EXPECT_EQ("2", ok({"chartok", ",,x,y,", ",", "lead"}));
    EXPECT_EQ("x", element("lead", "0"));
    EXPECT_EQ("y", element("lead", "1"));
    EXPECT_EQ("0", ok({"chartok", "", ",", "none"}));

    // Here the delimiter is the whole text "--". Four hyphens are two delimiters with nothing
    // between them, and that gives no piece.
    EXPECT_EQ("3", ok({"strtok", "a--b----c", "--", "t"}));
    EXPECT_EQ("c", element("t", "2"));
    // Upper-case XX does not match, so the pieces are aXXb and c. With -nocase the next call finds
    // three.
    EXPECT_EQ("2", ok({"strtok", "aXXbxxc", "xx", "u"}));
    EXPECT_EQ("3", ok({"strtok", "aXXbxxc", "xx", "w", "-nocase"}));
    EXPECT_EQ("b", element("w", "1"));
}

TEST_F(StringsCmdTest, StrSplitJoinsPiecesAsAList) {
    EXPECT_EQ("a {b c} d", ok({"strsplit", "a,b c,d", ","}));
    EXPECT_EQ("a b c", ok({"strsplit", "a{}\" b{}\" c"}));  // the default delimiter is one text
    // The delimiter at the end adds no empty element. The list goes into the variable as well as
    // into the result.
    EXPECT_EQ("x y", ok({"strsplit", "x--y--", "--", "out"}));
    EXPECT_EQ("x y", value("out"));
    // A text of nothing but delimiters has no piece, and that is an error here, where chartok
    // answers 0 for an empty text.
    EXPECT_EQ(MOXEL_ERROR, run({"strsplit", ",,,", ","}));

    // A piece with a blank and an unbalanced brace still reads back as one element.
    EXPECT_EQ(MOXEL_OK, run({"strsplit", "a{ b,c", ","}));
    // The list is read back with the interpreter's own splitter, because the exact quoting matters
    // less than getting the same two pieces.
    char** items = nullptr;
    int n = moxelSplitList(interp.result, &items, 0);
    ASSERT_EQ(2, n) << result();
    EXPECT_STREQ("a{ b", items[0]);
    EXPECT_STREQ("c", items[1]);
    // The split items belong to the caller, and the count is needed to free them.
    free_string_array(&items, n);
}

TEST_F(StringsCmdTest, ConcatAndTab) {
    // Each word is trimmed and then joined with one blank. The empty last word adds nothing
    // itself, so the blank before it ends the result.
    EXPECT_EQ("a b ", ok({"concat", " a ", "b", ""}));
    EXPECT_EQ("x y", ok({"concat", "\tx\t", " y "}));
    EXPECT_EQ("", ok({"concat"}));
    moxelSetResult(&interp, "kept", 0);
    EXPECT_EQ("kept", ok({"concat", "  "}));  // an empty join sets no result

    EXPECT_EQ(" ", ok({"tab"}));
    EXPECT_EQ("    ", ok({"tab", "4"}));
    // Counts below 1 give one blank, the same as no count. The command writes blanks, not tab
    // characters.
    EXPECT_EQ(" ", ok({"tab", "-3"}));
}

// ---- wrap ----------------------------------------------------------------------------------------

struct WrapCase {
    std::vector<std::string> words;
    std::string want;
};

class WrapTest : public StringsCmdTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, BreaksLines) { EXPECT_EQ(GetParam().want, ok(GetParam().words)); }

// The width includes the indent: with width 3 and indent 1 later lines hold two characters. With
// -wordwrap, width 10 and indent 2, "  brown fox" would be 11 characters, so fox moves to its own
// line. A word longer than the width is cut: abcdefghij at width 4 gives abcd, efgh and ij.
// Without a number the width is 80, as the last row shows with 82 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapTest,
    ::testing::Values(
        WrapCase{{"wrap", "abcdefgh", "3"}, "abc\r\ndef\r\ngh"},
        WrapCase{{"wrap", "abcdef", "3"}, "abc\r\ndef"},  // no break after the last character
        WrapCase{{"wrap", "abcdefgh", "3", "-indent", "1"}, "abc\r\n de\r\n fg\r\n h"},
        WrapCase{{"wrap", "abcdefgh", "3", "|"}, "abc|def|gh"},
        WrapCase{{"wrap", "abcd", "0"}, "a\r\nb\r\nc\r\nd"},
        WrapCase{{"wrap", "ab\ncd", "3"}, "ab\n\r\ncd"},  // line ends count as characters
        WrapCase{{"wrap", "", "3"}, ""},
        WrapCase{{"wrap", "the quick brown fox", "10", "-wordwrap"}, "the quick\r\nbrown fox"},
        WrapCase{{"wrap", "the quick brown fox", "10", "-WordWrap", "-indent", "2"}, "the quick\r\n  brown\r\n  fox"},
        WrapCase{{"wrap", "abcdefghij kl", "4", "-wordwrap"}, "abcd\r\nefgh\r\nij\r\nkl"},
        WrapCase{{"wrap", "ab\ncd ef", "4", "-wordwrap", "-crlf"}, "ab \r\ncd\r\nef"},
        WrapCase{{"wrap", "ab\r\ncd", "9", "-wordwrap", "-crlf"}, "ab \r\ncd"},
        WrapCase{{"wrap", "ab\rcd", "9", "-wordwrap", "-crlf"}, "abcd"},
        WrapCase{{"wrap", "ab\ncd", "9", "-wordwrap"}, "ab\ncd"},
        // The word after -indent is its value, not the line break.
        WrapCase{{"wrap", std::string(82, 'x'), "-indent", "1"}, std::string(80, 'x') + "\r\n xx"}),
    moxel_test::WordsName());

TEST_F(StringsCmdTest, WrapRefusesAnIndentAsWideAsTheLine) {
    // An indent of 3 in a line of 3 leaves no room for text, so the wrapping could never move on.
    EXPECT_EQ(MOXEL_ERROR, run({"wrap", "abc", "3", "-indent", "3"}));
    EXPECT_EQ("wrap: Error: Indent >= wrap width at level 0 in root\r\n", error_msg());
    // A negative indent counts as 0.
    EXPECT_EQ("ab\r\ncd", ok({"wrap", "abcd", "2", "-indent", "-5"}));
}

// ---- string --------------------------------------------------------------------------------------

TEST_F(StringsCmdTest, StringChecksSubcommandsAndArgumentCounts) {
    // Subcommand names ignore case.
    EXPECT_EQ("ABC", ok({"string", "TOUPPER", "abc"}));
    EXPECT_EQ(MOXEL_STOP, run({"string", "length"}));
    EXPECT_EQ(MOXEL_STOP, run({"string", "index", "abc"}));      // index needs a position
    EXPECT_EQ(MOXEL_STOP, run({"string", "range", "abc", "1"}));  // range needs first and last
    EXPECT_EQ(MOXEL_STOP, run({"string", "bogus", "abc"}));
    EXPECT_EQ(MOXEL_STOP, run({"string", "bogus", "a", "b"}));
    // An unknown subcommand is stopped like a wrong count while it has one or two arguments. With
    // three it gets as far as the error message.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "bogus", "a", "b", "c"}));
    EXPECT_EQ("string bogus: Unhandled command at level 0 in root\r\n", error_msg());
}

TEST_F(StringsCmdTest, StringVarFormsChangeThePlainVariable) {
    set("v", "MiXeD");
    // The steps share v, which goes from MiXeD to mixed, MIXED, DEXIM and at last Dexim.
    EXPECT_EQ("mixed", ok({"string", "tolower", "-var", "v"}));
    EXPECT_EQ("mixed", value("v"));
    EXPECT_EQ("MIXED", ok({"string", "toupper", "v", "-var"}));
    EXPECT_EQ("MIXED", value("v"));
    EXPECT_EQ("v", ok({"string", "tolower", "v", "-var"}));  // tolower takes -var in front only
    EXPECT_EQ("DEXIM", ok({"string", "reverse", "v", "-var"}));
    EXPECT_EQ("5", ok({"string", "length", "v", "-var"}));
    EXPECT_EQ("1", ok({"string", "equal", "v", "DEXIM", "-var"}));
    // index counts from 0, so 1 is the second letter of DEXIM.
    EXPECT_EQ("E", ok({"string", "index", "v", "1", "-var"}));
    EXPECT_EQ("0", ok({"string", "isempty", "v", "-var"}));
    EXPECT_EQ("1", ok({"string", "is_alpha", "v", "-var"}));
    EXPECT_EQ("v", ok({"string", "totitle", "v", "-var"}));  // the name comes back
    EXPECT_EQ("Dexim", value("v"));
    EXPECT_EQ("6", ok({"string", "length", "nosuch", "-var"}));  // no variable: the word is the text

    // trim's set is argument 3 even when that is "-var".
    set("w", "-vhi-va");
    // The set is made of the characters -, v, a and r. They take -v from the front and -va from
    // the back, which leaves hi.
    EXPECT_EQ("hi", ok({"string", "trim", "w", "-var"}));
    EXPECT_EQ("hi", value("w"));

    // A constant is read but never changed.
    ASSERT_EQ(0, moxelSetConst(&interp, "c", "Const", 0, 0));
    EXPECT_EQ("5", ok({"string", "length", "c", "-var"}));
    // Reading a constant works, but the forms that write back must fail before they change it.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "toupper", "c", "-var"}));
    EXPECT_EQ(MOXEL_ERROR, run({"string", "tolower", "-var", "c"}));
    EXPECT_EQ("Const", value("c"));
}

TEST_F(StringsCmdTest, StringCaseTrimAndTitles) {
    EXPECT_EQ("ab", ok({"string", "trim", "  ab  "}));
    EXPECT_EQ("ab", ok({"string", "trim", "xxabx", "x"}));
    EXPECT_EQ("\tab", ok({"string", "trimleft", "\tab"}));  // default set: one blank
    // A given set replaces the default, so here the tab goes as well.
    EXPECT_EQ("ab", ok({"string", "trimleft", "\t ab", "\t "}));
    EXPECT_EQ("ab", ok({"string", "trimright", "ab   "}));
    // totitle skips the blanks in front, raises the first letter and lowers the rest. initcaps
    // does this for each word, where an apostrophe or a hyphen also starts a new one; in 2nd the
    // digit comes first, so the n stays small.
    EXPECT_EQ("  Hello world", ok({"string", "totitle", "  hELLO wORLD"}));
    EXPECT_EQ("O'Neil-Smith 2nd", ok({"string", "initcaps", "o'neil-smith 2nd"}));
    EXPECT_EQ("", ok({"string", "initcaps", ""}));
    EXPECT_EQ("abc\xC4", ok({"string", "tolower", "ABC\xC4"}));  // ASCII letters only
    EXPECT_EQ("cba", ok({"string", "reverse", "abc"}));
    EXPECT_EQ("1", ok({"string", "isempty", ""}));
    // For an empty text the two forms differ: string is_alpha answers 1 and the command is_alpha
    // answers 0. Scripts may depend on either.
    EXPECT_EQ("1", ok({"string", "is_alpha", ""}));
    EXPECT_EQ("0", ok({"is_alpha", ""}));
    EXPECT_EQ("1", ok({"string", "is_alnum", "ab12"}));
    EXPECT_EQ("0", ok({"string", "is_alpha", "ab12"}));
}

TEST_F(StringsCmdTest, StringRepeatEqualIndex) {
    // Only the first character of the text is repeated, so abc gives aaa.
    EXPECT_EQ("aaa", ok({"string", "repeat", "abc", "3"}));
    // The separator stands between the copies, not after the last one.
    EXPECT_EQ("x,x,x", ok({"string", "repeat", "x", "3", ","}));
    EXPECT_EQ("x", ok({"string", "repeat", "x"}));
    EXPECT_EQ("", ok({"string", "repeat", "x", "0"}));
    EXPECT_EQ("x--x", ok({"string", "repeat", "x", "2", "--"}));

    EXPECT_EQ("1", ok({"string", "equal", "abc", "abc"}));
    EXPECT_EQ("0", ok({"string", "equal", "abc", "ABC"}));

    EXPECT_EQ("c", ok({"string", "index", "abc", "2"}));
    EXPECT_EQ("a", ok({"string", "index", "abc", "0"}));
    // One past the end, below 0 and too large for 32 bits: all three end in the same error and
    // give no character.
    for (const char* pos : {"3", "-1", "99999999999"}) {
        EXPECT_EQ(MOXEL_ERROR, run({"string", "index", "abc", pos})) << pos;
        EXPECT_EQ("string index: Invalid argument at level 0 in root\r\n", error_msg());
    }
    // An empty text has no valid position, not even 0.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "index", "", "0"}));
}

struct RangeCase {
    const char* text;
    const char* first;
    // A number, end or end-N, in either letter case. Plain end is the last character, 5 in abcdef,
    // but end-N counts from the length: end-2 is 6 - 2 = 4, so 1 to 4 gives bcde. A value below 0
    // is raised to 0, so end-9 gives "a".
    const char* last;
    const char* want;
};

class RangeTest : public StringsCmdTest, public ::testing::WithParamInterface<RangeCase> {};

std::string range_name(const ::testing::TestParamInfo<RangeCase>& info) {
    return moxel_test::param_name(info.index, {info.param.text, info.param.first, info.param.last});
}

// Positions start at 0 and both ends are included. A last position past the end is lowered to it,
// and a first one past the end or behind last gives an empty text without an error.
TEST_P(RangeTest, GivesCharactersFirstToLast) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(c.want, ok({"string", "range", c.text, c.first, c.last}));
}

INSTANTIATE_TEST_SUITE_P(Table, RangeTest,
                         ::testing::Values(RangeCase{"abcdef", "1", "3", "bcd"}, RangeCase{"abcdef", "1", "end", "bcdef"},
                                           RangeCase{"abcdef", "1", "END", "bcdef"},
                                           RangeCase{"abcdef", "1", "end-2", "bcde"},
                                           RangeCase{"abcdef", "0", "end-9", "a"},
                                           RangeCase{"abcdef", "1", "99", "bcdef"}, RangeCase{"abcdef", "4", "2", ""},
                                           RangeCase{"abcdef", "6", "9", ""},  RangeCase{"abc", "0", "0", "a"}),
    range_name);

TEST_F(StringsCmdTest, StringRangeRefusesNegativeBounds) {
    // A bound that is too high is accepted, as the table shows, but a negative number is refused.
    // The message quotes the word as it was written.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "range", "abc", "-1", "2"}));
    EXPECT_EQ("string: Invalid argument '-1' at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, run({"string", "range", "abc", "0", "-2"}));
    EXPECT_EQ("string: Invalid argument '-2' at level 0 in root\r\n", error_msg());
    // "end" of an empty text is -1, a negative last.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "range", "", "0", "end"}));
    EXPECT_EQ("string: Invalid argument 'end' at level 0 in root\r\n", error_msg());
}

TEST_F(StringsCmdTest, StringReplaceAndToArray) {
    // All occurrences are replaced, and the text may grow: three characters become six.
    EXPECT_EQ("bbbbbb", ok({"string", "replace", "aaa", "a", "bb"}));
    EXPECT_EQ("aaa", ok({"string", "replace", "aaa", "a", "bb", "-GLOB"}));
    EXPECT_EQ("", ok({"string", "replace", "aaa", "a", ""}));
    EXPECT_EQ("aAa", ok({"string", "replace", "aAa", "x", "y"}));

    // Lines become elements numbered from 0, and the result is their number.
    EXPECT_EQ("3", ok({"string", "toarray", "one\ntwo\nthree", "lines"}));
    EXPECT_EQ("one", element("lines", "0"));
    EXPECT_EQ("three", element("lines", "2"));
    EXPECT_EQ("3", ok({"string", "toarray", "a\n\nb", "gaps"}));  // empty pieces are kept
    EXPECT_EQ("", element("gaps", "1"));

    // The array was made a few steps above. Filling it again could leave old elements behind the
    // new ones, so it is refused.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "toarray", "x", "lines"}));
    EXPECT_EQ("string toarray: Array 'lines' exists at level 0 in root\r\n", error_msg());
    // An empty text gives an error, yet the result is still set to 0.
    EXPECT_EQ(MOXEL_ERROR, run({"string", "toarray", "", "empty"}));
    EXPECT_EQ("0", result());
}

TEST_F(StringsCmdTest, WideValuesRoundTripAndNeverReadPastTheValue) {
    EXPECT_EQ(MOXEL_OK, run({"string", "to_wchar", "abc", "w"}));
    moxelVar* w = moxelGetVar(&interp, "w", -1);
    ASSERT_NE(nullptr, w);
    // Two bytes for each of the three characters and two for the terminator: (3 + 1) * 2 = 8. The
    // low byte comes first.
    ASSERT_EQ(8, w->size);
    EXPECT_EQ(0, std::memcmp(w->value, "a\0b\0c\0\0\0", 8));
    // The length leaves out the terminator.
    EXPECT_EQ("3", ok({"wchar_length", "w"}));
    EXPECT_EQ("abc", ok({"wchar_to_string", "w"}));

    // The source is a variable of the current frame when there is one.
    set("src", "\xE9z");
    EXPECT_EQ(MOXEL_OK, run({"string", "to_wchar", "src", "w2"}));
    // The byte 0xE9 becomes one unit of the same number and comes back as that byte; it is not
    // read as part of a longer character.
    EXPECT_EQ("\xE9z", ok({"wchar_to_string", "w2"}));

    EXPECT_EQ(MOXEL_ERROR, run({"string", "to_wchar", "", "w3"}));
    EXPECT_EQ("to_wchar: Error getting string length at level 0 in root\r\n", error_msg());

    // A plain text read as units: one unit fits inside "a" and its terminator, nothing more.
    set("t", "a");
    EXPECT_EQ("1", ok({"wchar_length", "t"}));
    EXPECT_EQ("a", ok({"wchar_to_string", "t"}));
    set("u", "ab");  // the unit 0x6261 is above 255: conversion stops at once
    EXPECT_EQ("", ok({"wchar_to_string", "u"}));
    set("e", "");
    // An empty value has less than one whole unit to read, so it is an error and not an empty
    // result.
    EXPECT_EQ(MOXEL_ERROR, run({"wchar_to_string", "e"}));
    EXPECT_EQ(MOXEL_ERROR, run({"wchar_to_string", "nosuch"}));
    EXPECT_EQ("wchar_to_string: Variable 'nosuch' not found at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, run({"wchar_length", "nosuch"}));
    EXPECT_EQ("wchar_length: 'nosuch' not found at level 0 in root\r\n", error_msg());
}

// ---- Stand-alone commands ------------------------------------------------------------------------

TEST_F(StringsCmdTest, TrimCommand) {
    EXPECT_EQ("hi", ok({"trim", "xxhixx", "x"}));
    // Without a set the command trims CR, LF, tab and blank, unlike string trimleft, which takes
    // only the blank. The empty set in the next call means this default too.
    EXPECT_EQ("hi", ok({"trim", "\r\n\t hi \r\n"}));
    EXPECT_EQ("hi", ok({"trim", " hi ", ""}));
    set("v", "-vhi-va");
    // As with string trim, -var is the switch and the set at once, but this command answers the
    // variable's name and not the text.
    EXPECT_EQ("v", ok({"trim", "v", "-var"}));
    EXPECT_EQ("hi", value("v"));
    set("v", "..x..");
    // With a set of its own the switch moves one word further.
    EXPECT_EQ("v", ok({"trim", "v", ".", "-var"}));
    EXPECT_EQ("x", value("v"));
    // A missing variable is an error here; it is not taken as the text to trim.
    EXPECT_EQ(MOXEL_ERROR, run({"trim", "nosuch", "-var"}));
    EXPECT_EQ("trim: Variable 'nosuch' not found at level 0 in root\r\n", error_msg());
    ASSERT_EQ(0, moxelSetConst(&interp, "c", " c ", 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run({"trim", "c", " ", "-var"}));
    EXPECT_EQ(" c ", value("c"));
}

TEST_F(StringsCmdTest, TrimPrefixAndSuffix) {
    set("v", "prefix_body");
    // The result is the number of characters removed, so 0 says that the prefix was not there.
    EXPECT_EQ("7", ok({"trimprefix", "v", "prefix_"}));
    EXPECT_EQ("body", value("v"));
    EXPECT_EQ("2", ok({"trimsuffix", "v", "dy"}));
    EXPECT_EQ("bo", value("v"));
    EXPECT_EQ("0", ok({"trimprefix", "v", "x"}));
    EXPECT_EQ("0", ok({"trimprefix", "v", ""}));
    // An empty suffix answers the length of the value, 2, while the value stays "bo", as the later
    // calls show. An empty prefix answers 0.
    EXPECT_EQ("2", ok({"trimsuffix", "v", ""}));
    EXPECT_EQ("0", ok({"trimsuffix", "v", "xbo"}));  // longer than the value
    EXPECT_EQ("0", ok({"trimprefix", "v", "BO"}));
    // The prefix is as long as the value, so nothing is left.
    EXPECT_EQ("2", ok({"trimprefix", "v", "BO", "-nocase"}));
    EXPECT_EQ("", value("v"));
    set("v", "File.TXT");
    EXPECT_EQ("4", ok({"trimsuffix", "v", ".txt", "-nocase"}));
    EXPECT_EQ("File", value("v"));

    EXPECT_EQ(MOXEL_ERROR, run({"trimprefix", "nosuch", "x"}));
    EXPECT_EQ("trimprefix: nosuch not found at level 0 in root\r\n", error_msg());
    ASSERT_EQ(0, moxelSetConst(&interp, "c", "abc", 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run({"trimprefix", "c", "a"}));
    EXPECT_EQ(MOXEL_ERROR, run({"trimsuffix", "c", "c"}));
    EXPECT_EQ("abc", value("c"));
}

TEST_F(StringsCmdTest, TruncLenMatch) {
    // Digits are cut off, not rounded.
    EXPECT_EQ("3.14", ok({"trunc", "3.14159", "2"}));
    // With no places the point itself stays. A negative count is taken as 0.
    EXPECT_EQ("3.", ok({"trunc", "3.14159", "0"}));
    EXPECT_EQ("3.", ok({"trunc", "3.14159", "-2"}));
    // No zeros are added when there are fewer digits than asked for, and a number without a point
    // stays as it is.
    EXPECT_EQ("3.14159", ok({"trunc", "3.14159", "20"}));
    EXPECT_EQ("42", ok({"trunc", "42", "2"}));
    EXPECT_EQ("-0.5", ok({"trunc", "-0.55", "1"}));
    EXPECT_EQ(MOXEL_ERROR, run({"trunc", "abc", "2"}));
    EXPECT_EQ("trunc: Expected real number. Got abc at level 0 in root\r\n", error_msg());

    EXPECT_EQ("5", ok({"len", "hello"}));
    EXPECT_EQ("0", ok({"len", ""}));

    EXPECT_EQ("1", ok({"match", "a*c", "abc"}));
    // The pattern comes first and the text second. Letter case counts unless -nocase is given, in
    // front or at the end.
    EXPECT_EQ("0", ok({"match", "A*C", "abc"}));
    EXPECT_EQ("1", ok({"match", "-nocase", "A*C", "abc"}));
    EXPECT_EQ("1", ok({"match", "A?C", "abc", "-NOCASE"}));
    EXPECT_EQ("1", ok({"match", "*", "-dash"}));  // the text may begin with a hyphen
    EXPECT_EQ("1", ok({"string", "match", "*.txt", "a.txt"}));
    EXPECT_EQ(MOXEL_STOP, run({"match", "pattern"}));
    EXPECT_EQ(MOXEL_STOP, run({"match"}));
}

TEST_F(StringsCmdTest, ReplaceCharInVariablesAndElements) {
    set("v", "banana");
    // The result is the number of characters found. An empty replacement removes them, so the
    // value gets shorter.
    EXPECT_EQ("3", ok({"replacechar", "v", "a", ""}));
    EXPECT_EQ("bnn", value("v"));
    set("v", "banana");
    // With -mask the word is a set: b, a and n together cover all six letters.
    EXPECT_EQ("6", ok({"replacechar", "v", "abn", "x", "-mask"}));
    EXPECT_EQ("xxxxxx", value("v"));
    set("v", "banana");
    EXPECT_EQ("1", ok({"replacechar", "v", "bn", "B"}));  // without -mask only the first character
    EXPECT_EQ("Banana", value("v"));
    set("v", "aaaa");
    EXPECT_EQ("4", ok({"replacechar", "v", "a", ""}));  // adjacent removals close the gap
    EXPECT_EQ("", value("v"));

    ASSERT_EQ(0, moxelSetArrayElement(&interp, "arr", "k", "a.b.c", 0, 0, 0));
    EXPECT_EQ("2", ok({"replacechar", "arr(k)", ".", "/"}));
    EXPECT_EQ("a/b/c", element("arr", "k"));
    // The array is there but the element is not. This is an error with the result 0, and the
    // element is not created.
    EXPECT_EQ(MOXEL_ERROR, run({"replacechar", "arr(none)", ".", "/"}));
    EXPECT_EQ("0", result());
    EXPECT_EQ("replacechar: Error processing array element 'arr(none)' at level 0 in root\r\n", error_msg());

    EXPECT_EQ(MOXEL_ERROR, run({"replacechar", "nosuch", "a", "b"}));
    EXPECT_EQ("replacechar: 'nosuch' not found at level 0 in root\r\n", error_msg());
    // A whole array is told apart from a missing variable by its own message.
    EXPECT_EQ(MOXEL_ERROR, run({"replacechar", "arr", "a", "b"}));
    EXPECT_EQ("replacechar: Variable 'arr' is not a string at level 0 in root\r\n", error_msg());
    ASSERT_EQ(0, moxelSetConst(&interp, "c", "aaa", 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run({"replacechar", "c", "a", "b"}));
    EXPECT_EQ("aaa", value("c"));
}

struct ClassCase {
    const char* command;
    // Holds members from the ends of the class, such as 0 and 9 or a and z, where a wrong
    // comparison would show first.
    const char* yes;
    // Begins with a member and has another character later, so a command that looked only at the
    // first one would answer 1 and fail.
    const char* no;
};

class ClassTest : public StringsCmdTest, public ::testing::WithParamInterface<ClassCase> {};

std::string class_name(const ::testing::TestParamInfo<ClassCase>& info) {
    return moxel_test::param_name(info.index, {info.param.command});
}

// The plain commands answer 0 for an empty text, so 1 means at least one character and no stranger
// among them.
TEST_P(ClassTest, EveryCharacterInTheClass) {
    const ClassCase& c = GetParam();
    EXPECT_EQ("1", ok({c.command, c.yes})) << c.yes;
    EXPECT_EQ("0", ok({c.command, c.no})) << c.no;
    EXPECT_EQ("0", ok({c.command, ""}));
    EXPECT_EQ("0", ok({c.command, "\xC3\xA9"}));  // bytes above 127 belong to no class
    set("v", c.yes);
    EXPECT_EQ("1", ok({c.command, "v", "-VAR"}));
}

// The is_punct row takes both ends of the four ASCII runs of punctuation: ! to /, : to @, [ to `
// and { to ~.
INSTANTIATE_TEST_SUITE_P(Table, ClassTest,
                         ::testing::Values(ClassCase{"is_alnum", "aZ09", "a_b"}, ClassCase{"is_alpha", "aZ", "a1"},
                                           ClassCase{"is_digit", "0123456789", "12a"},
                                           ClassCase{"is_lower", "abz", "abC"}, ClassCase{"is_upper", "ABZ", "ABc"},
                                           ClassCase{"is_punct", "!/:@[`{~", "!a"},
                                           ClassCase{"is_space", " \t\n\v\f\r", " x"},
                                           ClassCase{"is_xdigit", "09afAF", "0g"}),
    class_name);

TEST_F(StringsCmdTest, ClassTestsWithoutAPlainVariableFail) {
    ASSERT_EQ(0, moxelSetArrayElement(&interp, "arr", "k", "x", 0, 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run({"is_alpha", "arr", "-var"}));
    EXPECT_EQ(MOXEL_ERROR, run({"is_alpha", "nosuch", "-var"}));
    EXPECT_EQ("0", result());
    // The handler under a word that names no class.
    char word[] = "is_other", arg[] = "x";
    // Built by hand to call the handler directly under a word of our choice, for it picks the
    // class by argv[0]. The null at the end is not part of the count of 2.
    char* argv[] = {word, arg, nullptr};
    EXPECT_EQ(MOXEL_ERROR, moxelCommandIsCharClass(&interp, 2, argv, nullptr));
    EXPECT_EQ("Unknown command is_other at level 0 in root\r\n", error_msg());
}

// ---- slice ---------------------------------------------------------------------------------------

TEST_F(StringsCmdTest, SliceCutsFixedColumns) {
    // The numbers are the columns where fields end, so 2 and 4 give columns 0 to 1 and 2 to 3. The
    // rest, ef, is dropped.
    EXPECT_EQ("ab cd", ok({"slice", "abcdef", "2", "4"}));
    // With a line end behind it, the rest of the line becomes a field of its own.
    EXPECT_EQ("ab cd ef", ok({"slice", "abcdef\n", "2", "4"}));
    // Fields are trimmed before they are listed: "a b " becomes {a b} and " cd" becomes cd.
    EXPECT_EQ("{a b} cd", ok({"slice", "a b  cdef", "4", "7"}));
    EXPECT_EQ("abcdef", ok({"slice", "abcdef"}));
    EXPECT_EQ("ab cd ef gh", ok({"slice", "abcd\r\nefgh\r\n", "2", "4"}));
    EXPECT_EQ("{} cd", ok({"slice", "   cd", "2", "5"}));   // a blank field is written as {}
    // The second stop gives a field of no width, which adds nothing to the list, unlike a field of
    // blanks.
    EXPECT_EQ("a b", ok({"slice", "ab", "1", "1", "2"}));  // equal stops are allowed
    EXPECT_EQ("ab cd", ok({"string", "slice", "abcdef", "2", "4"}));
    // Stops may repeat but not go back.
    EXPECT_EQ(MOXEL_ERROR, run({"slice", "abcdef", "4", "2"}));
    EXPECT_EQ("slice: stop value 2 out of sequence at level 0 in root\r\n", error_msg());
}

TEST_F(StringsCmdTest, WrongArgumentCounts) {
    // Each row has too few words for its command. The variable v is never created here, so the
    // count has to be checked before the variable is looked up.
    const std::vector<std::vector<std::string>> cases = {
        {"left", "x"},    {"right", "x"},        {"mids", "x"},   {"setat", "v", "x", "1"}, {"mid", "v", "x"},
        {"setl", "v"},    {"setr", "v"},         {"setc", "v"},   {"map", "a b"},           {"chomp"},
        {"chartok", "a", ","}, {"strtok", "a", ","}, {"strsplit"}, {"wrap"},               {"string"},
        {"tolower"},      {"toupper"},           {"trim"},        {"trimprefix", "v"},      {"trimsuffix", "v"},
        {"trunc", "1"},   {"len"},               {"slice"},       {"replacechar", "v", "a"}, {"is_digit"},
        {"wchar_to_string"}, {"wchar_length"}};
    for (const auto& words : cases) EXPECT_EQ(MOXEL_STOP, run(words)) << words[0];
}

}  // namespace
