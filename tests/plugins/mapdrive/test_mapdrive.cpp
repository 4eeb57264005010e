// mapdrive's words over a stand-in mount call that records what it was asked: the letter, the
// remote, the credentials (handed to the call, nowhere else) and the force flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/network.h"
#include "platform/filesystem.h"
#include "plugins/mapdrive/mapdrive_words.h"

namespace {

// Drives mapdrive_answer with lists of words and checks both the text it answers and the mount
// requests it makes. The fixture puts a recording function in place of the mount call, so each
// request lands in g_calls, while g_busy and g_answer decide what that function returns. All three
// are globals because the replacement is a plain function with no object behind it. SetUp clears
// them before each test; a test that runs the command several times clears g_calls itself, so that
// counts and indexes speak of the latest run.
struct call {
    char letter;
    std::string remote, user, password;
    bool has_remote, has_user, has_password, force;
};
std::vector<call> g_calls;
std::string g_busy;  // letters the stand-in refuses as already in use (85)
int g_answer = 0;

int fake_mount(char letter, const char* remote, const char* user, const char* password, bool force) {
    // NULL is stored as empty text plus a false flag, so a credential that was not passed can be
    // told from one passed empty.
    g_calls.push_back({letter, remote ? remote : "", user ? user : "", password ? password : "", remote != nullptr,
                       user != nullptr, password != nullptr, force});
    // The request is recorded before it is refused, so a busy letter still counts as a call.
    if (g_busy.find(letter) != std::string::npos) return 85;
    return g_answer;
}

std::string run(std::vector<std::string> words) {
    words.insert(words.begin(), "mapdrive");
    std::vector<char*> argv;
    // The pointers lead into the strings' own buffers, so they are taken only after the insert
    // above, which moves the strings.
    for (auto& w : words) argv.push_back(w.data());
    return mapdrive_answer(static_cast<int>(argv.size()), argv.data());
}

// The first letter from E: on that the drive table leaves free.
char first_unmapped(char from) {
    char root[4096];
    // The table is asked for the upper-case letter but the lower-case one is returned, the form
    // the mount call receives: 'e' asks for 'E'.
    for (char c = from; c <= 'z'; c++)
        if (!fs_drive_root(static_cast<char>(c - 'a' + 'A'), root, sizeof root)) return c;
    return 0;
}

class MapDrive : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_busy.clear();
        g_answer = 0;
        net_drive_connect_replace(fake_mount);
    }
    void TearDown() override { net_drive_connect_replace(nullptr); }
};

TEST_F(MapDrive, ALetterGetsTheShareAndOnlyTheCredentialsGiven) {
    struct row {
        std::vector<std::string> words;
        std::string user, password;
        bool has_user, has_password;
    } rows[] = {
        {{"x:", "\\\\server\\share"}, "", "", false, false},
        {{"x:", "\\\\server\\share", "-user", "bob"}, "bob", "", true, false},
        {{"x:", "\\\\server\\share", "-pass", "secret", "-user", "bob", "-persistent", "-prompt"}, "bob", "secret", true, true},
        {{"x:", "\\\\server\\share", "-pass", "secret"}, "", "", false, false},  // no password without a user
    };
    for (const row& r : rows) {
        g_calls.clear();
        EXPECT_EQ(run(r.words), "1");
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].letter, 'x');
        EXPECT_EQ(g_calls[0].remote, "//server/share");
        EXPECT_EQ(g_calls[0].has_user, r.has_user);
        EXPECT_EQ(g_calls[0].user, r.user);
        EXPECT_EQ(g_calls[0].has_password, r.has_password);
        EXPECT_EQ(g_calls[0].password, r.password);
        EXPECT_FALSE(g_calls[0].force);
    }
    // A nonzero result from the mount call turns the answer into "0".
    g_answer = 1326;
    EXPECT_EQ(run({"x:", "\\\\server\\share", "-user", "bob", "-pass", "wrong"}), "0");
}

TEST_F(MapDrive, StarTakesTheFirstLetterTheDriveTableLeavesFree) {
    char first = first_unmapped('e');
    ASSERT_NE(first, 0);
    EXPECT_EQ(run({"*", "//server/share"}), std::string(1, first) + ":");
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].letter, first);

    // A letter in use goes on to the next free one.
    g_calls.clear();
    g_busy = std::string(1, first);
    char second = first_unmapped(static_cast<char>(first + 1));
    EXPECT_EQ(run({"*", "//server/share"}), std::string(1, second) + ":");
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].letter, second);

    // A logon failure ends the search at once, with no letter.
    g_calls.clear();
    g_busy.clear();
    g_answer = 1326;
    EXPECT_EQ(run({"*", "//server/share", "-user", "bob"}), "");
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(MapDrive, DeleteDisconnectsWithOrWithoutForce) {
    EXPECT_EQ(run({"x:", "-delete", "-force"}), "1");
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].letter, 'x');
    // A disconnect goes through the same mount call, told apart by its NULL remote.
    EXPECT_FALSE(g_calls[0].has_remote);
    EXPECT_TRUE(g_calls[0].force);
    g_calls.clear();
    g_answer = 2250;
    EXPECT_EQ(run({"y:", "//server/share", "-delete"}), "0");
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_FALSE(g_calls[0].force);
}

TEST_F(MapDrive, MissingShareOrLetterCallsNothing) {
    EXPECT_EQ(run({"x:"}), "0");
    EXPECT_EQ(run({"", "//server/share"}), "0");
    // With a star the answer is a drive letter, so failure is empty text and not "0".
    EXPECT_EQ(run({"*"}), "");
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
