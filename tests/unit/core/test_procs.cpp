// Procedures and frames, try/catch/error and let, run through a full interpreter.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/procs.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/terminal.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Shared by calls from every interpreter, so a test sets it to 0 before it relies on the numbers.
int g_counter = 0;

// counter: a fresh number each call (shows when a default is computed).
int counter_cmd(moxelInterp* interp, int, char**, void*) {
    // An int needs at most 11 characters and the terminator, so 16 are enough.
    char digits[16];
    snprintf(digits, sizeof digits, "%d", ++g_counter);
    moxelSetResult(interp, digits, 0);
    return MOXEL_OK;
}

// drop NAME: removes a command while whatever called it keeps running.
int drop_cmd(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return MOXEL_ERROR;
    std::string name = argv[1];  // the word may be the record's own name
    moxelUnregisterCommand(interp, name.c_str());
    return MOXEL_OK;
}

// alias NEW OLD: a second entry sharing a procedure's record.
int alias_cmd(moxelInterp* interp, int argc, char** argv, void*) {
    if (argc < 3) return MOXEL_ERROR;
    moxelCmd* old = moxelGetCommand(interp, argv[2]);
    if (!old) return MOXEL_ERROR;
    // The same handler and privdata go under the new name, so both entries point at one procedure
    // record, and the record may go only when neither entry nor a running call uses it.
    return moxelRegisterCommand(interp, argv[1], old->handler, old->privdata, old->flags);
}

// finish: ends the script with code 5, as exit does.
int finish_cmd(moxelInterp*, int, char**, void*) { return MOXEL_EXIT; }

// Tests run scripts with eval(), then read the result with result() and the printed reports with
// output(). A call of output() also consumes what it returns, so a test that does not care about a
// report still calls it to keep the next comparison exact.
class Procs : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        // Reports are switched on, without quiet mode or stack trace, because many tests compare
        // the printed text exactly.
        g_verbose = 1;
        g_try_quiet = 0;
        g_stacktrace = 0;
        g_autoexec = 0;
        InterpFixture::SetUp();
        moxelRegisterCommand(&interp, "counter", counter_cmd, nullptr, 0);
        moxelRegisterCommand(&interp, "drop", drop_cmd, nullptr, 0);
        moxelRegisterCommand(&interp, "alias", alias_cmd, nullptr, 0);
        moxelRegisterCommand(&interp, "finish", finish_cmd, nullptr, 0);
        // With this variable set, colour codes could be mixed into the reports and the exact
        // comparisons would fail.
        unsetenv("CLICOLOR_FORCE");
        // Started last, so that anything printed during the setup does not turn up in the first
        // output().
        console.start();
    }
    void TearDown() override {
        console.stop();
        InterpFixture::TearDown();
        g_autoexec = 1;
    }
};

// ---- Definition and binding ------------------------------------------------------------------------

struct BindCase {
    const char* formals;
    const char* call;  // words after the procedure name
    const char* want;  // what the body reports
};

// Shows the lenient binding: a missing argument gives an empty value or the default, extra
// arguments are dropped, and empty words among the formals are skipped, so {} a {} b takes two
// arguments.
TEST_F(Procs, BindsFormalsDefaultsAndArgs) {
    const BindCase cases[] = {
        {"a {b 5}", "1", "<1><5>"},
        {"a {b 5}", "", "<><5>"},
        {"a b", "1 2 3 4", "<1><2>"},
        {"a {b {}}", "1", "<1><>"},
        {"a {b \"\"}", "1", "<1><>"},
        {"{} a {} b", "1 2", "<1><2>"},
        {"\"a\" {\"b\" \"x\"}", "1", "<1><x>"},
    };
    for (const BindCase& c : cases) {
        ASSERT_EQ(eval(std::string("proc t {") + c.formals + "} {set r <$a><$b>}"), MOXEL_OK) << c.formals;
        EXPECT_EQ(eval(std::string("t ") + c.call), MOXEL_OK) << c.formals;
        EXPECT_EQ(result(), c.want) << c.formals << " / " << c.call;
        // proc refuses a name that exists, so t has to go before the next case defines it again.
        moxelUnregisterCommand(&interp, "t");
    }
}

// A single remaining word is handed over as it is, so {x y} arrives as x y. With more words the
// value becomes a proper list and a word with blanks gets braces: {x y} z. In q the formal a takes
// the first word and the rest goes to args under the same two rules.
TEST_F(Procs, ArgsTakesTheRestAsOneList) {
    ASSERT_EQ(eval("proc p args {set args}"), MOXEL_OK);
    const std::pair<const char*, const char*> cases[] = {
        {"p x", "x"},
        {"p {x y}", "x y"},  // one word: unchanged
        {"p {x y} z", "{x y} z"},
        {"p", ""},
        // Empty words and line breaks survive the round trip through the list.
        {"p a {} b", "a {} b"},
        {"p a \"x\ny\"", "a {x\ny}"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(eval(c.first), MOXEL_OK) << c.first;
        EXPECT_EQ(result(), c.second) << c.first;
    }
    ASSERT_EQ(eval("proc q {a args} {set args}"), MOXEL_OK);
    EXPECT_EQ(eval("q 1 2 {3 4}"), MOXEL_OK);
    EXPECT_EQ(result(), "2 {3 4}");
    EXPECT_EQ(eval("q 1 {3 4}"), MOXEL_OK);
    EXPECT_EQ(result(), "3 4");
    // "args" that is not the last formal is a plain name.
    ASSERT_EQ(eval("proc s {args b} {set r $args/$b}"), MOXEL_OK);
    EXPECT_EQ(eval("s 1 2 3"), MOXEL_OK);
    EXPECT_EQ(result(), "1/2");
}

// The counter stands at 1 after the definition and still at 1 after two calls, which proves that
// the command in the default ran at definition time and its result was stored.
TEST_F(Procs, DefaultIsComputedOnceWhenDefined) {
    g_counter = 0;
    ASSERT_EQ(eval("proc p {{n [counter]}} {set n}"), MOXEL_OK);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(g_counter, 1);
    EXPECT_EQ(eval("p"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(eval("p"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(g_counter, 1);
    // Variables in a default stay as written.
    ASSERT_EQ(eval("proc q {{v $x}} {set v}"), MOXEL_OK);
    EXPECT_EQ(eval("q"), MOXEL_OK);
    EXPECT_EQ(result(), "$x");
}

TEST_F(Procs, DefinitionErrors) {
    EXPECT_EQ(eval("proc p {a {b c d}} {}"), MOXEL_ERROR);
    EXPECT_EQ(output(), "proc: Invalid argument 'b c d' at level 0 in root \n");
    // A definition refused for its formals must not leave a half-made command behind.
    EXPECT_EQ(moxelGetCommand(&interp, "p"), nullptr);

    moxelCmd* set = moxelGetCommand(&interp, "set");
    moxelCmdHandler before = set->handler;
    EXPECT_EQ(eval("proc set {a} {}"), MOXEL_ERROR);
    EXPECT_EQ(output(), "proc: 'set' is already defined at level 0 in root \n");
    // The entry is looked up again after the refusal, so the check sees the table as it is now and
    // not the pointer fetched earlier.
    EXPECT_EQ(moxelGetCommand(&interp, "set")->handler, before);

    ASSERT_EQ(eval("proc p {} {set r first}"), MOXEL_OK);
    EXPECT_EQ(eval("proc p {} {set r second}"), MOXEL_ERROR);
    output();
    EXPECT_EQ(eval("p"), MOXEL_OK);
    EXPECT_EQ(result(), "first");

    // The count in the message includes the command word: proc, p and {} make 3. A wrong count
    // gives MOXEL_STOP, not MOXEL_ERROR.
    EXPECT_EQ(eval("proc p {}"), MOXEL_STOP);  // wrong number of words
    EXPECT_NE(output().find("Wrong number of args (3) for 'proc'"), std::string::npos);
}

TEST_F(Procs, FramesAndLevels) {
    ASSERT_EQ(eval("proc inner {} {level}"), MOXEL_OK);
    ASSERT_EQ(eval("proc outer {} {set local 1; inner}"), MOXEL_OK);
    EXPECT_EQ(eval("outer"), MOXEL_OK);
    // The outermost level is 0, outer runs at 1 and inner at 2.
    EXPECT_EQ(result(), "2");
    EXPECT_EQ(eval("level"), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    // Only the root frame has no parent, so this shows that both frames were removed when the
    // calls ended.
    EXPECT_EQ(interp.callframe->parent, nullptr);
    EXPECT_EQ(var("local"), "<none>");
    // Messages inside a procedure name it and its level.
    ASSERT_EQ(eval("proc bad {} {proc bad {} {}}"), MOXEL_OK);
    EXPECT_EQ(eval("bad"), MOXEL_ERROR);
    EXPECT_EQ(output(), "proc: 'bad' is already defined at level 1 in bad \n");
}

// The formal ::k names a global constant, so binding an argument to it fails after the new frame
// was made. That is why the message says level 1 but still root: the call had not got as far as
// the procedure's own name.
TEST_F(Procs, RefusedBindingLeavesNoFrame) {
    ASSERT_EQ(moxelSetConst(&interp, "::k", "1", 0, 0), 0);
    ASSERT_EQ(eval("proc p {::k} {set r body}"), MOXEL_OK);
    EXPECT_EQ(eval("p 2"), MOXEL_ERROR);
    std::string out = output();
    EXPECT_NE(out.find("proc 'p' Failed to set variable '::k' at level 1 in root"), std::string::npos) << out;
    EXPECT_NE(out.find("proc: Exception calling 'p' at level 1 in root"), std::string::npos) << out;
    // An empty result shows that the body was not entered; it would have left "body".
    EXPECT_EQ(result(), "");
    // The frame made for the call has to be removed on this failing path as well, or later
    // commands would run one level too deep.
    EXPECT_EQ(interp.callframe->parent, nullptr);
    EXPECT_EQ(var("::k"), "1");
}

// ---- A procedure that goes away while it runs ------------------------------------------------------

TEST_F(Procs, ProcedureRemovingItselfKeepsRunning) {
    // The formals, the default and the rest of the body are still needed after drop p, so the
    // record has to live until the call returns. The result joins the argument 1 and the default 7
    // to 17.
    ASSERT_EQ(eval("proc p {a {b 7}} {drop p; set x $a; set y [K $b]; set r $x$y}"), MOXEL_OK);
    EXPECT_EQ(eval("p 1"), MOXEL_OK);
    EXPECT_EQ(result(), "17");
    EXPECT_EQ(moxelGetCommand(&interp, "p"), nullptr);
    // An alias shares the record: removing either entry leaves the other working.
    ASSERT_EQ(eval("proc q {v} {drop q; drop w; set r <$v>}"), MOXEL_OK);
    ASSERT_EQ(eval("alias w q"), MOXEL_OK);
    EXPECT_EQ(eval("w 5"), MOXEL_OK);
    EXPECT_EQ(result(), "<5>");
    EXPECT_EQ(moxelGetCommand(&interp, "w"), nullptr);
    ASSERT_EQ(eval("proc s {} {set r s}"), MOXEL_OK);
    ASSERT_EQ(eval("alias t s"), MOXEL_OK);
    ASSERT_EQ(eval("drop s"), MOXEL_OK);
    EXPECT_EQ(eval("t"), MOXEL_OK);
    EXPECT_EQ(result(), "s");
}

// ---- The depth limit, on a stack as big as the program's ------------------------------------------

struct DeepRun {
    // Carries the interpreter into the thread and copies of the results out of it. The strings are
    // copies, so the checks do not depend on the variables they came from.
    moxelInterp* interp;
    int code;
    std::string deepest;
    std::string message;
};

void* deep_body(void* arg) {
    DeepRun* r = static_cast<DeepRun*>(arg);
    // The level is stored before the next call is made, so when the recursion is refused the
    // variable holds the deepest level whose body ran.
    moxelEval(r->interp, "proc down {n} {set ::deepest [level]; down [+ $n 1]}", 0);
    r->code = moxelEval(r->interp, "down 1", 0);
    moxelVar* v = moxelGetVar(r->interp, "::deepest", 0);
    r->deepest = v && v->value ? v->value : "";
    v = moxelGetVar(r->interp, "::errorMsg", 0);
    r->message = v && v->value ? v->value : "";
    return nullptr;
}

TEST_F(Procs, RecursionStopsAtLevel1000WithoutOverflow) {
    DeepRun r{&interp, -1, "", ""};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 512 << 20 is 512 MiB. A thousand nested evaluations may need more than a default thread
    // stack offers, and the test is to hit the interpreter's limit, not that of the system.
    pthread_attr_setstacksize(&attr, 512u << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, deep_body, &r), 0);
    // The results are read after the join, so the two threads do not touch them or the interpreter
    // at the same time.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(r.code, MOXEL_ERROR);
    // The body at level 1000 still ran; its call to the next level is the one refused, hence "at
    // level 1000 in down".
    EXPECT_EQ(r.deepest, "1000");
    EXPECT_EQ(r.message, "Stack overflow in proc 'down' at level 1000 (check recursion) in down\r\n");
    // The error has to unwind all the nested frames back to the root.
    EXPECT_EQ(interp.callframe->parent, nullptr);
    EXPECT_EQ(interp.callframe->level, 0);
    output();
}

// ---- return, call, apply, K, pipe ------------------------------------------------------------------

TEST_F(Procs, ReturnCodes) {
    // The codes accept names in either case as well as plain numbers, and -code may follow the
    // value. A -code with nothing after it is ignored, so "return x -code" is a plain return of x.
    const struct {
        const char* script;
        int code;
        const char* result;
    } cases[] = {
        {"return", MOXEL_RETURN, ""},
        {"return v", MOXEL_RETURN, "v"},
        {"return -code break", MOXEL_BREAK, ""},
        {"return -code 7 x", 7, "x"},
        {"return -CODE Error y", MOXEL_ERROR, "y"},
        {"return x -code continue", MOXEL_CONTINUE, "x"},
        {"return x -code", MOXEL_RETURN, "x"},
        {"return -code stop", MOXEL_STOP, ""},
    };
    for (auto& c : cases) {
        ASSERT_EQ(eval(std::string("proc t {} {") + c.script + "}"), MOXEL_OK);
        // The procedure boundary turns MOXEL_RETURN into MOXEL_OK, while other codes reach the
        // caller unchanged.
        EXPECT_EQ(eval("t"), c.code == MOXEL_RETURN ? MOXEL_OK : c.code) << c.script;
        EXPECT_EQ(result(), c.result) << c.script;
        moxelUnregisterCommand(&interp, "t");
    }
    EXPECT_EQ(eval("return a b c d"), MOXEL_STOP);
    output();
}

// call passes on an error but turns other codes into success: neither the exit code from finish
// nor the break from breaks gets through to the script around it.
TEST_F(Procs, CallKeepsOnlyErrors) {
    ASSERT_EQ(eval("proc ends {} {set r 1; finish}"), MOXEL_OK);
    ASSERT_EQ(eval("proc fails {} {error oops}"), MOXEL_OK);
    ASSERT_EQ(eval("proc breaks {} {return -code break}"), MOXEL_OK);
    EXPECT_EQ(eval("call ends"), MOXEL_OK);
    EXPECT_EQ(eval("call fails"), MOXEL_ERROR);
    EXPECT_EQ(eval("call breaks"), MOXEL_OK);
    EXPECT_EQ(eval("call K a"), MOXEL_OK);
    EXPECT_EQ(result(), "a");
    EXPECT_EQ(eval("call {}"), MOXEL_ERROR);
    EXPECT_EQ(output(), "call: Error calling command at level 0 in root \n");
}

// The command count is compared after a success, a call with a default and namespace, and a
// failing body, since the temporary procedure has to be removed on each of these paths.
TEST_F(Procs, ApplyRunsAndRemovesATemporaryProcedure) {
    int before = interp.command_count;
    EXPECT_EQ(eval("apply {{x} {+ $x 1}} 4"), MOXEL_OK);
    EXPECT_EQ(result(), "5");
    EXPECT_EQ(eval("apply {{a {b 2}} {level} ns} 1"), MOXEL_OK);
    // The body sees level 1, as in a named procedure called from the root.
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(eval("apply {{a} {error inside}} 1"), MOXEL_ERROR);
    EXPECT_EQ(result(), "inside");
    EXPECT_EQ(interp.command_count, before);
    EXPECT_EQ(eval("apply {onlyone} 1"), MOXEL_ERROR);
    EXPECT_EQ(output(), "apply: 1st argument must be a list pair ?namespace? at level 0 in root \n");
}

TEST_F(Procs, PipeFeedsResultsAsWords) {
    // Each command gets the standing result right after its first word.
    EXPECT_EQ(eval("K start; pipe K abc , len"), MOXEL_OK);
    EXPECT_EQ(result(), "5");
    // A segment of blanks is skipped.
    EXPECT_EQ(eval("K seed; pipe K , ,   , len"), MOXEL_OK);
    EXPECT_EQ(result(), "4");
    // A result holding blanks becomes several words, each taken as it is, never run.
    ASSERT_EQ(eval("proc count args {llength $args}"), MOXEL_OK);
    // The result splits into three words. Were it evaluated as a script, the bracketed finish
    // would run and end with MOXEL_EXIT.
    EXPECT_EQ(eval("set v {a {[finish]} c}; pipe count"), MOXEL_OK);
    EXPECT_EQ(result(), "3");
    // A failing stage ends the pipe: the result is still the message x, not its length 1.
    EXPECT_EQ(eval("K x; pipe error , len"), MOXEL_ERROR);
    EXPECT_EQ(result(), "x");
    EXPECT_EQ(eval("pipe nosuchword"), MOXEL_ERROR);
    EXPECT_NE(output().find("eval: Command or proc 'nosuchword' was not found"), std::string::npos);
}

// ---- try, catch, error -----------------------------------------------------------------------------

TEST_F(Procs, TryRunsCatchOnErrorAndStop) {
    const struct {
        const char* script;
        int code;
        const char* result;
    } cases[] = {
        {"try {error x} catch {set r 1}", MOXEL_OK, "1"},
        {"try {error x {} 6} catch {set r stopped}", MOXEL_OK, "stopped"},
        {"try {finish} catch {set r no}", MOXEL_EXIT, ""},
        {"try {set r fine} catch {set r no}", MOXEL_OK, "fine"},
        {"try {error x} catch {error again}", MOXEL_ERROR, "again"},
        {"try {return -code break} catch {set r no}", MOXEL_BREAK, ""},
    };
    for (auto& c : cases) {
        // Clears the result of the previous case, which could otherwise stand in where an empty
        // result is expected.
        moxelSetResult(&interp, "", 0);
        EXPECT_EQ(eval(c.script), c.code) << c.script;
        EXPECT_EQ(result(), c.result) << c.script;
    }
    EXPECT_EQ(output(), "");  // error does not print
    EXPECT_EQ(var("errorCode"), "0");
    EXPECT_EQ(eval("try {a} else {b}"), MOXEL_ERROR);
    EXPECT_EQ(output(), "try: Error: Syntax is: try {code} catch {code} at level 0 in root \n");
}

TEST_F(Procs, TryQuietSilencesOneReportPerBlock) {
    EXPECT_EQ(eval("try {set nope} catch {set r caught} -quiet"), MOXEL_OK);
    EXPECT_EQ(result(), "caught");
    EXPECT_EQ(output(), "");
    // The quiet state must end with the command, or later reports would be lost.
    EXPECT_EQ(g_try_quiet, 0);
    // Inside the catch block the first failure is silent too, a second is not.
    EXPECT_EQ(eval("try {set nope} catch {catch {set a1}; set a2} -quiet"), MOXEL_ERROR);
    std::string out = output();
    EXPECT_EQ(out.find("'a1'"), std::string::npos) << out;
    EXPECT_NE(out.find("'a2'"), std::string::npos) << out;
    // Without -quiet the failing command reports.
    EXPECT_EQ(eval("try {set nope} catch {set r 1}"), MOXEL_OK);
    EXPECT_NE(output().find("'nope' not found"), std::string::npos);
    EXPECT_EQ(eval("catch {set nope} m -quiet"), MOXEL_OK);
    EXPECT_EQ(output(), "");
}

// The result of catch is the code as text: 0 for success, 1 for an error, 3 for a break, or the
// number given to -code. The named variable receives the result of the script, with a fixed phrase
// in its place when a command failed and left an empty result.
TEST_F(Procs, CatchGivesTheCodeAndKeepsTheMessage) {
    EXPECT_EQ(eval("catch {error boom} msg"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(var("msg"), "boom");
    EXPECT_EQ(var("::errorMsg"), "boom");

    EXPECT_EQ(eval("catch {set y} msg"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(output(), "set: Variable 'y' not found at level 0 in root \n");
    EXPECT_EQ(var("msg"), "catch: Exception trapped setting variable arg");
    // The reporter's message stays: the failing command's empty result does not replace it.
    EXPECT_EQ(var("::errorMsg"), "set: Variable 'y' not found at level 0 in root\r\n");

    EXPECT_EQ(eval("catch {return -code break}"), MOXEL_OK);
    EXPECT_EQ(result(), "3");
    EXPECT_EQ(eval("catch {set z 4} ok"), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(var("ok"), "4");
    EXPECT_EQ(eval("catch {return -code 7 seven} v"), MOXEL_OK);
    EXPECT_EQ(result(), "7");
    EXPECT_EQ(var("v"), "seven");
    EXPECT_EQ(var("::errorMsg"), "seven");  // no report: the result stands for the message
    EXPECT_EQ(var("::errorCode"), "0");
}

// The return with -code error prints no report, so nothing but the result can supply the message.
// It fills both v and ::errorMsg, which did not exist until then.
TEST_F(Procs, CatchKeepsTheResultBeforeAnyReport) {
    // No report has made ::errorMsg yet: the named variable still gets the result.
    EXPECT_EQ(var("::errorMsg"), "<none>");
    EXPECT_EQ(eval("proc e {} {return -code error failed}; catch e v"), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(var("v"), "failed");
    EXPECT_EQ(var("::errorMsg"), "failed");
}

// The words after error are the message, the info, the code and the line. The code becomes the
// return code of the command: 0 makes it succeed with the message as result, and 3 comes out of p
// as a break.
TEST_F(Procs, ErrorSetsTheGlobalsAndAnyCode) {
    EXPECT_EQ(eval("error msg info 0"), MOXEL_OK);
    EXPECT_EQ(result(), "msg");
    EXPECT_EQ(eval("proc p {} {error deep inf 3 42}"), MOXEL_OK);
    EXPECT_EQ(eval("p"), MOXEL_BREAK);
    EXPECT_EQ(var("::errorMsg"), "deep");
    EXPECT_EQ(var("::errorInfo"), "inf");
    EXPECT_EQ(var("::errorCode"), "3");
    EXPECT_EQ(var("::errorLine"), "42");
    EXPECT_EQ(output(), "");
}

TEST_F(Procs, OnErrorProcedureReceivesReports) {
    ASSERT_EQ(eval("proc on_error {} {set ::seen $::errorMsg}"), MOXEL_OK);
    EXPECT_EQ(eval("set missing"), MOXEL_ERROR);
    // With on_error defined, a report goes to that procedure and is not printed, but the failing
    // command still returns its error.
    EXPECT_EQ(output(), "");
    EXPECT_EQ(var("::seen"), "set: Variable 'missing' not found at level 0 in root\r\n");
    // A failure inside on_error is dropped, not reported again.
    ASSERT_EQ(eval("drop on_error; proc on_error {} {set alsomissing}"), MOXEL_OK);
    EXPECT_EQ(eval("set missing"), MOXEL_ERROR);
    EXPECT_EQ(output(), "");
}

TEST_F(Procs, StackTraceShowsRunningCommands) {
    ASSERT_EQ(eval("proc p {} {set nope}"), MOXEL_OK);
    g_stacktrace = 1;
    EXPECT_EQ(eval("p"), MOXEL_ERROR);
    // Switched off before the checks, so the flag does not stay on if one of them fails.
    g_stacktrace = 0;
    std::string out = output();
    // A search from the end limited to position 0 finds a match only at the start, so the report
    // has to begin with this text. The trace after it names the failing command with At and the
    // procedure around it with In.
    EXPECT_EQ(out.rfind("Error: set: Variable 'nope' not found", 0), 0u) << out;
    EXPECT_NE(out.find("   At: set"), std::string::npos) << out;
    EXPECT_NE(out.find("   In: p"), std::string::npos) << out;
}

// ---- let ---------------------------------------------------------------------------------------------

TEST_F(Procs, LetAssignments) {
    const struct {
        const char* script;
        const char* name;
        const char* want;
    } cases[] = {
        {"let x = 1 + 2", "x", "3"},
        {"let a b c = 0", "c", "0"},
        {"let s := hello world", "s", "hello world"},
        {"let s := {a b} c", "s", "{a b} c"},
        {"set y 4; let x = {$y}", "x", "4"},
        {"let n1 ++", "n1", "1"},
        {"set n 5; let n --", "n", "4"},
        {"set n 9223372036854775807; let n ++", "n", "-9223372036854775808"},
        {"set f 1.5; let f += 2", "f", "3.500000"},
        {"set f 1.5; let f -= 2", "f", "-0.500000"},
        {"let g += 2", "g", "0.000000"},
        {"let e =", "e", ""},
        {"array_set ar {k 1}; let ar(k) += 5", "ar(k)", "5"},
        {"array_set ar {k 1}; let ar(k) ++", "ar(k)", "2"},
    };
    // := takes the rest as text, so hello world stays as written, while = evaluates it. ++ on a
    // name not yet set starts from 0 and gives 1, and on the largest 64-bit integer it wraps to
    // the smallest. += and -= answer with six decimals, so 1.5 - 2 is -0.500000.
    for (auto& c : cases) {
        EXPECT_EQ(eval(c.script), MOXEL_OK) << c.script;
        // Array elements are read through the set command, plain names straight from the variable.
        if (strchr(c.name, '(')) {
            EXPECT_EQ(eval(std::string("set ") + c.name), MOXEL_OK) << c.script;
            EXPECT_EQ(result(), c.want) << c.script;
        } else {
            EXPECT_EQ(var(c.name), c.want) << c.script;
        }
    }
    // All the names before the = get the value; the table looked at c alone.
    EXPECT_EQ(var("a"), "0");
    EXPECT_EQ(var("b"), "0");
    EXPECT_EQ(eval("let q = 2 * 3; set r $q"), MOXEL_OK);
    EXPECT_EQ(result(), "6");
}

TEST_F(Procs, LetErrors) {
    EXPECT_EQ(eval("let x"), MOXEL_STOP);
    EXPECT_NE(output().find("Wrong number of args (2) for 'let'"), std::string::npos);
    EXPECT_EQ(eval("let x y z"), MOXEL_STOP);
    output();
    EXPECT_EQ(eval("set x keep; let x = 1 +"), MOXEL_ERROR);
    // The expression is worked out before the variable is written, so a bad one leaves the old
    // value in place.
    EXPECT_EQ(var("x"), "keep");
    output();
}

}  // namespace
