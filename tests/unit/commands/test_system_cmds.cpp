// The system commands with the facts of the machine put in by the test (elevation, the user, the
// network), and raw writes into variables' value texts.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../platform/stream_capture.h"
#include "commands/system_cmds.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/live_blocks.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/system.h"
#include "platform/system_info.h"
#include "tests/unit/interp_fixture.h"

namespace {

// The fakes below take no context argument, so the tests hand them their answers, and read back
// what they received, through these globals.
std::vector<std::string> g_restart_words;
bool g_restart_answer = false;
bool g_elevated = false;
std::string g_user;

bool fake_elevated() { return g_elevated; }
// Starts nothing: it records the words it was handed and gives the answer the test chose.
bool fake_restart(int argc, char** argv) {
    g_restart_words.assign(argv, argv + argc);
    return g_restart_answer;
}
// Fails for an empty name and for a buffer without room for the ending zero: a name of 300
// characters needs a size of at least 301. Nothing is written on failure.
bool fake_user(char* out, size_t size) {
    if (g_user.empty() || g_user.size() >= size) return false;
    memcpy(out, g_user.c_str(), g_user.size() + 1);
    return true;
}

class SystemCommands : public moxel_test::InterpFixture {
protected:
    void SetUp() override {
        keep(g_verbose, 1);
        InterpFixture::SetUp();
    }
    // The replaced facts and the simulated network loss outlive a single test, so they are undone
    // here, which gtest also runs after an ASSERT has ended the test early.
    void TearDown() override {
        moxelResetSystemFacts();
        sys_network_simulate_missing(false);
        InterpFixture::TearDown();
    }
    // Calls a command's handler directly, found by the first word, with all the words as its
    // arguments. The base class's run is hidden by this one and needs its qualified name.
    int run(std::vector<std::string> words) {
        moxelCmd* cmd = moxelGetCommand(&interp, words[0].c_str());
        // Item words (info's) reach the hostname handler directly.
        return InterpFixture::run(cmd ? cmd->handler : moxelCommandHostname, std::move(words));
    }
};

TEST_F(SystemCommands, ElevationFactsComeFromOneCallEach) {
    g_system_facts.is_elevated = fake_elevated;
    g_system_facts.is_admin = fake_elevated;
    g_system_facts.restart_elevated = fake_restart;
    // Both commands are asked under both answers, so a fixed or remembered result would fail one
    // of the passes.
    for (bool elevated : {false, true}) {
        g_elevated = elevated;
        EXPECT_EQ(run({"is_elevated"}), MOXEL_OK);
        EXPECT_EQ(result(), elevated ? "1" : "0");
        EXPECT_EQ(run({"is_admin"}), MOXEL_OK);
        EXPECT_EQ(result(), elevated ? "1" : "0");
    }
    // Without arguments the elevated program runs the same script; with them, those.
    char saved[sizeof g_script_name];
    // The script name is a global buffer, so the whole of it is saved here and put back at the end
    // of the test.
    memcpy(saved, g_script_name, sizeof saved);
    strcpy(g_script_name, "job.tcl");
    g_restart_answer = true;
    EXPECT_EQ(run({"elevate"}), MOXEL_OK);
    EXPECT_EQ(result(), "1");
    EXPECT_EQ(g_restart_words, (std::vector<std::string>{"elevate", "job.tcl"}));
    g_restart_answer = false;
    // A refused restart is an ordinary answer: the status is still MOXEL_OK and the result is "0".
    // "x y" has to arrive as one word.
    EXPECT_EQ(run({"elevate", "other.tcl", "x y"}), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    EXPECT_EQ(g_restart_words, (std::vector<std::string>{"elevate", "other.tcl", "x y"}));
    // With no script name and no arguments, only the command word is passed on, not an empty
    // second word.
    g_script_name[0] = 0;
    EXPECT_EQ(run({"elevate"}), MOXEL_OK);
    EXPECT_EQ(g_restart_words, (std::vector<std::string>{"elevate"}));
    memcpy(g_script_name, saved, sizeof saved);
}

TEST_F(SystemCommands, UsernameOfAnyLength) {
    g_system_facts.user_name = fake_user;
    // The fake refuses a buffer under 301 bytes, so the command gets this name only by offering a
    // larger one.
    g_user = std::string(300, 'u');
    EXPECT_EQ(run({"username"}), MOXEL_OK);
    EXPECT_EQ(result(), g_user);
    g_user = "short";
    EXPECT_EQ(run({"username"}), MOXEL_OK);
    EXPECT_EQ(result(), "short");
    // A failure says nothing and leaves no earlier result standing.
    g_user.clear();
    // Capturing starts just before the failing call, so the text checked below belongs to that
    // call alone.
    capture::pipe_stream out;
    EXPECT_EQ(run({"username"}), MOXEL_ERROR);
    EXPECT_EQ(result(), "");
    EXPECT_EQ(out.text(), "");
}

TEST_F(SystemCommands, NetworkItemsWithoutANetwork) {
    sys_network_simulate_missing(true);
    // Counting still succeeds without a network and answers 0; the items below report an error
    // instead.
    EXPECT_EQ(run({"adapter_count"}), MOXEL_OK);
    EXPECT_EQ(result(), "0");
    capture::pipe_stream out;
    for (const char* item : {"hostname", "ip_address", "domain"}) {
        // A result is planted first, so an empty one afterwards shows that the handler cleared it.
        moxelSetResult(&interp, "stale", 0);
        EXPECT_EQ(run({item, "3"}), MOXEL_ERROR) << item;
        EXPECT_EQ(result(), "") << item;
        // The item's name is part of the text searched for, so one item's message cannot satisfy
        // the check for another.
        EXPECT_NE(out.text().find(std::string("info ") + item + ": Failed for adapter #1 at level 0 in root"),
                  std::string::npos)
            << item;
    }
}

TEST_F(SystemCommands, NetworkItemsNeverLeaveAStaleResult) {
    // What follows asks the real machine, and "adapter_index" with "0" needs at least one adapter.
    if (get_adapter_count() < 1) GTEST_SKIP() << "no network adapter here";
    // Words that name no text of the adapter answer the empty text.
    for (const char* item : {"primary_wins", "secondary_wins", "dhcp_server"}) {
        moxelSetResult(&interp, "stale", 0);
        EXPECT_EQ(run({item}), MOXEL_OK) << item;
        EXPECT_EQ(result(), "") << item;
    }
    EXPECT_EQ(run({"hostname", "999"}), MOXEL_OK);  // the host name needs no adapter
    char host[256];
    ASSERT_TRUE(sys_host_name(host, sizeof host));
    EXPECT_EQ(result(), host);
    EXPECT_EQ(run({"adapter_index", "0"}), MOXEL_OK);
    EXPECT_FALSE(result().empty());
}

TEST_F(SystemCommands, RawWritesIntoAValueTextKeepTheVariableRight) {
    ASSERT_EQ(moxelSetVar(&interp, "x", "hello world"), 0);
    moxelVar* x = moxelGetVar(&interp, "x", -1);
    // The commands take addresses as decimal words. Both stay valid only while x keeps its value
    // buffer, so nothing below may assign to x; "set x" with one argument only reads it.
    std::string at = std::to_string(reinterpret_cast<uintptr_t>(x->value));
    std::string mid = std::to_string(reinterpret_cast<uintptr_t>(x->value) + 5);
    EXPECT_EQ(run({"memset", at, "H", "1"}), MOXEL_OK);
    EXPECT_EQ(run({"memset", mid, "", "1"}), MOXEL_OK);  // a zero byte ends the text there
    // The text went from "hello world" to "Hello", its space at offset 5 overwritten by the zero.
    // A length remembered from before the write would answer 11.
    ASSERT_EQ(moxelEval(&interp, "string length $x", 0), MOXEL_OK);
    EXPECT_EQ(result(), "5");
    ASSERT_EQ(moxelEval(&interp, "set x", 0), MOXEL_OK);
    EXPECT_EQ(result(), "Hello");
    // memcpy from a block into the value, and not one byte past its text.
    ASSERT_EQ(run({"malloc", "4"}), MOXEL_OK);
    std::string block = result();
    EXPECT_EQ(run({"memset", block, "J", "4"}), MOXEL_OK);
    // Two of the block's four J bytes replace "He", which leaves "JJllo".
    EXPECT_EQ(run({"memcpy", at, block, "2"}), MOXEL_OK);
    ASSERT_EQ(moxelEval(&interp, "set x", 0), MOXEL_OK);
    EXPECT_EQ(result(), "JJllo");
    capture::pipe_stream out;
    // The text is now 5 characters long, so 6 bytes would reach its ending zero. The limit follows
    // the current text, not the 11 characters first stored. Six bytes are also more than the
    // source block holds, so the memset below tests the limit of the text by itself.
    EXPECT_EQ(run({"memcpy", at, block, "6"}), MOXEL_ERROR);
    EXPECT_EQ(run({"memset", at, "A", "6"}), MOXEL_ERROR);
    // Counted while the block is still live, so freeing it must lower the count by exactly one.
    size_t blocks = moxelLiveBlockCount();
    EXPECT_EQ(run({"free", block}), MOXEL_OK);
    EXPECT_EQ(moxelLiveBlockCount(), blocks - 1);
}

}  // namespace
