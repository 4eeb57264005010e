// Error reporter, error codes, wrong-argument answer, visible printing and the console title.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/interp.h"
#include "lib/stack.h"
#include "platform/system_info.h"
#include "platform/terminal.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Checks what the error layer prints, what it stores in script variables and how it hides
// passwords in shown script text. ErrorsTest empties the global hook table, points variable writes
// at this map and captures standard output, so a test makes a call and then compares output() and
// g_vars. Reading output() also uses up what was printed, so each comparison covers only the text
// since the previous one. The masking tests further down keep the interpreter's own hooks, because
// masking consults them.
std::map<std::string, std::string> g_vars;

// A later write replaces an earlier one, so the map shows only the last value stored under each
// name. The value must not be null, as it is assigned to a std::string.
int fake_set_global(moxelInterp*, const char* name, const char* value) {
    g_vars[name] = value;
    return 0;
}

// Expected colours are built by the terminal layer itself, so the tests fix which attribute is
// used where and not the bytes of the escape sequence.
std::string sgr(uint16_t attribute) {
    char buf[64];
    size_t n = term_sgr_for_attribute(attribute, buf, sizeof buf);
    return std::string(buf, n);
}

// A fresh interpreter with the fake variable store, standard output sent to a file.
class ErrorsTest : public moxel_test::InterpFixture {
protected:
    // A full copy of the process-wide table. Without putting it back, later suites in the same
    // program would run with the fakes; the masking tests need may_name_secret to be set.
    moxelInterpHooks saved_hooks;

    // The interpreter starts without command words, so a test registers on_error or help itself
    // and the other tests see the behaviour without them.
    ErrorsTest() : InterpFixture(Words::none) {}
    // The hooks are copied before they are overwritten, the reporter's global flags are set before
    // the base class starts, and the capture begins last.
    void SetUp() override {
        saved_hooks = g_interp_hooks;
        // Clears every hook, so a test that needs another one, such as is_secret_arg, has to
        // install it after this.
        g_interp_hooks = {};
        g_interp_hooks.set_global_var = fake_set_global;
        g_vars.clear();
        g_verbose = 1;
        g_debug = 0;
        g_try_quiet = 0;
        g_on_error_active = 0;
        g_stacktrace = 0;
        g_single_step = 0;
        g_call_trace.clear();
        InterpFixture::SetUp();
        StartCapture(false);
    }
    // The capture ends first, and the colour variable is removed before standard output is
    // attached again, so that the attach does not see forced colour. Strings taken off the call
    // trace belong to the caller, hence the free.
    void TearDown() override {
        console.stop();
        unsetenv("CLICOLOR_FORCE");
        term_attach(term_stream_get(TERM_STDOUT), STDOUT_FILENO);
        while (g_call_trace.count() > 0) free(g_call_trace.popstr());
        g_verbose = 1;
        g_stacktrace = 0;
        g_single_step = 0;
        g_debug = 0;
        InterpFixture::TearDown();
        // Restored last, so the base class still tears down with the hooks it was set up with.
        g_interp_hooks = saved_hooks;
    }
    // Catches standard output anew, with colour forced on or left to the stream.
    void StartCapture(bool colour) {
        // SetUp has already started a capture, so a test asking for colour must end that one
        // first. The environment is changed before the new capture starts.
        console.stop();
        if (colour)
            setenv("CLICOLOR_FORCE", "1", 1);
        else
            unsetenv("CLICOLOR_FORCE");
        // A NO_COLOR inherited from the shell that runs the tests could otherwise change the
        // expected output.
        unsetenv("NO_COLOR");
        console.start();
    }
};

TEST_F(ErrorsTest, ReportPrintsMessageAndStoresIt) {
    g_current_line = 77;
    EXPECT_EQ(moxelReportError(&interp, "set: Variable '%s' not found at level %i in %s\r\n", "x", 0,
                               moxelProcName(&interp)),
              1);
    // Reporting must leave the current line number as it was.
    EXPECT_EQ(g_current_line, 77);
    // The printed and the stored text differ: on the console a space follows the message and the
    // carriage return is gone, while errorMsg keeps the text exactly as formatted.
    EXPECT_EQ(output(), "set: Variable 'x' not found at level 0 in root \n");
    EXPECT_EQ(g_vars["errorMsg"], "set: Variable 'x' not found at level 0 in root\r\n");

    // A text without a line end gets none.
    moxelReportError(&interp, "%s", "plain");
    EXPECT_EQ(output(), "plain ");
    // NULL or empty formats do nothing but answer 1.
    g_vars.clear();
    EXPECT_EQ(moxelReportError(&interp, nullptr), 1);
    EXPECT_TRUE(g_vars.empty());
    EXPECT_EQ(output(), "");
}

TEST_F(ErrorsTest, LongMessageIsCut) {
    // All characters are alike, so this checks the length: 3000 are cut to 1023, which with the
    // terminator makes 1024 bytes.
    std::string big(3000, 'q');
    moxelReportError(&interp, "%s", big.c_str());
    EXPECT_EQ(g_vars["errorMsg"], std::string(1023, 'q'));
}

TEST_F(ErrorsTest, QuietAndSilentModesStillStoreTheMessage) {
    g_verbose = 0;
    EXPECT_EQ(moxelReportError(&interp, "%s", "hidden\r\n"), 1);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(g_vars["errorMsg"], "hidden\r\n");

    g_verbose = 1;
    g_try_quiet = 1;
    EXPECT_EQ(moxelReportError(&interp, "%s", "first\r\n"), 1);
    // The flag silences a single report and is used up by it. The output is read only after the
    // second report, so finding just "second" there also proves that the first printed nothing.
    EXPECT_EQ(g_try_quiet, 0);
    EXPECT_EQ(g_vars["errorMsg"], "first\r\n");
    moxelReportError(&interp, "%s", "second\r\n");
    EXPECT_EQ(output(), "second \n");
}

int g_on_error_calls = 0;
// Starts at a value that the reporter does not return in these tests, so a later 0 proves that the
// handler ran and got its answer.
int g_nested_result = -1;
std::vector<std::string> g_on_error_argv;
// Reports from inside the handler on purpose, to show that such a report does not start the
// handler again. Its own MOXEL_ERROR does not become the outer report's result.
int on_error_proc(moxelInterp* interp, int argc, char** argv, void*) {
    ++g_on_error_calls;
    g_on_error_argv.assign(argv, argv + argc);
    g_nested_result = moxelReportError(interp, "%s", "inside\r\n");
    return MOXEL_ERROR;
}

TEST_F(ErrorsTest, OnErrorReceivesReportsAndSilencesNestedOnes) {
    g_on_error_calls = 0;
    // With no on_error command registered there is nothing to call, and the answer is 0.
    EXPECT_EQ(moxelCallOnError(&interp), 0);
    ASSERT_EQ(moxelRegisterCommand(&interp, "on_error", on_error_proc, nullptr, 1), 0);
    g_verbose = 0;  // reaches on_error even when nothing would print
    // The answer is 0 when on_error took the report, against 1 when the reporter dealt with it
    // itself.
    EXPECT_EQ(moxelReportError(&interp, "%s", "boom\r\n"), 0);
    EXPECT_EQ(g_on_error_calls, 1);
    // The handler gets no arguments beyond its own name; the message is in errorMsg.
    EXPECT_EQ(g_on_error_argv, std::vector<std::string>{"on_error"});
    EXPECT_EQ(g_nested_result, 0);
    EXPECT_EQ(g_vars["errorMsg"], "boom\r\n");  // the nested report stored nothing
    // If the flag stayed set, the next report would count as nested and be silenced. The second
    // call of the handler below confirms that it does not.
    EXPECT_EQ(g_on_error_active, 0);
    g_verbose = 1;
    moxelReportError(&interp, "%s", "again\r\n");
    EXPECT_EQ(g_on_error_calls, 2);
    EXPECT_EQ(output(), "");
}

TEST_F(ErrorsTest, StackTraceInColour) {
    StartCapture(true);
    g_stacktrace = 1;
    // Pushed from the outermost call to the failing one and printed the other way round: the
    // newest entry gets "At:" and the older ones follow as "In:".
    g_call_trace.pushstr("outer {a}");
    g_call_trace.pushstr("middle {b}\r\n");
    g_call_trace.pushstr("failing {c} \t");
    moxelReportError(&interp, "%s", "bad\r\n");
    std::string out = output();
    // Each coloured run is closed by attribute 7 before the line end is written, and the message's
    // own line end is replaced by a space.
    std::string expected_start = sgr(0x4F) + "Error: bad " + sgr(7) + "\n\n" + sgr(14) + "   At:" + sgr(7) +
                                 " failing {c}";
    EXPECT_EQ(out.substr(0, expected_start.size()), expected_start) << out;
    size_t at = out.find("   At:"), in1 = out.find(sgr(6) + "   In:" + sgr(7) + " middle {b}");
    size_t in2 = out.find(sgr(6) + "   In:" + sgr(7) + " outer {a}");
    // These must be checked as well as the order: a failed find gives the largest possible
    // position, so the comparison of at with in1 would pass even with the entry missing.
    EXPECT_NE(in1, std::string::npos) << out;
    EXPECT_NE(in2, std::string::npos) << out;
    EXPECT_LT(at, in1);
    EXPECT_LT(in1, in2);
}

TEST_F(ErrorsTest, StackTracePlainText) {
    g_stacktrace = 1;
    g_call_trace.pushstr("top");
    g_call_trace.pushstr("inner x");
    moxelReportError(&interp, "%s", "oops\r\n");
    std::string out = output();
    // The first 13 characters are the whole first line: six for "Error:", a space, four for
    // "oops", the trailing space and the line end.
    EXPECT_EQ(out.substr(0, 13), "Error: oops \n");
    EXPECT_NE(out.find("\n   At: inner x"), std::string::npos) << out;
    EXPECT_NE(out.find("\n   In: top"), std::string::npos) << out;
}

TEST_F(ErrorsTest, SingleStepPrefix) {
    StartCapture(true);
    g_single_step = 1;
    moxelReportError(&interp, "%s", "halt here");
    std::string expected = sgr(0xE0) + "Breakpoint halt here " + sgr(7);
    std::string out = output();
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    // Searching from the end of the prefix shows that the message is not printed a second time.
    EXPECT_EQ(out.find("halt here", expected.size()), std::string::npos);
}

TEST_F(ErrorsTest, ErrorCodesAndCodeNames) {
    moxelSetErrorCode(&interp, 2, "incr");
    // The command name is put before the printed text only; errorMsg holds the bare message.
    EXPECT_EQ(output(), "incr: Expected integer\n");
    EXPECT_EQ(g_vars["errorCode"], "2");
    EXPECT_EQ(g_vars["errorMsg"], "Expected integer");
    moxelSetErrorCode(&interp, 6, nullptr);
    // Without a command name nothing is printed, but code and message are still stored.
    EXPECT_EQ(output(), "");
    EXPECT_EQ(g_vars["errorMsg"], "Can't unset a struct member");

    // The position in this array is the numeric code. Asking for a name is not a pure lookup, as
    // it also stores the code in errorCode.
    const char* names[] = {"ok", "error", "return", "break", "continue", "exit", "stop", "goto", "defined"};
    for (int code = 0; code <= 8; ++code) {
        EXPECT_STREQ(moxelCodeName(&interp, code), names[code]);
        EXPECT_EQ(g_vars["errorCode"], std::to_string(code));
    }
    // A marker value, to show that codes outside 0 to 8 get the general text and leave the
    // variable alone.
    g_vars["errorCode"] = "keep";
    EXPECT_STREQ(moxelCodeName(&interp, 9), "Unhandled error");
    EXPECT_STREQ(moxelCodeName(&interp, -1), "Unhandled error");
    EXPECT_EQ(g_vars["errorCode"], "keep");
}

TEST_F(ErrorsTest, ExceptionReport) {
    g_current_line = 4242;
    moxelExceptionReport("moxelEval", "access violation");
    moxelExceptionReport("moxelGetCommand", "");
    EXPECT_EQ(output(), "\nException in 'moxelEval' at line 4242 (access violation)\n"
                        "\nException in 'moxelGetCommand' at line 4242\n");
    // Either flag is enough to print: with both at zero nothing appears, and g_debug alone brings
    // the report back. An empty or null detail drops the parentheses altogether.
    g_verbose = 0;
    moxelExceptionReport("x", "y");
    EXPECT_EQ(output(), "");
    g_debug = 1;
    moxelExceptionReport("x", nullptr);
    EXPECT_EQ(output(), "\nException in 'x' at line 4242\n");
}

TEST_F(ErrorsTest, WrongArgsListsTheWords) {
    std::string forty(40, 'f'), sixty(60, 's');
    char w0[] = "lindex", w1[] = "short";
    std::vector<char*> argv = {w0, w1, forty.data(), sixty.data()};
    EXPECT_EQ(moxelWrongArgs(&interp, 4, argv.data()), MOXEL_STOP);
    // The dots do not depend on something being cut: the 40 letters appear whole and are followed
    // by them, while the 60 are shortened to 50 first.
    std::string expected = "Wrong number of args (4) for 'lindex' in root\n\nArg\tValue\n"
                           "0:\tlindex\n1:\tshort\n2:\t" + forty + "...\n3:\t" + std::string(50, 's') +
                           "...\n\nArguments may need enclosing [] {} or \"\". Try: help lindex\n";
    EXPECT_EQ(output(), expected);
    // This is the number whose name is "stop", matching the returned MOXEL_STOP. The message is
    // the one for wrong arguments, not the text that moxelSetErrorCode stores for 6.
    EXPECT_EQ(g_vars["errorCode"], "6");
    EXPECT_EQ(g_vars["errorMsg"], "Wrong number of arguments");
    EXPECT_EQ(moxelWrongArgs(&interp, 0, argv.data()), 1);
}

// Index 0 is the command itself, so 2 means its second argument.
int secret_second(int, char** argv, int index) { return strcmp(argv[0], "encrypt") == 0 && index == 2; }

TEST_F(ErrorsTest, WrongArgsHidesSecrets) {
    g_interp_hooks.is_secret_arg = secret_second;
    char w0[] = "encrypt", w1[] = "text", w2[] = "hunter2";
    char* argv[] = {w0, w1, w2};
    moxelWrongArgs(&interp, 3, argv);
    std::string out = output();
    // The mask has a fixed width of eight and does not give away the length: the hidden word here
    // has seven letters.
    EXPECT_NE(out.find("2:\t********\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
}

std::vector<std::string> g_help_argv;
int fake_help(moxelInterp*, int argc, char** argv, void*) {
    g_help_argv.assign(argv, argv + argc);
    // A value that the ordinary path does not return, so seeing it proves that the result of help
    // is handed through.
    return 42;
}

TEST_F(ErrorsTest, WrongArgsTurnsHelpRequestsIntoHelp) {
    ASSERT_EQ(moxelRegisterCommand(&interp, "help", fake_help, nullptr, 0), 0);
    // Only an exact /? or the word --help in any mix of case counts as a request for help; near
    // misses get the usual argument listing.
    struct {
        const char* last;
        bool help;
    } cases[] = {{"/?", true}, {"--help", true}, {"--HELP", true}, {"--HeLp", true},
                 {"/?x", false}, {"-?", false}, {"/ ?", false}, {"help", false}};
    for (auto& c : cases) {
        g_help_argv.clear();
        char w0[] = "lsort";
        std::string last = c.last;
        char* argv[] = {w0, last.data()};
        int code = moxelWrongArgs(&interp, 2, argv);
        if (c.help) {
            EXPECT_EQ(code, 42) << c.last;
            EXPECT_EQ(g_help_argv, (std::vector<std::string>{"help", "lsort"})) << c.last;
            // Compares the pointer and not the text. The call to help has the command name as its
            // argument, so it needs a vector of its own instead of a changed copy of this one in
            // place.
            EXPECT_EQ(argv[0], w0);  // the caller's vector stays as it was
        } else {
            EXPECT_EQ(code, MOXEL_STOP) << c.last;
            EXPECT_TRUE(g_help_argv.empty()) << c.last;
        }
    }
    output();
}

TEST_F(ErrorsTest, PrintVisible) {
    // Of the three control values, 7 comes out as a space, while 1 and 200 are replaced by the
    // given character. The result is the length of the formatted text, which is also seven here.
    EXPECT_EQ(moxelPrintVisible('.', "a%cb%cc%cd", 7, 1, 200), 7);
    EXPECT_EQ(output(), "a b.c.d");
    EXPECT_EQ(moxelPrintVisible('.', "%s", ""), 0);
    EXPECT_EQ(output(), "");
    StartCapture(true);
    moxelPrintVisible('?', "x\ty");
    // With colour on, the replacement character stands in a coloured run of its own, so it can be
    // told from a real question mark.
    EXPECT_EQ(output(), "x" + sgr(12) + "?" + sgr(7) + "y");
}

TEST(ConsoleTitle, Forms) {
    char title[512];
    std::string head;
    // The title depends on the account running the tests, so the same choice is made here,
    // elevation before membership. In the last form the user name is cut to 24 characters.
    if (sys_is_elevated()) {
        head = "Moxel [Elevated]";
    } else if (sys_is_admin_member()) {
        head = "Moxel  [Administrator]";
    } else {
        char user[256] = "";
        if (!sys_user_name(user, sizeof user)) user[0] = '\0';
        head = "Moxel " + std::string(user).substr(0, 24);
    }
    moxelFormatConsoleTitle("demo.tcl", title, sizeof title);
    EXPECT_EQ(std::string(title), head + " - demo.tcl");
    moxelFormatConsoleTitle(nullptr, title, sizeof title);
    EXPECT_EQ(std::string(title), head + " - <No file>");
    std::string longname(120, 'n');
    moxelFormatConsoleTitle(longname.c_str(), title, sizeof title);
    // The file name is cut as well, from 120 characters to 80.
    EXPECT_EQ(std::string(title), head + " - " + std::string(80, 'n'));
}

}  // namespace

// Passwords of encrypt, decrypt and http inside shown script texts: masked at any nesting, and
// texts cut short or with unbalanced braces never crash nor show the password.
namespace {

class MaskSecretsTest : public moxel_test::InterpFixture {};

std::string mask(const std::string& s) { return moxelMaskSecrets(s.data(), s.size()); }

TEST_F(MaskSecretsTest, PasswordsAtEveryNesting) {
    // For encrypt and decrypt the whole secret word goes, with its quotes, braces or bracketed
    // command, and after -var it is the next word. An expanded {*} word may stand for any number
    // of arguments, so in encrypt it is masked too. Commands with options lose the word after a
    // user or password option. Comments, and commands too short to hold a secret, stay as they
    // are.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"encrypt abc pw1", "encrypt abc ********"},
        {"decrypt abc -var pw1", "decrypt abc -var ********"},
        {"catch {http http://h/ -u bob -p pw1}", "catch {http http://h/ -u ******** -p ********}"},
        {"catch {catch {encrypt x pw1}}", "catch {catch {encrypt x ********}}"},
        {"set v [encrypt x pw1]; puts ok", "set v [encrypt x ********]; puts ok"},
        {"if 1 {http h -p pw1}", "if 1 {http h -p ********}"},
        {"if 1 {\n  set a 1\n  catch {set b [decrypt $c pw1]}\n}", "if 1 {\n  set a 1\n  catch {set b [decrypt $c ********]}\n}"},
        {"puts \"a [encrypt x pw1] b\"", "puts \"a [encrypt x ********] b\""},
        {"encrypt x \"pw 1\"", "encrypt x ********"},
        {"encrypt x {pw 1}", "encrypt x ********"},
        {"catch {[encrypt x [decrypt y pw1]]}", "catch {[encrypt x ********]}"},
        {"encrypt {*}$args pw1", "encrypt {*}******** ********"},
        {"http h {*}$o -p pw1 -t 3", "http h {*}$o -p ******** -t 3"},
        {"# encrypt x pw1\nputs a", "# encrypt x pw1\nputs a"},
        {"puts {encrypt x}", "puts {encrypt x}"},
        // Plug-in commands: the word after each user or password option.
        {"catch {sendmail h f t -u bob -P pw1 -subject hi}", "catch {sendmail h f t -u ******** -P ******** -subject hi}"},
        {"sendmail h f t -subject -p", "sendmail h f t -subject -p"},
        {"if 1 {ftp get h f -U anna -p pw1 -pasv}", "if 1 {ftp get h f -U ******** -p ******** -pasv}"},
        {"zip {*.txt} -name a -P pw1 -y", "zip {*.txt} -name a -P ******** -y"},
        {"set c [qvx encode $s 1 -Password pw1]", "set c [qvx encode $s 1 -Password ********]"},
    };
    for (const Case& c : cases) EXPECT_EQ(mask(c.text), c.shown) << c.text;
}

// The quick test that a text names no command with secrets only ever skips texts that masking
// word by word leaves as they are: random texts of command names, options, passwords and the
// characters that start and end words and scripts mask the same either way.
TEST_F(MaskSecretsTest, QuickSkipMasksTheSameAsWordByWord) {
    // Includes near misses such as xhttp, zipx and "http:", and lists the space twice so that
    // pieces more often end up as separate words.
    const char* const pieces[] = {"encrypt", "decrypt", "http", "HTTP", "FTP", "zip", "Qvx", "sendmail", "-p", "-u",
                                  "-var", "x", "pw", "{*}", " ", " ", "\t", "[", "]", "{", "}", "\"", ";", "\n",
                                  "\\", "\\\n", "#", ":", "http:", "xhttp", "zipx"};
    const size_t count = sizeof pieces / sizeof pieces[0];
    auto quick = g_interp_hooks.may_name_secret;
    ASSERT_NE(quick, nullptr);
    uint32_t seed = 12345;
    // The fixed seed makes a failure repeatable. The unsigned product wraps by definition, and the
    // shift drops the low bits, which repeat soonest in this kind of generator.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
    int skipped = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string t;
        for (uint32_t k = next() % 12; k > 0; --k) t += pieces[next() % count];
        std::string fast = mask(t);
        // Without the hook, masking has to examine every word. The hook is put back in each round,
        // since the next fast result depends on it.
        g_interp_hooks.may_name_secret = nullptr;
        std::string slow = mask(t);
        g_interp_hooks.may_name_secret = quick;
        EXPECT_EQ(fast, slow) << t;
        if (!quick(t.data(), t.size())) ++skipped;
    }
    // Without this count, a quick test that never skipped anything would pass every comparison
    // above.
    EXPECT_GT(skipped, 1000);  // the quick test does skip most texts
}

// A text cut anywhere (as the stack trace and the echoes cut it) shows no piece of the password.
TEST_F(MaskSecretsTest, CutAndUnbalancedTextsShowNoPassword) {
    const std::string texts[] = {
        "catch {if 1 {http http://h/ -u bob -p Sesame77}}",
        "catch {puts \"[encrypt abc Sesame77]\"}",
        "if 1 {{{ encrypt x Sesame77",
        "if 1 }}} {encrypt x Sesame77}",
        "catch {set a [decrypt x Sesame77",
    };
    for (const std::string& t : texts) {
        size_t at = t.find("Sesame77");
        // Starts with one letter of the password in the text and goes on to the full length, so
        // each cut inside it is tried.
        for (size_t cut = at + 1; cut <= t.size(); ++cut) {
            std::string shown = moxelMaskSecrets(t.data(), cut);
            // Looks for the first four letters only, because the end of the password may itself
            // have been cut away.
            EXPECT_EQ(shown.find("Sesa"), std::string::npos) << t.substr(0, cut) << " -> " << shown;
        }
    }
    // Two hundred levels, none of them closed, followed by a command that still has to be masked.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "catch {";
    deep += "encrypt x Sesame77";
    EXPECT_EQ(mask(deep).find("Sesame77"), std::string::npos);
    // Texts with nothing to hide keep their length, 1 and 11 characters, however unbalanced they
    // are.
    EXPECT_EQ(mask("{").size(), 1u);
    EXPECT_EQ(mask("}}}{{{[[[]\"").size(), 11u);
}

// The steps of an error chain show their command's head masked: the levels of a runaway nesting,
// which note the same head again and again, each show it masked, a different head shows its own,
// and a head cut inside a password shows none of it.
TEST_F(MaskSecretsTest, ErrorStepsStayMaskedLevelAfterLevel) {
    keep(g_error_chain);
    const std::string same = "catch {encrypt x Sesame77}";
    const std::string other = "catch {decrypt y Other99}";
    auto note = [&](const std::string& text) { moxelNoteErrorStep(&interp, text.c_str(), text.size(), text.c_str(), 1); };
    // Notes made under the same counter value belong to one chain; a new value makes the next note
    // start another.
    interp.command_counter = 4242;
    for (int i = 0; i < 20; ++i) note(same);
    note(other);
    // 21 notes were made but the chain holds 16 steps, and the last slot shows the newest note.
    // The later checks index up to 15, so a wrong count ends the test here.
    ASSERT_EQ(g_error_chain.count, 16);
    EXPECT_STREQ(g_error_chain.step[0].text, "");  // nothing is shown before the chain is masked
    moxelMaskErrorChain(&g_error_chain);
    for (int i = 0; i < 15; ++i) EXPECT_STREQ(g_error_chain.step[i].text, "catch {encrypt x ********}") << i;
    EXPECT_STREQ(g_error_chain.step[15].text, "catch {decrypt y ********}");
    // A later chain starts over, with the head it notes.
    interp.command_counter = 4243;
    // The heads come in the opposite order this time, so text left over from the previous chain
    // would show up in the wrong step.
    note(other);
    note(same);
    moxelMaskErrorChain(&g_error_chain);
    ASSERT_EQ(g_error_chain.count, 2);
    EXPECT_STREQ(g_error_chain.step[0].text, "catch {decrypt y ********}");
    EXPECT_STREQ(g_error_chain.step[1].text, "catch {encrypt x ********}");
    interp.command_counter = 4244;
    // The password starts at offset pad + 17, so it moves from 97 to 126 and the place where a
    // step's text is cut is tried at many points. The newest step is the one read, as the chain
    // keeps growing under the same counter.
    for (size_t pad = 80; pad < 110; ++pad) {
        std::string cut = "puts " + std::string(pad, 'a') + " [encrypt x Sesame77]";
        note(cut);
        moxelMaskErrorChain(&g_error_chain);
        EXPECT_EQ(std::string(g_error_chain.step[g_error_chain.count - 1].text).find("Sesa"), std::string::npos) << pad;
    }
}

}  // namespace
