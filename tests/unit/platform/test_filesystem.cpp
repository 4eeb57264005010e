/*
 * Runs the platform layer's path, drive, search and file calls on real files and compares the
 * results with Windows rules. Two fixtures own a scratch folder each, write files into it and
 * collect search results, one as a set and the other in order. Drive tests load a mount table they
 * wrote themselves; since that table outlives a test, both fixtures reset it in TearDown. Tests
 * that change the current folder or a signal handler put it back before they end. The last error
 * is read straight after the failing call, before another call can change it.
 */
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "tests/unit/scratch_dir.h"

namespace {

class FsDir : public ::testing::Test {
   protected:
    // Runs after a failed test too, so a test's own mount table cannot give later tests wrong
    // drive letters.
    void TearDown() override { fs_reload_drives(nullptr); }
    std::string make(const std::string& name, const char* text = "x") {
        std::string p = dir + "/" + name;
        moxel_test::write_bytes(p, text);
        return p;
    }
    // Gathers matches regardless of their order. fs_find_first already fills d with the first
    // match, hence the do-while; a null search means no match and there is nothing to close.
    std::set<std::string> names(const std::string& pattern) {
        std::set<std::string> out;
        fs_find_data d;
        fs_find* s = fs_find_first(pattern.c_str(), &d);
        if (!s) return out;
        do out.insert(d.name);
        while (fs_find_next(s, &d));
        fs_find_close(s);
        return out;
    }
    moxel_test::ScratchDir scratch{"moxel-fs"};
    // Must stay declared after scratch: members are initialised in order of declaration, and this
    // one reads the scratch path.
    std::string dir = scratch.path();
};

}  // namespace

// The attributes are derived from the name and mode: a leading dot gives hidden, a mode without
// write permission gives read-only, and a folder carries the directory flag without archive.
TEST_F(FsDir, AttributesAreSynthesised) {
    std::string f = make("plain.txt", "hello");
    std::string h = make(".hidden");
    std::string ro = make("locked.txt");
    chmod(ro.c_str(), 0444);
    EXPECT_EQ(fs_get_attributes(f.c_str()), FS_ATTR_ARCHIVE);
    EXPECT_EQ(fs_get_attributes(h.c_str()), FS_ATTR_ARCHIVE | FS_ATTR_HIDDEN);
    EXPECT_EQ(fs_get_attributes(ro.c_str()), FS_ATTR_ARCHIVE | FS_ATTR_READONLY);
    EXPECT_EQ(fs_get_attributes(dir.c_str()), FS_ATTR_DIRECTORY);
    EXPECT_EQ(fs_get_attributes((dir + "/missing").c_str()), FS_INVALID_ATTRIBUTES);
    fs_find_data d;
    ASSERT_EQ(fs_stat(f.c_str(), &d), 1);
    EXPECT_EQ(d.size, 5);
    EXPECT_STREQ(d.name, "plain.txt");
    EXPECT_STREQ(d.short_name, "plain.txt");
    EXPECT_GT(d.creation_time, 0);
    // One second of slack, since the two times need not agree exactly for a file just written.
    EXPECT_LE(d.creation_time, d.write_time + 1);
}

TEST_F(FsDir, SearchMatchesWildcardsIgnoringCase) {
    make("Alpha.TXT");
    make("beta.txt");
    make("gamma.dat");
    make("noext");
    EXPECT_EQ(names(dir + "/*.txt"), (std::set<std::string>{"Alpha.TXT", "beta.txt"}));
    EXPECT_EQ(names(dir + "/?ETA.*"), (std::set<std::string>{"beta.txt"}));
    // As on Windows, *.* also takes names without a dot, such as noext, and the entries "." and
    // "..".
    EXPECT_EQ(names(dir + "/*.*"), (std::set<std::string>{".", "..", "Alpha.TXT", "beta.txt", "gamma.dat", "noext"}));
    EXPECT_EQ(names(dir + "\\gamma.dat"), (std::set<std::string>{"gamma.dat"}));
    fs_find_data d;
    EXPECT_EQ(fs_find_first((dir + "/*.zip").c_str(), &d), nullptr);
    // A path ending in a slash leaves no name to search for, so it finds nothing instead of
    // listing the folder.
    EXPECT_EQ(fs_find_first((dir + "/").c_str(), &d), nullptr);
    EXPECT_EQ(fs_find_first(("/" + std::string(300, 'a')).c_str(), &d), nullptr);
}

// The pattern has to cover the whole name: *.txt fails on a.txt.gz. A question mark needs exactly
// one character, so a?c fails on ac, while a star may stand for nothing.
TEST(Filesystem, WildcardMatch) {
    struct {
        const char *pattern, *name;
        int match;
    } cases[] = {{"*", "", 1},          {"*.*", "noext", 1},   {"*.TXT", "a.txt", 1}, {"a?c", "abc", 1},
                 {"a?c", "ac", 0},       {"*b*", "abc", 1},    {"*.txt", "a.txt.gz", 0}, {"a*b*c", "aXbYbZc", 1},
                 {"abc", "abcd", 0},     {"", "", 1}};
    for (const auto& c : cases) EXPECT_EQ(fs_wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FsDir, FullPaths) {
    char out[300];
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char real[4096];
    // The scratch path may lead through a symbolic link, so relative results are compared with the
    // resolved folder.
    ASSERT_NE(realpath(".", real), nullptr);
    EXPECT_GT(fs_full_path("a/./b/../c", out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), std::string(real) + "/a/c");
    EXPECT_GT(fs_full_path("sub\\file.txt", out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), std::string(real) + "/sub/file.txt");
    // Back to the old folder before the checks that do not depend on it, because the current
    // folder belongs to the whole process.
    ASSERT_EQ(chdir(cwd), 0);
    // A ".." at the root stays at the root, so "/x/../../y/" becomes "/y/". The closing slash is
    // kept here, and the result is the length without the terminator: 3.
    EXPECT_EQ(fs_full_path("/x/../../y/", out, sizeof out), 3u);
    EXPECT_STREQ(out, "/y/");
    EXPECT_EQ(fs_full_path("/", out, sizeof out), 1u);
    EXPECT_STREQ(out, "/");
    EXPECT_GT(fs_full_path("C:\\tmp\\x", out, sizeof out), 0u);
    EXPECT_STREQ(out, "/tmp/x");
    EXPECT_EQ(fs_full_path("/abcdef", out, 4), 0u);  // never cut
    EXPECT_STREQ(out, "");
    EXPECT_EQ(fs_full_path("", out, sizeof out), 0u);
}

TEST_F(FsDir, DriveTable) {
    // The root becomes C; proc and tmpfs get no letter; the two network mounts take D and E in
    // table order. \040 is the table's octal escape for a space.
    std::string mounts = make("mounts",
                              "/dev/root / ext4 rw 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "server:/export /mnt/net\\040share nfs4 rw 0 0\n"
                              "//host/share /mnt/smb cifs rw 0 0\n"
                              "tmpfs /tmp tmpfs rw 0 0\n");
    fs_reload_drives(mounts.c_str());
    char out[300];
    EXPECT_EQ(fs_drive_root('c', out, sizeof out), 1);
    EXPECT_STREQ(out, "/");
    EXPECT_EQ(fs_drive_type('C'), FS_DRIVE_FIXED);
    EXPECT_EQ(fs_drive_root('D', out, sizeof out), 1);
    EXPECT_STREQ(out, "/mnt/net share");
    EXPECT_EQ(fs_drive_type('D'), FS_DRIVE_REMOTE);
    EXPECT_EQ(fs_drive_type('E'), FS_DRIVE_REMOTE);
    EXPECT_EQ(fs_drive_type('F'), FS_DRIVE_NO_ROOT);
    EXPECT_EQ(fs_drive_root('F', out, sizeof out), 0);
    EXPECT_EQ(fs_drive_type('1'), FS_DRIVE_NO_ROOT);
    EXPECT_EQ(fs_map_drive_path("D:\\a\\b", out, sizeof out), 1);
    EXPECT_STREQ(out, "/mnt/net share/a/b");
    // A bare drive gives its root without a closing slash.
    EXPECT_EQ(fs_map_drive_path("E:", out, sizeof out), 1);
    EXPECT_STREQ(out, "/mnt/smb");
    EXPECT_EQ(fs_map_drive_path("c:\\", out, sizeof out), 1);
    EXPECT_STREQ(out, "/");
    // A letter with no drive fails, whereas a path without a letter passes through unchanged.
    EXPECT_EQ(fs_map_drive_path("F:\\x", out, sizeof out), 0);
    EXPECT_EQ(fs_map_drive_path("rel/x", out, sizeof out), 1);
    EXPECT_STREQ(out, "rel/x");
}

TEST_F(FsDir, DiskGeometryMoveAndMakeDir) {
    uint64_t bps = 0, spc = 0, freec = 0, total = 0;
    ASSERT_EQ(fs_disk_geometry(dir.c_str(), &bps, &spc, &freec, &total), 1);
    // The product is the size in bytes, so one zero among the three factors would show here.
    EXPECT_GT(bps * spc * total, 0u);
    EXPECT_LE(freec, total);
    EXPECT_EQ(fs_disk_geometry((dir + "/missing").c_str(), &bps, &spc, &freec, &total), 0);

    std::string a = make("a.txt", "A"), b = make("b.txt", "B");
    EXPECT_EQ(fs_move(a.c_str(), b.c_str()), 0);  // never replaces
    EXPECT_EQ(fs_move(a.c_str(), (dir + "/c.txt").c_str()), 1);
    EXPECT_EQ(fs_get_attributes(a.c_str()), FS_INVALID_ATTRIBUTES);
    EXPECT_EQ(fs_make_dir((dir + "/sub").c_str()), 1);
    EXPECT_EQ(fs_make_dir((dir + "/sub").c_str()), 0);
}

TEST(Filesystem, ModulePath) {
    char out[4096];
    ASSERT_GT(fs_module_path(nullptr, out, sizeof out), 0u);
    EXPECT_NE(strstr(out, "unit_platform_filesystem"), nullptr);
    // Three bytes cannot hold the path, and 0 is returned rather than a shortened one.
    EXPECT_EQ(fs_module_path(nullptr, out, 3), 0u);
}

// The file system stand-ins that change things: deleting, copying and moving without loss, the
// last error they keep, the order of a directory search, and the status record.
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
    // Keeps the order in which the search delivers the names, which a set would lose.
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

// Names compare as if in upper case, character by character: "10" comes before "9" because 1 is
// less than 9, and "_x" follows C because the underscore lies after the capital letters. Compared
// in lower case it would come before them.
TEST_F(FsOps, SearchesComeInNtfsOrder) {
    for (const char* n : {"b.txt", "A.txt", "_x", "a.TXT", "C", "10", "9"}) make(n);
    // "." and ".." come too, as on Windows.
    EXPECT_EQ((std::vector<std::string>{".", "..", "10", "9", "A.txt", "a.TXT", "b.txt", "C", "_x"}), names(path("*")));
}

// Read-only here is the file's own mode. On Linux, unlink asks for write permission on the folder
// instead, so the refusal has to come from a check in fs_delete_file.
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
    // A plain file is no folder and must not be removed by this call.
    EXPECT_EQ(0, fs_remove_dir(target.c_str()));
}

// The last argument of fs_copy_file is 1 to refuse an existing target and 0 to replace it.
TEST_F(FsOps, CopiesKeepModeAndTimesAndNeverLoseATarget) {
    std::string src = make("src.txt", "new bytes");
    chmod(src.c_str(), 0640);
    // utimes takes the access time first, then the modification time. Both lie far in the past, so
    // a copy stamped with the present time would fail the check.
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
    // Permission to replace does not extend to a read-only target: the error is 5 here, not the
    // 183 for an existing name.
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
    // Checked after the whole series of refusals, so a scratch file left by one of them is
    // noticed.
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
    // On a single file system a plain rename would do, and the copy-then-delete path would go
    // untested.
    if (stat(dir.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev || access("/dev/shm", W_OK))
        GTEST_SKIP() << "no second writable file system";
    // The process id keeps test runs at the same time from sharing a name in this common folder.
    std::string far = std::string("/dev/shm/moxel-move-") + std::to_string(getpid());
    // The destructor removes the far file even when an ASSERT leaves the test early; ScratchDir
    // does not cover that folder.
    struct removed_at_end {
        std::string p;
        ~removed_at_end() { unlink(p.c_str()); }
    } cleanup{far};
    std::string src = make("move.txt", "moving");
    chmod(src.c_str(), 0600);
    ASSERT_EQ(1, fs_move(src.c_str(), far.c_str()));
    // "<missing>" is what read_bytes gives for a file that is not there, so the source is gone.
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
    // Access time first, modification time second. The second exceeds 2147483647, the largest
    // signed 32-bit number, so a narrower field would spoil it.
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
    // Mode 0 asks whether the file exists, mode 1 whether it may be written.
    EXPECT_EQ(1, fs_may_access(f.c_str(), 0));
    EXPECT_EQ(1, fs_may_access(f.c_str(), 1));
    chmod(f.c_str(), 0444);
    EXPECT_EQ(0, fs_may_access(f.c_str(), 1));  // read-only for root too
    EXPECT_EQ(0, fs_may_access(path("missing").c_str(), 0));
}

// The longest root that contains the path wins: /mnt/data/inner/file lies under both D and E and
// belongs to E. A root matches only at a folder boundary, which keeps /mnt/database on C. The
// table has no line for "/", yet C still stands for it.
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

namespace {

// A global because a signal handler receives nothing but the signal number.
int g_interrupts = 0;
void count_interrupt(int) { ++g_interrupts; }

}  // namespace

// A signal that arrives while a writer fills its temporary file removes that file, then reaches
// the handler that was there before; once the guard is gone that handler is back on its own.
TEST_F(FsDir, TempGuardRemovesTheTemporaryOnASignal) {
    struct sigaction mine, before;
    memset(&mine, 0, sizeof mine);
    mine.sa_handler = count_interrupt;
    sigemptyset(&mine.sa_mask);
    // Installed before the guard is built, since the guard passes the signal on to the handler it
    // finds in place.
    ASSERT_EQ(0, sigaction(SIGINT, &mine, &before));
    g_interrupts = 0;
    std::string temp = make(".moxel-write-test");
    {
        fs_temp_guard guard(temp.c_str());
        // raise returns only after the handler has run, so the count and the missing file can be
        // checked at once.
        raise(SIGINT);
        EXPECT_EQ(1, g_interrupts);
        EXPECT_NE(0, access(temp.c_str(), F_OK));
    }
    std::string kept = make("kept");
    {
        // Built and dropped without a signal: leaving the scope must not delete the file, only end
        // the watch over it.
        fs_temp_guard guard(kept.c_str());
    }
    raise(SIGINT);
    // The second signal reaches the handler directly and once, taking the count from 1 to 2.
    EXPECT_EQ(2, g_interrupts);
    EXPECT_EQ(0, access(kept.c_str(), F_OK));  // no guard, no removal
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(reinterpret_cast<void*>(count_interrupt), reinterpret_cast<void*>(now.sa_handler));
    // Puts back the handler from before the test, so that later tests and Ctrl+C act as usual.
    sigaction(SIGINT, &before, nullptr);
}
