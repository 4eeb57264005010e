// The command line and its words (load, run, prompt, result, logo), after and vwait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/options_help.h"
#include "core/after_vwait.h"
#include "core/cli.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/console.h"
#include "platform/system_info.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

using moxel_test::write_bytes;

// Returns the code its argument names (a bracketed break without the loop commands).
int test_code(moxelInterp*, int argc, char** argv, void*) { return argc > 1 ? atoi(argv[1]) : 0; }

// Stands in for exit where that word is not built in.
int test_exit(moxelInterp* interp, int argc, char** argv, void*) {
    // Without an argument the result is left alone; the MOXEL_EXIT code by itself ends the
    // session.
    if (argc > 1) moxelSetResult(interp, argv[1], -1);
    return MOXEL_EXIT;
}

// Runs sessions against a file in place of standard input and compares the captured output. The
// command line keeps its state in globals, so SetUp resets them and TearDown clears what a test
// may have left behind.
class Cli : public moxel_test::InterpFixture {
protected:
    moxel_test::ScratchDir scratch{"moxel-cli"};
    // Must stay below scratch: members are initialised in declaration order, and this one reads
    // scratch.path().
    std::string dir = scratch.path();
    // Holds a duplicate of the real standard input while a test file sits on descriptor 0; -1
    // means nothing is replaced.
    int saved_stdin = -1;

    Cli() : InterpFixture(Words::all) {}
    void SetUp() override {
        unsetenv("CLICOLOR_FORCE");
        // Together with the unset CLICOLOR_FORCE this asks for plain text, which the exact output
        // comparisons depend on.
        setenv("NO_COLOR", "1", 1);
        console.start();
        InterpFixture::SetUp();
        moxelRegisterCommand(&interp, "testcode", test_code, nullptr, 0);
        // Registered only when the lookup finds no exit, so a built-in one is the one under test.
        if (!moxelGetCommand(&interp, "exit")) moxelRegisterCommand(&interp, "exit", test_exit, nullptr, 0);
        g_prompt[0] = '\0';
        strcpy(g_prompt, moxelDefaultPrompt);
        g_host_name[0] = '\0';
        g_script_running = 0;
        g_script_loaded = 0;
        // The held script is heap text owned by this global. It is freed and then nulled, so a
        // later free of the same global does no harm.
        free(g_loaded_script);
        g_loaded_script = nullptr;
        g_autoexec = 0;
        g_console_echo = 0;
    }
    // Undoes SetUp in reverse: the real standard input comes back first, and the console stops
    // only after the base fixture is down.
    void TearDown() override {
        restore_stdin();
        free(g_loaded_script);
        g_loaded_script = nullptr;
        g_script_loaded = 0;
        g_autoexec = 0;
        InterpFixture::TearDown();
        console.stop();
        unsetenv("NO_COLOR");
    }

    // Standard input of the command line from a file holding text, then its end.
    void input(const std::string& text) {
        std::string path = dir + "/stdin.txt";
        write_bytes(path, text);
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // Saved only once. A test that calls input twice would otherwise save its own first file
        // as the original.
        if (saved_stdin < 0) saved_stdin = dup(0);
        dup2(fd, 0);
        close(fd);
        // The end-of-file flag belongs to the stdin stream, not to the descriptor, so it would
        // outlast the swap and make the next session look finished at once.
        clearerr(stdin);
    }
    // Does nothing if input was never called, and resetting to -1 makes a second call harmless.
    void restore_stdin() {
        if (saved_stdin >= 0) {
            dup2(saved_stdin, 0);
            close(saved_stdin);
            saved_stdin = -1;
            clearerr(stdin);
        }
    }
    std::string var(const char* name) { return var_text(name, "<none>", "<none>", 0); }
};

// The name cut to 24 characters, the form in which the session prompt is expected to show it;
// empty if the system gives no name.
std::string user() {
    char name[64];
    if (!sys_user_name(name, sizeof name)) return "";
    return std::string(name).substr(0, 24);
}

struct PromptCase {
    const char* prompt_template;
    const char* host;
    std::string want;
};

// The number 17 is what $k yields and $g yields >, so the first row ends in " 17>". In the third
// row $c, $p, $f and $l give an opening parenthesis, the directory, a closing parenthesis and <.
// An empty host simply leaves nothing in its place.
TEST(CliPrompt, MacrosAreReplacedWithoutCase) {
    const PromptCase cases[] = {
        {"$u@$h$s$k$g", "box", user() + "@box 17>"},
        {"$U@$H$S$K$G", "box", user() + "@box 17>"},
        {"$c$p$f$l", "", "(/tmp/here)<"},
        {"a$_b", "", "a\nb"},
        {"plain", "x", "plain"},
        {"$h", "", ""},
    };
    for (const PromptCase& c : cases) {
        char* text = moxelExpandPrompt(c.prompt_template, c.host, user().c_str(), "/tmp/here", 17);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text, c.want) << c.prompt_template;
        // The expanded text is allocated for the caller, who must free it.
        free(text);
    }
}

TEST(CliPrompt, DateAndTimeMacrosExpand) {
    char* text = moxelExpandPrompt("$d $t", "", "", "", 0);
    ASSERT_NE(text, nullptr);
    std::string s = text;
    free(text);
    // The length is 19: ten for the date, one blank and eight for the time. That puts the dashes
    // at 2 and 5 and the first colon at 13.
    ASSERT_EQ(s.size(), strlen("dd-mm-yyyy hh:ii:ss")) << s;
    EXPECT_EQ(s[2], '-');
    EXPECT_EQ(s[5], '-');
    EXPECT_EQ(s[13], ':');
    EXPECT_EQ(s.find('$'), std::string::npos) << s;
}

TEST_F(Cli, SessionAnswersEachLineAndEndsAtExit) {
    g_host_name[0] = '\0';
    input("puts hi\nset x 42\nnosuchword\nexit\nputs never\n");
    moxelCli(&interp, "", "[$k]");
    std::string text = output();
    EXPECT_NE(text.find("hi\n[0:ok]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[1:error]\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("never"), std::string::npos) << text;
    // First and last match coincide, so the error status was printed exactly once and only for
    // nosuchword.
    EXPECT_EQ(text.rfind("[1:error]"), text.find("[1:error]"));
}

// The exit here carries no value, so the session falls back on the 42 left by set. A direct call
// returns that number itself, while the cli word reduces it to a code: 42 becomes 1 and 0 stays 0.
TEST_F(Cli, ExitValueIsTheLastNonEmptyResult) {
    input("set x 42\nexit\n");
    EXPECT_EQ(moxelCli(&interp, "", "$g"), 42);
    input("set x 42\nexit\n");
    EXPECT_EQ(eval("cli"), 1);
    input("set x 0\nexit\n");
    EXPECT_EQ(eval("cli"), 0);
}

TEST_F(Cli, EndOfInputEndsTheLoop) {
    input("set y 7\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(moxelCli(&interp, "", "$g"), 7);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    std::string text = output();
    // The second prompt is printed before the end of input is noticed, and the closing newline
    // then finishes that line. A session left through exit has no such newline, as
    // LongLineRunsWhole shows.
    EXPECT_EQ(text, "> [0:ok]\n> \n") << text;
}

TEST_F(Cli, LongLineRunsWhole) {
    input("set long " + std::string(5000, 'x') + "\nexit\n");
    moxelCli(&interp, "", "$g");
    EXPECT_EQ(var("long"), std::string(5000, 'x'));
    // A single status line proves that the 5009 characters ran as one command; a line cut into
    // pieces would be answered more than once.
    EXPECT_EQ(output(), "> [0:ok]\n> ");
}

TEST_F(Cli, EmptyTemplateShowsUserAndHostOrMoxel) {
    input("");
    moxelCli(&interp, "", "");
    EXPECT_EQ(output(), "Moxel> \n");
    // The user and host form can only be checked where the system knows a user name.
    if (!user().empty()) {
        input("");
        moxelCli(&interp, "host1", "");
        EXPECT_EQ(output(), user() + "@host1> \n");
    }
}

TEST_F(Cli, BackslashNoteWithAutoexecOn) {
    g_autoexec = 1;
    // The doubled backslash is C++ spelling: the session receives a backslash followed by n, which
    // is what brings up the note.
    input("set a {x\\ny}\n");
    moxelCli(&interp, "", "$g");
    g_autoexec = 0;
    EXPECT_NE(output().find("Note: Backslash escapes are disabled in the CLI with autoexec ON + escape OFF\n"),
              std::string::npos);
}

TEST_F(Cli, EchoPrintsEachResult) {
    g_console_echo = 1;
    input("set a 5\n");
    moxelCli(&interp, "", "$g");
    g_console_echo = 0;
    // With echo on, the value 5 comes on its own line ahead of the status.
    EXPECT_EQ(output(), "> 5\n[0:ok]\n> \n");
}

TEST_F(Cli, LoadWithoutScriptAndAfterLoading) {
    EXPECT_EQ(eval("load"), MOXEL_OK);
    EXPECT_EQ(output(), "No script loaded\n");

    // The body is 1220 bytes long, enough for the reported size to need a thousands separator.
    std::string body = "puts loaded\nset s {" + std::string(1200, 'x') + "}";
    write_bytes(dir + "/prog.tcl", body + "\r\n \t\n");
    EXPECT_EQ(eval("load " + dir + "/prog"), MOXEL_OK);  // ".tcl" is added
    std::string text = output();
    EXPECT_NE(text.find("Loaded " + dir + "/prog.tcl OK "), std::string::npos) << text;
    EXPECT_NE(text.find(",") , std::string::npos) << text;  // thousands separator
    ASSERT_NE(g_loaded_script, nullptr);
    EXPECT_EQ(g_script_loaded, 1);
    // Trailing line ends and blanks are gone.
    EXPECT_NE(std::string(g_loaded_script).back(), '\n');

    // With a script held, a bare load reports on it instead of saying that none is loaded.
    EXPECT_EQ(eval("load"), MOXEL_OK);
    EXPECT_NE(output().find(" byte(s)\n"), std::string::npos);

    // The capitals show that the option is matched without case. Clearing must also null the
    // pointer.
    EXPECT_EQ(eval("load -CLEAR"), MOXEL_OK);
    EXPECT_EQ(g_loaded_script, nullptr);
}

TEST_F(Cli, LoadFailuresAndTargetVariable) {
    EXPECT_EQ(eval("load " + dir + "/missing.tcl"), MOXEL_ERROR);
    EXPECT_NE(output().find("load: Error reading source file '" + dir + "/missing.tcl' at level 0 in root"),
              std::string::npos);
    EXPECT_EQ(eval("load " + std::string(300, 'a')), MOXEL_ERROR);
    // Called to take the text printed so far, so that the check after -quiet sees only what that
    // load prints.
    output();

    write_bytes(dir + "/v.tcl", "set q 1\n\n");
    EXPECT_EQ(eval("load " + dir + "/v.tcl -quiet text"), MOXEL_OK);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(var("text"), "set q 1");
    // Text sent to a variable does not become the held script, so a following run would not find
    // it.
    EXPECT_EQ(g_loaded_script, nullptr);
    EXPECT_EQ(g_script_loaded, 0);
}

TEST_F(Cli, RunGivesFreshArgumentsAndKeepsTheScript) {
    write_bytes(dir + "/args.tcl", "puts \"$argc $argv(0) $argv(1) $argv(2)\"\nset leftover 1\n");
    eval("set before 1");
    EXPECT_EQ(eval("run " + dir + "/args.tcl one two"), MOXEL_OK);
    // argc counts the script path as well as the two words, hence 3, and argv(0) is the path as it
    // was given.
    EXPECT_EQ(output(), "3 " + dir + "/args.tcl one two\n");
    EXPECT_EQ(var("before"), "<none>");  // the global variables were cleared
    EXPECT_EQ(g_script_running, 0);
    // The held text runs again, with no arguments now.
    write_bytes(dir + "/plain.tcl", "puts \"argc=$argc\"");
    EXPECT_EQ(eval("load " + dir + "/plain.tcl -quiet"), MOXEL_OK);
    EXPECT_EQ(eval("run"), MOXEL_OK);
    // The second run shows that clearing the variables for a run does not discard the held text.
    EXPECT_EQ(eval("run"), MOXEL_OK);
    EXPECT_EQ(output(), "argc=0\nargc=0\n");
}

TEST_F(Cli, RunRefusalsAndFailures) {
    EXPECT_EQ(eval("run"), MOXEL_ERROR);
    EXPECT_EQ(output(), "No script loaded\n");

    EXPECT_EQ(eval("run " + dir + "/none.tcl"), MOXEL_ERROR);
    EXPECT_EQ(result(), "run: load program failed");
    output();

    // run inside a script started by run is refused.
    write_bytes(dir + "/nested.tcl", "run\n");
    EXPECT_EQ(eval("run " + dir + "/nested.tcl"), MOXEL_ERROR);
    std::string text = output();
    EXPECT_NE(text.find("run: A script is running. [run] is blocked. [run] is a CLI command"), std::string::npos)
        << text;
    // The failure's text is printed again and the failure passed on.
    write_bytes(dir + "/bad.tcl", "puts start\nnosuchcommand\nputs never\n");
    EXPECT_EQ(eval("run " + dir + "/bad.tcl"), MOXEL_ERROR);
    text = output();
    EXPECT_NE(text.find("start\n"), std::string::npos);
    EXPECT_EQ(text.find("never"), std::string::npos);
    // The flag has to drop after a failure too; left at 1 it would block later uses of load and
    // run.
    EXPECT_EQ(g_script_running, 0);
}

TEST_F(Cli, LoadIsRefusedWhileAScriptRuns) {
    // Set by hand to imitate a script in progress, and dropped again before the message is
    // checked.
    g_script_running = 1;
    EXPECT_EQ(eval("load x"), MOXEL_ERROR);
    g_script_running = 0;
    EXPECT_NE(output().find("load: Command is only available from the CLI at level 0 in root"), std::string::npos);
}

TEST_F(Cli, ResultNamesTheLastBracketCode) {
    // testcode 3 returns the code for break from inside the brackets. The surrounding set still
    // succeeds, and result reads the code afterwards, by name or as a number with -code.
    struct Case {
        const char* script;
        const char* want;
    } cases[] = {
        {"set r [testcode 3]; result", "break"},
        {"set r [testcode 3]; result -code", "3"},
        {"set r [set z 1]; result", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.script), MOXEL_OK) << c.script;
        EXPECT_EQ(result(), c.want) << c.script;
    }
    EXPECT_EQ(eval("result -bogus"), MOXEL_ERROR);
    EXPECT_NE(output().find("result: Unknown option '-bogus' at level 0 in root"), std::string::npos);
}

TEST_F(Cli, PromptSetsAndResets) {
    EXPECT_EQ(eval("prompt {>>$g}"), MOXEL_OK);
    EXPECT_STREQ(g_prompt, ">>$g");
    // Without arguments the template stays as it is; only -reset restores the default, and it wins
    // over the word x beside it.
    EXPECT_EQ(eval("prompt"), MOXEL_OK);
    EXPECT_STREQ(g_prompt, ">>$g");
    EXPECT_EQ(eval("prompt x -reset"), MOXEL_OK);
    EXPECT_STREQ(g_prompt, "$u@$h$s$k$g");
    EXPECT_EQ(eval("prompt " + std::string(400, 'p')), MOXEL_OK);
    // The 400 characters are cut to 256 without an error.
    EXPECT_EQ(strlen(g_prompt), 256u);
}

TEST_F(Cli, LogoPrintsFourLinesWithoutATerminal) {
    EXPECT_EQ(eval("logo red - 3 4 -shade 9"), MOXEL_OK);
    std::string text = output();
    int lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 4) << text;
    // The C++ literal stands for two backslashes in a row, which would remain if the escapes were
    // printed undecoded.
    EXPECT_EQ(text.find("\\\\"), std::string::npos);  // escapes decoded
    EXPECT_NE(text.find("|  \\/  |"), std::string::npos) << text;
}

// ---- after and vwait ------------------------------------------------------------------------------

TEST(AfterScript, WordsJoinWithBracesWhereNeeded) {
    struct Case {
        std::vector<const char*> words;
        const char* want;
    } cases[] = {
        {{"after", "0", "puts", "a b"}, "puts {a b}"},
        {{"after", "0", "puts", "a\tb"}, "puts {a\tb}"},
        {{"after", "0", "set", "x", ""}, "set x {}"},
        {{"after", "0", "puts", "[x]"}, "puts [x]"},
    };
    for (auto& c : cases) {
        // The 2 is the index of the first word to join, which skips the command word and the
        // delay. The returned text belongs to the caller.
        char* s = moxelAfterScript(static_cast<int>(c.words.size()), const_cast<char**>(c.words.data()), 2);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.want);
        free(s);
    }
}

TEST_F(Cli, AfterWaitsThenRunsInTheCurrentFrame) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(eval("after 60 set w {a b}"), MOXEL_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    // The blank survives because the words are joined with braces put back round {a b}; without
    // them set would receive one argument too many.
    EXPECT_EQ(var("w"), "a b");
    EXPECT_EQ(result(), "a b");
    start = std::chrono::steady_clock::now();
    // A negative delay counts as no delay at all.
    EXPECT_EQ(eval("after -100 set e {}"), MOXEL_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(var("e"), "");
    // A failure in the delayed script is passed on as the code of after itself.
    EXPECT_EQ(eval("after 0 nosuchword"), MOXEL_ERROR);
    EXPECT_NE(eval("after 5"), MOXEL_OK);
    output();
}

TEST_F(Cli, VwaitTellsAssignmentFromTimeout) {
    eval("set v 1");
    EXPECT_EQ(eval("vwait v"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    auto start = std::chrono::steady_clock::now();
    // A timeout is no error: both waits return MOXEL_OK, and only the result, 1 or 0, tells them
    // apart. Here the variable is never set, so the full 200 ms pass.
    EXPECT_EQ(eval("vwait nothing 200"), MOXEL_OK);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result(), "0");
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_NE(eval("vwait"), MOXEL_OK);
    output();
}

}  // namespace
