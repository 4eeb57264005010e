// The file system stand-ins that change things: deleting, copying and moving without loss, the
// last error they keep, the order of a directory search, and the status record.
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "tests/unit/scratch_dir.h"

namespace {

class FsOps : public ::testing::Test {
protected:
    void TearDown() override { fs_reload_drives(nullptr); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string make(const std::string& name, const std::string& text = "x") {
        std::string p = path(name);
        moxel_test::write_bytes(p, text);
        return p;
    }
    std::string read(const std::string& p) { return moxel_test::read_bytes(p); }
    std::vector<std::string> names(const std::string& pattern) {
        std::vector<std::string> out;
        fs_find_data d;
        fs_find* s = fs_find_first(pattern.c_str(), &d);
        if (!s) return out;
        do out.push_back(d.name);
        while (fs_find_next(s, &d));
        fs_find_close(s);
        return out;
    }
    // Only the copy's own scratch names would show up here.
    bool no_scratch_left() { return names(path(".moxel-copy-*")).empty(); }

    moxel_test::ScratchDir scratch{"moxel-fs-ops"};
    std::string dir = scratch.path();
};

TEST_F(FsOps, SearchesComeInNtfsOrder) {
    for (const char* n : {"b.txt", "A.txt", "_x", "a.TXT", "C", "10", "9"}) make(n);
    // "." and ".." come too, as on Windows.
    EXPECT_EQ((std::vector<std::string>{".", "..", "10", "9", "A.txt", "a.TXT", "b.txt", "C", "_x"}), names(path("*")));
}

TEST_F(FsOps, DeletingRefusesReadOnlyFilesAndFoldersWithError5) {
    std::string ro = make("ro.txt");
    chmod(ro.c_str(), 0444);
    EXPECT_EQ(0, fs_delete_file(ro.c_str()));
    EXPECT_EQ(5u, get_last_error());
    EXPECT_EQ("x", read(ro));
    EXPECT_EQ(0, fs_delete_file(dir.c_str()));
    EXPECT_EQ(5u, get_last_error());
    EXPECT_EQ(0, fs_delete_file(path("missing").c_str()));
    EXPECT_EQ(2u, get_last_error());
    // A link goes, its target stays.
    std::string target = make("target.txt", "kept");
    ASSERT_EQ(0, symlink(target.c_str(), path("link").c_str()));
    EXPECT_EQ(1, fs_delete_file(path("link").c_str()));
    EXPECT_EQ("kept", read(target));
    // Folders: only empty ones, never read-only ones.
    ASSERT_EQ(1, fs_make_dir(path("sub").c_str()));
    make("sub/f");
    EXPECT_EQ(0, fs_remove_dir(path("sub").c_str()));
    EXPECT_EQ(145u, get_last_error());  // not empty
    ASSERT_EQ(1, fs_make_dir(path("locked").c_str()));
    chmod(path("locked").c_str(), 0555);
    EXPECT_EQ(0, fs_remove_dir(path("locked").c_str()));
    EXPECT_EQ(5u, get_last_error());
    EXPECT_EQ(0, fs_remove_dir(target.c_str()));
}

TEST_F(FsOps, CopiesKeepModeAndTimesAndNeverLoseATarget) {
    std::string src = make("src.txt", "new bytes");
    chmod(src.c_str(), 0640);
    struct timeval times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(0, utimes(src.c_str(), times));
    EXPECT_EQ(1, fs_copy_file(src.c_str(), path("copy.txt").c_str(), 1));
    struct stat st;
    ASSERT_EQ(0, stat(path("copy.txt").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(1234567890, st.st_mtime);
    EXPECT_EQ("new bytes", read(path("copy.txt")));

    // Refusals leave the target exactly as it was.
    std::string old = make("old.txt", "old bytes");
    EXPECT_EQ(0, fs_copy_file(src.c_str(), old.c_str(), 1));
    EXPECT_EQ(183u, get_last_error());
    chmod(old.c_str(), 0444);
    EXPECT_EQ(0, fs_copy_file(src.c_str(), old.c_str(), 0));
    EXPECT_EQ(5u, get_last_error());
    EXPECT_EQ("old bytes", read(old));
    chmod(old.c_str(), 0644);
    ASSERT_EQ(0, mkfifo(path("pipe").c_str(), 0644));
    EXPECT_EQ(0, fs_copy_file(path("pipe").c_str(), old.c_str(), 0));  // would block forever
    EXPECT_EQ(0, fs_copy_file(dir.c_str(), old.c_str(), 0));
    EXPECT_EQ(0, fs_copy_file(path("missing").c_str(), old.c_str(), 0));
    EXPECT_EQ(0, fs_copy_file(old.c_str(), old.c_str(), 0));  // onto itself
    EXPECT_EQ("old bytes", read(old));
    EXPECT_TRUE(no_scratch_left());

    // Replacing: the whole new text, at once.
    EXPECT_EQ(1, fs_copy_file(src.c_str(), old.c_str(), 0));
    EXPECT_EQ("new bytes", read(old));
    // A folder that cannot take the scratch file: the copy fails and leaves nothing behind.
    EXPECT_EQ(0, fs_copy_file(src.c_str(), "/proc/moxel-copy-test", 0));
    EXPECT_TRUE(no_scratch_left());
}

TEST_F(FsOps, MovesAcrossFileSystemsCopyThenDelete) {
    // /dev/shm is another file system than the scratch folder on most machines.
    struct stat a, b;
    if (stat(dir.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev || access("/dev/shm", W_OK))
        GTEST_SKIP() << "no second writable file system";
    std::string far = std::string("/dev/shm/moxel-move-") + std::to_string(getpid());
    struct removed_at_end {
        std::string p;
        ~removed_at_end() { unlink(p.c_str()); }
    } cleanup{far};
    std::string src = make("move.txt", "moving");
    chmod(src.c_str(), 0600);
    ASSERT_EQ(1, fs_move(src.c_str(), far.c_str()));
    EXPECT_EQ("<missing>", read(src));
    EXPECT_EQ("moving", read(far));
    struct stat st;
    ASSERT_EQ(0, stat(far.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    // Back onto an existing name: refused, both kept.
    std::string here = make("here.txt", "here");
    EXPECT_EQ(0, fs_move(far.c_str(), here.c_str()));
    EXPECT_EQ(183u, get_last_error());
    EXPECT_EQ("here", read(here));
    EXPECT_EQ("moving", read(far));
    // A target the copy cannot be written to: the source stays.
    EXPECT_EQ(0, fs_move(far.c_str(), "/proc/moxel-move-test"));
    EXPECT_EQ("moving", read(far));
}

TEST_F(FsOps, StatusRecordsAndAccess) {
    std::string f = make("s.txt", "12345");
    struct timeval times[2] = {{1000000000, 0}, {4102444800LL, 0}};  // 2100: past 32 bits
    ASSERT_EQ(0, utimes(f.c_str(), times));
    fs_status st;
    ASSERT_EQ(1, fs_status_of(f.c_str(), &st));
    EXPECT_EQ(5, st.size);
    EXPECT_EQ(4102444800LL, st.write_time);
    EXPECT_EQ(1000000000, st.access_time);
    EXPECT_EQ(1u, st.links);
    EXPECT_EQ(static_cast<int64_t>(getuid()), st.uid);
    EXPECT_TRUE(S_ISREG(st.mode));
    EXPECT_EQ(0, fs_status_of(path("missing").c_str(), &st));
    EXPECT_EQ(1, fs_may_access(f.c_str(), 0));
    EXPECT_EQ(1, fs_may_access(f.c_str(), 1));
    chmod(f.c_str(), 0444);
    EXPECT_EQ(0, fs_may_access(f.c_str(), 1));  // read-only for root too
    EXPECT_EQ(0, fs_may_access(path("missing").c_str(), 0));
}

TEST_F(FsOps, TheDriveOfAPathIsItsLongestMountedRoot) {
    std::string mounts = make("mounts",
                              "/dev/loop0 /mnt/data ext4 rw 0 0\n"
                              "/dev/loop0 /mnt/data/inner ext4 rw 0 0\n"
                              "server:/x /net nfs rw 0 0\n");
    // Block devices are looked up for real: use a device the machine has.
    struct stat st;
    if (stat("/dev/loop0", &st) != 0 || !S_ISBLK(st.st_mode)) GTEST_SKIP() << "no /dev/loop0";
    fs_reload_drives(mounts.c_str());
    EXPECT_EQ('C', fs_drive_letter_of("/tmp/x"));
    EXPECT_EQ('D', fs_drive_letter_of("/mnt/data/file"));
    EXPECT_EQ('E', fs_drive_letter_of("/mnt/data/inner/file"));
    EXPECT_EQ('C', fs_drive_letter_of("/mnt/database"));  // not inside /mnt/data
    EXPECT_EQ('F', fs_drive_letter_of("/net"));
}

TEST_F(FsOps, TheCurrentFolder) {
    char before[4096];
    ASSERT_NE(nullptr, getcwd(before, sizeof before));
    EXPECT_EQ(1, fs_change_dir(dir.c_str()));
    char now[FS_MAX_PATH + 1];
    EXPECT_EQ(dir.size(), fs_current_dir(now, sizeof now));
    EXPECT_EQ(dir, now);
    EXPECT_EQ(0u, fs_current_dir(now, 3));  // never cut
    EXPECT_EQ(1, fs_change_dir("C:"));       // drive C is the root
    EXPECT_EQ(1u, fs_current_dir(now, sizeof now));
    EXPECT_EQ(0, fs_change_dir(path("missing").c_str()));
    EXPECT_EQ(2u, get_last_error());
    ASSERT_EQ(0, chdir(before));
}

}  // namespace
