/*
 * Points standard output at a pipe or a pseudo-terminal and checks the exact bytes the terminal
 * layer sends for text, colours and cursor commands. Apart from the attribute table, which calls
 * the conversion directly, a test sets up the capture, fetches the stream, drives it and compares
 * the captured text, so one stray escape sequence fails it. Colour also depends on environment
 * variables shared by the whole process, so tests that change these clear them again, and tests
 * that change the attribute leave it at 7.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

struct sgr_case {
    uint16_t attribute;
    const char* sgr;
};

// The low four bits give the foreground and the next four the background. For 0x4F, foreground F
// is bright white, 90 + 7 = 97, and background 4 is Windows red, which is ANSI colour 1, so 40 + 1
// = 41. A black background adds no code, and grey on black is left to the reset alone.
TEST(TerminalSgr, WindowsAttributesBecomeAnsiColours) {
    // Windows keeps blue in bit 0 and red in bit 2; ANSI the other way round.
    const sgr_case cases[] = {
        {0x07, "\x1b[0m"},          // normal colour: the terminal's own
        {0x0C, "\x1b[0;91m"},       // bright red
        {0x04, "\x1b[0;31m"},       // dark red
        {0x01, "\x1b[0;34m"},       // dark blue
        {0x09, "\x1b[0;94m"},       // bright blue
        {0x0E, "\x1b[0;93m"},       // yellow
        {0x08, "\x1b[0;90m"},       // dark grey
        {0x00, "\x1b[0;30m"},       // black on black
        {0x4F, "\x1b[0;97;41m"},    // white on dark red: the error colours
        {0x1E, "\x1b[0;93;44m"},    // yellow on dark blue
        {0x17, "\x1b[0;37;44m"},    // grey on blue keeps an explicit grey
        {0xC0, "\x1b[0;30;101m"},   // black on bright red
        {0x8007, "\x1b[0;4m"},      // underscore
    };
    for (const sgr_case& c : cases) {
        char out[48];
        term_sgr_for_attribute(c.attribute, out, sizeof out);
        EXPECT_STREQ(c.sgr, out) << "attribute " << c.attribute;
    }
}

struct crlf_case {
    std::vector<std::string> writes;
    bool flush;
    std::string expected;
};

// A CR can be judged only by the byte after it, so the last one of a write is held. In "\r\r\n"
// the second CR shows that the first stands alone, so the first goes out; the second belongs to
// the LF and is dropped, which leaves "\r\n".
TEST(TerminalLineEnds, CrLfBecomesLfAndAFinalCrWaits) {
    const crlf_case cases[] = {
        {{"a\r\nb\r\n"}, false, "a\nb\n"},
        {{"a\r", "\nb"}, false, "a\nb"},   // pair split over two writes
        {{"a\r", "b"}, false, "a\rb"},     // a lone CR stays
        {{"a\r"}, false, "a"},             // held back ...
        {{"a\r"}, true, "a\r"},            // ... until a flush
        {{"\r\r\n"}, false, "\r\n"},
        {{"x\n\r"}, true, "x\n\r"},
        {{std::string("a\0b", 3)}, false, std::string("a\0b", 3)},
    };
    for (const crlf_case& c : cases) {
        // A new pipe for each case keeps the texts apart. The fourth case ends with its CR still
        // held, and the fifth expects "a\r", not "\ra\r", so a held CR must not carry over to the
        // next capture.
        capture::pipe_stream p;
        term_stream* s = term_stream_get(TERM_STDOUT);
        // The size is passed along because the last case holds a zero byte, which would end a C
        // string early.
        for (const std::string& w : c.writes) ASSERT_TRUE(term_write(s, w.data(), w.size()));
        if (c.flush) term_flush(s);
        EXPECT_EQ(c.expected, p.text());
    }
}

TEST(TerminalRedirected, NoEscapeSequencesAndTheDefaultSize) {
    // With CLICOLOR_FORCE set to 1, colour sequences would reach even a pipe and spoil the byte
    // comparison at the end.
    unsetenv("CLICOLOR_FORCE");
    unsetenv("NO_COLOR");
    capture::pipe_stream p;
    term_stream* s = term_stream_get(TERM_STDOUT);
    EXPECT_FALSE(term_is_terminal(s));
    term_set_attribute(s, 0x4F);
    EXPECT_EQ(0x4F, term_get_attribute(s));  // tracked all the same
    // The refused calls must write nothing as well as return false: the final comparison finds
    // only the two bytes of term_puts.
    EXPECT_FALSE(term_goto(s, 3, 4));
    EXPECT_FALSE(term_clear_screen(s));
    EXPECT_FALSE(term_clear_to_eol(s));
    EXPECT_FALSE(term_show_cursor(s, false));
    EXPECT_FALSE(term_scroll_rows(s, 1, 5, 1));
    EXPECT_FALSE(term_set_title(s, "t"));
    int column = 0, row = 0;
    EXPECT_FALSE(term_get_cursor(s, &column, &row));
    ASSERT_TRUE(term_get_size(s, &column, &row));
    EXPECT_EQ(80, column);
    EXPECT_EQ(25, row);
    term_puts(s, "\xB0\xC4");  // raw bytes to a file
    EXPECT_EQ("\xB0\xC4", p.text());
    term_set_attribute(s, 7);
}

TEST(TerminalRedirected, ColourEnvironmentConventions) {
    struct env_case {
        const char* force;
        const char* no_colour;
        bool colour;
    };
    const env_case cases[] = {
        {"1", nullptr, true},
        {"0", nullptr, false},
        {nullptr, nullptr, false},
        {"1", "1", false},  // NO_COLOR wins
    };
    for (const env_case& c : cases) {
        // Both variables are set or removed for every case, since a value from the case before
        // would otherwise still be in force.
        if (c.force) setenv("CLICOLOR_FORCE", c.force, 1); else unsetenv("CLICOLOR_FORCE");
        if (c.no_colour) setenv("NO_COLOR", c.no_colour, 1); else unsetenv("NO_COLOR");
        capture::pipe_stream p;
        term_stream* s = term_stream_get(TERM_STDOUT);
        term_set_attribute(s, 0x0C);
        term_puts(s, "x");
        term_set_attribute(s, 7);
        EXPECT_EQ(c.colour ? "\x1b[0;91mx\x1b[0m" : "x", p.text()) << (c.force ? c.force : "-");
        EXPECT_FALSE(term_goto(s, 1, 1));  // colour only: still no cursor sequences
    }
    unsetenv("CLICOLOR_FORCE");
    unsetenv("NO_COLOR");
}

TEST(TerminalPty, CursorClearAndSizeSequences) {
    unsetenv("NO_COLOR");
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    term_stream* s = term_stream_get(TERM_STDOUT);
    ASSERT_TRUE(term_is_terminal(s));
    // Column comes first and both count from 1, while the escape sequence puts the row first:
    // column 2, row 3 becomes "3;2".
    EXPECT_TRUE(term_goto(s, 2, 3));
    EXPECT_TRUE(term_goto(s, 0, -5));  // clamped to the top left
    EXPECT_TRUE(term_clear_to_eol(s));
    EXPECT_TRUE(term_clear_screen(s));
    EXPECT_TRUE(term_show_cursor(s, false));
    // A negative count moves the rows up. Setting a scroll region also moves the cursor, so the
    // expected text saves it (ESC 7), limits the region to rows 5 to 14, scrolls by 2, lifts the
    // limit and restores the cursor (ESC 8).
    EXPECT_TRUE(term_scroll_rows(s, 5, 14, -2));
    term_set_attribute(s, 0x1E);
    // The literal is split before 7 and 8 because a hex escape takes in every hex digit that
    // follows it.
    EXPECT_EQ("\x1b[3;2H\x1b[1;1H\x1b[K\x1b[2J\x1b[H\x1b[?25l\x1b" "7\x1b[5;14r\x1b[2S\x1b[r\x1b" "8\x1b[0;93;44m",
              t.text());
    int columns = 0, rows = 0;
    ASSERT_TRUE(term_get_size(s, &columns, &rows));
    // A size other than 80 by 25 shows that the answer comes from the terminal and not from the
    // default for redirected output.
    EXPECT_EQ(100, columns);
    EXPECT_EQ(30, rows);
    term_set_attribute(s, 7);
}

TEST(TerminalPty, CursorPositionIsAskedOfTheTerminal) {
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    t.type("\x1b[12;34R");  // the terminal's answer, already waiting
    int column = 0, row = 0;
    ASSERT_TRUE(term_get_cursor(term_stream_get(TERM_STDOUT), &column, &row));
    // The reply names the row before the column, so two different numbers would reveal a swap.
    EXPECT_EQ(34, column);
    EXPECT_EQ(12, row);
    EXPECT_EQ("\x1b[6n", t.text());
}

TEST(TerminalPty, BytesOutsideUtf8ShowAsCp437Glyphs) {
    struct glyph_case {
        std::vector<std::string> writes;
        std::string expected;
    };
    const glyph_case cases[] = {
        {{"\xB0\xB1\xB2\xDB"}, "░▒▓█"},
        {{"\xC9\xCD\xCD"}, "╔══"},
        {{"\xCD\xBB"}, "\xCD\xBB"},             // valid UTF-8 (U+037B) is left as it is
        {{"caf\xC3\xA9"}, "café"},                // valid UTF-8 passes
        {{"\xE2\x94", "\x80"}, "─"},              // a sequence split over two writes
        {{"\xE2\x82" "A"}, "Γé" "A"},             // cut sequence: each byte a glyph
        {{"\xC0\xAF"}, "└»"},                     // overlong form is not UTF-8
        {{"\xED\xA0\x80"}, "φáÇ"},                // nor is a surrogate
        {{"\xFF"}, "\xC2\xA0"},
        {{"\xB1\r\n"}, "▒\n"},
    };
    for (const glyph_case& c : cases) {
        capture::pty_stream t;
        ASSERT_TRUE(t.ok());
        term_stream* s = term_stream_get(TERM_STDOUT);
        ASSERT_TRUE(term_is_utf8(s));
        for (const std::string& w : c.writes) term_write(s, w.data(), w.size());
        // The last 0xCD of "\xC9\xCD\xCD" could still begin a two-byte character; the flush
        // settles that nothing follows, so it is shown as a glyph.
        term_flush(s);
        EXPECT_EQ(c.expected, t.text());
    }
}

// In a UTF-8 terminal these two bytes would turn into box-drawing glyphs; with the "C" locale they
// go out unchanged.
TEST(TerminalPty, NonUtf8TerminalGetsRawBytes) {
    capture::pty_stream t(TERM_STDOUT, "C");
    ASSERT_TRUE(t.ok());
    term_puts(term_stream_get(TERM_STDOUT), "\xC9\xCD");
    EXPECT_EQ("\xC9\xCD", t.text());
}

TEST(TerminalPty, NoColourKeepsCursorSequences) {
    setenv("NO_COLOR", "1", 1);
    capture::pty_stream t;
    ASSERT_TRUE(t.ok());
    term_stream* s = term_stream_get(TERM_STDOUT);
    term_set_attribute(s, 0x0C);
    term_goto(s, 1, 1);
    term_set_attribute(s, 7);
    EXPECT_EQ("\x1b[1;1H", t.text());
    unsetenv("NO_COLOR");
}

TEST(TerminalSignal, SignalWriteSendsTheHeldCrAndResetsColour) {
    setenv("CLICOLOR_FORCE", "1", 1);
    capture::pipe_stream p;
    term_stream* s = term_stream_get(TERM_STDOUT);
    term_set_attribute(s, 0x0C);
    term_puts(s, "x\r");
    // The held CR belongs to the earlier text, so it goes out first, then the colour reset, and
    // only then the message, which therefore appears in the normal colour.
    term_signal_write(s, "stop\n", true);
    EXPECT_EQ(7, term_get_attribute(s));
    EXPECT_EQ("\x1b[0;91mx\r\x1b[0mstop\n", p.text());
    unsetenv("CLICOLOR_FORCE");
}

}  // namespace
