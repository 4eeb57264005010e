// Syntax colouring, the pager, the banner, working set and temporary names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/console.h"
#include "lib/listing.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Standard output into a pipe with colours forced; text() gives the output with every colour
// run marked "<attr:text>" (attributes in hex; runs in grey on black are left bare).
class Capture : public ::testing::Test {
protected:
    // The value -1 means "not open"; key_fd keeps it in tests that never call keys, and TearDown
    // then skips the close.
    int read_fd = -1, write_fd = -1, key_fd = -1;
    std::string raw;
    void SetUp() override {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        read_fd = p[0];
        write_fd = p[1];
        // The write end stays open during a test, so an empty pipe never reads as end of file.
        // Without O_NONBLOCK the last read in drain would wait forever.
        fcntl(read_fd, F_SETFL, O_NONBLOCK);
        // Nothing reads the pipe until the code under test has returned, so output beyond the
        // pipe's capacity would block the test; hence 1 MiB.
        fcntl(write_fd, F_SETPIPE_SZ, 1 << 20);
        setenv("CLICOLOR_FORCE", "1", 1);
        unsetenv("NO_COLOR");
        term_attach(term_stream_get(TERM_STDOUT), write_fd);
        g_console.output = term_stream_get(TERM_STDOUT);
        // A first argument of 1 resets the colourer, which otherwise keeps an open string or
        // comment from an earlier test.
        colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    }
    // The output stream goes back to descriptor 1 and the key reader is detached before the pipes
    // are closed, so neither is left on a closed descriptor.
    void TearDown() override {
        unsetenv("CLICOLOR_FORCE");
        term_attach(term_stream_get(TERM_STDOUT), 1);
        keys_attach(-1);
        if (key_fd >= 0) close(key_fd);
        close(read_fd);
        close(write_fd);
    }
    void keys(const std::string& bytes) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // With the write end closed, the reader sees end of input right after the last byte
        // instead of waiting for more keys.
        close(p[1]);
        if (key_fd >= 0) close(key_fd);
        key_fd = p[0];
        keys_attach(key_fd);
    }
    std::string drain() {
        // Text still held in the stream's buffer is not in the pipe yet, so the flush has to come
        // before the read loop.
        term_flush(term_stream_get(TERM_STDOUT));
        char block[4096];
        ssize_t n;
        while ((n = read(read_fd, block, sizeof block)) > 0) raw.append(block, static_cast<size_t>(n));
        std::string out = raw;
        raw.clear();
        return out;
    }
    std::string text() { return capture::colour_runs(drain()); }
    // Colours one line without a reset first, so a string or block comment left open by one call
    // goes on into the next. A default empty word list may pass a null pointer, together with a
    // count of 0.
    std::string line(const char* l, std::vector<const char*> words = {}, int nocase = 0, int mark = 0) {
        colour_script_line(0, const_cast<char**>(words.data()), static_cast<int>(words.size()), l, mark, 11, 0,
                           14, nocase);
        return text();
    }
};

TEST_F(Capture, ColourRules) {
    const struct {
        const char* line;
        const char* want;
    } cases[] = {
        {"puts $a(1) 12", "puts <a:$a><f:(><6:1><f:)> <6:12>\n"},
        {"x # note", "x <2:# note>\n"},
        {"a+b", "a<b:+>b\n"},
        {"/**/ z", "<2:/**/> z\n"},
        {"\"a\\\"b\" c", "<e:\"a\\\"b\"> c\n"},      // an escaped quote stays inside
        {"\"a\\\\\" c", "<e:\"a\\\\\"> c\n"},        // two backslashes do not escape it
        {"${a b}c x", "<a:${a b}c> x\n"},
        {"$a}x", "<a:$a><f:}>x\n"},
        {"x1 0x1f", "x1 <6:0x1f>\n"},
        {"", "\n"},
    };
    // The cases share the colourer's state, so each quoted string and block comment in the table
    // is closed on its own line.
    for (const auto& c : cases) EXPECT_EQ(line(c.line), c.want) << c.line;
}

TEST_F(Capture, StringsAndCommentsCarryOver) {
    EXPECT_EQ(line("set x \"abc", {"set"}), "<b:set> x <e:\"abc>\n");
    EXPECT_EQ(line("def\" set", {"set"}), "<e:def\"> <b:set>\n");
    EXPECT_EQ(line("/* a"), "<2:/* a>\n");
    EXPECT_EQ(line("b */ c"), "<2:b */> c\n");
    colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    colour_script_line(0, nullptr, 0, "\"open", 0, 11, 0, 14, 0);
    colour_script_line(1, nullptr, 0, nullptr, 0, 0, 0, 0, 0);
    // Discards the output of the "open" line, so the check below sees only what follows the reset.
    text();
    EXPECT_EQ(line("after reset"), "after reset\n");
}

// A word matches only as a whole: neither "setx" nor "set.x" counts as "set". A plain entry keeps
// the spelling of the line, as in "SET", while an entry with a leading # gets another colour and
// is printed as the list spells it, so "MYPROC" becomes "myproc".
TEST_F(Capture, WordList) {
    EXPECT_EQ(line("setx", {"set"}), "setx\n");
    EXPECT_EQ(line("set x", {"set"}), "<b:set> x\n");
    EXPECT_EQ(line("set.x", {"set"}), "set.x\n");
    EXPECT_EQ(line("SET x", {"set"}, 1), "<b:SET> x\n");
    EXPECT_EQ(line("MYPROC 1", {"#myproc"}, 1), "<d:myproc> <6:1>\n");
    EXPECT_EQ(line("myproc2", {"#myproc"}), "myproc2\n");
    // With mark at 1 two extra bytes, 0x11 and 0xd9, follow the text in colour f.
    EXPECT_EQ(line("x", {}, 0, 1), "x<f:\x11\xd9>\n");
}

TEST_F(Capture, PagerWithoutPaging) {
    char* lines[] = {const_cast<char*>("one"), const_cast<char*>("two")};
    EXPECT_EQ(page_lines(lines, 2, 64, 0, 0, 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(text(), "one\ntwo\n");
    EXPECT_EQ(page_lines(lines, 2, 64, 0, 0, 0, 0, 1, nullptr, 0), 0);
    // The header line is padded to 79 columns: 3 characters of "one" and 76 spaces.
    EXPECT_EQ(text(), "<4f:" + std::string("one") + std::string(76, ' ') + ">\ntwo\n");
    // A null array and a null entry both list nothing, even though the count says there are lines;
    // the single check below covers both calls.
    EXPECT_EQ(page_lines(nullptr, 2, 64, 0, 0, 0, 0, 0, nullptr, 0), 0);
    char* none[] = {nullptr};
    EXPECT_EQ(page_lines(none, 1, 64, 0, 0, 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(text(), "");
}

TEST_F(Capture, PagerListsWholeOffATerminal) {
    char* lines[] = {const_cast<char*>("l1"), const_cast<char*>("l2"), const_cast<char*>("l3")};
    keys("x");  // a key that nothing reads
    EXPECT_EQ(page_lines(lines, 3, 64, 0, 0, 0, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(text(), "l1\nl2\nl3\n");
}

TEST_F(Capture, PagerPromptsAndEndsAtEsc) {
    char* lines[] = {const_cast<char*>("l1"), const_cast<char*>("l2"), const_cast<char*>("l3"),
                     const_cast<char*>("l4"), const_cast<char*>("l5")};
    capture::pty_stream terminal;  // pages are turned only on a terminal
    ASSERT_TRUE(terminal.ok());
    // Hides the fixture's text(), which reads the pipe, so the checks below look at the terminal's
    // output.
    auto text = [&terminal] { return capture::colour_runs(terminal.text()); };
    keys("x");  // any key at the More prompt goes on; the end of input reads as Esc
    // The x answers the More prompt, then the end of input counts as Esc at the closing prompt,
    // and 27, the code of Esc, is returned.
    EXPECT_EQ(page_lines(lines, 5, 64, 0, 0, 0, 1, 0, nullptr, 0), 27);
    std::string out = text();
    size_t more = out.find("-- More (PgUp, PgDn, Home, End, Esc quits) --");
    size_t end = out.find("<70:-- End - ESC to Close -->");
    ASSERT_NE(more, std::string::npos) << out;
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_LT(out.find("l5\n"), more);
    EXPECT_LT(more, end);
    // Another key at the end shows the listing again from the start.
    keys("zz");
    // The first z answers the More prompt and the second the closing one, which starts the listing
    // over. The input is then used up, and that reads as Esc and ends the second pass with 27.
    EXPECT_EQ(page_lines(lines, 5, 64, 0, 0, 0, 1, 0, nullptr, 0), 27);
    out = text();
    size_t first = out.find("l1\n");
    EXPECT_NE(out.find("l1\n", first + 1), std::string::npos) << out;
}

TEST_F(Capture, PagerHookColoursWithWords) {
    char* lines[] = {const_cast<char*>("set a 1")};
    char* words[] = {const_cast<char*>("set")};
    EXPECT_EQ(page_lines_hook(lines, 1, 64, 15, 1, 0, words, 1), 0);
    EXPECT_EQ(text(), "<b:set> a <6:1><f:\x11\xd9>\n");
}

TEST_F(Capture, Banner) {
    print_banner(16, 15, 0);
    // The background 16 (0x10) and the foreground 15 (0x0f) join to attribute 1f. The banner is
    // padded to 79 columns, and the two newlines come after the colour has changed, so they fall
    // in a run of their own.
    std::string want = std::string("<1f:") + moxel_banner_text;
    want += std::string(79 - strlen(moxel_banner_text), ' ') + "><f:\n\n>";
    EXPECT_EQ(text(), want);
    ClearConsoleAttributes();
}

TEST(WorkingSet, Figures) {
    EXPECT_GT(query_working_set(0), 0);
    // Taken as a process id, 999999999 lies above the Linux limit of 4194304, so no process can
    // have it and the figure is 0.
    EXPECT_EQ(query_working_set(999999999), 0);
}

class TempNames : public ::testing::Test {
protected:
    moxel_test::ScratchDir scratch{"moxel-temp"};
    // Members are initialised in the order they are declared, so scratch has to stay above dir,
    // which reads its path.
    std::string dir = scratch.path();
};

TEST_F(TempNames, Refusals) {
    EXPECT_EQ(make_temp_name("\\\\server\\share", nullptr, 8, 0, 1), nullptr);
    EXPECT_EQ(make_temp_name("//server/share", nullptr, 8, 0, 1), nullptr);
    EXPECT_EQ(make_temp_name("ab:c", nullptr, 8, 0, 1), nullptr);
    EXPECT_EQ(make_temp_name((dir + "/missing").c_str(), nullptr, 8, 0, 1), nullptr);
    EXPECT_EQ(make_temp_name(dir.c_str(), nullptr, 300, 0, 1), nullptr);  // never a cut path
}

TEST_F(TempNames, Names) {
    char* name = make_temp_name(dir.c_str(), "tmp", 8, 0, 1);
    ASSERT_NE(name, nullptr);
    std::string n = name;
    // The directory, a slash, 8 random letters and the 4 characters of ".tmp" make up the whole
    // name.
    ASSERT_EQ(n.size(), dir.size() + 1 + 8 + 4) << n;
    EXPECT_EQ(n.substr(0, dir.size() + 1), dir + "/");
    for (size_t i = dir.size() + 1; i < dir.size() + 9; ++i) EXPECT_TRUE(n[i] >= 'a' && n[i] <= 'z') << n;
    EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
    struct stat st;
    EXPECT_NE(stat(name, &st), 0);  // made, never created

    // The same kind of missing directory is refused above with a fourth argument of 0 and accepted
    // here with 1. The backslash comes back as a slash, and the 12 in the check is the length of
    // "/new/deeper/".
    std::string sub = dir + "/new\\deeper";
    name = make_temp_name(sub.c_str(), nullptr, 4, 1, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name).substr(0, dir.size() + 12), dir + "/new/deeper/");

    // A null directory makes the function fall back to TEMP. The variable is removed afterwards,
    // so that later tests are not pointed at this directory.
    setenv("TEMP", dir.c_str(), 1);
    name = make_temp_name(nullptr, nullptr, 6, 0, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name).substr(0, dir.size() + 1), dir + "/");
    unsetenv("TEMP");

    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A directory that starts with a dot gives a path under the current one in absolute form, and
    // the missing "ignored" causes no refusal even with a fourth argument of 0.
    name = make_temp_name("./ignored", nullptr, 6, 0, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name).substr(0, strlen(cwd) + 1), std::string(cwd) + "/");
}

}  // namespace
