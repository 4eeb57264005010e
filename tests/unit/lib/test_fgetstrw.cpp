// Line input from streams, and plain-line input when standard input is no terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "lib/fgetstrw.h"
#include "platform/keys.h"

namespace {

FILE* stream_of(const std::string& text) {
    FILE* f = tmpfile();
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
    return f;
}

struct read_result {
    int code;
    std::string text;
};

std::vector<read_result> read_all(const std::string& input, int size, int tab, int discard) {
    FILE* f = stream_of(input);
    std::vector<read_result> out;
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    for (int guard = 0; guard < 100; ++guard) {
        strcpy(buffer.data(), "");
        int code = fgetstr(f, buffer.data(), size, tab, discard);
        out.push_back({code, buffer.data()});
        if (code == -1) break;
    }
    fclose(f);
    return out;
}

std::string show(const std::vector<read_result>& results) {
    std::string s;
    for (const auto& r : results) s += std::to_string(r.code) + ":" + r.text + "|";
    return s;
}

TEST(FGetStr, Lines) {
    const struct {
        const char* input;
        int size, tab, discard;
        const char* want;
    } cases[] = {
        {"ab", 10, 0, 0, "10:ab|-1:|"},
        {"abcdef\nxyz\n", 3, 0, 1, "10:abc|10:xyz|-1:|"},
        {"abcdef\nxyz\n", 3, 0, 0, "99:abc|10:def|10:xyz|-1:|"},
        {"a\tb\n", 10, 4, 0, "10:a    b|-1:|"},
        {"a\tb\n", 10, 0, 0, "10:a\tb|-1:|"},
        {"ab\tc\n", 4, 4, 0, "9:ab  |10:c|-1:|"},
        {"one\r\ntwo\r\n", 10, 0, 0, "10:one|10:two|-1:|"},
        {"\n\nx", 10, 0, 0, "10:|10:|10:x|-1:|"},
        // A line of exactly size characters is one line, not a line and an empty one.
        {"abc\ndef\n", 3, 0, 0, "10:abc|10:def|-1:|"},
        {"abc\r\nd", 3, 0, 1, "10:abc|10:d|-1:|"},
        // A 0xFF byte in the dropped tail does not start a line of its own.
        {"abc\xff" "def\nnx\n", 3, 0, 1, "10:abc|10:nx|-1:|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(show(read_all(c.input, c.size, c.tab, c.discard)), c.want) << c.input;
}

TEST(FGetStr, EndAlreadyMetLeavesBuffer) {
    FILE* f = stream_of("ab");
    char buffer[8];
    EXPECT_EQ(fgetstr(f, buffer, 7, 0, 0), 10);
    strcpy(buffer, "keep");
    EXPECT_EQ(fgetstr(f, buffer, 7, 0, 0), -1);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(fgetstr(f, nullptr, 7, 0, 0), -1);
    fclose(f);
    FILE* g = stream_of("x\n");
    EXPECT_EQ(fgetstr(g, nullptr, 7, 0, 0), 0);
    fclose(g);
}

TEST(FGetStr, LongLinesLoseNothing) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += static_cast<char>('a' + i % 26);
    auto results = read_all(line + "\nend\n", 256, 0, 0);
    std::string joined;
    size_t i = 0;
    for (; i < results.size() && results[i].text != "end"; ++i) joined += results[i].text;
    EXPECT_EQ(joined, line);
    ASSERT_LT(i, results.size());
    // Long lines with the discard flag keep their first piece and go on at the next line.
    auto dropped = read_all(std::string(300000, 'x') + "\nend\n", 10, 0, 1);
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[0].text, std::string(10, 'x'));
    EXPECT_EQ(dropped[1].text, "end");
}

// Standard input replaced by a pipe holding the given bytes.
class PlainInput : public ::testing::Test {
protected:
    int saved = -1;
    void feed(const std::string& bytes) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(p[1]);
        saved = dup(0);
        dup2(p[0], 0);
        close(p[0]);
        keys_attach(0);
    }
    void TearDown() override {
        if (saved >= 0) {
            dup2(saved, 0);
            close(saved);
        }
    }
};

TEST_F(PlainInput, ReadsLinesUntilTheEnd) {
    feed("hello\r\n\nlonger than five\nlast");
    char buffer[16];
    strcpy(buffer, "init");
    EXPECT_EQ(console_read_line(buffer, 15, 0, 0), 13);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(console_read_line(buffer, 15, 0, 0), 10);  // an empty line
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(console_read_line(buffer, 5, 1, '*'), 13);  // cut at the maximum, the rest dropped
    EXPECT_STREQ(buffer, "longe");
    EXPECT_EQ(console_read_line(buffer, 15, 0, 0), 13);  // a last line without a line end
    EXPECT_STREQ(buffer, "last");
    strcpy(buffer, "kept");
    EXPECT_EQ(console_read_line(buffer, 15, 0, 0), 27);  // end of input: Esc, buffer untouched
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(PlainInput, MaximumIsClamped) {
    feed(std::string(400, 'z') + "\nab\n");
    char big[256];
    EXPECT_EQ(console_read_line(big, 300, 0, 0), 13);
    EXPECT_EQ(strlen(big), 255u);
    char small[4];
    EXPECT_EQ(console_read_line(small, 0, 0, 0), 13);
    EXPECT_STREQ(small, "a");
}

}  // namespace
