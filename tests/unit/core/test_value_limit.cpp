// The value size limit: every writer that grows a value refuses a value past the limit with code 1
// and a "Value too long" report, before anything changes. The limit is lowered to 1 MB here so
// that the cases stay small; the real limit is exercised by tests/scripts/limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"
#include "tests/unit/scratch_dir.h"

namespace {

constexpr size_t kLimit = 1 << 20;

class ValueLimitTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_verbose, 0);
        keep(g_moxel_value_limit, kLimit);
        // big and half stay below the limit; two of big, or three of half, pass it.
        ASSERT_EQ(MOXEL_OK, eval("set big [string repeat x 600000]; set half [string repeat y 400000]"));
        ASSERT_EQ(MOXEL_OK, eval("set keep {other value}"));
    }
    std::string error_msg() { return var("errorMsg"); }
};

// Long values are compared without printing them whole.
::testing::AssertionResult same(const std::string& want, const std::string& got) {
    if (want == got) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want " << want.size() << " bytes (" << want.substr(0, 40) << "...), got "
                                         << got.size() << " bytes (" << got.substr(0, 40) << "...)";
}

// ---- The check itself ----------------------------------------------------------------------------

TEST_F(ValueLimitTest, CheckAnswersAndReports) {
    EXPECT_TRUE(moxelCheckValueSize(&interp, kLimit, "append"));
    EXPECT_TRUE(moxelCheckValueSize(&interp, 0, "append"));
    EXPECT_TRUE(moxelValueFits(kLimit - 1, 1));
    EXPECT_FALSE(moxelValueFits(kLimit, 1));
    EXPECT_FALSE(moxelValueFits(SIZE_MAX, 2));  // the sum wraps: too long, never "small"
    EXPECT_EQ(SIZE_MAX, moxelValueSum(SIZE_MAX, 2));

    EXPECT_FALSE(moxelCheckValueSize(&interp, kLimit + 1, "append"));
    EXPECT_EQ("append: Value too long (1048577 bytes, the limit is 1048576) at level 0 in root\r\n", error_msg());
    EXPECT_FALSE(moxelCheckValueSum(&interp, SIZE_MAX, 5, "join"));
    EXPECT_NE(std::string::npos, error_msg().find("join: Value too long (18446744073709551615 bytes"));
}

TEST_F(ValueLimitTest, ReportNamesTheProcedureAndLevel) {
    ASSERT_EQ(MOXEL_OK, eval("proc grow {} { set a $::big; append a $a }"));
    EXPECT_EQ(MOXEL_ERROR, eval("grow"));
    EXPECT_EQ("append: Value too long (1200000 bytes, the limit is 1048576) at level 1 in grow\r\n", error_msg());
}

// The limit is the recorded sizes' own: never above what a 32-bit signed length can hold with
// its terminator, whatever a test sets.
TEST_F(ValueLimitTest, HardLimitHolds) {
    g_moxel_value_limit = SIZE_MAX;
    EXPECT_TRUE(moxelCheckValueSize(&interp, MOXEL_MAX_VALUE, "x"));
    EXPECT_FALSE(moxelCheckValueSize(&interp, MOXEL_MAX_VALUE + 1, "x"));
    EXPECT_FALSE(moxelValueFits(MOXEL_MAX_VALUE, 1));
    EXPECT_EQ(size_t{0x7ffffffe}, MOXEL_MAX_VALUE);
}

// A result past the hard limit cannot be recorded: the setters stop the program rather than keep
// a wrong length (writers check before they get there). The text is never read.
TEST_F(ValueLimitTest, ResultPastTheHardLimitIsFatal) {
    static const char text[] = "x";
    EXPECT_EXIT(moxelSetResultText(&interp, text, MOXEL_MAX_VALUE + 1), ::testing::ExitedWithCode(MOXEL_FATAL_EXIT),
                "");
    EXPECT_EXIT(moxelAdoptResult(&interp, nullptr, size_t{1} << 32), ::testing::ExitedWithCode(MOXEL_FATAL_EXIT),
                "");
}

// ---- Every writer --------------------------------------------------------------------------------

struct WriterCase {
    const char* name;
    const char* setup;   // run first; must succeed
    const char* script;  // must fail with code 1 and a "Value too long" report
    const char* target;  // the variable the script would have changed; it keeps its value
};

class WriterTest : public ValueLimitTest, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WriterTest, RefusesAndKeepsEverything) {
    const WriterCase& c = GetParam();
    ASSERT_EQ(MOXEL_OK, eval(c.setup)) << error_msg();
    std::string before = var(c.target);
    std::string big = var("big");
    EXPECT_EQ(MOXEL_ERROR, eval(c.script));
    EXPECT_NE(std::string::npos, error_msg().find("Value too long")) << error_msg();
    EXPECT_TRUE(same(before, var(c.target)));
    EXPECT_EQ("other value", var("keep"));
    EXPECT_TRUE(same(big, var("big")));
    // The interpreter goes on as before.
    EXPECT_EQ(MOXEL_OK, eval("set after [string length $big]"));
    EXPECT_EQ("600000", var("after"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterTest,
    ::testing::Values(
        // Variables grown in place.
        WriterCase{"append", "set a $big", "append a $a", "a"},
        WriterCase{"append_many", "set a x", "append a $half $half $half", "a"},
        WriterCase{"append_new_variable", "set other 1", "append n $big $big", "n"},
        WriterCase{"append_element", "set arr(k) $big", "append arr(k) $big", "arr"},
        WriterCase{"lappend", "set l $big", "lappend l $big", "l"},
        WriterCase{"lappend_new_variable", "set other 1", "lappend n $big $big", "n"},
        WriterCase{"lappend_element", "set arr(k) $big", "lappend arr(k) $big", "arr"},
        WriterCase{"lset", "set l [list a $big]", "lset l 0 $big", "l"},
        WriterCase{"lset_nested", "set l [list [list a b] $big]", "lset l 0 1 $big", "l"},
        WriterCase{"map_variable", "set m $big", "map {x xx} m", "m"},
        // Results stored by set: set never runs.
        WriterCase{"list", "set r old", "set r [list $big $big]", "r"},
        WriterCase{"lreplace", "set r old", "set r [lreplace [list a b] 0 0 $big $big]", "r"},
        WriterCase{"join", "set r old", "set r [join [list $half $half] $half]", "r"},
        WriterCase{"string_repeat", "set r old", "set r [string repeat x 2000000]", "r"},
        WriterCase{"string_repeat_separator", "set r old", "set r [string repeat x 1000 $half]", "r"},
        WriterCase{"string_replace", "set r old", "set r [string replace $big x xx]", "r"},
        WriterCase{"string_to_wchar", "set other 1", "string to_wchar $big w", "w"},
        WriterCase{"map", "set r old", "set r [map {x xx} $big]", "r"},
        WriterCase{"concat", "set r old", "set r [concat $big $big]", "r"},
        WriterCase{"tab", "set r old", "set r [tab 2000000]", "r"},
        WriterCase{"wrap", "set r old", "set r [wrap $big 1]", "r"},
        WriterCase{"split_chars", "set r old", "set r [split $big {}]", "r"},
        WriterCase{"strsplit", "set r old; set s [map {y {a b|}} [string repeat y 230000]]", "set r [strsplit $s |]",
                   "r"},
        WriterCase{"range", "set r old", "set r [range {a-z} -separator $half]", "r"},
        WriterCase{"array_get", "set A(1) $big; set A(2) $big", "set r [array get A]", "r"},
        WriterCase{"array_list", "set A(1) $big; set A(2) $big", "set r [array list A]", "r"},
        WriterCase{"array_to_list", "set A(1) $big; set A(2) $big", "set r [array_to_list A -values]", "r"},
        WriterCase{"array_to_string", "set A(0) $big; set A(1) $big", "set r [array_to_string A]", "r"},
        WriterCase{"escape", "set r old", "set r [escape [string repeat {$} 600000]]", "r"},
        WriterCase{"urlencode", "set r old", "set r [urlencode [string repeat % 400000]]", "r"},
        WriterCase{"base64_wrapped", "set r old", "set r [base64 $big -wrap 4]", "r"},
        WriterCase{"tohex", "set r old", "set r [tohex $big]", "r"},
        WriterCase{"binary_tohex", "set r old", "set r [binary tohex $big]", "r"},
        WriterCase{"binary_base64", "set r old", "binary base64 [string repeat x 900000] -encode r", "r"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// Under the limit the same writers work: the checks refuse only what passes it.
TEST_F(ValueLimitTest, ValuesUpToTheLimitAreKept) {
    ASSERT_EQ(MOXEL_OK, eval("set a [string repeat z 524288]; append a $a"));
    EXPECT_EQ(kLimit, var("a").size());
    ASSERT_EQ(MOXEL_OK, eval("set r [string repeat q 1048576]"));
    EXPECT_EQ(kLimit, var("r").size());
    // A list one byte short of the limit, then one element that just fits.
    ASSERT_EQ(MOXEL_OK, eval("set l [string repeat m 1048574]; lappend l n"));
    EXPECT_EQ(kLimit, var("l").size());
    EXPECT_EQ(MOXEL_ERROR, eval("lappend l o"));
    EXPECT_EQ(kLimit, var("l").size());
}

// The doubling loop ends with a clean error at the last size that fits.
TEST_F(ValueLimitTest, DoublingLoopEndsCleanly) {
    EXPECT_EQ(MOXEL_OK, eval("set a x; catch {while 1 {append a $a}}; set n [string length $a]"));
    EXPECT_EQ("1048576", var("n"));
    EXPECT_EQ(MOXEL_OK, eval("set l x; catch {while 1 {lappend l $l}}; set n [string length $l]"));
    EXPECT_GT(std::stoul(var("n")), kLimit / 2);
    EXPECT_LE(std::stoul(var("n")), kLimit);
}

// ---- Reading files -------------------------------------------------------------------------------

class ReadLimitTest : public ValueLimitTest {
protected:
    moxel_test::ScratchDir dir{"moxel-value-limit"};

    std::string write_file(const char* name, const std::string& bytes) {
        std::string path = dir.file(name);
        moxel_test::write_bytes(path, bytes);
        return path;
    }
};

TEST_F(ReadLimitTest, ReadersRefuseWhatPassesTheLimit) {
    std::string huge = write_file("huge.txt", std::string(kLimit + 10, 'h'));
    struct Case {
        const char* mode;
        const char* read;
    } cases[] = {{"rb", "read $h"},         {"r", "read $h"},       {"rb", "read $h -bytes 2000000"},
                 {"rb", "read $h -line"},   {"rb", "gets $h line -length 3000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.read);
        ASSERT_EQ(MOXEL_OK, eval("set line old; set r old; set h [open {" + huge + "} " + c.mode + "]"));
        EXPECT_EQ(MOXEL_ERROR, eval(std::string("set r [") + c.read + "]"));
        EXPECT_NE(std::string::npos, error_msg().find("Value too long")) << error_msg();
        EXPECT_EQ("old", var("r"));
        EXPECT_EQ("old", var("line"));
        EXPECT_EQ(MOXEL_OK, eval("close $h"));
    }
}

// In text mode CR LF pairs shrink the text: a file longer than the limit that fits once they are
// collapsed is read whole.
TEST_F(ReadLimitTest, TextModeCountsTheCollapsedText) {
    std::string lines;
    while (lines.size() < kLimit + 1000) lines += "0123456789abcd\r\n";
    size_t collapsed = lines.size() / 16 * 15;
    std::string path = write_file("crlf.txt", lines);
    ASSERT_EQ(MOXEL_OK, eval("set h [open {" + path + "} r]; set r [read $h]; close $h"));
    EXPECT_EQ(collapsed, var("r").size());
    // Binary mode keeps every byte: past the limit.
    EXPECT_EQ(MOXEL_OK, eval("set h [open {" + path + "} rb]"));
    EXPECT_EQ(MOXEL_ERROR, eval("set r [read $h]"));
    EXPECT_EQ(collapsed, var("r").size());
    EXPECT_EQ(MOXEL_OK, eval("close $h"));
}

}  // namespace
