// The zanfold front end's own routines: key lists and the key prompt, the blank-line test and the
// cleaner.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/zanfold/front.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

// A code of 0 means success; for the negative codes the keys are not compared.
struct KeysCase {
    const char* text;
    int code;
    const char* keys;
};

// Letters become capitals and a repeated key is kept once, at its first place: "a-cb1-3" gives
// ABC, drops the b and adds 123. In "a-c-e" the second range goes on from c. A backward range
// gives -3, one without an end -1, and text with no keys -4; "1-#" gives -2, although # also sorts
// below 1.
TEST(KeyChoice, KeyTextsExpand) {
    const KeysCase cases[] = {
        {"a-c", 0, "ABC"},     {"YN", 0, "YN"},      {"  -yn", 0, "YN"},  {"a-cb1-3", 0, "ABC123"},
        {"A-a", 0, "A"},       {"x y x", 0, "XY"},   {"c-a", -3, ""},     {"a-", -1, ""},
        {"1-#", -2, ""},       {"", -4, ""},         {"   ", -4, ""},     {"a-c-e", 0, "ABCDE"},
    };
    for (const KeysCase& c : cases) {
        // Room for 256 keys and the closing zero byte.
        char out[257];
        EXPECT_EQ(key_choice_keys(c.text, out), c.code) << c.text;
        if (c.code == 0) {
            EXPECT_STREQ(out, c.keys) << c.text;
        }
    }
    char out[257];
    EXPECT_EQ(key_choice_keys(nullptr, out), -4);
}

TEST(KeyChoice, LongKeyTextKeepsAtMost256) {
    std::string text;
    // Leaves out the characters that would not stand for a key of their own: the dash makes
    // ranges, the space is skipped, and small letters repeat the capitals.
    for (int c = 1; c < 256; ++c)
        if (c != '-' && c != ' ' && !(c >= 'a' && c <= 'z')) text += static_cast<char>(c);
    char out[257];
    EXPECT_EQ(key_choice_keys(text.c_str(), out), 0);
    EXPECT_LE(strlen(out), 256u);
}

// NO_COLOR overrides CLICOLOR_FORCE, so the prompts can be compared byte for byte whatever the
// caller's environment says.
class Prompt : public ::testing::Test {
protected:
    capture::pipe_stream out;
    void SetUp() override { setenv("NO_COLOR", "1", 1); }
    void TearDown() override { unsetenv("NO_COLOR"); }
};

// The x and q are not on offer and are passed over without an echo. The index counts from 1, so B
// in ABC gives 2.
TEST_F(Prompt, WaitsForAnOfferedKeyAndEchoesIt) {
    capture::key_input keys("xqb");
    int index = -1;
    EXPECT_EQ(key_choice("a-c", &index, 1, 0, 0, 7, 0), 'B');
    EXPECT_EQ(index, 2);
    // Output may still be held in the stream, so it is flushed before the pipe is read.
    term_flush_all();
    EXPECT_EQ(out.text(), " (ABC) ? : B   \n");
}

TEST_F(Prompt, EscOrEndOfInputEndsUnlessRefused) {
    {
        capture::key_input keys("\x1b");
        int index = -1;
        EXPECT_EQ(key_choice("YN", &index, 1, 0, 0, 7, 0), 27);
        EXPECT_EQ(index, 0);
    }
    {
        capture::key_input keys("");
        EXPECT_EQ(key_choice("YN", nullptr, 0, 0, 0, 7, 0), 27);
    }
    {
        capture::key_input keys("\rn");
        // With the fourth argument at 1 the CR does not end the prompt, and the n after it is
        // taken.
        EXPECT_EQ(key_choice("YN", nullptr, 1, 1, 0, 7, 0), 'N');
    }
    term_flush_all();
    // All three prompts went to the same pipe. Esc shows as a dash, the second prompt shows no key
    // because its third argument is 0, and the third echoes N.
    EXPECT_EQ(out.text(), " (YN) ? : -   \n (YN) ? : \n (YN) ? : N   \n");
}

TEST_F(Prompt, TimesOut) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);  // no key ever comes, and the input does not end
    keys_attach(fds[0]);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(key_choice("YN", nullptr, 1, 0, 1, 7, 0), 0);
    auto took = std::chrono::steady_clock::now() - start;
    // Detached before the pipe is closed, so that the key input does not keep a closed descriptor.
    keys_attach(-1);
    close(fds[0]);
    close(fds[1]);
    // The fifth argument is the limit in seconds. The wait must not end early, while the upper
    // bound leaves room for a busy machine.
    EXPECT_GE(took, std::chrono::milliseconds(1000));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    term_flush_all();
    std::string text = out.text();
    EXPECT_NE(text.find("- "), std::string::npos) << text;
}

TEST(Blank, Lines) {
    EXPECT_EQ(is_blank_line(nullptr), 1);
    EXPECT_EQ(is_blank_line(""), 1);
    EXPECT_EQ(is_blank_line(" \t "), 1);
    EXPECT_EQ(is_blank_line(" x"), 0);
    // Only spaces and tabs count as blank, so a line that still carries its CR does not.
    EXPECT_EQ(is_blank_line("\r"), 0);
}

struct CleanCase {
    const char* in;
    const char* out;
    int lines;
};

// A blank run between lines shrinks to one blank line, but the run at the end of "a\n\n\n" leaves
// two. A CR without an LF stays inside its line. The count is not the number of line ends written:
// the first case has three of them and a count of 2.
TEST(Clean, BlankRunsAndTrailingWhiteSpace) {
    const CleanCase cases[] = {
        {"a\n\n\n\nb", "a\r\n\r\nb\r\n", 2},
        {"a\r\n\r\n\r\n\r\nb", "a\r\n\r\nb\r\n", 2},
        {"a \t\nb\t\t", "a\r\nb\r\n", 2},
        {"one", "one\r\n", 1},
        {"a\n", "a\r\n\r\n", 2},
        {"a\n\n\n", "a\r\n\r\n\r\n", 2},
        {"\n\nx", "\r\nx\r\n", 1},
        {"a\rb\n", "a\rb\r\n\r\n", 2},
    };
    for (const CleanCase& c : cases) {
        // Starts at a value no case expects, so a count that is not written shows up.
        int32_t lines = -1;
        char* text = zanfold_clean(c.in, &lines);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.out) << c.in;
        EXPECT_EQ(lines, c.lines) << c.in;
        // The caller owns the returned text and must release it with free.
        free(text);
    }
}

// The header is a braced Tcl word, in which an unmatched brace from the file name would move the
// end. The braces therefore become parentheses, and "a}b{.bat" appears as "a)b(.bat".
TEST(Batch, NameBracesCannotEndTheHeader) {
    char* text = zanfold_batch("/tmp/a}b{.bat", "date", "puts x\r\n");
    ASSERT_NE(text, nullptr);
    std::string s = text;
    free(text);
    EXPECT_NE(s.find("REM File:\t\t/tmp/a)b(.bat\r\n"), std::string::npos);
    EXPECT_EQ(s.find("::set - {\r\n"), 0u);
    EXPECT_NE(s.find("\r\n}\r\nputs x\r\n\r\n/* # End Tcl / EOF #\r\n:END\r\nREM */\r\n"), std::string::npos);
}

TEST(StopwatchTest, CountsMilliseconds) {
    Stopwatch w;
    w.start();
    usleep(30000);
    int32_t ms = w.elapsed();
    // Slightly under the 30 ms slept, to allow for rounding; the upper bound allows for a slow
    // machine.
    EXPECT_GE(ms, 25);
    EXPECT_LT(ms, 2000);
}

}  // namespace
