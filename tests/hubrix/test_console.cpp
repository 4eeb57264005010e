// The console exports, writing into a pipe and reading from one.
#include <fcntl.h>
#include <unistd.h>

#include "hubrix/console.h"
#include "hubrix_helpers.h"
#include "platform/terminal.h"

using namespace hubrix_test;

namespace {

// Runs the console functions against two pipes: output sent to the standard output stream arrives
// at out_[0], and bytes given to type() are read from in_[0]. SetUp attaches both and resets the
// console, so a test starts with it closed and calls OpenConsole itself when it needs output.
// TearDown detaches the pipes before closing them. The base fixture's SetUp runs first and its
// TearDown last, so they enclose all of this.
class Console : public LeakFree {
protected:
    void SetUp() override {
        LeakFree::SetUp();
        ASSERT_EQ(pipe(out_), 0);
        ASSERT_EQ(pipe(in_), 0);
        // The write end stays open in this process, so a blocking read of an empty pipe would wait
        // forever instead of letting a test see that nothing was written.
        fcntl(out_[0], F_SETFL, O_NONBLOCK);
        term_attach(term_stream_get(TERM_STDOUT), out_[1]);
        console_attach_input(in_[0]);
        console_reset();
    }
    void TearDown() override {
        console_reset();
        term_attach(term_stream_get(TERM_STDOUT), 1);
        console_attach_input(-1);
        // A test that closes a descriptor itself sets it to -1, so it is not closed twice here.
        for (int fd : {out_[0], out_[1], in_[0], in_[1]})
            if (fd >= 0) close(fd);
        LeakFree::TearDown();
    }
    // Flushes first, as text may still sit in a stream's buffer. Reading empties the pipe, so a
    // second call returns just what was written since.
    std::string written() {
        term_flush_all();
        return drain(out_[0]);
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    int out_[2] = {-1, -1}, in_[2] = {-1, -1};
};

}  // namespace

TEST_F(Console, NothingIsWrittenBeforeOpenConsole) {
    EXPECT_EQ(Writes("x"), VB_FALSE);
    EXPECT_EQ(WriteLn("x"), VB_FALSE);
    EXPECT_EQ(WriteF("%d", 1), VB_FALSE);
    EXPECT_EQ(Pause("wait"), -1);
    EXPECT_EQ(written(), "");
}

TEST_F(Console, OpenWriteAndLineEnds) {
    EXPECT_NE(OpenConsole(), 0);
    EXPECT_EQ(ConsoleOpen(), VB_TRUE);
    EXPECT_EQ(InNativeConsole(), VB_TRUE);  // the process had its streams already
    EXPECT_EQ(Writes("a"), VB_TRUE);
    EXPECT_EQ(Writes(""), VB_FALSE);
    EXPECT_EQ(WriteLn(nullptr), VB_TRUE);
    EXPECT_EQ(SetConsoleHTML(0x10000), 0);  // only the low 16 bits count
    // The low 16 bits of -1 are 0xFFFF, so this switches HTML line ends on; 0x10000 has them all
    // zero.
    EXPECT_EQ(SetConsoleHTML(-1), 1);
    WriteLn("b");
    SetConsoleHTML(0);
    EXPECT_EQ(WriteF("%s=%d", "n", 5), VB_TRUE);
    EXPECT_EQ(written(), "a\nb<br>\nn=5");
}

TEST_F(Console, WriteFCutsAt1024Bytes) {
    OpenConsole();
    std::string long_text(2000, 'z');
    WriteF("%s", long_text.c_str());
    EXPECT_EQ(written(), std::string(1024, 'z'));
}

TEST_F(Console, WritesAfterCloseConsoleGoNowhere) {
    OpenConsole();
    CloseConsole();
    EXPECT_EQ(ConsoleOpen(), VB_FALSE);
    EXPECT_EQ(WriteLn("stale"), VB_FALSE);
    EXPECT_EQ(Writes("stale"), VB_FALSE);
    EXPECT_EQ(written(), "");
}

TEST_F(Console, ReadLnReadsUpToTheMaximum) {
    OpenConsole();
    EXPECT_EQ(ReadLn(0), nullptr);
    type("abc\r\ndef");
    EXPECT_EQ(take(ReadLn(5)), "abc\r\n");  // line ends do not stop it
    // Closing the sole write end produces the end of input; with it open, ReadLn(10) would wait
    // for seven more bytes after "def".
    close(in_[1]);
    in_[1] = -1;
    EXPECT_EQ(take(ReadLn(10)), "def");  // the end of input does
    EXPECT_EQ(ReadLn(10), nullptr);
}

TEST_F(Console, ReadLnStopsOnAFailedRead) {
    console_attach_input(out_[1]);  // a descriptor that cannot be read: every read fails
    OpenConsole();
    EXPECT_EQ(ReadLn(8), nullptr);
}

TEST_F(Console, PauseWaitsForAKeyAndLeavesItUnread) {
    OpenConsole();
    EXPECT_EQ(InKey(0), 0);
    type("k");
    EXPECT_EQ(InKey(0), 1);
    EXPECT_EQ(Pause("Press a key ..."), 1);
    EXPECT_EQ(written(), "Press a key ...\n\n");
    EXPECT_EQ(take(ReadLn(1)), "k");
}

TEST_F(Console, PauseWithoutAnInputHandleReturnsAtOnce) {
    console_attach_input(123456);  // no such descriptor: no input handle is stored
    OpenConsole();
    EXPECT_EQ(InKey(0), 0);
    EXPECT_EQ(Pause("m"), 0);
    // One line end here against two when a key was waiting: without an input handle the second is
    // not written.
    EXPECT_EQ(written(), "m\n");
}

TEST_F(Console, ColoursCursorAndWindowOffATerminal) {
    OpenConsole();
    EXPECT_NE(SetConsoleAttributes(14, 1), 0);
    EXPECT_EQ(term_get_attribute(term_stream_get(TERM_STDOUT)), 14);  // background needs 16 for blue
    SetConsoleAttributes(14, 16);
    // 14 is 0x0E and the background's 16 is 0x10, together 0x1E.
    EXPECT_EQ(term_get_attribute(term_stream_get(TERM_STDOUT)), 0x1E);
    ClearConsoleAttributes();
    EXPECT_EQ(term_get_attribute(term_stream_get(TERM_STDOUT)), 7);
    EXPECT_EQ(WhereX(), 0);  // a pipe has no cursor to ask
    EXPECT_EQ(written(), "");  // and gets no escape sequences
    EXPECT_EQ(GetConsoleHandle(), 0);
    EXPECT_EQ(ShowConsole(), 0);
    EXPECT_EQ(HideConsole(), 0);
    EXPECT_EQ(IsConsoleVisible(), VB_FALSE);
    EXPECT_EQ(setConsoleTitle(""), VB_FALSE);
    EXPECT_EQ(setConsoleTitle("title"), VB_TRUE);
    EXPECT_EQ(take(getConsoleTitle()), "title");
}

TEST_F(Console, ExitProgramEndsWithTheCode) {
    // EXPECT_EXIT runs the call in a child process, so the exit ends the child and not the test
    // run.
    EXPECT_EXIT(ExitProgram(9), ::testing::ExitedWithCode(9), "");
}
