// The library's string builders refuse to grow a text past the value limit: they give their
// failure result and leave what they were given as it was. The limit is lowered for the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/buffer.h"
#include "lib/strings.h"

namespace {

class LibValueLimitTest : public ::testing::Test {
protected:
    void SetUp() override { g_moxel_value_limit = 100; }
    void TearDown() override { g_moxel_value_limit = MOXEL_MAX_VALUE; }
};

TEST_F(LibValueLimitTest, DynamicStringsRefuseAndKeepTheirText) {
    char* s = nullptr;
    std::string ninety(90, 'n');
    ASSERT_NE(nullptr, append_dynamic(&s, ninety.c_str(), 0));
    ASSERT_NE(nullptr, append_dynamic(&s, "0123456789", 0));  // exactly the limit
    EXPECT_EQ(100u, std::strlen(s));
    EXPECT_EQ(nullptr, append_dynamic(&s, "x", 0));
    EXPECT_EQ(nullptr, append_char_dynamic(&s, 'x'));
    ASSERT_NE(nullptr, s);  // refused, not freed: the caller still owns the text
    EXPECT_EQ(ninety + "0123456789", s);
    // The text appended to itself: refused before the block moves.
    EXPECT_EQ(nullptr, append_dynamic(&s, s, 0));
    EXPECT_EQ(100u, std::strlen(s));
    free_dynamic(&s);
}

TEST_F(LibValueLimitTest, MakestrRefusesPastTheLimit) {
    char* s = nullptr;
    ASSERT_NE(nullptr, makestr(&s, 100, 'a'));
    EXPECT_EQ(100u, std::strlen(s));
    std::free(s);
    s = nullptr;
    EXPECT_EQ(nullptr, makestr(&s, 101, 'a'));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(nullptr, makestr(&s, INT64_MAX, 'a'));
}

TEST_F(LibValueLimitTest, ReplacersLeaveTheTextWhenTheResultWouldPass) {
    std::string forty(40, 'a');
    struct Case {
        const char* name;
        char* (*replace)(char**, const char*, const char*);
    } cases[] = {{"replaces_all_dynamic", replaces_all_dynamic}, {"replace_all_alloc", replace_all_alloc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* text = nullptr;
        append_dynamic(&text, forty.c_str(), 0);
        c.replace(&text, "a", "aa");  // 80 bytes: fits
        EXPECT_EQ(80u, std::strlen(text));
        c.replace(&text, "a", "aa");  // 160 bytes: refused
        EXPECT_EQ(std::string(80, 'a'), text);
        std::free(text);
    }
    char* text = nullptr;
    append_dynamic(&text, std::string(99, 'b').c_str(), 0);
    EXPECT_EQ(0, replace_first_alloc(&text, "b", "ccc"));
    EXPECT_EQ(std::string(99, 'b'), text);
    std::free(text);
}

TEST_F(LibValueLimitTest, BufferDropsATextPastTheLimit) {
    Buffer b(16);
    for (int i = 0; i < 10; ++i) b.addstr("0123456789");
    char* text = b.release();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(100u, std::strlen(text));
    std::free(text);
    // One character more: the whole text goes, and the Buffer is usable again.
    for (int i = 0; i < 120; ++i) b.addchar('x');
    EXPECT_TRUE(b.too_long);  // known at the flush that passed the limit
    EXPECT_EQ(nullptr, b.release());
    EXPECT_FALSE(b.too_long);
    b.addstr("again");
    text = b.release();
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("again", text);
    std::free(text);
}

TEST_F(LibValueLimitTest, BlockFlushPastTheLimitGivesNoText) {
    char block[9] = {};
    int32_t used = 0;
    char* result = nullptr;
    add_to_block(&result, std::string(96, 'q').c_str(), block, &used, 8);
    flush_block(&result, block, &used, nullptr);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(96u, std::strlen(result));
    add_to_block(&result, "12345678", block, &used, 8);  // the flush of a full block passes the limit
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(0, used);
}

}  // namespace
