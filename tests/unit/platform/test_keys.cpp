/*
 * Checks key input from two kinds of source: plain bytes held by a capture object, and a
 * pseudo-terminal whose slave end is passed to keys_attach. Ordinary keys take one read, extended
 * keys take two: a prefix of 0 or 224, then a code. The table test calls the decoder directly with
 * the text that follows the Esc byte. Tests that care about terminal modes take the termios
 * settings first and compare them at the end.
 */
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
    // The end of input repeats: a further read gives Esc again instead of blocking.
    EXPECT_EQ(KEY_ESC, keys_read());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(KeysFromTerminal, EscapeSequencesBecomeExtendedKeys) {
    struct key_case {
        const char* typed;
        int first;
        int second;  // -1: none
    };
    // The row with "\x1b" alone shows that a single Esc must be told apart from the start of a
    // sequence: it is one key with no second code, while the three bytes of "\x1b[A" become 224
    // and 72.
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
        // Skipping the first byte keeps Esc out of the failure message; for one-byte rows the
        // message is empty.
        EXPECT_EQ(c.first, keys_read()) << c.typed + 1;
        if (c.second >= 0) {
            // Between the two reads the second code has to count as pending, or a caller that
            // polls would take it for a later key.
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
    // Gives the typed bytes time to reach the slave side, so that the discard has something to
    // drop.
    usleep(20000);
    keys_discard_pending();
    EXPECT_FALSE(keys_pending());
    t.type("n");
    EXPECT_EQ('n', keys_read());
    struct termios after;
    tcgetattr(t.slave, &after);
    // ICANON and ECHO live in the local flags, so equal flags mean that line editing and echo are
    // as they were.
    EXPECT_EQ(before.c_lflag, after.c_lflag);
}

TEST(KeySequences, ModifiedAndAltKeysDecodeToTheirTwoCodes) {
    struct sequence_case {
        const char* tail;
        int first;
        int second;
    };
    // The number after the semicolon is one plus 1 for Shift, 2 for Alt and 4 for Ctrl. So 5 is
    // Ctrl, and 7 is Ctrl with Alt, where Ctrl wins: "[1;7B" gives 224, 145. Shift leaves an arrow
    // at 72 but moves F1 from 59 to 84.
    const sequence_case cases[] = {
        {"[A", 224, 72},     {"OA", 224, 72},     {"[1;2A", 224, 72},  {"[1;5A", 224, 141}, {"[1;3A", 0, 152},
        {"[1;5D", 224, 115}, {"[1;5C", 224, 116}, {"[1;7B", 224, 145}, {"[H", 224, 71},     {"[1;5F", 224, 117},
        {"[7~", 224, 71},    {"[8~", 224, 79},    {"[3;5~", 224, 147}, {"[5;5~", 224, 132}, {"[6;3~", 0, 161},
        {"OP", 0, 59},       {"[1;2P", 0, 84},    {"[1;5S", 0, 97},    {"[11~", 0, 59},     {"[[E", 0, 63},
        {"[21~", 0, 68},     {"[21;3~", 0, 113},  {"[23~", 224, 133},  {"[24;2~", 224, 136}, {"[24;5~", 224, 138},
        {"[Z", 0, 15},       {"c", 0, 46},        {"O", 0, 24},        {"o", 0, 24},        {"Q", 0, 16},
        {"m", 0, 50},        {"1", 0, 120},       {"0", 0, 129},       {"\r", 0, 28},       {"\x7f", 0, 14},
    };
    for (const sequence_case& c : cases) {
        int first = -1, second = -1;
        ASSERT_TRUE(keys_decode_sequence(c.tail, &first, &second)) << c.tail;
        EXPECT_EQ(c.first, first) << c.tail;
        EXPECT_EQ(c.second, second) << c.tail;
    }
    // Refused tails include empty and unfinished ones, unknown numbers or final letters, a first
    // parameter other than 1 before an arrow, and a third parameter.
    for (const char* tail : {"", "[", "[9~", "[2;5A", "[1;5X", "x;", ",", "[12;3;4~", "[99999~", "Ox"}) {
        int first = -1, second = -1;
        EXPECT_FALSE(keys_decode_sequence(tail, &first, &second)) << tail;
    }
    // Every Alt letter names its letter back.
    for (char c = 'a'; c <= 'z'; ++c) {
        char tail[2] = {c, 0};
        int first = 0, second = 0;
        ASSERT_TRUE(keys_decode_sequence(tail, &first, &second));
        EXPECT_EQ(c, keys_alt_char(second));
    }
    EXPECT_EQ('7', keys_alt_char(126));
    // 59 is the F1 code in the table above, so no Alt character belongs to it and the answer is 0.
    EXPECT_EQ(0, keys_alt_char(59));
}

TEST(KeysFromTerminal, AltKeysAndAnEscBeforeAPlainByte) {
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    keys_attach(t.slave);
    // The literal is split because c is a hex digit: written together, "\x1bc" would be one escape
    // with the value 0x1bc.
    t.type("\x1b" "c");
    EXPECT_EQ(0, keys_read());
    EXPECT_EQ(46, keys_read());
    // Esc and then a byte that is no Alt key: both are keys, nothing is lost.
    t.type("\x1b" ",");
    EXPECT_EQ(KEY_ESC, keys_read());
    EXPECT_EQ(',', keys_read());
    t.type("\x1b[Z");
    EXPECT_EQ(0, keys_read());
    EXPECT_EQ(15, keys_read());
}

TEST(KeysFromTerminal, HoldKeepsKeyModeBetweenReadsAndRestoresAfter) {
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    keys_attach(t.slave);
    struct termios before;
    tcgetattr(t.slave, &before);
    // The terminal must start in line mode, or the checks below could not tell a hold from no
    // hold.
    ASSERT_TRUE(before.c_lflag & ICANON);
    keys_hold();
    keys_hold();  // holds nest
    struct termios held;
    tcgetattr(t.slave, &held);
    EXPECT_FALSE(held.c_lflag & (ICANON | ECHO));
    t.type("ab");
    EXPECT_EQ('a', keys_read());
    tcgetattr(t.slave, &held);
    EXPECT_FALSE(held.c_lflag & ICANON) << "a read inside a hold leaves key mode on";
    keys_release();
    tcgetattr(t.slave, &held);
    EXPECT_FALSE(held.c_lflag & ICANON) << "the outer hold still stands";
    EXPECT_EQ('b', keys_read());
    keys_release();
    keys_release();  // one too many: no harm
    struct termios after;
    tcgetattr(t.slave, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_TRUE(keys_from_terminal());
    keys_attach(-1);
}

TEST(KeysFromInput, HoldIsHarmlessWithoutATerminal) {
    capture::key_input in("z");
    EXPECT_FALSE(keys_from_terminal());
    keys_hold();
    EXPECT_EQ('z', keys_read());
    EXPECT_EQ(KEY_ESC, keys_read());
    keys_release();
}

}  // namespace
