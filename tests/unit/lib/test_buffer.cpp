/*
 * Checks how text gathers in a fixed-size block and moves to a growing heap result whenever the
 * block fills. Release appends what is still in the block and hands the result to the caller, who
 * frees it. The last test drives the same steps through the free functions, over a block and a
 * count that the caller owns.
 */
#include "lib/buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/strings.h"

TEST(Buffer, ExactlyOneBlockFlushesOnce) {
    Buffer b;
    ASSERT_EQ(b.capacity, 8192);
    std::string text(8192, 'q');
    b.addstr(text.c_str());
    // A block filled to its last byte is flushed at once, so release finds nothing left to append.
    EXPECT_EQ(b.flush_count, 1);
    EXPECT_EQ(b.used, 0);
    char* out = b.release();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::strlen(out), 8192u);
    EXPECT_EQ(std::string(out), text);
    free(out);
    b.flush();
    char* again = b.release();  // released result was forgotten: nothing appended twice
    EXPECT_STREQ(again, "");
    free(again);
}

TEST(Buffer, TextSpansManyBlocksInOrder) {
    Buffer b(7);
    std::string want;
    for (int i = 0; i < 100; ++i) {
        std::string piece = std::to_string(i) + ",";
        want += piece;
        b.addstr(piece.c_str());
        b.addchar('|');
        want += '|';
    }
    EXPECT_EQ(b.add_count, 200);
    // The pieces make 190 characters and the bars 200. 390 is 55 blocks of 7 and 5 over, so the
    // block holds the last 5.
    EXPECT_STREQ(b.block(), want.substr(want.size() - static_cast<size_t>(b.used)).c_str());
    char* out = b.release();
    EXPECT_EQ(std::string(out), want);
    free(out);
}

TEST(Buffer, NulCharacterEndsTheText) {
    Buffer b(16);
    b.addstr("ab");
    b.addchar('\0');
    b.addstr("cd");
    char* out = b.release();
    EXPECT_STREQ(out, "ab");
    free(out);
}

TEST(Buffer, ReleaseTwiceAndEmptyBuffer) {
    Buffer b;
    char* first = b.release();
    EXPECT_STREQ(first, "");
    char* second = b.release();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(second, "");
    free(first);
    free(second);
    b.addstr("again");
    char* third = b.release();
    EXPECT_STREQ(third, "again");
    free(third);
}

TEST(BufferDeathTest, NullTextIsFatal) {
    Buffer b(8);
    EXPECT_EXIT(b.addstr(nullptr), testing::ExitedWithCode(MOXEL_FATAL_EXIT),
                "");
}

TEST(BufferBlock, AddAndFlushOverCallerBlock) {
    char block[5] = {};
    int32_t used = 0;
    char* result = nullptr;
    add_to_block(&result, "abcdefghij", block, &used, 4);
    EXPECT_STREQ(result, "abcdefgh");
    // "abcd" and "efgh" fill the block and go to the result; "ij" waits. The fifth byte is for the
    // closing NUL.
    EXPECT_EQ(used, 2);
    flush_block(&result, block, &used, nullptr);
    EXPECT_STREQ(result, "abcdefghij");
    EXPECT_EQ(used, 0);
    EXPECT_EQ(block[0], '\0');

    // An empty block only resets the count.
    used = 3;
    // The block starts with NUL, so nothing is appended although the count says 3.
    flush_block(&result, block, &used, nullptr);
    EXPECT_EQ(used, 0);
    EXPECT_STREQ(result, "abcdefghij");
    add_to_block(&result, nullptr, block, &used, 4);
    add_to_block(&result, "x", nullptr, &used, 4);
    EXPECT_EQ(used, 0);
    free(result);
}
