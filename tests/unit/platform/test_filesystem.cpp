#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "tests/unit/scratch_dir.h"

namespace {

class FsDir : public ::testing::Test {
   protected:
    void TearDown() override { fs_reload_drives(nullptr); }
    std::string make(const std::string& name, const char* text = "x") {
        std::string p = dir + "/" + name;
        moxel_test::write_bytes(p, text);
        return p;
    }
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
    std::string dir = scratch.path();
};

}  // namespace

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
    EXPECT_LE(d.creation_time, d.write_time + 1);
}

TEST_F(FsDir, SearchMatchesWildcardsIgnoringCase) {
    make("Alpha.TXT");
    make("beta.txt");
    make("gamma.dat");
    make("noext");
    EXPECT_EQ(names(dir + "/*.txt"), (std::set<std::string>{"Alpha.TXT", "beta.txt"}));
    EXPECT_EQ(names(dir + "/?ETA.*"), (std::set<std::string>{"beta.txt"}));
    EXPECT_EQ(names(dir + "/*.*"), (std::set<std::string>{".", "..", "Alpha.TXT", "beta.txt", "gamma.dat", "noext"}));
    EXPECT_EQ(names(dir + "\\gamma.dat"), (std::set<std::string>{"gamma.dat"}));
    fs_find_data d;
    EXPECT_EQ(fs_find_first((dir + "/*.zip").c_str(), &d), nullptr);
    EXPECT_EQ(fs_find_first((dir + "/").c_str(), &d), nullptr);
    EXPECT_EQ(fs_find_first(("/" + std::string(300, 'a')).c_str(), &d), nullptr);
}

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
    ASSERT_NE(realpath(".", real), nullptr);
    EXPECT_GT(fs_full_path("a/./b/../c", out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), std::string(real) + "/a/c");
    EXPECT_GT(fs_full_path("sub\\file.txt", out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), std::string(real) + "/sub/file.txt");
    ASSERT_EQ(chdir(cwd), 0);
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
    EXPECT_EQ(fs_map_drive_path("E:", out, sizeof out), 1);
    EXPECT_STREQ(out, "/mnt/smb");
    EXPECT_EQ(fs_map_drive_path("c:\\", out, sizeof out), 1);
    EXPECT_STREQ(out, "/");
    EXPECT_EQ(fs_map_drive_path("F:\\x", out, sizeof out), 0);
    EXPECT_EQ(fs_map_drive_path("rel/x", out, sizeof out), 1);
    EXPECT_STREQ(out, "rel/x");
}

TEST_F(FsDir, DiskGeometryMoveAndMakeDir) {
    uint64_t bps = 0, spc = 0, freec = 0, total = 0;
    ASSERT_EQ(fs_disk_geometry(dir.c_str(), &bps, &spc, &freec, &total), 1);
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
    EXPECT_EQ(fs_module_path(nullptr, out, 3), 0u);
}
