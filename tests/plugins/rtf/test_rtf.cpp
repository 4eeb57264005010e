// The RTF writer's escapes, colour-table check and document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/rtf/rtf_text.h"

namespace {

// Checks the RTF text helpers against exact byte strings, since a reader depends on every
// backslash and brace. Tables of inputs go through the escapers and the colour-table check, and
// the last test looks at the document that is put together from text, fonts, point size and colour
// table. The tests share no state and can run in any order.
TEST(RtfText, Escapes) {
    struct Case {
        std::string text, rtf;
    } cases[] = {
        {"plain", "plain"},
        {"a\\b{c}d", "a\\\\b\\{c\\}d"},
        {"one\r\ntwo", "one\r\n\\par two"},
        {"lone\nlf", "lone\nlf"},
        {"cr\r", "cr\r"},
        {"caf\xc3\xa9", "caf\\u233\\'3f"},
        {"\xe6\xbc\xa2", "\\u28450\\'3f"},
        {"\xef\xbf\xbd", "\\u-3\\'3f"},                   // past U+7FFF: a signed 16-bit number
        {"\xf0\x9f\x98\x80", "\\u-10179\\'3f\\u-8704\\'3f"},  // past U+FFFF: a surrogate pair
        {"\xff\x80", "\\'ff\\'80"},                   // bytes that are no UTF-8
        {"\xc3", "\\'c3"},
        {"\xc0\xaf", "\\'c0\\'af"},  // an overlong form
        {"\xed\xa0\x80", "\\'ed\\'a0\\'80"},  // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(rtf_escape_text(c.text), c.rtf) << c.text;
    // A semicolon ends a name in the font table, so here it becomes \'3b, and the byte e9 is
    // written as it is, not decoded as UTF-8.
    EXPECT_EQ(rtf_escape_font("Times;}{\\x\xe9"), "Times\\'3b\\}\\{\\\\x\\'e9");
}

// Blanks may surround the one group, but text after it, nested groups, other control words, a
// colour without a number and a six-digit number are refused.
TEST(RtfText, ColourTables) {
    const char* good[] = {kRtfDefaultColourTable, "{\\colortbl;}", " {\\colortbl ;\\red1\\green2\\blue3;}\r\n",
                          "{\\colortbl;\\red0\\green0\\blue0\\ctint128;}"};
    for (const char* t : good) EXPECT_TRUE(rtf_colour_table_ok(t)) << t;
    const char* bad[] = {"",
                         "red",
                         "{\\colortbl;",
                         "{\\colortbl;}}",
                         "{\\colortbl;}{\\par evil}",
                         "{\\colortbl;\\par}",
                         "{\\colortbl;\\red}",
                         "{\\colortbl;{\\red1}}",
                         "{\\colortbl;\\red1x;}",
                         "{\\colortbl;\\red123456;}",
                         "{\\fonttbl;}"};
    for (const char* t : bad) EXPECT_FALSE(rtf_colour_table_ok(t)) << t;
}

TEST(RtfText, Document) {
    // RTF counts font sizes in half points, so 11 gives \fs22; the empty font list falls back to
    // Arial.
    EXPECT_EQ(rtf_document("a\r\nb", {}, 11, kRtfDefaultColourTable, false),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
              "\r\n{\\*\\generator MoxelRTF v1.08;}"
              "\r\n\\viewkind4\\uc1\\pard\\fs22 \r\n"
              "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red0\\green0\\blue255;}\r\n"
              "a\r\n\\par b}");
    // With the last argument true the text goes in as RTF: {x} keeps its braces unescaped.
    std::string two = rtf_document("{x}", {"Courier New", "Times"}, 12, "{\\colortbl;}", true);
    EXPECT_NE(two.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}{\\f1\\fnil\\fcharset0 Times;}}"),
              std::string::npos);
    EXPECT_NE(two.find("\\fs24 \r\n{\\colortbl;}\r\n{x}}"), std::string::npos);
}

}  // namespace
