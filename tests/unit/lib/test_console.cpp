/*
 * Checks the console layer against three kinds of stream. On a pipe it must fall back to fixed
 * sizes and write plain text; on a pseudo-terminal the exact escape sequences are compared;
 * scripted keys stand in for the keyboard. Reading a capture also empties it, so each comparison
 * sees only what was written since the one before. The text attribute and the break message are
 * process-wide, so the tests that change them set them back before they end.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "lib/console.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

TEST(ConsoleColours, ColourFromName) {
    struct name_case {
        const char* name;
        int colour;
    };
    // Numbers are taken modulo 256: 300 gives 44 and 256 gives 0. An empty or null name gives 0,
    // the same answer as black.
    const name_case cases[] = {
        {"darkgray", 8}, {"DarkGray", 8}, {"darkgrey", 8}, {"8", 8},   {"purple", 7},
        {"", 0},         {nullptr, 0},    {"300", 44},     {"Red", 12}, {"white", 15},
        {"WHITE", 15},   {"grey", 7},     {"Gray", 7},     {"black", 0}, {"DarkYellow", 6},
        {"darkblue", 1}, {"0", 0},        {"256", 0},
    };
    for (const name_case& c : cases) EXPECT_EQ(c.colour, ColourFromName(c.name)) << (c.name ? c.name : "NULL");
    // The background is the same colour number moved up four bits: red is 12, or 0x0C, and becomes
    // 0xC0.
    EXPECT_EQ(0xC0, BackgroundFromName("red"));
    EXPECT_EQ(0x10, BackgroundFromName("darkblue"));
}

TEST(ConsoleColours, ForegroundAndBackgroundKeepTheOtherHalf) {
    capture::pipe_stream p;
    SetTextAttribute(0x1F);
    SetTextColour(14);
    EXPECT_EQ(0x1E, GetTextAttribute());
    SetTextAttribute(0x1F);
    SetTextBackground(0x40);
    // The background is passed already shifted, unlike the foreground: 0x40 replaces the high half
    // of 0x1F and the F stays.
    EXPECT_EQ(0x4F, GetTextAttribute());
    SetTextAttribute(0x31F);  // the high byte goes with a colour change
    SetTextColour(2);
    EXPECT_EQ(0x12, GetTextAttribute());
    ClearConsoleAttributes();
    EXPECT_EQ(7, GetTextAttribute());
    EXPECT_EQ("", p.text());  // not a terminal: nothing written for colours
}

TEST(ConsoleOutput, PrintfCutsAtItsBufferAndSaysSo) {
    capture::pipe_stream p;
    EXPECT_EQ(5, ConsolePrintf("%s-%d", "abc", 7));
    EXPECT_EQ("abc-7", p.text());
    std::string long_text(10300, 'x');
    EXPECT_EQ(-1, ConsolePrintf("%s", long_text.c_str()));
    // The -1 reports the cut, yet the part that fitted, 10204 of the 10300 characters, has been
    // written.
    EXPECT_EQ(std::string(10204, 'x'), p.text());
    EXPECT_EQ(0, ConsolePrintf(nullptr));
    // The count is of the formatted text, 3 characters, although CR LF goes out as a single
    // newline.
    EXPECT_EQ(3, ConsolePrintf("a\r\n"));
    EXPECT_EQ("a\n", p.text());  // console line ends
}

TEST(ConsoleOutput, SafeWriteFileWritesLongTextsWhole) {
    capture::pipe_stream p;
    std::string text(52225, 'y');
    text[52223] = '\r';  // a CR LF pair across the piece boundary
    text[52224] = '\n';
    EXPECT_TRUE(SafeWriteFile(text.c_str()));
    // The CR that ends the first piece cannot be written until the next piece shows whether an LF
    // follows; otherwise it would slip through.
    std::string expected(52223, 'y');
    expected += "\n";
    EXPECT_EQ(expected, p.text());
    EXPECT_FALSE(SafeWriteFile(nullptr));
    EXPECT_TRUE(SafeWriteFile(""));
}

TEST(ConsoleOutput, PrintRepeat) {
    capture::pipe_stream p;
    print_repeat('-', 5, 1);
    print_repeat('=', 0, 1);
    print_repeat('*', -3, 0);
    print_repeat('+', 2, 0);
    // A count of 0 or less prints no characters, but the newline asked for still comes: the second
    // call gives the empty line.
    EXPECT_EQ("-----\n\n++", p.text());
}

TEST(ConsoleGeometry, RedirectedDefaults) {
    capture::pipe_stream p;
    EXPECT_EQ(80, ConsoleWidth());
    EXPECT_EQ(25, ConsoleHeight());
    EXPECT_EQ(0, WhereX());
    EXPECT_EQ(0, WhereY());
    ConsoleTextInfo info;
    ASSERT_EQ(1, GetConsoleTextInfo(&info));
    EXPECT_EQ(79, info.winright);
    EXPECT_EQ(24, info.winbottom);
    EXPECT_EQ(255, info.currmode);
    EXPECT_EQ(0, info.normattr);
    EXPECT_EQ(0, GetConsoleTextInfo(nullptr));
    GotoXY(3, 3);
    ClearConsole(' ', 0x1F);
    EXPECT_EQ(0, ScrollConsole(1, 5, 80, 10, -2));
    EXPECT_EQ("", p.text());
    EXPECT_EQ(7, GetTextAttribute());
}

TEST(ConsoleGeometry, ScrollPlan) {
    // The arguments are left, top, width, height and shift, counted from 1; the plan's edges count
    // from 0 and are inclusive. Only the rows that stay inside the area are in the source.
    console_scroll_plan plan;
    // Up 2 over rows 5 to 14: rows 7 to 14 go to 5 to 12 (0-based 6..13 to 4).
    ASSERT_TRUE(plan_console_scroll(1, 5, 80, 10, -2, 80, 25, &plan));
    EXPECT_EQ(0, plan.src_left);
    EXPECT_EQ(79, plan.src_right);
    EXPECT_EQ(6, plan.src_top);
    EXPECT_EQ(13, plan.src_bottom);
    EXPECT_EQ(4, plan.dest_top);
    // Down 3 over the same rows: rows 5 to 11 go to 8 to 14.
    ASSERT_TRUE(plan_console_scroll(1, 5, 80, 10, 3, 80, 25, &plan));
    EXPECT_EQ(4, plan.src_top);
    EXPECT_EQ(10, plan.src_bottom);
    EXPECT_EQ(7, plan.dest_top);
    // Clipped to the window.
    ASSERT_TRUE(plan_console_scroll(70, 20, 40, 40, -1, 80, 25, &plan));
    // Column 70 with width 40 would reach column 109, and row 20 with height 40 row 59; both stop
    // at the window's last cell.
    EXPECT_EQ(79, plan.src_right);
    EXPECT_EQ(24, plan.src_bottom);
    // A shift of the height or more moves nothing; negative sizes count as 0.
    EXPECT_FALSE(plan_console_scroll(1, 5, 80, 10, 10, 80, 25, &plan));
    EXPECT_FALSE(plan_console_scroll(1, 5, 80, 10, -11, 80, 25, &plan));
    EXPECT_FALSE(plan_console_scroll(1, 5, -4, 10, 1, 80, 25, &plan));
    // INT32_MIN has no positive counterpart in 32 bits, so the size of the shift cannot be found
    // by plain negation.
    EXPECT_FALSE(plan_console_scroll(1, 5, 80, 10, INT32_MIN, 80, 25, &plan));
}

TEST(ConsoleTerminal, CursorColourAndClearOnATerminal) {
    // A NO_COLOR taken over from the environment would suppress the colour sequences expected
    // below.
    unsetenv("NO_COLOR");
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    GotoXY(0, 0);
    // GotoXY counts from 0 and the terminal from 1.
    EXPECT_EQ("\x1b[1;1H", t.text());
    ClearConsole(' ', 0x1F);
    EXPECT_EQ("\x1b[0;97;44m\x1b[2J\x1b[H\x1b[0m", t.text());
    EXPECT_EQ(100, ConsoleWidth());
    EXPECT_EQ(30, ConsoleHeight());
    HideConsoleCursor();
    ShowConsoleCursor();
    EXPECT_EQ("\x1b[?25l\x1b[?25h", t.text());
    // Full-width scroll up 2 over rows 5 to 14, uncovered rows in dark grey.
    t.type("\x1b[1;1R");
    EXPECT_EQ(1, ScrollConsole(1, 5, 100, 10, -2));
    // Rows 5 to 14 become the scroll region, move up 2, and the region is reset between saving and
    // restoring the cursor. The literals are split before 7 and 8 because a hex escape would take
    // those digits as its own.
    EXPECT_EQ("\x1b[6n\x1b[0;90m\x1b" "7\x1b[5;14r\x1b[2S\x1b[r\x1b" "8\x1b[0m", t.text());
    t.type("\x1b[1;1R");
    EXPECT_EQ(0, ScrollConsole(3, 5, 10, 10, -2));  // part of a row: a terminal cannot
    t.text();
    SetTextAttribute(0x0C);
    ConsolePrintf("Error");
    ClearConsoleAttributes();
    EXPECT_EQ("\x1b[0;91mError\x1b[0m", t.text());
}

TEST(ConsoleTerminal, ClearToEolFillsFromTheCursor) {
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    t.type("\x1b[4;91R");  // cursor at column 91 of 100
    ClearToEol(0);
    // From column 91 the fill is 100 - 91 = 9 blanks, up to column 99.
    EXPECT_EQ("\x1b[6n" + std::string(9, ' '), t.text());
}

TEST(ConsoleFailure, ScreenReadBackAndWindowAnswerTheirFailures) {
    uint32_t count = 5;
    EXPECT_EQ(nullptr, GetConsoleText(1));
    EXPECT_EQ(nullptr, ReadConsoleAttributes(&count));
    // A failed read also sets the count to 0, so the old 5 cannot be taken for a length.
    EXPECT_EQ(0u, count);
    uint16_t attributes[2] = {7, 7};
    count = 2;
    EXPECT_EQ(0u, WriteConsoleAttributes(attributes, &count));
    EXPECT_EQ(nullptr, GetConsoleHwnd());
    EXPECT_EQ(0, ShowConsole());
    EXPECT_EQ(0, HideConsole());
    EXPECT_EQ(0, IsConsoleVisible());
    EXPECT_EQ(0, FullScreenConsole());
    EXPECT_EQ(0, SetConsoleBorders(1));
    EXPECT_EQ(0, CentreConsole());
    EXPECT_EQ(0, SetConsoleBufferSize(80, 25));
}

TEST(ConsoleKeys, WaitKeyPrintsTheMessageAndReadsOneKey) {
    capture::pipe_stream p;
    {
        // The inner block ends this input before the empty one is set up below.
        capture::key_input in("xy");
        EXPECT_EQ('x', WaitKey("Press a key...", 1));
        EXPECT_EQ('y', KeyPrompt("", 7, 0));
    }
    EXPECT_EQ("Press a key...\n\n", p.text());
    capture::key_input empty("");
    EXPECT_EQ(27, WaitKey(nullptr, 0));  // end of input: Esc at once
}

TEST(ConsoleBreak, HandlerAnswersTheControlEvents) {
    // Makes the colour sequences appear on a pipe, so that the reset in front of the message can
    // be seen.
    setenv("CLICOLOR_FORCE", "1", 1);
    capture::pipe_stream p;
    ASSERT_EQ(-1, SetCtrlBreakHandler(nullptr));
    EXPECT_EQ(1, CtrlBreakHandler(0));  // Ctrl+C: nothing visible, the program goes on
    EXPECT_EQ("", p.text());
    SetTextAttribute(0x0C);
    // Throws away what the colour change wrote.
    p.text();
    EXPECT_EQ(0, CtrlBreakHandler(1));
    // The colour is reset before the message, so the red does not carry over into it. The 0
    // returned says the event was not dealt with here.
    EXPECT_EQ("\x1b[0mCtrl+Break\n", p.text());
    EXPECT_EQ(7, GetTextAttribute());
    EXPECT_EQ(0, CtrlBreakHandler(77));
    std::string long_message(300, 'm');
    ASSERT_EQ(-1, SetCtrlBreakHandler(long_message.c_str()));
    // The stored message is cut at 256 characters.
    EXPECT_EQ(256u, strlen(g_console.break_message));
    ASSERT_EQ(-1, SetCtrlBreakHandler("Stopped\n"));
    EXPECT_EQ(1, CtrlBreakHandler(0));
    EXPECT_EQ("Stopped\n", p.text());
    SetCtrlBreakHandler("");
    // The handler stays installed for the whole process, so SIGINT gets its default action back
    // for whatever runs next.
    signal(SIGINT, SIG_DFL);
    unsetenv("CLICOLOR_FORCE");
}

TEST(ConsoleBreak, InterruptEndsTheProgramAfterTheMessage) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // The signal is meant to kill the process, so it is raised in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        term_attach(term_stream_get(TERM_STDOUT), fds[1]);
        SetCtrlBreakHandler(nullptr);
        term_puts(term_stream_get(TERM_STDOUT), "working\r");
        raise(SIGINT);
        _exit(3);  // not reached
    }
    // With the parent's write end still open, reading the pipe would never come to an end of file.
    close(fds[1]);
    int status = 0;
    // Waiting before reading works because the few bytes fit in the pipe; a child that filled it
    // would block and never end.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    std::string out = capture::drain(fds[0]);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child must die of the signal itself, not exit with a code, so that its parent can tell
    // it was interrupted.
    EXPECT_EQ(SIGINT, WTERMSIG(status));
    EXPECT_EQ("working\rCtrl+Break\n", out);
}

}  // namespace
