// Channels and console output: the handle table, line ends of text and binary channels, the line
// reader, the channel commands, input_csv, and what puts, echo, newline and box write.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "commands/channels.h"
#include "commands/console_out.h"
#include "commands/options_help.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/console.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// One folder for the whole test program, removed when it ends.
const std::string& temp_dir() {
    // A function-local static is built on the first call, so no folder exists until a test asks
    // for a path. The tests share it, so a name that must be absent, such as no-such-file.txt, may
    // not be written by another test.
    static moxel_test::ScratchDir dir("moxel-channels");
    return dir.path();
}

std::string temp_path(const std::string& name) { return temp_dir() + "/" + name; }

using moxel_test::read_bytes;
using moxel_test::write_bytes;

class ChannelsTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        InterpFixture::SetUp();
        // Set again before each test, so PutsArgumentForms can switch escapes off without putting
        // them back.
        g_backslash_escapes = 1;
    }
    void TearDown() override {
        // Many tests leave handles open. The call takes no interpreter, so the channels are shared
        // by the program, and leftovers would upset the count of 2 that the handle test expects.
        moxelCloseAllChannels();
        InterpFixture::TearDown();
    }

    // Results are compared as bytes, since a read may return text with a NUL inside it.
    std::string result() override { return result_bytes(); }
    std::string var(const char* name) { return var_bytes(name, "<missing>", ""); }
    std::string error_msg() { return var("::errorMsg"); }

    // Opens through the command; the handle word.
    std::string open(const std::string& path, const std::string& mode) {
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function returning a string. After a failed open the caller still gets the
        // result word, "0".
        EXPECT_EQ(run(moxelCommandOpen, {"open", path, mode}), MOXEL_OK) << path;
        return result();
    }
};

struct WriteCase {
    const char* mode;
    // Each string goes out in its own moxelChannelWrite call, which lets a row split a CR LF pair
    // between two calls.
    std::vector<std::string> writes;
    std::string file;
};

// ChannelsTest is not itself parameterised, so the parameter comes in through WithParamInterface.
class ChannelWrites : public ChannelsTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ChannelWrites, FileHoldsTheConvertedBytes) {
    const WriteCase& c = GetParam();
    std::string path = temp_path("writes.txt");
    int64_t handle = moxelOpenChannel(path.c_str(), c.mode, nullptr);
    ASSERT_GT(handle, 0);
    // Passes data and size so that the NUL in the last binary row reaches the file. An empty write
    // must report success too.
    for (const auto& w : c.writes) ASSERT_TRUE(moxelChannelWrite(moxelGetChannel(handle), w.data(), w.size()));
    // The file is read only after the close, because a CR at the end of the last write is held
    // until then.
    EXPECT_EQ(moxelCloseChannel(handle), 1);
    EXPECT_EQ(read_bytes(path), c.file);
}

// In "\r\r\n\n" the first CR is followed by another CR, so it is a lone one and stays. The second
// is followed by LF and is dropped, leaving "\r\n\n".
INSTANTIATE_TEST_SUITE_P(
    TextAndBinary, ChannelWrites,
    ::testing::Values(WriteCase{"w", {"a\r\nb\r\n"}, "a\nb\n"},
                      WriteCase{"w", {"a\r", "\nb"}, "a\nb"},          // the pair split over two writes
                      WriteCase{"w", {"a\r", "b\r"}, "a\rb\r"},        // lone CRs stay, the last at close
                      WriteCase{"w", {"a\r", "", "\n"}, "a\n"},        // an empty write decides nothing
                      WriteCase{"w", {"\r\r\n\n"}, "\r\n\n"},
                      WriteCase{"wb", {"a\r\nb\r", "\n"}, "a\r\nb\r\n"},  // binary keeps every byte
                      WriteCase{"wb", {std::string("x\0\xff\r", 4)}, std::string("x\0\xff\r", 4)}),
    [](const ::testing::TestParamInfo<WriteCase>& info) {
        std::vector<std::string> fields{info.param.mode};
        // gtest accepts only letters, digits and underscores in these names, so the raw CR, LF and
        // high bytes have to be spelled out.
        for (const auto& w : info.param.writes) fields.push_back(moxel_test::spelled(w));
        return moxel_test::param_name(info.index, fields);
    });

TEST_F(ChannelsTest, TextModeReadsCrLfAsLfAndBinaryKeepsIt) {
    std::string path = temp_path("crlf.txt");
    write_bytes(path, "one\r\ntwo\rthree\r\n");
    std::string text = open(path, "r");
    ASSERT_EQ(run(moxelCommandRead, {"read", text}), MOXEL_OK);
    EXPECT_EQ(result(), "one\ntwo\rthree\n");
    // A read with -bytes goes on from the current position, which the full read left at the end.
    ASSERT_EQ(run(moxelCommandRewind, {"rewind", text}), MOXEL_OK);
    // The count applies to the converted text: the five characters "one\nt" use up six bytes of
    // the file, because the CR is dropped.
    ASSERT_EQ(run(moxelCommandRead, {"read", text, "-bytes", "5"}), MOXEL_OK);
    EXPECT_EQ(result(), "one\nt");
    // The text handle is still open here, so both modes are held on one file at the same time.
    std::string binary = open(path, "rb");
    ASSERT_EQ(run(moxelCommandRead, {"read", binary}), MOXEL_OK);
    EXPECT_EQ(result(), "one\r\ntwo\rthree\r\n");
}

// ---- The line reader -----------------------------------------------------------------------------

struct LineStep {
    // 10 stands for a finished line, including a last one without LF, and -1 for the end of the
    // file. A line cut by the limit without discard gives the character at which it was cut.
    int code;
    std::string text;
    bool stored = true;  // false: nothing stored
};
struct LineCase {
    std::string input;
    // 0 means no limit, as the row with a NUL byte and the very long line show.
    size_t limit;
    // The number of blanks put in for one tab, whatever its column: with 4, "a\tb" becomes a, four
    // blanks, b.
    int tab_width;
    // When true, what lies beyond the limit is skipped up to the line end. When false, the next
    // call returns it.
    bool discard;
    std::vector<LineStep> steps;
};

class ReadLines : public ChannelsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLines, AnswersAndTexts) {
    const LineCase& c = GetParam();
    std::string path = temp_path("lines.txt");
    write_bytes(path, c.input);
    // Binary mode, so the missing CRs in the expected texts are the line reader's work and not a
    // text channel's conversion.
    int64_t handle = moxelOpenChannel(path.c_str(), "rb", nullptr);
    ASSERT_GT(handle, 0);
    for (size_t i = 0; i < c.steps.size(); i++) {
        // Reset on each step, so a call that stores nothing is seen as NULL and no earlier
        // pointer, already freed, is looked at.
        char* line = nullptr;
        // 99 matches no expected length, so a reader that stores a line but forgets its length
        // fails the comparison.
        size_t length = 99;
        int code = moxelChannelReadLine(moxelGetChannel(handle), c.limit, c.tab_width, c.discard, &line, &length);
        EXPECT_EQ(code, c.steps[i].code) << "step " << i;
        if (c.steps[i].stored) {
            ASSERT_NE(line, nullptr) << "step " << i;
            EXPECT_EQ(std::string(line, length), c.steps[i].text) << "step " << i;
        } else {
            EXPECT_EQ(line, nullptr) << "step " << i;
        }
        // The caller owns the line. free accepts NULL, so steps that stored nothing need no
        // branch.
        free(line);
    }
}

// With limit 3 and no discard, "abcdef\n" gives "abc" with code 'c', then "def" with code 'f'. The
// LF is still unread at that point, so the third call returns an empty line with code 10. With a
// tab width of 4, "a\tb" fills the limit after two blanks and returns 9, the tab's code. The other
// two blanks are lost, and the next call starts at b. Lone CRs are dropped as well: "b\rc" reads
// as "bc".
INSTANTIATE_TEST_SUITE_P(
    Fgetstr, ReadLines,
    ::testing::Values(
        LineCase{"ab", 10, 0, false, {{10, "ab"}, {-1, "", false}}},             // last line without LF
        LineCase{"abcdef\nnxt\n", 3, 0, true, {{10, "abc"}, {10, "nxt"}}},   // rest dropped
        LineCase{"abcdef\nxy\n", 3, 0, false, {{'c', "abc"}, {'f', "def"}, {10, ""}, {10, "xy"}}},
        LineCase{"a\tb\n", 10, 4, false, {{10, "a    b"}}},
        LineCase{"a\tb\n", 3, 4, false, {{9, "a  "}, {10, "b"}}},               // the tab's blanks fill it
        LineCase{"a\r\nb\rc\n\n", 10, 0, false, {{10, "a"}, {10, "bc"}, {10, ""}, {-1, "", false}}},
        LineCase{"x\xff\xffy\nz\n", 2, 0, true, {{10, "x\xff"}, {10, "z"}}},
        LineCase{"abc", 2, 0, true, {{10, "ab"}, {-1, "", false}}},  // 0xFF is data, not the end
        LineCase{std::string("n\0l\n", 4), 0, 0, false, {{10, std::string("n\0l", 3)}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
        const LineCase& c = info.param;
        // Inputs such as "a\tb\n" appear with more than one limit, so the name carries the
        // settings as well as the text.
        return moxel_test::param_name(info.index, {moxel_test::spelled(c.input), "limit" + std::to_string(c.limit),
                                                   "tab" + std::to_string(c.tab_width), c.discard ? "discard" : "keep"});
    });

TEST_F(ChannelsTest, LineReaderKeepsNulBytesAndVeryLongLines) {
    std::string path = temp_path("long.txt");
    // Long enough to make a reader with a fixed buffer cut it. The NUL near the front would
    // shorten it to five characters if it were measured as a C string.
    std::string line(300000, 'q');
    line[5] = '\0';
    write_bytes(path, line + "\nend");
    int64_t handle = moxelOpenChannel(path.c_str(), "rb", nullptr);
    char* text = nullptr;
    size_t length = 0;
    EXPECT_EQ(moxelChannelReadLine(moxelGetChannel(handle), 0, 0, true, &text, &length), 10);
    EXPECT_EQ(std::string(text, length), line);
    free(text);
    // "end" has no LF after it and still counts as a finished line, with code 10.
    EXPECT_EQ(moxelChannelReadLine(moxelGetChannel(handle), 0, 0, true, &text, &length), 10);
    EXPECT_EQ(std::string(text, length), "end");
    free(text);
}

// ---- open and close ------------------------------------------------------------------------------

TEST_F(ChannelsTest, HandlesArePositiveAndAFreedNumberIsReused) {
    std::string path = temp_path("handles.txt");
    write_bytes(path, "x");
    // Two opens of one path give two channels with their own handles.
    std::string a = open(path, "rb"), b = open(path, "rb");
    EXPECT_GT(atoll(a.c_str()), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(moxelOpenChannelCount(), 2);
    ASSERT_EQ(run(moxelCommandClose, {"close", a}), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    // A closed handle is looked up as nullptr, not as the old channel.
    EXPECT_EQ(moxelGetChannel(atoll(a.c_str())), nullptr);
    // The freed number comes back while b is still open, so a handle word names its channel only
    // until the close.
    EXPECT_EQ(open(path, "rb"), a);
}

TEST_F(ChannelsTest, OpenFailuresGiveZeroAndThePartMessages) {
    std::string missing = temp_path("no-such-file.txt");
    // No mode is given here, and the message shows "rb" as the default.
    EXPECT_EQ(run(moxelCommandOpen, {"open", missing}), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(error_msg(), "open: Failed to open '" + missing + "' (rb) at level 0 in root\r\n");

    // A folder is no stream.
    EXPECT_EQ(run(moxelCommandOpen, {"open", temp_dir(), "rb"}), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(error_msg(), "open: Access denied opening '" + temp_dir() + "' for rb access at level 0 in root\r\n");

    // Overwriting a read-only file is refused, even for the superuser.
    std::string locked = temp_path("locked.txt");
    write_bytes(locked, "keep");
    chmod(locked.c_str(), 0444);
    EXPECT_EQ(run(moxelCommandOpen, {"open", locked, "w"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "open: Access denied opening '" + locked + "' for w access at level 0 in root\r\n");
    // The refusal has to come before the file is truncated, or the text would be gone.
    EXPECT_EQ(read_bytes(locked), "keep");
    EXPECT_NE(open(locked, "r"), "0");  // reading it is fine

    // Past 260 characters the path is refused, never used cut.
    std::string longer = temp_dir() + "/" + std::string(300 - temp_dir().size(), 'n');
    EXPECT_EQ(run(moxelCommandOpen, {"open", longer, "w"}), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(error_msg(), "open: Failed to open '" + longer + "' (w) at level 0 in root\r\n");
    // Looks for a file under the first 260 characters, which is what an open with a shortened path
    // would have created.
    EXPECT_EQ(access(longer.substr(0, 260).c_str(), F_OK), -1);
}

TEST_F(ChannelsTest, OpenRetriesWaitASecondAfterEachFailedAttempt) {
    std::string missing = temp_path("still-missing.txt");
    // steady_clock does not jump when the system time is set, so the measured wait can be relied
    // on.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(moxelCommandOpen, {"open", missing, "rb", "2"}), MOXEL_ERROR);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Two retries mean two waits of a second, about 2 s in all. The lower bound leaves a little
    // slack for timing, and the upper one leaves room for a slow machine.
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(error_msg(), "open: Failed to open '" + missing + "' (rb) after 2 retries at level 0 in root\r\n");
}

TEST_F(ChannelsTest, OpenUndoesEscapesInACopyOfTheName) {
    std::string path = temp_path("esc.txt");
    write_bytes(path, "e");
    std::string escaped;
    // Writes each slash as "\/", so "/tmp/x" becomes "\/tmp\/x". The open succeeds only if the
    // command turns that back into the real path.
    for (char c : path) escaped += c == '/' ? "\\/" : std::string(1, c);
    // The words sit in a named vector so that they can be compared after the call. Undoing the
    // escapes must not show in the caller's text.
    std::vector<std::string> words = {"open", escaped};
    std::string before = words[1];
    EXPECT_EQ(run(moxelCommandOpen, words), MOXEL_OK);
    EXPECT_NE(result(), "0");
    EXPECT_EQ(words[1], before);
}

TEST_F(ChannelsTest, BadAndClosedHandles) {
    struct Case {
        moxelCmdHandler handler;
        const char* word;
        int code;
        // nullptr leaves the result unchecked for that row.
        const char* result;
    };
    std::string path = temp_path("bad.txt");
    write_bytes(path, "z");
    std::string closed = open(path, "rb");
    run(moxelCommandClose, {"close", closed});
    // The rows hold closed.c_str(), so the string must stay alive and unchanged while they are
    // used. Handle 0 and a closed handle differ for eof: 0 answers "1" with MOXEL_OK, the closed
    // one is an error.
    const Case cases[] = {
        {moxelCommandClose, "0", MOXEL_ERROR, "0"},      {moxelCommandClose, "abc", MOXEL_ERROR, "0"},
        {moxelCommandEof, "0", MOXEL_OK, "1"},           {moxelCommandRead, "0", MOXEL_ERROR, ""},
        {moxelCommandRewind, "0", MOXEL_ERROR, nullptr}, {moxelCommandTell, "0", MOXEL_ERROR, nullptr},
        {moxelCommandEof, closed.c_str(), MOXEL_ERROR, nullptr},
        {moxelCommandClose, closed.c_str(), MOXEL_ERROR, "0"},
        {moxelCommandRead, closed.c_str(), MOXEL_ERROR, ""},
        {moxelCommandTell, closed.c_str(), MOXEL_ERROR, nullptr},
        {moxelCommandRewind, closed.c_str(), MOXEL_ERROR, nullptr},
        {moxelCommandGets, closed.c_str(), MOXEL_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        // Seeds a known result, so an expected "" or "0" must have been set by the command and not
        // left from the row before.
        moxelSetResult(&interp, "before", 0);
        EXPECT_EQ(run(c.handler, {"cmd", c.word}), c.code) << c.word;
        if (c.result) {
            EXPECT_EQ(result(), c.result) << c.word;
        }
    }
    moxelSetResult(&interp, "", 0);
    EXPECT_EQ(run(moxelCommandClose, {"close", "0"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "close: Invalid handle at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandGets, {"gets", "0"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "gets: Exception. Check file handle at level 0 in root\r\n");
    EXPECT_EQ(run(moxelSeekHelper, {"seek", "0", "1"}), MOXEL_ERROR);
    EXPECT_EQ(run(moxelSeekHelper, {"seek", closed, "1"}), MOXEL_ERROR);
}

// ---- gets, read, eof, rewind, tell, seek ---------------------------------------------------------

TEST_F(ChannelsTest, GetsReturnsTheLineOrItsLengthWithAVariable) {
    std::string path = temp_path("gets.txt");
    write_bytes(path, "first\r\nsecond line\n\nlast");
    std::string h = open(path, "rb");
    ASSERT_EQ(run(moxelCommandGets, {"gets", h}), MOXEL_OK);
    EXPECT_EQ(result(), "first");
    // With a variable named, the line goes there and the result becomes its length, 11 for "second
    // line".
    ASSERT_EQ(run(moxelCommandGets, {"gets", h, "line"}), MOXEL_OK);
    EXPECT_EQ(result(), "11");
    EXPECT_EQ(var("line"), "second line");
    ASSERT_EQ(run(moxelCommandGets, {"gets", h, "line"}), MOXEL_OK);
    EXPECT_EQ(result(), "0");  // an empty line: length 0, unlike the end of the file
    // A "-" in the variable's place means none, so the line itself is the result again.
    ASSERT_EQ(run(moxelCommandGets, {"gets", h, "-"}), MOXEL_OK);
    EXPECT_EQ(result(), "last");
    // The last line has no LF, so reading it already ran into the end of the file.
    ASSERT_EQ(run(moxelCommandEof, {"eof", h}), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    // At the end the result is empty, not "0", which is how a script tells it from an empty line.
    // The variable is emptied too, so it does not keep the previous line.
    ASSERT_EQ(run(moxelCommandGets, {"gets", h, "line"}), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(var("line"), "");
    ASSERT_EQ(run(moxelCommandGets, {"gets", h}), MOXEL_OK);
    EXPECT_EQ(result(), "");
}

TEST_F(ChannelsTest, GetsWithALengthReturnsAnOverlongLineInPieces) {
    std::string path = temp_path("pieces.txt");
    write_bytes(path, "0123456789\nnext\n");
    std::string h = open(path, "rb");
    // With -length 4 the ten digits come out as 4, 4 and 2 characters. The LF ends the third
    // piece, and the next call starts on the following line.
    for (const char* piece : {"0123", "4567", "89", "next"}) {
        ASSERT_EQ(run(moxelCommandGets, {"gets", h, "-", "-length", "4"}), MOXEL_OK);
        EXPECT_EQ(result(), piece);
    }
}

TEST_F(ChannelsTest, GetsKeepsNulBytesOfALineInTheVariable) {
    std::string path = temp_path("nul.txt");
    write_bytes(path, std::string("a\0b\n", 4));
    std::string h = open(path, "rb");
    ASSERT_EQ(run(moxelCommandGets, {"gets", h, "v"}), MOXEL_OK);
    // The length counts the NUL byte, so it is 3 and not the 1 that strlen would give.
    EXPECT_EQ(result(), "3");
    EXPECT_EQ(var("v"), std::string("a\0b", 3));
}

TEST_F(ChannelsTest, GetsWithAWordReadsStandardInputIntoThatVariable) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    (void)!write(fds[1], "typed\n", 6);
    // With the write end closed, a reader that asks for more than the one line meets the end
    // instead of blocking.
    close(fds[1]);
    // Keeps the real standard input so that it can be put back on descriptor 0.
    int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    // stdin's end-of-file flag is sticky. One left by earlier reading could make the command see
    // the end without looking at the pipe.
    clearerr(stdin);
    // The code is only stored here and asserted after standard input is restored. A failing ASSERT
    // leaves the test at once and would leave the pipe in place for later tests.
    int code = run(moxelCommandGets, {"gets", "answer"});
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    ASSERT_EQ(code, MOXEL_OK);
    EXPECT_EQ(result(), "5");
    EXPECT_EQ(var("answer"), "typed");
}

TEST_F(ChannelsTest, ReadWithoutACountReturnsTheWholeFileFromItsFirstByte) {
    std::string path = temp_path("whole.txt");
    // 70010 bytes with a NUL near the front, so neither a C string nor a small fixed buffer could
    // return it whole.
    std::string data = std::string("head\0tail\n", 10) + std::string(70000, 'w');
    write_bytes(path, data);
    std::string h = open(path, "rb");
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-bytes", "3"}), MOXEL_OK);
    EXPECT_EQ(result(), "hea");
    // The position is 3 after the short read, yet the result starts at byte 0: a read without a
    // count goes back to the start first.
    ASSERT_EQ(run(moxelCommandRead, {"read", h}), MOXEL_OK);
    EXPECT_EQ(result(), data);
    ASSERT_EQ(run(moxelCommandEof, {"eof", h}), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    // With a count the read goes on from the end, and finding nothing there is MOXEL_OK with an
    // empty result.
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-bytes", "10"}), MOXEL_OK);
    EXPECT_EQ(result(), "");  // nothing left
}

TEST_F(ChannelsTest, ReadErrors) {
    std::string path = temp_path("empty.txt");
    write_bytes(path, "");
    std::string h = open(path, "rb");
    // An empty file makes a read without a count fail, unlike a counted read at the end of a file
    // that has data.
    EXPECT_EQ(run(moxelCommandRead, {"read", h}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "read: Error reading file at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandRead, {"read", h, "-bytes", "0"}), MOXEL_ERROR);
    // The count is what fails here: a plain -line read at the end of the data is MOXEL_OK with an
    // empty result, as ReadLineModes shows.
    EXPECT_EQ(run(moxelCommandRead, {"read", h, "-line", "-bytes", "2147483647"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "read -line: Error reading file at level 0 in root\r\n");
}

TEST_F(ChannelsTest, ReadLineModes) {
    std::string path = temp_path("readline.txt");
    std::string long_line(5000, 'L');
    write_bytes(path, "a\tb\r\n" + long_line + "\nshort line\nz");
    std::string h = open(path, "rb");
    // -tab without a number puts one blank for the tab. The CR before the LF is dropped although
    // the channel is binary.
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-line", "-tab"}), MOXEL_OK);
    EXPECT_EQ(result(), "a b");
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-line"}), MOXEL_OK);
    EXPECT_EQ(result(), long_line);  // no limit asked for: nothing of the line is lost
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-line", "-bytes", "5"}), MOXEL_OK);
    EXPECT_EQ(result(), "short");  // the rest of that line is dropped as asked
    // Gives "z" and not " line", because the -bytes limit of the call before dropped the rest of
    // its line.
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-line"}), MOXEL_OK);
    EXPECT_EQ(result(), "z");
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-line"}), MOXEL_OK);
    EXPECT_EQ(result(), "");
}

TEST_F(ChannelsTest, PositionsRewindTellAndSeek) {
    std::string path = temp_path("pos.txt");
    write_bytes(path, "0123456789");
    std::string h = open(path, "rb");
    ASSERT_EQ(run(moxelCommandRead, {"read", h, "-bytes", "4"}), MOXEL_OK);
    run(moxelCommandTell, {"tell", h});
    EXPECT_EQ(result(), "4");
    struct Seek {
        const char* offset;
        const char* origin;  // NULL: none
        const char* tell;
    };
    // The rows build on each other, starting from position 4. Origins follow fseek: 0 is the
    // start, 1 the current position, 2 the end. So 3 from position 2 gives 5, and -1 from the end
    // of ten bytes gives 9. An origin above 2 counts as the end, so -3 with 7 gives 7, and a
    // negative one counts as the start.
    const Seek seeks[] = {{"2", nullptr, "2"}, {"3", "1", "5"}, {"-1", "2", "9"}, {"-3", "7", "7"}, {"1", "-4", "1"}};
    for (const Seek& s : seeks) {
        std::vector<std::string> words = {"seek", h, s.offset};
        if (s.origin) words.push_back(s.origin);
        ASSERT_EQ(run(moxelSeekHelper, words), MOXEL_OK);
        EXPECT_EQ(result(), "1");
        run(moxelCommandTell, {"tell", h});
        EXPECT_EQ(result(), s.tell) << s.offset;
    }
    // A seek to before the start is reported through the result "0", while the command itself
    // still returns MOXEL_OK.
    ASSERT_EQ(run(moxelSeekHelper, {"seek", h, "-50"}), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    ASSERT_EQ(run(moxelCommandRewind, {"rewind", h}), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    run(moxelCommandTell, {"tell", h});
    EXPECT_EQ(result(), "0");
}

TEST_F(ChannelsTest, EofIsSetOnlyByAReadThatReachedTheEnd) {
    std::string path = temp_path("eof.txt");
    write_bytes(path, "");
    std::string h = open(path, "rb");
    // The file is empty and the position is already at its end, but no read has tried to pass it,
    // so the answer is "0".
    run(moxelCommandEof, {"eof", h});
    EXPECT_EQ(result(), "0");
    run(moxelCommandGets, {"gets", h});
    run(moxelCommandEof, {"eof", h});
    EXPECT_EQ(result(), "1");
    // Going back to the start clears the end-of-file state that gets set.
    run(moxelCommandRewind, {"rewind", h});
    run(moxelCommandEof, {"eof", h});
    EXPECT_EQ(result(), "0");
    // A stream name is accepted in place of a handle, in capitals too.
    run(moxelCommandEof, {"eof", "STDOUT"});
    EXPECT_EQ(result(), "0");
}

TEST_F(ChannelsTest, ReadAfterWriteOnOneStream) {
    std::string path = temp_path("rw.txt");
    std::string h = open(path, "w+");
    ASSERT_EQ(run(moxelCommandPuts, {"puts", h, "alpha"}), MOXEL_OK);
    // C streams need a flush or a repositioning between a write and a read. The script gives
    // neither, so the channel has to see to it, or "alpha" might not be found.
    ASSERT_EQ(run(moxelCommandRead, {"read", h}), MOXEL_OK);
    EXPECT_EQ(result(), "alpha\n");
    ASSERT_EQ(run(moxelCommandPuts, {"puts", h, "beta\\r"}), MOXEL_OK);  // escape option: a lone CR
    ASSERT_EQ(run(moxelCommandFlush, {"flush", h}), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    // The CR in the text and the LF that puts adds are not folded into one LF, although
    // ChannelWrites shows a pair split over two writes being folded. The second text also lands
    // after the first, since the read before it ended at the end of the file.
    EXPECT_EQ(read_bytes(path), "alpha\nbeta\r\n");
}

// ---- CSV -----------------------------------------------------------------------------------------

struct CsvCase {
    const char* line;
    int max_fields;
    // When set, CR LF is added to each field's text, and the list's blank follows it.
    int crlf;
    int count;
    const char* list;  // NULL: no text
};

class SplitCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(SplitCsv, ListText) {
    const CsvCase& c = GetParam();
    // Starts as nullptr so that the case without fields can show that nothing was stored.
    char* out = nullptr;
    EXPECT_EQ(moxelSplitCsv(c.line, &out, c.max_fields, c.crlf), c.count);
    if (c.list) {
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.list);
    } else {
        EXPECT_EQ(out, nullptr);
    }
    // The caller owns the list text.
    free(out);
}

// A field with a blank in it is braced in the list. " x  " keeps its leading blank and loses the
// trailing ones, giving "{ x}". A comma inside quotes belongs to the field, so with a maximum of 2
// the third row stops after "y,z". Empty fields are not counted, so a line of commas alone gives 0
// and no text.
INSTANTIATE_TEST_SUITE_P(Fields, SplitCsv,
                         ::testing::Values(CsvCase{"a,b\r\n\"c d\",e\r\n", 0, 0, 4, "a b {c d} e"},
                                           CsvCase{" x  ,y", 0, 0, 2, "{ x} y"},
                                           CsvCase{"x,\"y,z\",,w", 2, 0, 2, "x y,z"},
                                           CsvCase{"a,b", 0, 1, 2, "a\r\n b\r\n"},
                                           CsvCase{",,\r\n", 0, 0, 0, nullptr}),
                         [](const ::testing::TestParamInfo<CsvCase>& info) {
                             const CsvCase& c = info.param;
                             return moxel_test::param_name(info.index, {c.line, "max" + std::to_string(c.max_fields),
                                                                        "crlf" + std::to_string(c.crlf)});
                         });

TEST_F(ChannelsTest, InputCsvIntoAListAVariableAndAnArray) {
    std::string path = temp_path("in.csv");
    write_bytes(path, "a,b\r\n\"c d\",e\r\n\r\nf\r\n");
    // Without a variable the fields of the whole file come back as one flat list, with no mark
    // where a line ended.
    ASSERT_EQ(run(moxelCommandInputCsv, {"input_csv", path}), MOXEL_OK);
    EXPECT_EQ(result(), "a b {c d} e f");
    // With a variable the result is the number of fields, and -max counts over the whole file: 2
    // stops after the first line.
    ASSERT_EQ(run(moxelCommandInputCsv, {"input_csv", path, "fields", "-max", "2"}), MOXEL_OK);
    EXPECT_EQ(result(), "2");
    EXPECT_EQ(var("fields"), "a b");

    // -array stores one element per line that has fields, numbered from 0. The third line is empty
    // and takes no number, so "f" is at 2 and not 3.
    ASSERT_EQ(run(moxelCommandInputCsv, {"input_csv", path, "-", "-array", "rows"}), MOXEL_OK);
    char* value = nullptr;
    ASSERT_EQ(moxelGetArrayElement(&interp, "rows", "0", &value, 0), 1);
    EXPECT_STREQ(value, "a b");
    ASSERT_EQ(moxelGetArrayElement(&interp, "rows", "2", &value, 0), 1);  // the empty line is skipped
    EXPECT_STREQ(value, "f");
    // -r turns the pairs round: the line's list becomes the key and its number the value.
    ASSERT_EQ(run(moxelCommandInputCsv, {"input_csv", path, "-", "-array", "keys", "-r"}), MOXEL_OK);
    ASSERT_EQ(moxelGetArrayElement(&interp, "keys", "{c d} e", &value, 0), 1);
    EXPECT_STREQ(value, "1");

    // A file that is not there is no error for this command, just an empty result.
    EXPECT_EQ(run(moxelCommandInputCsv, {"input_csv", temp_path("absent.csv")}), MOXEL_OK);
    EXPECT_EQ(result(), "");
}

// ---- Console output ------------------------------------------------------------------------------

class ConsoleOutTest : public ChannelsTest {
protected:
    // A member, so the capture begins before SetUp and ends after TearDown. Standard output is a
    // pipe and no terminal meanwhile, which the box, colour and size tests count on. text() hands
    // over what was written since the last call, so each check sees only its own output.
    capture::pipe_stream out{TERM_STDOUT};
};

TEST_F(ConsoleOutTest, PutsArgumentForms) {
    struct Case {
        std::vector<std::string> words;
        const char* written;
    };
    // -nonewline is an option only when another argument supplies the text, and it may stand on
    // either side of it. Writing to stdin loses the text without an error.
    const Case cases[] = {
        {{"puts", "hello"}, "hello\n"},
        {{"puts", "hi", "-nonewline"}, "hi"},
        {{"puts", "-nonewline", "hi"}, "hi"},
        {{"puts", "-nonewline"}, "-nonewline"},  // its only argument is the text
        {{"puts", "-x"}, "-x\n"},
        {{"puts", "stdout", "so"}, "so\n"},
        {{"puts", "sideways", "so"}, "so\n"},  // any other word with "s" is stdout
        {{"puts", "stdin", "gone"}, ""},
        {{"puts", "tab\\there"}, "tab\there\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(moxelCommandPuts, c.words), MOXEL_OK) << c.words.back();
        EXPECT_EQ(result(), "");
        EXPECT_EQ(out.text(), c.written) << c.words.back();
    }
    g_backslash_escapes = 0;
    // With the escape option off, the backslash and the t are written as two characters.
    run(moxelCommandPuts, {"puts", "tab\\there"});
    EXPECT_EQ(out.text(), "tab\\there\n");
}

TEST_F(ConsoleOutTest, PutsToStandardErrorAndBadHandles) {
    capture::pipe_stream err{TERM_STDERR};
    ASSERT_EQ(run(moxelCommandPuts, {"puts", "stderr", "x", "-nonewline"}), MOXEL_OK);
    EXPECT_EQ(err.text(), "x");
    EXPECT_EQ(result(), "");
    // With three arguments the first must be a handle. "a" is no number and reads as 0, which is
    // why the message shows '0'.
    EXPECT_EQ(run(moxelCommandPuts, {"puts", "a", "b", "c"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "puts: Invalid stream handle '0' at level 0 in root\r\n");
    EXPECT_EQ(run(moxelCommandPuts, {"puts", "77", "b"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "puts: Invalid stream handle '77' at level 0 in root\r\n");
    // The count in the message leaves out the command word: four arguments, five words.
    EXPECT_EQ(run(moxelCommandPuts, {"puts", "1", "2", "3", "4"}), MOXEL_ERROR);
    EXPECT_EQ(error_msg(), "puts: Too many arguments (4) at level 0 in root\r\n");
    run(moxelCommandFlush, {"flush", "77"});
    EXPECT_EQ(result(), "0");
    // Handle 0 is accepted by flush, unlike the unknown 77 above.
    run(moxelCommandFlush, {"flush", "0"});
    EXPECT_EQ(result(), "1");
}

TEST_F(ConsoleOutTest, EchoForms) {
    ASSERT_EQ(run(moxelCommandEcho, {"echo", "hello", "-nonewline"}), MOXEL_OK);
    EXPECT_EQ(out.text(), "hello");
    EXPECT_EQ(result(), "hello");
    run(moxelCommandEcho, {"echo", "-nonewline"});
    EXPECT_EQ(out.text(), "-nonewline\n");
    // -hex changes only what is written. The result stays the text itself.
    run(moxelCommandEcho, {"echo", "A", "-hex"});
    EXPECT_EQ(out.text(), "41\n");
    EXPECT_EQ(result(), "A");
    // Where char is signed, bytes from 0x80 up are negative and would print as ffffff80 and the
    // like if they were not made unsigned first.
    run(moxelCommandEcho, {"echo", "\x7f\x80\xff", "-hex", "-nonewline"});
    EXPECT_EQ(out.text(), "7f80ff");  // two digits for every byte
    moxelSetVar(&interp, "v", "from var");
    run(moxelCommandEcho, {"echo", "v", "-var"});
    EXPECT_EQ(out.text(), "from var\n");
    EXPECT_EQ(result(), "from var");
    // A variable that does not exist is no error, and not even the line end is written.
    EXPECT_EQ(run(moxelCommandEcho, {"echo", "nothing", "-var"}), MOXEL_OK);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(result(), "");
}

TEST_F(ConsoleOutTest, NewlineWritesTheAbsoluteCount) {
    // The sign is dropped, so -3 writes three line ends. No argument means one, and 0 writes
    // nothing.
    const std::pair<std::vector<std::string>, size_t> cases[] = {
        {{"newline"}, 1}, {{"newline", "-3"}, 3}, {{"newline", "0"}, 0}, {{"newline", "100"}, 100}};
    for (const auto& [words, lines] : cases) {
        run(moxelCommandNewLine, words);
        EXPECT_EQ(out.text(), std::string(lines, '\n'));
    }
}

TEST_F(ConsoleOutTest, BoxRowsOffATerminal) {
    run(moxelCommandTextColor, {"textcolor", "red"});
    // The numbers are column, row, width and height. Rows follow one another without line ends, so
    // a box one wide and five high is five bar characters in a row.
    ASSERT_EQ(run(moxelCommandBox, {"box", "1", "1", "1", "5", "-single"}), MOXEL_OK);
    EXPECT_EQ(out.text(), std::string(5, '\xB3'));
    // The box puts the colour back to the default, not to the red set before it.
    EXPECT_EQ(GetTextAttribute(), 7);  // grey on black by default
    ASSERT_EQ(run(moxelCommandBox, {"box", "1", "1", "10", "1", "yellow", "blue"}), MOXEL_OK);
    EXPECT_EQ(out.text(), std::string(10, '\xCD'));
    EXPECT_EQ(GetTextAttribute(), ColourFromName("blue") * 16 + ColourFromName("yellow"));  // not reset
    // Four wide and three high makes twelve characters. The top row and the left edge of the
    // middle row give five solid ones, then come two blanks of filling, then the right edge and
    // the bottom row give five more.
    ASSERT_EQ(run(moxelCommandBox, {"box", "2", "2", "4", "3", "14", "1", "-solid", "-single"}), MOXEL_OK);
    EXPECT_EQ(out.text(), std::string(5, '\xDB') + "  " + std::string(5, '\xDB'));
    EXPECT_EQ(GetTextAttribute(), 7);
    // A width of 300 is held to 256: a corner, 254 edge characters and a corner. Two rows leave no
    // middle.
    ASSERT_EQ(run(moxelCommandBox, {"box", "1", "1", "300", "2"}), MOXEL_OK);
    EXPECT_EQ(out.text(), "\xC9" + std::string(254, '\xCD') + "\xBB\xC8" + std::string(254, '\xCD') + "\xBC");
    // -nofill leaves the inside out, so the middle row is just its two edges.
    ASSERT_EQ(run(moxelCommandBox, {"box", "1", "1", "3", "3", "-nofill"}), MOXEL_OK);
    EXPECT_EQ(out.text(), "\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC");
    EXPECT_EQ(run(moxelCommandBox, {"box", "1", "1", "3"}), 6);  // wrong count
}

TEST_F(ConsoleOutTest, TextColorChangesOnlyWhatItIsGiven) {
    // The low four bits hold the text colour and the high four the background: yellow is E and
    // darkred is 4, giving 0x4E.
    run(moxelCommandTextColor, {"textcolor", "yellow", "darkred"});
    EXPECT_EQ(GetTextAttribute(), 0x4E);
    // A "-" keeps that half, so E stays and only the background turns to 1. The next call keeps
    // the background the same way.
    run(moxelCommandTextColor, {"textcolor", "-", "darkblue"});
    EXPECT_EQ(GetTextAttribute(), 0x1E);
    run(moxelCommandTextColor, {"textcolor", "darkred", "-"});
    EXPECT_EQ(GetTextAttribute(), 0x14);
    run(moxelCommandTextColor, {"textcolor", "white"});
    EXPECT_EQ(GetTextAttribute(), 0x1F);
    // Without arguments both halves go back to the default.
    run(moxelCommandTextColor, {"textcolor"});
    EXPECT_EQ(GetTextAttribute(), 7);
    EXPECT_EQ(out.text(), "");  // no escape sequence off a terminal
}

TEST_F(ConsoleOutTest, ConsoleAndScreenSubcommands) {
    struct Case {
        std::vector<std::string> words;
        int code;
        const char* result;
    };
    // Off a terminal the size falls back to 80 by 25. "HEIGHT" shows that the subcommand's case
    // does not matter, and "move" is content with a single number.
    const Case cases[] = {
        {{"console", "width"}, MOXEL_OK, "80"},
        {{"console", "HEIGHT"}, MOXEL_OK, "25"},
        {{"console", "show"}, MOXEL_OK, "1"},
        {{"console", "hidecursor"}, MOXEL_OK, "0"},
        {{"console", "move", "1"}, MOXEL_OK, "1"},
        {{"console", "move"}, MOXEL_ERROR, nullptr},
        {{"console", "get_title"}, MOXEL_ERROR, ""},
        {{"console", "get_attributes"}, MOXEL_ERROR, ""},
        {{"console", "set_attributes"}, MOXEL_ERROR, "0"},
        {{"console", "set_attributes", "AAAA"}, MOXEL_OK, "0"},
        {{"console", "scroll", "1", "2"}, MOXEL_ERROR, nullptr},
        {{"console", "set_title"}, MOXEL_ERROR, nullptr},
        {{"console", "bogus"}, MOXEL_ERROR, nullptr},
        {{"screen", "width"}, MOXEL_OK, "0"},
        {{"screen", "depth"}, MOXEL_ERROR, nullptr},
    };
    for (const Case& c : cases) {
        // The first word picks the handler, so rows for both commands can share the table.
        moxelCmdHandler handler = c.words[0] == "screen" ? moxelCommandScreen : moxelCommandConsole;
        EXPECT_EQ(run(handler, c.words), c.code) << c.words[1];
        if (c.result) {
            EXPECT_EQ(result(), c.result) << c.words[1];
        }
    }
    // These failures are run again for their texts, since the table checks only code and result.
    // An unknown subcommand of console is named without the "at level" ending the other two
    // messages carry.
    run(moxelCommandConsole, {"console", "scroll", "1", "2"});
    EXPECT_EQ(error_msg(), "console: Invalid command 'scroll'\r\n");
    run(moxelCommandConsole, {"console", "move"});
    EXPECT_EQ(error_msg(), "console move: Invalid command at level 0 in root\r\n");
    run(moxelCommandScreen, {"screen", "depth"});
    EXPECT_EQ(error_msg(), "screen depth: Invalid subcommand at level 0 in root\r\n");
    (void)out.text();
}

TEST_F(ConsoleOutTest, PauseQuietLeavesTheKeyForTheNextReader) {
    capture::key_input keys("k");
    ASSERT_EQ(run(moxelCommandPause, {"pause", "-quiet"}), MOXEL_OK);
    EXPECT_EQ(result(), "");
    // The key is still there after the quiet pause, which shows that it only waited for input and
    // did not take it.
    EXPECT_EQ(keys_read(), 'k');
    EXPECT_EQ(out.text(), "");
}

TEST_F(ConsoleOutTest, PausePromptsAndReadsAKey) {
    capture::key_input keys("k");
    ASSERT_EQ(run(moxelCommandPause, {"pause"}), MOXEL_OK);
    // The prompt ends with a line end and is written only without -quiet.
    EXPECT_EQ(out.text(), "Press a key...\n");
    EXPECT_EQ(keys_read(), KEY_ESC);  // the key was taken; the input has ended
}

}  // namespace
