// The clipboard store: where it lives, that it is the user's alone, that processes share it, and
// that a text is replaced whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/clipboard.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Points the store at a scratch folder (as XDG_RUNTIME_DIR or as TMPDIR) and puts the
// environment back afterwards.
class ClipboardStore : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each starts with its own folder and
    // no stored text.
    moxel_test::ScratchDir dir{"moxel-clip"};
    std::string saved_runtime, saved_tmp;
    // An unset variable and an empty one are different states, so the strings alone could not
    // restore them.
    bool had_runtime = false, had_tmp = false;

    void SetUp() override {
        had_runtime = getenv("XDG_RUNTIME_DIR") != nullptr;
        had_tmp = getenv("TMPDIR") != nullptr;
        // Copied, because the setenv below may make the pointer from getenv invalid.
        if (had_runtime) saved_runtime = getenv("XDG_RUNTIME_DIR");
        if (had_tmp) saved_tmp = getenv("TMPDIR");
        // These tests are about the store on disk, so the in-memory one must be off.
        sys_clipboard_use_memory(false);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        // A failed ASSERT can leave a test with the store still open; closing here keeps that from
        // blocking the next one. It also runs when nothing is open.
        sys_clipboard_close();
        if (had_runtime) setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        if (had_tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    // Opens and closes around the read, so it must not be called while the store is open: it would
    // return "<closed>". The text is copied before the close, since afterwards it can no longer be
    // asked for.
    std::string text() {
        if (!sys_clipboard_open()) return "<closed>";
        const char* t = sys_clipboard_text();
        std::string s = t ? t : "<none>";
        sys_clipboard_close();
        return s;
    }
    // Closes on failure of the write too, so that a refused text does not leave the store locked.
    bool set(const std::string& s) {
        if (!sys_clipboard_open()) return false;
        bool ok = sys_clipboard_set_text(s.data(), s.size());
        sys_clipboard_close();
        return ok;
    }
};

TEST_F(ClipboardStore, LivesInAPrivateFolderUnderTheRuntimeFolder) {
    EXPECT_EQ(dir.path() + "/moxel", sys_clipboard_folder());
    EXPECT_EQ(0, sys_clipboard_format_count());
    EXPECT_EQ("<none>", text());
    ASSERT_TRUE(set("abc"));
    EXPECT_EQ(1, sys_clipboard_format_count());
    EXPECT_EQ("abc", text());
    struct stat st;
    ASSERT_EQ(0, stat((dir.path() + "/moxel").c_str(), &st));
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    ASSERT_EQ(0, stat((dir.path() + "/moxel/clipboard").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    ASSERT_TRUE(sys_clipboard_open());
    EXPECT_TRUE(sys_clipboard_empty());
    sys_clipboard_close();
    EXPECT_EQ(0, sys_clipboard_format_count());
    EXPECT_EQ("<none>", text());
}

TEST_F(ClipboardStore, WithoutARuntimeFolderTheTemporaryFolderHoldsIt) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir.c_str(), 1);
    // The temporary folder is commonly shared between users, and the user id in the name keeps
    // their stores apart.
    EXPECT_EQ(dir.path() + "/moxel-" + std::to_string(geteuid()), sys_clipboard_folder());
    ASSERT_TRUE(set("in tmp"));
    EXPECT_EQ("in tmp", text());
    // A runtime folder that does not exist is passed over too.
    setenv("XDG_RUNTIME_DIR", dir.file("missing").c_str(), 1);
    // Finding the earlier text shows that the same folder under TMPDIR is used, not a new one.
    EXPECT_EQ("in tmp", text());
}

TEST_F(ClipboardStore, AFolderThatIsALinkIsRefused) {
    moxel_test::ScratchDir elsewhere("moxel-clip-other");
    ASSERT_EQ(0, symlink(elsewhere.c_str(), dir.file("moxel").c_str()));
    // Without this the store could fall back to the temporary folder, and the refusal of the link
    // would not show.
    setenv("TMPDIR", dir.file("no-such-folder").c_str(), 1);
    EXPECT_EQ("", sys_clipboard_folder());
    EXPECT_FALSE(sys_clipboard_open());
    EXPECT_EQ(0, sys_clipboard_format_count());
}

TEST_F(ClipboardStore, AFolderOpenToOthersIsMadePrivate) {
    ASSERT_EQ(0, mkdir(dir.file("moxel").c_str(), 0777));
    // mkdir applies the umask, which with 022 would leave 0755; chmod sets the wide permissions
    // exactly.
    chmod(dir.file("moxel").c_str(), 0777);
    ASSERT_TRUE(set("x"));
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("moxel").c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

TEST_F(ClipboardStore, ProcessesShareIt) {
    ASSERT_TRUE(set("from the parent"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels as the exit status.
        bool ok = text() == "from the parent" && set("from the child");
        // _exit skips destructors and exit handlers; a normal return would have the child run the
        // fixture's clean-up on the parent's folder.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ("from the child", text());
}

TEST_F(ClipboardStore, OnlyOneProcessHasItOpen) {
    ASSERT_TRUE(sys_clipboard_open());
    EXPECT_FALSE(sys_clipboard_open());  // not twice here either
    sys_clipboard_close();
    // Another process holds it open: opening here waits its second, then gives up.
    int ready[2], done[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(done));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports whether it got the store, then blocks on the second pipe while holding
        // it. It never closes the store itself: the end of the process must release it.
        char c = sys_clipboard_open() ? 'y' : 'n';
        ssize_t w = write(ready[1], &c, 1);
        ssize_t r = read(done[0], &c, 1);  // until the parent is through
        _exit(w == 1 && r >= 0 ? 0 : 1);
    }
    char c = 0;
    // Waiting for this byte makes sure that the child already holds the store before the parent
    // tries.
    ASSERT_EQ(1, read(ready[0], &c, 1));
    ASSERT_EQ('y', c);
    EXPECT_FALSE(sys_clipboard_open());
    ASSERT_EQ(1, write(done[1], "x", 1));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    EXPECT_TRUE(sys_clipboard_open());  // the child's end let it go
    sys_clipboard_close();
}

TEST_F(ClipboardStore, TextStopsAtANulByteAndLongTextsRoundTrip) {
    // The length is given because a constructor from the bare literal would stop at the NUL and
    // the case would test nothing.
    std::string with_nul("ab\0cd", 5);
    ASSERT_TRUE(set(with_nul));
    EXPECT_EQ("ab", text());
    // 3 << 20 is 3,145,728 bytes; the line end inside shows that the text is not handled line by
    // line.
    std::string big(3 << 20, 'q');
    big[12345] = '\n';
    ASSERT_TRUE(set(big));
    EXPECT_EQ(big, text());
    // Changes only while open.
    EXPECT_FALSE(sys_clipboard_set_text("x", 1));
    // Emptying and reading need an open store as well; after set and text have closed it, both are
    // refused.
    EXPECT_FALSE(sys_clipboard_empty());
    EXPECT_EQ(nullptr, sys_clipboard_text());
}

}  // namespace
