// The help reader and the trace log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>

#include "core/help_trace.h"
#include "core/interp.h"
#include "lib/console.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Standard output into a pipe with colours forced; text() marks colour runs "<attr:text>".
class Help : public moxel_test::InterpFixture {
protected:
    // The -1 in key_fd means no key pipe exists yet; keys() and TearDown() test it before closing.
    int read_fd = -1, write_fd = -1, key_fd = -1;
    moxel_test::ScratchDir scratch{"moxel-help"};
    // Both paths are built from scratch, so scratch has to stay declared before them: members are
    // initialised in declaration order.
    std::string dir = scratch.path(), man = scratch.file("test.man");
    Help() : InterpFixture(Words::none) {}
    void SetUp() override {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        read_fd = p[0];
        write_fd = p[1];
        // text() reads until the pipe is empty. The write end stays open in this process, so a
        // blocking read would wait forever there instead of returning -1.
        fcntl(read_fd, F_SETFL, O_NONBLOCK);
        // A test prints everything before it reads any of it back, in one thread. The pipe must
        // hold the whole output, here up to 1048576 bytes, or the writer would block.
        fcntl(write_fd, F_SETPIPE_SZ, 1 << 20);
        setenv("CLICOLOR_FORCE", "1", 1);
        unsetenv("NO_COLOR");
        term_attach(term_stream_get(TERM_STDOUT), write_fd);
        g_console.output = term_stream_get(TERM_STDOUT);
        g_console.open = 1;
        InterpFixture::SetUp();
        // Key input starts as a pipe already at its end, so a test that sets no keys cannot wait
        // on the real standard input.
        keys("");
    }
    void TearDown() override {
        InterpFixture::TearDown();
        unsetenv("CLICOLOR_FORCE");
        // The stream goes back to descriptor 1 and the key input is detached before the
        // descriptors are closed, so neither is left with a closed number.
        term_attach(term_stream_get(TERM_STDOUT), 1);
        keys_attach(-1);
        if (key_fd >= 0) close(key_fd);
        close(read_fd);
        close(write_fd);
    }
    // Closing the write end after the bytes makes the reader see exactly these keys and then end
    // of input. Nothing reads while they are written, so they must fit into the pipe's buffer.
    void keys(const std::string& bytes) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        ASSERT_EQ(write(p[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(p[1]);
        if (key_fd >= 0) close(key_fd);
        key_fd = p[0];
        keys_attach(key_fd);
    }
    void write_man(const std::string& text) { moxel_test::write_bytes(man, text); }
    // Flushes first, because output still buffered in the stream is not in the pipe yet. The read
    // empties the pipe, so each call returns what was printed since the previous one.
    std::string text() {
        term_flush(term_stream_get(TERM_STDOUT));
        std::string in;
        char block[4096];
        ssize_t n;
        while ((n = read(read_fd, block, sizeof block)) > 0) in.append(block, static_cast<size_t>(n));
        return capture::colour_runs(in);
    }
    // The fourth argument chooses the mode: 0 shows one topic, 1 in keyword() lists the topics
    // whose text holds the word.
    int topic(const char* t) { return moxelHelpReader(&interp, man.c_str(), t, 0, 1, 15); }
    int keyword(const char* k, uint16_t skip = 1) { return moxelHelpReader(&interp, man.c_str(), k, 1, skip, 15); }
};

// Expected title bar: cut to 79 columns or filled up with blanks, so "Title" gets 74 of them.
std::string bar(const std::string& title) {
    std::string t = title.substr(0, 79);
    return "<3e:" + t + std::string(79 - t.size(), ' ') + ">\n";
}

// The blank after "puts" and the capitals in the file do not prevent the match. A miss returns 0
// and prints nothing.
TEST_F(Help, TopicIgnoresCaseAndEndsAtEnd) {
    write_man(".other\nOther\nno\n..end\n.PUTS\nputs - print a line\nSyntax: puts text\n..end\nafter\n");
    EXPECT_EQ(topic("puts "), 1);
    EXPECT_EQ(text(), bar("puts - print a line") + "Syntax: puts text\n");
    EXPECT_EQ(topic("nosuch"), 0);
    EXPECT_EQ(text(), "");
}

// The three "..end" lines close the colour block, the link block and then the topic, which is why
// C is not printed. The newline after A belongs to the colour run.
TEST_F(Help, ColourAndLinkBlocks) {
    write_man(".t\nTitle\n..red\nA\n..end\nB\n..link see\nL\n..end\nM\n.hidden line\n..end\nC\n");
    EXPECT_EQ(topic("t"), 1);
    EXPECT_EQ(text(), bar("Title") + "<c:A\n>B\nL\nM\n");
}

TEST_F(Help, CodeBlocksAreColoured) {
    write_man(".t\nTitle\n..code\nputs $x\n..end\n..bat\necho %1\n..end\n..end\n");
    // Words::none leaves the command table empty, so puts is registered before the topic's code is
    // shown.
    char name[] = "puts";
    moxelRegisterCommand(&interp, name, nullptr, nullptr, 0);
    EXPECT_EQ(topic("t"), 1);
    std::string out = text();
    EXPECT_NE(out.find("<b:puts> <a:$x>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("<d:echo> <b:%><6:1>\n"), std::string::npos) << out;
}

// Of the 120 characters 79 are shown; the other 41 are dropped, not carried to a second line.
TEST_F(Help, LongTitleIsCut) {
    std::string title(120, 'T');
    write_man(".t\n" + title + "\nbody\n..end\n");
    EXPECT_EQ(topic("t"), 1);
    EXPECT_EQ(text(), bar(title) + "body\n");
}

TEST_F(Help, PausesAndEscStops) {
    std::string body = ".t\nTitle\n";
    for (int i = 1; i <= 40; ++i) body += "line " + std::to_string(i) + "\n";
    write_man(body + "..end\n");
    {
        capture::pty_stream terminal;  // 30 rows: a page is the title and 27 lines
        ASSERT_TRUE(terminal.ok());
        keys("");  // end of input: the pause reads Esc
        EXPECT_EQ(topic("t"), 1);
        std::string out = terminal.text();
        EXPECT_NE(out.find("-- more --"), std::string::npos);
        EXPECT_NE(out.find("line 27"), std::string::npos);
        EXPECT_EQ(out.find("line 28"), std::string::npos) << out;
        keys(" ");  // any other key goes on
        EXPECT_EQ(topic("t"), 1);
        EXPECT_NE(terminal.text().find("line 40"), std::string::npos);
    }
    // Output went to the pty inside the block, so the pipe has to be attached again before text()
    // can see anything.
    term_attach(term_stream_get(TERM_STDOUT), write_fd);
    // Off a terminal the whole topic comes at once and no key is read.
    keys("x");
    EXPECT_EQ(topic("t"), 1);
    std::string out = text();
    EXPECT_EQ(out.find("-- more --"), std::string::npos);
    EXPECT_NE(out.find("line 40\n"), std::string::npos);
}

TEST_F(Help, KeywordSearch) {
    write_man(
        ".zeta\nZeta title\nmentions Widget here\nwidget again\n..end\n"
        ".alpha\nAlpha\n..red\nno match\n..end\nsee also widget\n  a WIDGET line\n..end\n"
        ".beta\nBeta\n..widget markup\nnothing\n..end\n");
    // The quotes around the word are not searched for. Each topic counts once, with its first hit,
    // and the list is sorted by name although zeta comes first in the file. Beta is absent because
    // its only "widget" stands in a markup line.
    EXPECT_EQ(keyword("\"widget\""), 2);
    std::string out = text();
    std::string head = "<3e:Topic                     Text>\n\n";
    char alpha[128], zeta[128];
    // Name and text fields are 25 and 54 columns, together 79 like the title bar. The hit loses
    // its leading blanks.
    snprintf(alpha, sizeof alpha, "<f:%-25.25s>%-54.54s\n", "alpha", "a WIDGET line");
    snprintf(zeta, sizeof zeta, "<f:%-25.25s>%-54.54s\n", "zeta", "mentions Widget here");
    EXPECT_EQ(out, head + alpha + zeta);
    // Without skipping "see also" lines the first hit of alpha is that line.
    EXPECT_EQ(keyword("widget", 0), 2);
    EXPECT_NE(text().find("see also widget"), std::string::npos);
    // A search without hits still prints the heading.
    EXPECT_EQ(keyword("nowhere"), 0);
    EXPECT_EQ(text(), head);
}

TEST_F(Help, MissingFileAndEmptyArguments) {
    EXPECT_EQ(moxelHelpReader(&interp, (dir + "/none.man").c_str(), "x", 0, 1, 15), -1);
    EXPECT_EQ(moxelHelpReader(&interp, (dir + "/none.man").c_str(), "x", 1, 1, 15), -1);
    // Drops whatever the calls on the missing file printed, so the last check covers just the two
    // refused calls.
    text();
    EXPECT_EQ(moxelHelpReader(&interp, nullptr, "x", 0, 1, 15), 0);
    EXPECT_EQ(moxelHelpReader(&interp, man.c_str(), "", 1, 1, 15), 0);
    EXPECT_EQ(text(), "");
}

class TraceLog : public ::testing::Test {
protected:
    moxel_test::ScratchDir scratch{"moxel-trace"};
    std::string path = scratch.file("trace.log");
    std::string contents() {
        std::string s;
        FILE* f = fopen(path.c_str(), "rb");
        // "(none)" tells a log that was never created from one that is empty.
        if (!f) return "(none)";
        int c;
        while ((c = getc(f)) != EOF) s += static_cast<char>(c);
        fclose(f);
        return s;
    }
};

TEST_F(TraceLog, LinesAreAppendedCsv) {
    char set[] = "set", a1[] = "a 1", quoted[] = "say \"hi\", ok";
    char* items[] = {set, a1};
    moxelTraceLogLine(path.c_str(), items, 2);
    char* one[] = {quoted};
    moxelTraceLogLine(path.c_str(), one, 1);
    // A count of 0 with a valid array still writes a line holding the stamp alone, while a null
    // item becomes an empty quoted field.
    moxelTraceLogLine(path.c_str(), items, 0);
    char* empty_item[] = {nullptr};
    moxelTraceLogLine(path.c_str(), empty_item, 1);
    moxelTraceLogLine(path.c_str(), nullptr, 3);
    const std::string stamp = "\"\\d{4}-\\d\\d-\\d\\d@\\d\\d:\\d\\d:\\d\\d\",";
    // The match must cover the whole file: four lines for five calls, since the null array adds
    // none. A quote inside an item is doubled.
    std::regex want(stamp + "\"set\",\"a 1\"\r\n" + stamp + "\"say \"\"hi\"\", ok\"\r\n" + stamp + "\r\n" + stamp +
                    "\"\"\r\n");
    std::string got = contents();
    EXPECT_TRUE(std::regex_match(got, want)) << got;
}

TEST_F(TraceLog, NoItemsWritesNothing) {
    moxelTraceLogLine(path.c_str(), nullptr, 1);
    EXPECT_EQ(contents(), "(none)");
}

}  // namespace
