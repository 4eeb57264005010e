// Command and procedure management through a full interpreter: the table after renames and
// removals, shared procedure records, clear on records that unset cannot name, and the callers
// (apply, run) that reach undef and clear through their handlers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/cmd_management.h"
#include "core/cli.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/procs.h"
#include "core/startup.h"
#include "core/vars.h"
#include "platform/terminal.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Runs scripts that rename, alias, remove and clear, then looks past their results at the
// interpreter's own command table and variable records. The globals that steer messages are fixed
// first, then the interpreter is made, and console capture starts last. A call to output() takes
// what was printed so far, so a test that compares a message first discards what earlier commands
// printed. Some tests plant variable records directly in the root frame to reach states that a
// script cannot easily produce.
class CmdManagement : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        keep(g_verbose, 1);
        keep(g_debug, 0);
        keep(g_try_quiet, 0);
        keep(g_autoexec, 0);
        // Removed from the environment because this variable forces colour, and the expected
        // messages are compared as plain text.
        keep_env("CLICOLOR_FORCE", nullptr);
        InterpFixture::SetUp();
        set_standard_vars();
        console.start();
    }
    moxelCallFrame* root() {
        // Follows the parent links to the outermost frame, where the global variables live.
        // Records pushed there are the ones clear works on at top level.
        moxelCallFrame* frame = interp.callframe;
        while (frame->parent) frame = frame->parent;
        return frame;
    }
    bool table_sorted() const {
        // Equal neighbours fail as well as reversed ones, so a name entered twice is also caught.
        for (int i = 1; i < interp.command_count; ++i)
            if (strcmp(interp.commands[i - 1].name, interp.commands[i].name) >= 0) return false;
        return true;
    }
};

TEST_F(CmdManagement, RenamesKeepTheTableSortedAndFindable) {
    // Names that move from one end of the table to the other and back.
    const char* const moves[][2] = {
        {"lindex", "!!first"}, {"!!first", "~~~last"}, {"~~~last", "middle_word"}, {"middle_word", "lindex"},
        {"puts", "zzz_puts"},  {"zzz_puts", "puts"},
    };
    // Each chain starts from the name the move before produced and ends at the original one, hence
    // ASSERT on the rename itself. In byte order "!" sorts before the letters and "~" after them,
    // so the entry travels to both ends of the table.
    for (const auto& move : moves) {
        ASSERT_EQ(eval(std::string("rename ") + move[0] + " " + move[1]), MOXEL_OK) << move[0];
        EXPECT_EQ(result(), "1");
        EXPECT_TRUE(table_sorted()) << move[1];
        EXPECT_EQ(moxelGetCommand(&interp, move[0]), nullptr) << move[0];
        ASSERT_NE(moxelGetCommand(&interp, move[1]), nullptr) << move[1];
    }
    // After four renames the command must still run its own handler, not that of a neighbour that
    // was shifted in the table.
    EXPECT_EQ(eval("lindex {a b c} 1"), MOXEL_OK);
    EXPECT_EQ(result(), "b");
    // A leading "::" on the new name is no part of it: the command stays reachable.
    ASSERT_EQ(eval("proc p {} { return pp }"), MOXEL_OK);
    ASSERT_EQ(eval("rename p ::q"), MOXEL_OK);
    EXPECT_EQ(eval("q"), MOXEL_OK);
    EXPECT_EQ(result(), "pp");
}

TEST_F(CmdManagement, RenameOntoATakenNameNamesIt) {
    ASSERT_EQ(eval("proc p {} {}"), MOXEL_OK);
    // Discards anything printed so far, so that the comparison below sees the rename message
    // alone.
    output();
    EXPECT_EQ(eval("rename p puts"), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(output(), "rename: Command 'puts' already exists at level 0 in root \n");
    // The refused rename must leave the old name in place.
    EXPECT_NE(moxelGetCommand(&interp, "p"), nullptr);
    // The message shows only while verbose or debug is on; the failure stays.
    g_verbose = 0;
    EXPECT_EQ(eval("rename no_such x"), MOXEL_ERROR);
    EXPECT_EQ(result(), "0");
    g_verbose = 1;
    EXPECT_EQ(output(), "");
}

TEST_F(CmdManagement, AliasOutlivesItsProcedureAndTheRecordGoesOnce) {
    ASSERT_EQ(eval("proc p {x} { return [+ $x 1] }"), MOXEL_OK);
    ASSERT_EQ(eval("alias q p"), MOXEL_OK);
    // Kept as a bare address. Once the last name is gone it serves only as a key to search the
    // table by and must not be dereferenced.
    void* record = moxelGetCommand(&interp, "p")->privdata;
    EXPECT_EQ(moxelGetCommand(&interp, "q")->privdata, record);
    EXPECT_EQ(moxelGetCommand(&interp, "q")->flags, moxelGetCommand(&interp, "p")->flags);
    ASSERT_EQ(eval("undef p"), MOXEL_OK);
    // The name p is gone, but the record is shared, so q still runs the body: 41 + 1 = 42.
    EXPECT_EQ(eval("q 41"), MOXEL_OK);
    EXPECT_EQ(result(), "42");
    // The last name takes the record with it (the sanitizer build sees a second free).
    ASSERT_EQ(eval("undef q"), MOXEL_OK);
    EXPECT_EQ(moxelCountCommandsByPrivdata(&interp, record), 0);
}

TEST_F(CmdManagement, ActiveProceduresAreAnsweredByTheirPlaceInTheChain) {
    ASSERT_EQ(eval("proc a {} { b }"), MOXEL_OK);
    ASSERT_EQ(eval("proc b {} { list [is_active a] [is_active b] [is_active ::b] [is_active c] }"), MOXEL_OK);
    EXPECT_EQ(eval("a"), MOXEL_OK);
    // Places count outward from the running procedure: b is 1, its caller a is 2, and "::b" means
    // the same as b. c is not in the chain and gives 0.
    EXPECT_EQ(result(), "2 1 1 0");
    // Once the call has returned nothing is active, and a null name is answered with 0 too.
    EXPECT_EQ(moxelIsProcActive(&interp, "a"), 0);
    EXPECT_EQ(moxelIsProcActive(&interp, nullptr), 0);
    // Called as ::a the frame still runs a.
    ASSERT_EQ(eval("proc selfish {} { undef selfish }"), MOXEL_OK);
    // A running procedure cannot remove itself, and calling it by its "::" name must not get round
    // that.
    EXPECT_EQ(eval("::selfish"), MOXEL_ERROR);
    EXPECT_NE(moxelGetCommand(&interp, "selfish"), nullptr);
}

TEST_F(CmdManagement, UndefGlobMayRemoveItselfAndTheRestKeepsRunning) {
    // The alias has to come first: after the next line it is the only name left through which a
    // script can reach undef.
    ASSERT_EQ(eval("alias keep_undef undef"), MOXEL_OK);
    ASSERT_EQ(eval("undef -glob undef"), MOXEL_OK);
    // With -glob the result lists the names removed, even when the command's own name is among
    // them.
    EXPECT_EQ(result(), "undef");
    EXPECT_EQ(moxelGetCommand(&interp, "undef"), nullptr);
    ASSERT_EQ(eval("proc x1 {} {}"), MOXEL_OK);
    EXPECT_EQ(eval("keep_undef x1"), MOXEL_OK);
    EXPECT_EQ(moxelGetCommand(&interp, "x1"), nullptr);
    // apply calls the handler itself, so the word's absence does not matter.
    EXPECT_EQ(eval("apply {{a b} {return [* $a $b]}} 6 7"), MOXEL_OK);
    EXPECT_EQ(result(), "42");
    // An empty list shows that x1 is gone and that apply left no procedure of its own behind.
    EXPECT_EQ(eval("procs"), MOXEL_OK);
    EXPECT_EQ(result(), "");
}

TEST_F(CmdManagement, ResultsNeverStandStale) {
    const char* const scripts[] = {
        "set r stale; procs no_such*",  "set r stale; commands no_such*", "set r stale; proc z {} {}; undef z",
        "set r stale; alias z2 puts",   "set r stale; const zc 1",        "set r stale; undef no_such -nocomplain",
    };
    // Each script first leaves "stale" as the result; a command with nothing to report must then
    // empty it rather than let the old text pass for its answer.
    for (const char* script : scripts) {
        EXPECT_EQ(eval(script), MOXEL_OK) << script;
        EXPECT_EQ(result(), "") << script;
    }
}

TEST_F(CmdManagement, ClearRemovesRecordsUnsetWouldReadOtherwise) {
    // Names that unset reads as an option or as an element of another variable.
    ASSERT_EQ(moxelSetVar(&interp, "-dash", "1"), 0);
    ASSERT_EQ(eval("set arr(1) kept"), MOXEL_OK);
    moxelVar* arr = moxelGetVar(&interp, "arr", 0);
    ASSERT_NE(arr, nullptr);
    // Protection makes clear pass over the array, so its element can still be inspected at the
    // end.
    arr->is_protected = 1;
    // A separate record whose whole name is "arr(1)", standing beside element 1 of arr. Removing
    // it by name through unset would hit the element instead.
    ASSERT_EQ(moxelSetConst(&interp, "arr(1)", "record", 0, 0), 0);
    // A stack record while no stack command exists.
    moxelVar* stack = moxelNewVarRecord("st", "<stack>", 0);
    ASSERT_NE(stack, nullptr);
    stack->type = VAR_STACK;
    moxelPushVar(root(), stack);
    ASSERT_EQ(eval("clear -list"), MOXEL_OK);
    std::string names = result();
    // All three must be both reported by -list and really gone from the root frame.
    for (const char* name : {"-dash", "arr(1)", "st"}) {
        EXPECT_NE(names.find(name), std::string::npos) << name;
        EXPECT_EQ(moxelFindVarInFrame(root(), name), nullptr) << name;
    }
    char* value = nullptr;
    // The array's own element still has its value, so clear removed the record and not what its
    // name seems to point to.
    EXPECT_EQ(moxelGetArrayElement(&interp, "arr", "1", &value, 0), 1);
    EXPECT_STREQ(value, "kept");
}

TEST_F(CmdManagement, ConstOverwriteRefusesContainersAndKeepsProtection) {
    moxelVar* stack = moxelNewVarRecord("st", "<stack>", 0);
    ASSERT_NE(stack, nullptr);
    stack->type = VAR_STACK;
    moxelPushVar(root(), stack);
    // Even with -nocomplain a stack is not overwritten; its record must keep its value.
    EXPECT_EQ(eval("const st 1 -nocomplain"), MOXEL_ERROR);
    EXPECT_STREQ(moxelFindVarInFrame(root(), "st")->value, "<stack>");
    ASSERT_EQ(eval("const pi 3 -nocomplain"), MOXEL_OK);
    moxelVar* pi = moxelGetVar(&interp, "pi", 0);
    EXPECT_STREQ(pi->value, "3");
    // Overwriting the value must not drop the protection, since that is what lets pi survive the
    // clear below. A constant made by const alone, such as left_const in the next test, does not
    // survive.
    EXPECT_EQ(pi->is_protected, 1);
    ASSERT_EQ(eval("clear"), MOXEL_OK);
    EXPECT_NE(moxelGetVar(&interp, "pi", 0), nullptr);
}

TEST_F(CmdManagement, RunClearsTheGlobalsThroughClearsHandler) {
    moxel_test::ScratchDir scratch{"moxel-cmd-management"};
    std::string path = scratch.file("script.tcl");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The script records what it finds: catch gives 1 when reading left_over fails, that is, when
    // the globals were cleared before the script began.
    fputs("set seen [catch {set left_over}]\n", f);
    fclose(f);
    // With the word clear renamed, run can only get the clearing done by calling the handler
    // directly.
    ASSERT_EQ(eval("set left_over 1; const left_const 2; rename clear gone"), MOXEL_OK);
    g_script_running = 0;
    EXPECT_EQ(eval("run " + path), MOXEL_OK);
    EXPECT_EQ(moxelGetVar(&interp, "left_const", 0), nullptr);
    moxelVar* seen = moxelGetVar(&interp, "seen", 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_STREQ(seen->value, "1");
    // The loaded script's text stays allocated after run. It is freed here and the pointer reset,
    // so that no later test meets a dangling one.
    free(g_loaded_script);
    g_loaded_script = nullptr;
    g_script_loaded = 0;
}

}  // namespace
