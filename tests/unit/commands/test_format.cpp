// format and scan: the specifier routines of scan, the bounds that keep a script's widths and
// values in check, NUL bytes in results, and hostile formats that must end cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/format.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "tests/unit/interp_fixture.h"

namespace {

class FormatTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_verbose, 0);
        keep(g_backslash_escapes);
        keep(g_moxel_value_limit);
    }

    // The whole result, NUL bytes included.
    std::string result() override { return result_bytes(); }
    std::string value(const char* name) { return var_text(name, "<none>", "<none>"); }
    std::string error_msg() { return value("::errorMsg"); }
};

TEST(ScanSpecifier, LengthWidthWordAndStar) {
    struct Case {
        const char* conv;
        size_t length;  // of the specifier at the start of conv
        int width;      // of the cut-out specifier
    } cases[] = {
        {"%d rest", 2, 0},     {"%5d", 3, 5},       {"%*3s x", 4, 3},  {"%-2d", 4, -1},
        {"%2.1f", 5, -1},      {"%b %d", 4, 0},     {"%b", 2, 0},      {"%I64d", 5, 0},
        {"%%", 2, 0},          {"%", 1, 0},         {"%5q", 3, 5},     {"%1024d", 6, -1},
        {"%1023d", 6, 1023},   {"%99999999999999999999d", 22, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conv);
        size_t n = moxelIsFormatLetter(c.conv);
        EXPECT_EQ(c.length, n);
        std::string cut(c.conv, n);
        EXPECT_EQ(c.width, moxelFormatWidth(cut.c_str()));
    }
    EXPECT_EQ(3u, moxelWordLength("abc def"));
    EXPECT_EQ(2u, moxelWordLength("ab\tc"));
    EXPECT_EQ(4u, moxelWordLength("ab\nc"));
    EXPECT_EQ(0u, moxelWordLength(""));
    char conv[] = "%*5s";
    EXPECT_TRUE(moxelStripStar(conv));
    EXPECT_STREQ("%5s", conv);
    EXPECT_FALSE(moxelStripStar(conv));
    EXPECT_STREQ("%5s", conv);
}

TEST_F(FormatTest, CharacterZeroStaysInTheResult) {
    ASSERT_EQ(MOXEL_OK, run({"format", "a%cb", "0"}));
    EXPECT_EQ(std::string("a\0b", 3), result());
    ASSERT_EQ(MOXEL_OK, run({"format", "%c", "321"}));  // the low byte of the code
    EXPECT_EQ("A", result());
}

TEST_F(FormatTest, WidthsAndPrecisionsAreBounded) {
    // At the bound the text is whole; past it, from the text or from "*", an error.
    ASSERT_EQ(MOXEL_OK, run({"format", "%1023d|", "7"}));
    EXPECT_EQ(1024u, result().size());
    ASSERT_EQ(MOXEL_OK, run({"format", "%.1023f", "1e300"}));
    EXPECT_EQ(301u + 1 + 1023, result().size());
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
             {"format", "%1024d", "1"},
             {"format", "%*d", "2147483647", "1"},
             {"format", "%*s", "-99999", "x"},
             {"format", "%.2000f", "1"},
             {"format", "%99999999999999999999999d", "1"}}) {
        SCOPED_TRACE(words[1]);
        EXPECT_EQ(MOXEL_ERROR, run(words));
        EXPECT_NE(std::string::npos, error_msg().find("format: Width or precision above 1023"));
    }
    // A string's precision only cuts: any size is fine.
    ASSERT_EQ(MOXEL_OK, run({"format", "%.99999999s", "abc"}));
    EXPECT_EQ("abc", result());
}

TEST_F(FormatTest, OutputPastTheValueLimitIsRefused) {
    g_moxel_value_limit = 4096;
    std::string fmt;
    for (int i = 0; i < 5; i++) fmt += "%1000s";
    ASSERT_EQ(MOXEL_OK, run({"set", "keep", "x"}));
    EXPECT_EQ(MOXEL_ERROR, run({"format", fmt, "a", "b", "c", "d", "e"}));
    EXPECT_NE(std::string::npos, error_msg().find("format: Value too long"));
    std::string out;
    char a[] = "a", b[] = "b";
    char* args[] = {a, b};
    EXPECT_EQ(MOXEL_OK, moxelFormatText(&interp, "format", "%1000s%1000s", 2, args, &out));
    EXPECT_EQ(2000u, out.size());
}

TEST_F(FormatTest, EscapeOptionDecidesForFormatAndStrings) {
    g_backslash_escapes = 1;
    ASSERT_EQ(MOXEL_OK, run({"format", "a\\tb %s", "c\\nd"}));
    EXPECT_EQ("a\tb c\nd", result());
    g_backslash_escapes = 0;
    ASSERT_EQ(MOXEL_OK, run({"format", "a\\tb %s", "c\\nd"}));
    EXPECT_EQ("a\\tb c\\nd", result());
}

TEST_F(FormatTest, PrintfPassesOnItsCode) {
    EXPECT_EQ(MOXEL_ERROR, run({"printf", "%5000d", "1"}));
    EXPECT_EQ(MOXEL_OK, run({"printf", ""}));
    EXPECT_EQ("0", result());
}

// Formats and texts that end in the middle of a specifier, run past the arguments or hold
// every letter: each ends with a code, never reads past an argument (the sanitizer build checks).
TEST_F(FormatTest, HostileFormatsEndCleanly) {
    const char* formats[] = {"%", "%-", "%0", "%5.", "%.*", "%*.*", "%ll", "%I6", "%I64", "%*.*lld%n%n%n",
                             "%s%s%s%s%s%s%s%s", "%ls %S %C %lc %hhn %zd %jd %qd %a %A %F", "%%%%%",
                             "%-+0-+0-+05.3d", "%.0d%.0x%.0o", "%99%", "%c%c"};
    for (const char* f : formats) {
        SCOPED_TRACE(f);
        int code = run({"format", f, "1", "2"});
        EXPECT_TRUE(code == MOXEL_OK || code == MOXEL_ERROR);
    }
    const char* scans[] = {"%", "%*", "%*n", "%n%n%n%n", "%s%s%s", "%5s%5c", "%b%b", "%64b", "%c%c%c%c",
                           "%d%d%d", "%x%X%o%i", "%q", "%S", "%C", "%ll", "%I64d%I64d", "%*d%*s%*f"};
    const char* texts[] = {"", " ", "12", "0x", "0x1g", "-", "+-+-", "1e", "1e+", ".", "abc def", "\t\t7"};
    for (const char* f : scans)
        for (const char* t : texts) {
            SCOPED_TRACE(std::string(f) + " on '" + t + "'");
            int code = run({"scan", t, f, "v1", "v2"});
            EXPECT_TRUE(code == MOXEL_OK || code == MOXEL_ERROR);
        }
}

TEST_F(FormatTest, ScanKeepsWhatItAssignedBeforeAFailure) {
    EXPECT_EQ(MOXEL_ERROR, run({"scan", "12 ab", "%d %s %d", "a", "b", "c"}));
    EXPECT_EQ("12", value("a"));
    EXPECT_EQ("ab", value("b"));
    EXPECT_EQ("<none>", value("c"));
    EXPECT_NE(std::string::npos, error_msg().find("scan: String exhausted at '%d'"));
}

TEST_F(FormatTest, ScanReadsRealsInDoublePrecision) {
    EXPECT_EQ(MOXEL_ERROR, run({"scan", "1.5", "%.1f", "v"}));
    ASSERT_EQ(MOXEL_OK, run({"scan", "16777217.5", "%f", "v"}));  // past single precision
    EXPECT_EQ("16777217.500000", value("v"));
    ASSERT_EQ(MOXEL_OK, run({"scan", "0.1234567890123", "%g", "v"}));
    EXPECT_EQ("0.123457", value("v"));
}

}  // namespace
