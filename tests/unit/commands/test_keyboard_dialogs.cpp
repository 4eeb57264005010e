// The keyboard and dialog commands with keys from a pipe: key codes and options, waits that end,
// the line editor's results, the pump, and the dialogs' answers without a terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "commands/keyboard_dialogs.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/keys.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/platform/stream_capture.h"

namespace {

// Captures standard error for the length of a test, so the messages a dialog prints without a
// terminal can be compared as text.
class KeyboardDialogsTest : public moxel_test::InterpFixture {
protected:
    // Reading text() also empties the capture: later checks compare one new message, not the sum
    // of all so far.
    capture::pipe_stream err{TERM_STDERR};

    // The key source is detached before the interpreter goes, so no descriptor of this test stays
    // attached for the next one.
    void TearDown() override {
        keys_attach(-1);
        InterpFixture::TearDown();
    }
    std::string value(const char* name) { return var_text(name, "<none>", "<none>"); }
};

// A pipe whose writer stays open: no key is waiting, and none will come by itself.
struct idle_input {
    int fds[2] = {-1, -1};
    // If pipe() fails, both descriptors stay -1 and nothing is attached.
    idle_input() {
        if (pipe(fds) == 0) keys_attach(fds[0]);
    }
    // Detach comes first: closing the read end while it is still attached would leave the key
    // reader with a dead descriptor number.
    ~idle_input() {
        keys_attach(-1);
        close(fds[0]);
        close(fds[1]);
    }
    // Sends the bytes without the closing zero. The odd cast drops write()'s result without a
    // compiler warning.
    void type(const char* bytes) { (void)!write(fds[1], bytes, strlen(bytes)); }
};

TEST_F(KeyboardDialogsTest, InKeyReadsOnlyWhatIsWaiting) {
    {
        // The inner block ends this pipe's life before the next source is attached; its destructor
        // would otherwise run later.
        idle_input in;
        // Since the writer stays open, a blocking read would hang here; the time limit shows that
        // inkey came back by itself.
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ("0", ok({"inkey"}));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        in.type("x");
        // 120 is the code of x. The 0 that follows shows that the key was taken out, not just
        // looked at.
        EXPECT_EQ("120", ok({"inkey"}));
        EXPECT_EQ("0", ok({"inkey"}));
        in.type("k");
        EXPECT_EQ("", ok({"inkey", "-flush"}));  // bytes of a pipe are input, not type-ahead
        EXPECT_EQ("107", ok({"inkey"}));
    }
    capture::key_input in("");
    EXPECT_EQ("27", ok({"inkey"}));  // the end of input reads as Esc, at once
}

TEST_F(KeyboardDialogsTest, GetKeyOptions) {
    struct key_case {
        const char* typed;
        std::vector<std::string> options;
        std::string answer;
    };
    // Case folding comes before the conversion to a number: a becomes A, then 65. Unknown options
    // are ignored, empty input reads as Esc, and byte 0xe0 gives 224, so it is not sign-extended
    // to -32.
    const key_case cases[] = {
        {"a", {"-integer", "-upper"}, "65"},
        {"a", {"-upper"}, "A"},
        {"Q", {"-lower"}, "q"},
        {"Q", {"-LOWER", "-upper"}, "q"},  // -lower wins
        {"q", {"-upper", "-lower"}, "q"},
        {"1", {"-integer", "-upper"}, "49"},
        {"Z", {}, "Z"},
        {"z", {"-Integer", "-other"}, "122"},
        {"", {"-integer"}, "27"},
        {"\xe0", {"-integer"}, "224"},
    };
    for (const key_case& c : cases) {
        capture::key_input in(c.typed);
        std::vector<std::string> words = {"getkey"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(c.answer, ok(words)) << c.typed;
    }
    // The string is built with an explicit length, because a plain "\0" literal would arrive as
    // empty input and test the Esc case instead.
    capture::key_input nul(std::string(1, '\0'));
    EXPECT_EQ("", ok({"getkey"})) << "the first code of a function key has no character";
}

TEST_F(KeyboardDialogsTest, WaitKeyWaitsAtMostItsTime) {
    idle_input in;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("0", ok({"waitkey", "50"}));
    // A negative time must end too; read as a huge unsigned number it would break the upper limit
    // below.
    EXPECT_EQ("0", ok({"waitkey", "-20"}));
    EXPECT_EQ("0", ok({"waitkey", "300"}));
    auto waited = std::chrono::steady_clock::now() - start;
    // The waits of 50 and 300 ms add up to 350; asking for 250 leaves slack for coarse timers.
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::seconds(3));
    // The key is sent before the call, so the waitkey without a time has something to return.
    in.type("w");
    EXPECT_EQ("119", ok({"waitkey"}));
    EXPECT_EQ("", ok({"waitkey", "-flush"}));
}

TEST_F(KeyboardDialogsTest, InputGivesTheLineAndNoStaleResult) {
    struct input_case {
        const char* typed;
        std::vector<std::string> words;
        std::string answer;
        std::string key;  // value of k, "<none>" without -var
    };
    // The stored key depends on where the newline comes: after text it gives 13, as the first byte
    // it gives 10. A length of 3 cuts abcdef to abc but the edit still ends normally.
    const input_case cases[] = {
        {"typed\n", {"input", "-var", "k"}, "typed", "13"},
        {"abcdef\n", {"input", "3", "-var", "k"}, "abc", "13"},
        {"", {"input", "5", "hello", "-var", "k"}, "", "27"},  // end of input: Esc
        {"\n", {"input", "-var", "k"}, "", "10"},
        {"pw\n", {"input", "8", "-password", "-f", "yellow", "-b", "1", "-crlf"}, "pw", "<none>"},
        {"x\n", {"input", "0", "-VAR", "k"}, "x", "13"},  // a length below 1 is 1
    };
    for (const input_case& c : cases) {
        capture::key_input in(c.typed);
        // Without this, a row that stores no key could pass on the code left by the row before it.
        moxelUnsetVar(&interp, "k");
        moxelSetResult(&interp, "stale", 0);
        EXPECT_EQ(c.answer, ok(c.words)) << c.typed;
        EXPECT_EQ(c.key, value("k")) << c.typed;
    }
    // Longer than the editor takes: the buffer holds all it writes, the line stops at 255.
    capture::key_input in(std::string(400, 'y') + "\n");
    EXPECT_EQ(std::string(255, 'y'), ok({"input", "2000"}));
    // The key code cannot be stored in a constant: an error, after the edit.
    capture::key_input again("v\n");
    ASSERT_EQ(0, moxelSetConst(&interp, "fixed", "1", 0, 0));
    EXPECT_EQ(MOXEL_ERROR, run({"input", "-var", "fixed"}));
}

TEST_F(KeyboardDialogsTest, DoEventsSetsNoResult) {
    // Set once and checked after three calls, so a plain, a counted and a negative call must each
    // leave it alone.
    moxelSetResult(&interp, "kept", 0);
    EXPECT_EQ("kept", ok({"doevents"}));
    EXPECT_EQ("kept", ok({"doevents", "3", "-sleep"}));
    EXPECT_EQ("kept", ok({"doevents", "-5"}));
}

TEST_F(KeyboardDialogsTest, InputBoxOptionsAndAnswerWithoutTerminal) {
    capture::key_input in("");
    // The default text guest is not returned on a cancel. The -5 after -w is taken as that
    // option's value, although it starts with a dash.
    EXPECT_EQ("", ok({"inputbox", "Name?", "Who", "guest", "-password", "-X", "10", "-w", "-5"}));
    EXPECT_EQ("input box \"Who\": no terminal to answer on; cancelled\n", err.text());
    // A value option without its value is a plain word: here the title.
    EXPECT_EQ("", ok({"inputbox", "p", "-h"}));
    EXPECT_EQ("input box \"-h\": no terminal to answer on; cancelled\n", err.text());
    // In contrast to -h above, -q is no known option, so it fails and does not become the title.
    EXPECT_EQ(MOXEL_ERROR, run({"inputbox", "p", "-q"}));
    EXPECT_NE(std::string::npos, value("::errorMsg").find("inputbox: Unknown option '-q' at level 0 in root"));
    EXPECT_EQ(MOXEL_ERROR, run({"inputbox", "-5"}));
    ok({"inputbox"});
    EXPECT_EQ("input box \"Input\": no terminal to answer on; cancelled\n", err.text());
}

TEST_F(KeyboardDialogsTest, MsgBoxAnswersWithoutTerminal) {
    capture::key_input in("");
    struct box_case {
        std::vector<std::string> words;
        std::string answer;
    };
    // Adding 256 moves the answer to the second button: style 4 answers 6, and 260 = 4 + 256
    // answers 7. Style 7 and an empty text both give 0.
    const box_case cases[] = {
        {{"msgbox", "text"}, "1"},
        {{"msgbox", "text", "-", "1"}, "2"},
        {{"msgbox", "text", "t", "2"}, "3"},
        {{"msgbox", "text", "t", "258"}, "4"},  // 2 with the second button as default
        {{"msgbox", "text", "t", "3"}, "2"},
        {{"msgbox", "text", "t", "4"}, "6"},
        {{"msgbox", "text", "t", "260"}, "7"},
        {{"msgbox", "text", "t", "5"}, "2"},
        {{"msgbox", "text", "t", "6"}, "2"},
        {{"msgbox", "text", "t", "7"}, "0"},
        {{"msgbox", "", "t", "1"}, "0"},
    };
    for (const box_case& c : cases) EXPECT_EQ(c.answer, ok(c.words)) << c.words.size();
    // Drops the messages of the table rows, so that the next comparison sees one message.
    err.text();
    // The 80-character title is cut to 64, and \r and \n each turn into a blank, which makes two
    // between the lines.
    ok({"msgbox", "Line one\r\nline two", std::string(80, 'T'), "4"});
    EXPECT_EQ("message box \"" + std::string(64, 'T') +
                  "\": Line one  line two: no terminal to answer on; answered Yes\n",
              err.text());
    ok({"msgbox", "", "t"});
    EXPECT_EQ("", err.text()) << "an empty text shows nothing";
    // Without a text word the command ends with MOXEL_STOP, not MOXEL_ERROR.
    EXPECT_EQ(MOXEL_STOP, run({"msgbox"}));
}

TEST_F(KeyboardDialogsTest, FileDialogsWithoutTerminal) {
    capture::key_input in("");
    EXPECT_EQ("", ok({"get_fileopen"}));
    EXPECT_EQ("open file dialog \"Select File\": no terminal to answer on; cancelled\n", err.text());
    // The handler tells the two words apart ignoring case.
    std::vector<std::string> words = {"GET_FILEOPEN", "-", "Mine"};
    // The strings in words own the characters, so they must outlive the call. The closing nullptr
    // is not part of the count of 3.
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    EXPECT_EQ(MOXEL_OK, moxelCommandGetFile(&interp, 3, argv, nullptr));
    EXPECT_EQ("", result());
    EXPECT_EQ("open file dialog \"Mine\": no terminal to answer on; cancelled\n", err.text());
    // With -1 in the fourth place the proposed name comes back as the answer; the calls with 2
    // below give an empty one.
    EXPECT_EQ("keep.txt", ok({"get_filesave", "-", "-", "-", "-1", "keep.txt"}));
    EXPECT_EQ("", ok({"get_filesave", "*.txt", "Save", "/", "2"}));
    EXPECT_EQ("", ok({"get_filesave", "*.txt", "Save", "/", "2", "-"}));
    EXPECT_EQ("", ok({"get_folder", "-title", "Where", "-initdir", "c:\\x", "-flags"}));
    err.text();
    EXPECT_EQ("", ok({"get_folder"}));
    EXPECT_EQ("folder dialog \"Select a folder\": no terminal to answer on; cancelled\n", err.text());
}

}  // namespace
