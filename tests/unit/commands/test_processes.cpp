// Processes: exec and @ (and the autoexec path), spawn with captured output, sleep, and the
// process layer underneath (shell quoting, start failures, exit codes, pipes).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../platform/stream_capture.h"
#include "commands/options_help.h"
#include "commands/processes.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/process.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Calls the exec, spawn and sleep handlers with word lists, and the process functions below them
// with plain argument arrays and pipes, all against real child processes. Answers are read from
// the interpreter's result, from a variable or from captured terminal output. exec hands one
// joined line to a command interpreter, while spawn starts the program itself and collects its
// output. Tests share COMSPEC, g_backslash_escapes, g_autoexec and g_verbose with the whole
// process, so a test that changes one must not let it reach the next.
class ProcessesTest : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        keep(g_backslash_escapes, 0);
        InterpFixture::SetUp();
        // Without COMSPEC the commands go to /bin/sh, and the shell syntax in the tables below
        // counts on that.
        keep_env("COMSPEC", nullptr);
    }
    void TearDown() override {
        // The failure test for spawn turns this on and leaves it on, so it is cleared here.
        g_verbose = 0;
        InterpFixture::TearDown();
    }
    // A missing variable reads as <missing>, which tells it from one that holds an empty text.
    std::string var(const char* name) { return var_text(name, "<missing>", ""); }
};

// ---- exec and @ ---------------------------------------------------------------------------------

TEST_F(ProcessesTest, ExecAnswersTheExitCodeWithCodeOk) {
    struct Case {
        std::vector<std::string> words;
        // The exit code as text. A code other than 0 is no script error: the handler still returns
        // MOXEL_OK. A child ended by a signal answers 128 plus the signal's number, so SIGTERM
        // (15) gives 143, and 127 is the shell's code for a command it cannot find.
        const char* code;
    } cases[] = {
        {{"exec", "sh", "-c", "'exit 3'"}, "3"},
        {{"EXEC", "sh", "-c", "'exit 0'"}, "0"},  // the exec word ignores case
        {{"@", "sh", "-c", "'exit 7'"}, "7"},     // the no-echo prefix is no program
        {{"sh", "-c", "'exit 4'"}, "4"},          // autoexec: the word itself is the program
        {{"exec", "exit", "5"}, "5"},             // shell built-ins work: the line goes to /bin/sh
        {{"exec", "true", "|", "false"}, "1"},    // a pipeline answers its last command's code
        {{"exec", "sh", "-c", "'kill -TERM $$'"}, "143"},
        {{"exec", "no-such-program-for-moxel-tests"}, "127"},
    };
    for (auto& c : cases) {
        capture::pipe_stream err(TERM_STDERR);  // the shell's "not found"
        EXPECT_EQ(MOXEL_OK, run(moxelCommandExec, c.words)) << c.words[1];
        EXPECT_EQ(c.code, result()) << c.words[1];
    }
}

TEST_F(ProcessesTest, ExecWordsAreOneCommandLine) {
    // Joined with blanks as they are: the interpreter splits, quotes, pipes and redirects.
    keep_env("MOXEL_EXEC_TEST", "v");
    struct Case {
        // Words carry no quoting of their own into the line: a b is split in two by the shell,
        // while 'c d' brings its quotes and stays whole, which gives <a><b><c d>. Empty words
        // leave extra blanks that the shell skips.
        std::vector<std::string> words;
        const char* out;
    } cases[] = {
        {{"exec", "echo", "a", "|", "tr", "a", "b"}, "b\n"},
        {{"exec", "printf", "'<%s>'", "a b", "'c d'"}, "<a><b><c d>"},
        {{"exec", "printf", "'<%s>'", "\"$MOXEL_EXEC_TEST\"", "'$MOXEL_EXEC_TEST'"}, "<v><$MOXEL_EXEC_TEST>"},
        {{"exec", "echo", "one;", "echo", "two", "&&", "false", "||", "echo", "three"}, "one\ntwo\nthree\n"},
        {{"exec", "(printf x >&2)", "2>&1"}, "x"},
        {{"exec", "", "echo", "", "e"}, "e\n"},
    };
    for (auto& c : cases) {
        // A new capture for each case, so that one case's output cannot show up in the next.
        capture::pipe_stream out;
        ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, c.words)) << c.words[1];
        EXPECT_EQ(c.out, out.text()) << c.words[1];
    }
}

TEST_F(ProcessesTest, ExecRedirectsIntoFiles) {
    moxel_test::ScratchDir dir("moxel-exec");
    std::string file = dir.file("out.txt");
    capture::pipe_stream out;
    ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, {"exec", "echo", "x", ">", file}));
    ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, {"exec", "echo", "y", ">>", file}));
    // The first command created the file and the second added to it, so both lines are read back
    // here. The capture holds this output alone, since the other two wrote to the file.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, {"exec", "tr", "xy", "XY", "<", file}));
    EXPECT_EQ("0", result());
    EXPECT_EQ("X\nY\n", out.text());
}

// The child writes to the output by itself, past the parent's stream. Text the parent still holds
// has to be written before the child starts, or the two would change places.
TEST_F(ProcessesTest, ExecOutputFollowsWhatTheScriptWroteBefore) {
    capture::pipe_stream out;
    term_write(term_stream_get(TERM_STDOUT), "before\r", 7);  // a held CR must come out first
    ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, {"exec", "printf", "child"}));
    EXPECT_EQ("before\rchild", out.text());
}

TEST_F(ProcessesTest, ExecUnescapesWordsWhenBackslashEscapesAreOn) {
    capture::pipe_stream out;
    g_backslash_escapes = 1;
    // The joined line is unescaped, then split by the interpreter.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, {"exec", "printf", "'%s'", "'a\\tb\\$'"}));
    // The word is 'a\tb\$' with its single quotes. Unescaping makes a real tab and a bare dollar,
    // and the quotes then keep the shell from expanding the dollar.
    EXPECT_EQ("a\tb$", out.text());
}

TEST_F(ProcessesTest, ExecUsesComspecAndFailsWhenItCannotStart) {
    setenv("COMSPEC", "/bin/sh", 1);
    ASSERT_EQ(MOXEL_OK, run(moxelCommandExec, {"exec", "exit", "9"}));
    EXPECT_EQ("9", result());

    // An interpreter that cannot start is an error with an empty result, unlike a command the
    // interpreter cannot find, which is MOXEL_OK with 127.
    setenv("COMSPEC", "/no/such/interpreter", 1);
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandExec, {"exec", "true"}));
    EXPECT_EQ("", result());
}

TEST_F(ProcessesTest, UnknownWordRunsThroughTheEvaluatorWhileAutoexecIsOn) {
    ASSERT_EQ(moxelCommandExec, g_eval_hooks.exec_handler);
    // Put back by hand at the end. The checks in between are EXPECTs, which do not leave the test
    // early, so the last line is reached.
    uint16_t saved = g_autoexec;
    g_autoexec = 1;
    // The braces hand the single quotes on to the shell. The first command fails with 5, so the
    // second one runs and its 6 is the answer.
    EXPECT_EQ(MOXEL_OK, moxelEval(&interp, "sh -c {'exit 5'} || sh -c {'exit 6'}", 0));
    EXPECT_EQ("6", result());
    g_autoexec = 0;
    {
        capture::pipe_stream out;
        // Even the full path of a program is an unknown command once autoexec is off.
        EXPECT_EQ(MOXEL_ERROR, moxelEval(&interp, "/bin/true", 0));
    }
    g_autoexec = saved;
}

// ---- spawn ---------------------------------------------------------------------------------------

TEST_F(ProcessesTest, SpawnIntoVariableEscapesAndCountsTheText) {
    // No shell reads these words, so $y reaches echo as it stands. The captured text then gets a
    // backslash before braces, brackets, dollars and backslashes.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "v", "echo", "{x}", "$y", "[z]", "a\\b"}));
    std::string want = "\\{x\\} \\$y \\[z\\] a\\\\b\n";
    EXPECT_EQ(want, var("v"));
    // The count is that of the escaped text: 15 characters of output plus 6 backslashes make 21.
    EXPECT_EQ(std::to_string(want.size()), result());
}

TEST_F(ProcessesTest, SpawnKeepsBytesAndCapturesStandardError) {
    // A hyphen in the variable's place puts the text into the result. CR LF is not translated, and
    // both output streams land in the same capture.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "-", "sh", "-c", "printf 'a\\r\\nb'; printf E >&2"}));
    EXPECT_EQ("a\r\nbE", result());

    // NUL bytes survive as a binary value.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "v", "printf", "a\\000{"}));
    // Read through the variable, because a C string would end at the NUL. printf writes three
    // bytes and the brace gains a backslash, which makes 4.
    moxelVar* v = moxelGetVar(&interp, "v", -1);
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(4, v->size);
    EXPECT_EQ(0, std::memcmp(v->value, "a\0\\{", 4));
    EXPECT_EQ("4", result());
}

TEST_F(ProcessesTest, SpawnWithNoOutput) {
    moxelSetResult(&interp, "stale", 0);
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "v", "true"}));
    EXPECT_EQ("", var("v"));
    EXPECT_EQ("stale", result());  // the result is not set for a variable

    // With the hyphen an empty output does replace the result, which still held "stale".
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "-", "true"}));
    EXPECT_EQ("", result());
}

TEST_F(ProcessesTest, SpawnEchoWritesAsItCaptures) {
    capture::pipe_stream out;
    // Options stand between the variable and the command and ignore case. The echo shows the raw
    // bytes, while the variable gets the escaped ones.
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "v", "-ECHO", "printf", "{hi}"}));
    EXPECT_EQ("{hi}", out.text());
    EXPECT_EQ("\\{hi\\}", var("v"));
}

// The child needs three seconds, so a limit of 1.5 seconds shows clearly whether spawn waited. Its
// later output reaches neither the variable nor the result.
TEST_F(ProcessesTest, SpawnNowaitReturnsAtOnce) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "v", "-nowait", "-echo", "sh", "-c", "sleep 3; echo late"}));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ("", var("v"));
}

TEST_F(ProcessesTest, SpawnFailureIsAnErrorAndExplainsItselfWhenVerbose) {
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandSpawn, {"spawn", "v", "no-such-program-for-moxel-tests", "a b"}));
    EXPECT_EQ("stale", result());
    // The variable is not created when the program cannot start.
    EXPECT_EQ("<missing>", var("v"));

    capture::pipe_stream out;
    g_verbose = 1;
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandSpawn, {"spawn", "-", "no-such-program-for-moxel-tests", "a b"}));
    // In the report the word with a blank is put in double quotes, so the reader can see where it
    // begins and ends.
    EXPECT_EQ(
        "spawn: Error creating child process for:\n'no-such-program-for-moxel-tests'\n"
        "Command:'no-such-program-for-moxel-tests \"a b\"'\n"
        "spawn: Try prefixing the command with: cmd.exe /c or $::env(COMSPEC) /c\n",
        out.text());
}

TEST_F(ProcessesTest, SpawnNeedsAVariableAndACommand) {
    capture::pipe_stream out;
    EXPECT_NE(MOXEL_OK, run(moxelCommandSpawn, {"spawn", "v"}));
    // The option is taken away first, which leaves no command to run.
    EXPECT_EQ(MOXEL_ERROR, run(moxelCommandSpawn, {"spawn", "v", "-echo"}));
}

// ---- sleep -----------------------------------------------------------------------------------------

TEST_F(ProcessesTest, SleepPausesForTheLeadingDigits) {
    struct Case {
        const char* arg;
        // The lower bound is a little under the requested time to allow for clock rounding, and
        // the upper one leaves room for a busy machine. Text without leading digits, and -5 as
        // well, gives no pause.
        int min_ms, max_ms;
    } cases[] = {{"250", 240, 1000}, {"abc", 0, 100}, {"-5", 0, 100}, {"30xyz", 25, 500}};
    for (auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(MOXEL_OK, run(moxelCommandSleep, {"sleep", c.arg})) << c.arg;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_GE(ms.count(), c.min_ms) << c.arg;
        EXPECT_LE(ms.count(), c.max_ms) << c.arg;
        EXPECT_EQ("1", result());
    }
    capture::pipe_stream out;
    EXPECT_NE(MOXEL_OK, run(moxelCommandSleep, {"sleep"}));
    EXPECT_NE(MOXEL_OK, run(moxelCommandSleep, {"sleep", "1", "2"}));
}

// ---- The process layer -------------------------------------------------------------------------------

TEST(ProcessLayer, ShellWordsReadBackUnchanged) {
    const char* words[] = {"plain", "", "a b", "'", "''", "it's", "\\'", "$(id)", "\"", "\n"};
    for (const char* w : words) {
        // printf %s gives its argument back unchanged, so a difference in the output can only come
        // from the quoting.
        std::string line = "printf %s ";
        proc_append_shell_word(&line, w);
        char sh[] = "/bin/sh", c[] = "-c";
        char* argv[] = {sh, c, line.data(), nullptr};
        proc_child child;
        ASSERT_EQ(0, proc_start(argv, nullptr, PROC_CAPTURE_OUTPUT, &child));
        size_t length = 0;
        // Reads to the end before proc_wait, because a child stuck on a full pipe would never
        // exit. The empty word gives a null pointer, so the comparison below needs its fallback.
        char* text = moxelPipeCopy(child.output_fd, 0, 0, &length);
        EXPECT_EQ(w, std::string(text ? text : "", length));
        std::free(text);
        proc_close_fd(&child.output_fd);
        EXPECT_EQ(0, proc_wait(&child));
    }
}

TEST(ProcessLayer, StartFailuresAndInterpreterChoice) {
    proc_child child;
    char missing[] = "/no/such/program";
    char* argv[] = {missing, nullptr};
    // The failed start is reported by proc_start itself as an errno value, and both fields are -1,
    // so there is nothing to wait for or to close.
    EXPECT_EQ(ENOENT, proc_start(argv, nullptr, PROC_CAPTURE_OUTPUT, &child));
    EXPECT_EQ(-1, child.pid);
    EXPECT_EQ(-1, child.output_fd);
    char* empty[] = {nullptr};
    EXPECT_NE(0, proc_start(empty, nullptr, 0, &child));

    unsetenv("COMSPEC");
    EXPECT_STREQ("/bin/sh", proc_command_interpreter());
    // An empty value counts as no value.
    setenv("COMSPEC", "", 1);
    EXPECT_STREQ("/bin/sh", proc_command_interpreter());
    setenv("COMSPEC", "/bin/bash", 1);
    EXPECT_STREQ("/bin/bash", proc_command_interpreter());
    unsetenv("COMSPEC");
}

TEST(ProcessLayer, PipeCopyReadsEverythingAndGivesNullForNothing) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // Small enough for a Linux pipe's usual 64 KiB buffer, so the single write ends although
    // nobody is reading yet.
    std::string big(20000, 'x');
    big[0] = '\0';  // a piece that starts with zeros is kept too
    big += "\r\n";
    ASSERT_EQ(static_cast<ssize_t>(big.size()), write(fds[1], big.data(), big.size()));
    // The copy runs until end of file, which comes only when the write end is closed.
    close(fds[1]);
    size_t length = 0;
    char* text = moxelPipeCopy(fds[0], 0, 0, &length);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(big, std::string(text, length));
    std::free(text);
    close(fds[0]);

    ASSERT_EQ(0, pipe(fds));
    close(fds[1]);
    EXPECT_EQ(nullptr, moxelPipeCopy(fds[0], 0, 0, &length));
    EXPECT_EQ(0u, length);
    close(fds[0]);
}

}  // namespace
