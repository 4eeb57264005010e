// The test exports TestFunc and Foo; Run's 43 entries are tested through the runner program
// (run_entries.py).
#include "hubrix_helpers.h"

using namespace hubrix_test;

namespace {

class TestExports : public ConsoleOutput {};

std::vector<std::string> g_received;

void receive(BSTR first, BSTR second) {
    g_received = {utf16_to_utf8(reinterpret_cast<const char16_t*>(first), SysStringLen(first)),
                  utf16_to_utf8(reinterpret_cast<const char16_t*>(second), SysStringLen(second))};
    EXPECT_TRUE(is_wide_bstr(first));
}

}  // namespace

TEST_F(TestExports, TestFuncWalksTheTokensInPlace) {
    char text[] = "aXbxc";
    EXPECT_EQ(TestFunc(text, "x"), 0);  // delimiters match without case; the tokens ran out
    EXPECT_EQ(written(), "Enter TestFunc(\"aXbxc\",\"x\")\n");
    EXPECT_EQ(std::string(text, 5), std::string("a\0b\0c", 5));
    // After the first token at most 500 more: the walk stops at the token "500".
    std::string many;
    for (int i = 0; i < 510; i++) many += std::to_string(i) + ",";
    std::vector<char> buffer(many.begin(), many.end());
    buffer.push_back(0);
    intptr_t stopped = TestFunc(buffer.data(), ",");
    ASSERT_NE(stopped, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(stopped), "500");
    EXPECT_EQ(TestFunc(nullptr, ","), 0);
    written();
}

TEST_F(TestExports, FooHandsTheCallbackTwoWideTexts) {
    g_received.clear();
    Foo(receive);
    EXPECT_EQ(g_received, (std::vector<std::string>{"Oh hai!", "I can haz BSTR?"}));
    Foo(nullptr);
}
