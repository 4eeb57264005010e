#include <gtest/gtest.h>

#include <chrono>

#include "platform/keys.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

TEST(KeysFromInput, BytesThenEscAtEndOfInput) {
    capture::key_input in("ab");
    EXPECT_TRUE(keys_pending());
    keys_discard_pending();  // typed-ahead bytes of a pipe are script input: kept
    EXPECT_EQ('a', keys_read());
    EXPECT_EQ('b', keys_read());
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(keys_wait(-1));  // end of input never hangs
    EXPECT_EQ(KEY_ESC, keys_read());
    EXPECT_EQ(KEY_ESC, keys_read());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(KeysFromTerminal, EscapeSequencesBecomeExtendedKeys) {
    struct key_case {
        const char* typed;
        int first;
        int second;  // -1: none
    };
    const key_case cases[] = {
        {"\x1b[A", 224, 72}, {"\x1b[B", 224, 80}, {"\x1b[D", 224, 75}, {"\x1bOC", 224, 77},
        {"\x1b[3~", 224, 83}, {"\x1b[5~", 224, 73}, {"\x1bOP", 0, 59}, {"\x1b[15~", 0, 63},
        {"\x1b", KEY_ESC, -1}, {"q", 'q', -1}, {"\r", '\r', -1},
    };
    for (const key_case& c : cases) {
        capture::pty_stream t;
        ASSERT_TRUE(t.ok());
        keys_attach(t.slave);
        t.type(c.typed);
        ASSERT_TRUE(keys_wait(1000));
        EXPECT_EQ(c.first, keys_read()) << c.typed + 1;
        if (c.second >= 0) {
            EXPECT_TRUE(keys_pending());
            EXPECT_EQ(c.second, keys_read());
        }
        EXPECT_FALSE(keys_pending());
    }
}

TEST(KeysFromTerminal, DiscardDropsTypeAheadAndReadRestoresSettings) {
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    keys_attach(t.slave);
    struct termios before;
    tcgetattr(t.slave, &before);
    t.type("old");
    usleep(20000);
    keys_discard_pending();
    EXPECT_FALSE(keys_pending());
    t.type("n");
    EXPECT_EQ('n', keys_read());
    struct termios after;
    tcgetattr(t.slave, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
}

}  // namespace
