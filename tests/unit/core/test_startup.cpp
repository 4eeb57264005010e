/*
 * Checks what an interpreter holds once it has been started: the table of built-in words, the
 * command records made from it, and the standard variables. Table tests read the static rows
 * directly, then register them in an interpreter and compare the two. Variable tests pass an
 * argument list, whose first entry is the program, and look at the values, their escaping and
 * whether they are constant. Some inputs, such as the environment and the configuration path, are
 * process-wide, so they are set just before the variables are built and cleared right after. The
 * last tests go through the whole program start and the help exit.
 */
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "commands/builtin_table.h"
#include "core/array_store.h"
#include "core/compile.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "tests/unit/interp_fixture.h"

namespace {

// Unlike a fixture that prepares everything, this one sets no standard variables of its own, so
// each test picks the argument list it needs, or none.
class Startup : public moxel_test::InterpFixture {
protected:
    Startup() : InterpFixture(Words::all) {}

    // A failed ASSERT returns from this helper only; the calling test carries on and fails in its
    // own checks as well.
    void set_vars(std::vector<std::string> list) { ASSERT_EQ(set_standard_vars(std::move(list)), 0); }
    std::string get(const char* name) { return var_text(name, "<none>", "<null>"); }
    std::string element(const char* array, const char* subscript) {
        return element_text(array, subscript, "<none>", "<null>");
    }
    // Also false for a variable that does not exist, so a test expecting false should check the
    // value too.
    bool is_constant(const char* name) {
        moxelVar* v = moxelGetVar(&interp, name, -1);
        return v && v->is_constant;
    }
};

// The table: 429 words, each once, in registration order: the operator families and the early
// words, then the rest alphabetically (letters without case), "exit" last.
TEST(StartupTable, HoldsTheBuiltInWordsOnceInRegistrationOrder) {
    // Fatal on mismatch, because the fixed row positions used below make sense only for a table of
    // this size.
    ASSERT_EQ(moxelBuiltinCount, 429);
    std::set<std::string> seen;
    for (int i = 0; i < moxelBuiltinCount; i++) {
        const char* name = moxelBuiltinCommands[i].name;
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(name).second) << "'" << name << "' is registered twice";
        EXPECT_NE(moxelBuiltinCommands[i].handler, nullptr) << name;
    }
    const char* const early[] = {".", "?", "@", "~", "inputbox", "logo", "prompt", "!", "++", "+++", "--",
                                 "->", "<=>", "=>", "=>>", "@>", "="};
    // Rows 0 to 39 are the operator families and the 17 early words fill rows 40 to 56. The
    // alphabetical part starts at row 57, so the loop below first compares 57 with 58 and stops
    // before "exit" in row 428.
    const int first_early = 40;
    for (int i = 0; i < static_cast<int>(std::size(early)); i++)
        EXPECT_STREQ(moxelBuiltinCommands[first_early + i].name, early[i]);
    EXPECT_STREQ(moxelBuiltinCommands[0].name, "+");
    EXPECT_STREQ(moxelBuiltinCommands[moxelBuiltinCount - 1].name, "exit");
    // The comparison is strict and ignores case, so two words differing only in case would fail
    // here as well.
    for (int i = first_early + static_cast<int>(std::size(early)) + 1; i < moxelBuiltinCount - 1; i++)
        EXPECT_LT(strcasecmp(moxelBuiltinCommands[i - 1].name, moxelBuiltinCommands[i].name), 0)
            << moxelBuiltinCommands[i - 1].name << " before " << moxelBuiltinCommands[i].name;
}

// What a row carries beside its handler reaches the command table and the compiler.
TEST(StartupTable, RowColumnsReachTheCommandRecords) {
    moxelInterp other{};
    moxelInitInterp(&other);
    moxelInstallCommands();
    moxelRegisterCoreCommands(&other, 1);
    struct Case {
        const char* word;
        uint16_t flags;
    };
    // The flags are compared as whole values, so an extra bit fails just like a missing one. A
    // word with 0 must have no hint at all.
    const Case cases[] = {
        {"set", uint16_t{MOXEL_CMD_RESULT_SAFE} | uint16_t{MOXEL_CMD_WORDS_KEPT}},
        {"lappend", uint16_t{MOXEL_CMD_RESULT_SAFE} | uint16_t{MOXEL_CMD_WORDS_KEPT}},
        {"=", MOXEL_CMD_WORDS_KEPT},
        {"decr", 0},  // shares incr's handler, not its flags
        {"llength", MOXEL_CMD_WORDS_KEPT},
        {"string", 0},
    };
    for (const Case& c : cases) {
        moxelCmd* cmd = moxelGetCommand(&other, c.word);
        ASSERT_NE(cmd, nullptr) << c.word;
        EXPECT_EQ(cmd->flags, c.flags) << c.word;
    }
    for (const moxelBuiltin* row = moxelBuiltinCommands; row < moxelBuiltinCommands + moxelBuiltinCount; ++row) {
        // A kind of zero means that the row has no inline form.
        if (!row->inline_kind) continue;
        // Looking the handler up by kind must lead back to the row's own handler. Rows that share
        // a kind must therefore share a handler too.
        EXPECT_EQ(moxelInlineHandler(row->inline_kind), row->handler) << row->name;
    }
    EXPECT_EQ(moxelInlineHandler(MOXEL_INLINE_IF), moxelGetCommand(&other, "if")->handler);
    moxelFreeInterp(&other);
}

TEST_F(Startup, RegistersEveryTableWordWithPlainRecords) {
    EXPECT_EQ(interp.command_count, moxelBuiltinCount);
    // Registration leaves the interpreter's array marked as sorted, and the loop at the end
    // verifies that it really is.
    EXPECT_EQ(interp.commands_sorted, 1);
    for (int i = 0; i < moxelBuiltinCount; i++) {
        moxelCmd* cmd = moxelGetCommand(&interp, moxelBuiltinCommands[i].name);
        ASSERT_NE(cmd, nullptr) << moxelBuiltinCommands[i].name;
        EXPECT_EQ(cmd->handler, moxelBuiltinCommands[i].handler);
        EXPECT_EQ(cmd->privdata, nullptr);
        // Not procedures; only the evaluator's own hints may be set.
        EXPECT_EQ(cmd->flags & ~(unsigned{MOXEL_CMD_RESULT_SAFE} | unsigned{MOXEL_CMD_WORDS_KEPT}), 0u) << moxelBuiltinCommands[i].name;
    }
    // The order here is by byte value with case counting, not the registration order of the table,
    // so a row's index in one array says nothing about its index in the other. Being strict, it
    // also rules out duplicates.
    for (int i = 1; i < interp.command_count; i++)
        EXPECT_LT(strcmp(interp.commands[i - 1].name, interp.commands[i].name), 0);
}

TEST_F(Startup, NoExitLeavesExitOut) {
    moxelInterp other{};
    moxelInitInterp(&other);
    // The second argument of 1 is what keeps "exit" out; the count must then be exactly one lower,
    // 428, so no other word is lost.
    moxelRegisterCoreCommands(&other, 1);
    EXPECT_EQ(moxelGetCommand(&other, "exit"), nullptr);
    EXPECT_EQ(other.command_count, moxelBuiltinCount - 1);
    moxelFreeInterp(&other);
    // The local interpreter goes out of scope here, so the global is pointed back at the
    // fixture's, which outlives the test body.
    _pglobal_interp = &interp;
}

TEST_F(Startup, ArgumentListGivesArgcArgv0AndEscapedArgv) {
    // As a program without a script file: "{}" in the script name slot, then two arguments.
    set_vars({"/usr/bin/prog", "{}", "one", "C:\\dir\\f$x"});
    // The program path is not counted, which leaves "{}", "one" and the path with the dollar sign:
    // 3.
    EXPECT_EQ(get("argc"), "3");
    // argv0 holds the script name as given, while argv(0) holds the same text with its braces
    // escaped.
    EXPECT_EQ(get("argv0"), "{}");
    EXPECT_EQ(element("argv", "0"), "\\{\\}");
    EXPECT_EQ(element("argv", "1"), "one");
    // The stored text is C:\\dir\\f\$x: each backslash is doubled and the dollar sign gets one in
    // front.
    EXPECT_EQ(element("argv", "2"), "C:\\\\dir\\\\f\\$x");
    EXPECT_EQ(element("argv", "3"), "<none>");
    for (const char* name : {"argc", "argv0", "argv"}) EXPECT_TRUE(is_constant(name)) << name;
}

// Without a list, argv0 still exists but is empty, whereas argv is not created at all.
TEST_F(Startup, NoArgumentListGivesArgcZero) {
    ASSERT_EQ(moxelSetStandardVars(&interp, 0, nullptr), 0);
    EXPECT_EQ(get("argc"), "0");
    EXPECT_EQ(get("argv0"), "");
    EXPECT_EQ(get("argv"), "<none>");
}

TEST_F(Startup, FixedStandardValues) {
    set_vars({"prog", "{}"});
    const std::pair<const char*, const char*> fixed[] = {
        {"tcl_version", "1.27"}, {"tcl_threaded", "0"}, {"tcl_cli", "0"}, {"tcl_precision", "2"},
        {"win64", "False"}, {"NAN", "-1.#IND00000000000"}, {"pi", "3.14159265358979323"},
        {"qbf", "The quick brown fox jumps over the lazy dog"}, {"eof", "-1"}, {"true", "1"}, {"false", "0"},
    };
    for (auto& f : fixed) {
        EXPECT_EQ(get(f.first), f.second) << f.first;
        EXPECT_TRUE(is_constant(f.first)) << f.first;
    }
    EXPECT_EQ(get("autoexec_ran"), "0");
    // The one value in this test that scripts must be able to change; the check of its value above
    // proves that the variable exists.
    EXPECT_FALSE(is_constant("autoexec_ran"));
    EXPECT_EQ(get("tcl_cgi"), "0");
    EXPECT_EQ(get("tcl_config"), "<none>");  // no configuration file is set
    // year/Mmm/dd@hh:mm:ss
    std::string date = get("tcl_date");
    // Four digits of year, a slash, three letters of month, a slash, two digits of day, an at sign
    // and eight characters of time make 20, with the separators at positions 4, 8 and 11.
    ASSERT_EQ(date.size(), 20u) << date;
    EXPECT_EQ(date[4], '/');
    EXPECT_EQ(date[8], '/');
    EXPECT_EQ(date[11], '@');
    EXPECT_NE(get("exe_name"), "<none>");
    EXPECT_STREQ(g_exe_name, get("exe_name").c_str());
}

TEST_F(Startup, EnvironmentBecomesEscapedConstantArray) {
    // Has to be set before the variables are built, since env is filled from the environment at
    // that moment. Removing it afterwards keeps it from other tests and does not affect the array.
    setenv("MOXEL_STARTUP_TEST", "a\\b[c]", 1);
    set_vars({"prog", "{}"});
    unsetenv("MOXEL_STARTUP_TEST");
    EXPECT_EQ(element("env", "MOXEL_STARTUP_TEST"), "a\\\\b\\[c\\]");
    EXPECT_TRUE(is_constant("env"));
}

TEST_F(Startup, ConstantsRefuseAssignment) {
    set_vars({"prog", "{}"});
    // Covers both kinds of constant: fixed values and one derived from the argument list.
    for (const char* script : {"set pi 3", "set true 0", "set argc 9"}) {
        EXPECT_EQ(moxelEval(&interp, script, 0), MOXEL_ERROR) << script;
    }
    EXPECT_EQ(get("pi"), "3.14159265358979323");
    EXPECT_EQ(get("true"), "1");
}

TEST_F(Startup, ConfigPathMakesTclConfig) {
    strcpy(g_config_path, "/etc/moxel [x].ini");
    set_vars({"prog", "{}"});
    // The path is a global shared by all tests in the process; left in place, it would break the
    // check that tcl_config is absent when no configuration file is set.
    g_config_path[0] = '\0';
    EXPECT_EQ(get("tcl_config"), "/etc/moxel \\[x\\].ini");
}

TEST(StartupProgram, StartsTheInterpreterWithTheScriptsArguments) {
    // Static storage starts zeroed and outlives the test, so a global pointer to it does not end
    // up referring to a dead stack frame.
    static moxelInterp interp;
    char a[] = "first", b[] = "sec ond";
    char* args[] = {a, b};
    moxelInstallCommands();
    // Script name and script path are separate arguments: "demo.tcl" takes the first argv slot,
    // while the full path goes to g_script_name. With the two arguments that makes argc 3.
    moxelStartProgram(&interp, "/opt/prog", "demo.tcl", 2, args, "/work/demo.tcl", 0);
    EXPECT_EQ(_pglobal_interp, &interp);
    EXPECT_STREQ(g_script_name, "/work/demo.tcl");
    EXPECT_NE(moxelGetCommand(&interp, "set"), nullptr);
    moxelVar* argc = moxelGetVar(&interp, "argc", -1);
    ASSERT_NE(argc, nullptr);
    EXPECT_STREQ(argc->value, "3");
    char* value = nullptr;
    ASSERT_TRUE(moxelGetArrayElement(&interp, "argv", "2", &value, 0));
    // A space is not among the escaped characters, so the argument is stored unchanged.
    EXPECT_STREQ(value, "sec ond");
    // Releases the first run's contents before the same structure is started a second time.
    moxelFreeInterp(&interp);

    // Without a script the slot holds "{}".
    moxelStartProgram(&interp, "/opt/prog", nullptr, 0, nullptr, nullptr, 0);
    EXPECT_STREQ(moxelGetVar(&interp, "argv0", -1)->value, "{}");
    // The "{}" placeholder counts as an argument, so argc is 1 and not 0.
    EXPECT_STREQ(moxelGetVar(&interp, "argc", -1)->value, "1");
    moxelFreeInterp(&interp);
}

TEST(StartupHelp, ShowsTheLinesAndEndsWithCodeZero) {
    char title[] = "demo - a title", line[] = "usage: demo FILE";
    char* lines[] = {title, line};
    // The call ends the process, so EXPECT_EXIT runs it in a child process and checks the exit
    // code from outside.
    EXPECT_EXIT(moxelShowHelpAndExit(lines, 2, 16, 7, 0, 0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
