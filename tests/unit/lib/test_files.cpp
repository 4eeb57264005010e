/*
 * Exercises the file library from pure path text up to real files, folders, disks and shell links.
 * The path tests work on strings in local buffers, while the others get a scratch folder from
 * their fixture, fill it with known bytes and check both the return codes and what is left on
 * disk. Shell links are assembled byte by byte, so that single fields can be damaged afterwards.
 * Many steps build on the files left by the step before, so their order within a test matters.
 */
#include "lib/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "tests/unit/scratch_dir.h"

namespace {

// The member scratch has to stay declared before dir, because members are initialised in that
// order and dir copies its path.
class FilesDir : public ::testing::Test {
   protected:
    std::string make(const std::string& name, const std::string& bytes) {
        std::string p = dir + "/" + name;
        moxel_test::write_bytes(p, bytes);
        return p;
    }
    std::string slurp(const std::string& p) {
        // A NULL buffer asks read_whole_file to allocate one, which is freed here. A missing file
        // and an empty one both leave it NULL, so both come back as an empty string.
        char* buf = nullptr;
        int64_t n = read_whole_file(p.c_str(), &buf, 0, "rb", 0);
        std::string s = buf ? std::string(buf, static_cast<size_t>(n)) : std::string();
        free(buf);
        return s;
    }
    moxel_test::ScratchDir scratch{"moxel-files"};
    std::string dir = scratch.path();
};

// Writes v lowest byte first, as the link format stores numbers: 0x4C becomes 4C 00 00 00. The
// string must already reach to at + 4, since nothing is appended.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A shell link laid out as the format says: header, an item id list, then the link information
// with a local base path and a path suffix.
std::string make_link(const std::string& base, const std::string& suffix, bool network = false) {
    std::string h(0x4C, '\0');
    put32(h, 0, 0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    memcpy(&h[4], clsid, 16);
    put32(h, 20, 0x01 | 0x02);  // item id list and link information
    // The explicit length keeps the zero bytes: two bytes of size, then the two-byte terminal id
    // that the size counts.
    std::string idlist("\x02\x00\x00\x00", 4);  // list size 2: only the terminal id
    // These 28 bytes are the fixed part of the link information. The offsets stored in it count
    // from its own start, so the data in tail begins at 28.
    std::string li(28, '\0');
    std::string tail;
    if (!network) {
        put32(li, 8, 0x01);
        put32(li, 12, 28);                      // volume id (a minimal one)
        std::string vol(16, '\0');
        put32(vol, 0, 16);
        // The base path follows the 16-byte volume id, at 28 + 16 = 44.
        put32(li, 16, static_cast<uint32_t>(28 + vol.size()));
        tail = vol + base + '\0';
    } else {
        put32(li, 8, 0x02);
        put32(li, 20, 28);
        std::string net(20, '\0');
        // The network block stores its own size: 20 fixed bytes, the share name and its NUL. The
        // name's offset, 20, counts from the start of this block, not from the link information.
        put32(net, 0, 20 + static_cast<uint32_t>(base.size()) + 1);
        put32(net, 8, 20);
        tail = net + base + '\0';
    }
    // Taken before the suffix is appended, so it points at the suffix. For the base "C:\x\" the
    // tail is 16 + 5 + 1 = 22 bytes long and the offset is 50.
    put32(li, 24, static_cast<uint32_t>(28 + tail.size()));
    tail += suffix + '\0';
    li += tail;
    // The total size can only be filled in once the tail is attached.
    put32(li, 0, static_cast<uint32_t>(li.size()));
    put32(li, 4, 28);
    return h + idlist + li + std::string(4, '\0');
}

}  // namespace

TEST(Files, PathTexts) {
    char out[300];
    struct {
        const char *path, *folder;
    } folders[] = {{"c:\\dir\\file.txt", "c:\\dir"}, {"c:\\file", "c:\\"}, {"file.txt", ""}, {"\\file", "\\"},
                   {"/file", "/"}, {"/usr/lib/x.so", "/usr/lib"}, {"a\\b//c", "a\\b"}, {"c:", "c:"},
                   {".", "."}, {"..", ".."}, {"", ""}, {"dir/sub/", "dir/sub"}};
    // A root keeps its separator, while elsewhere the whole run of separators before the last name
    // goes: "a\b//c" gives "a\b". A bare drive, "." and ".." come back unchanged, and a plain file
    // name has no folder.
    for (const auto& c : folders) EXPECT_STREQ(get_path(c.path, out, 259), c.folder) << c.path;
    EXPECT_STREQ(get_path("abcdef/x", out, 8), "");  // as long as the output: refused
    EXPECT_STREQ(get_path_static("a/b/c"), "a/b");

    EXPECT_STREQ(get_filename("c:\\dir\\file.txt", out), "file.txt");
    EXPECT_STREQ(get_filename("/a/b", out), "b");
    EXPECT_STREQ(get_filename("plain", out), "plain");
    // A last part of ".." names a folder, so there is no file name to return.
    EXPECT_STREQ(get_filename("a/..", out), "");
    EXPECT_STREQ(get_filename_static("x\\y"), "y");

    // Only a dot in the last part starts an extension, so "my.dir" gives none, and the last dot
    // wins in "archive.tar.gz". A name that begins with its only dot is all extension, and a bare
    // "*" gets the extension ".*".
    struct {
        const char *path, *base, *ext;
    } parts[] = {{"c:\\dir\\file.txt", "file", ".txt"}, {"archive.tar.gz", "archive.tar", ".gz"},
                 {"c:\\my.dir\\run", "run", ""},       {"c:/my.dir/run", "run", ""},
                 {"/a/.bashrc", "", ".bashrc"},        {"dir/", "", ""},
                 {"c:", "", ""},                        {"files/*", "*", ".*"}};
    for (const auto& c : parts) {
        EXPECT_STREQ(get_basename(c.path, out), c.base) << c.path;
        EXPECT_STREQ(get_file_ext(c.path, out), c.ext) << c.path;
    }
    EXPECT_STREQ(get_file_ext_static("x.Y"), ".Y");
}

TEST(Files, PathEdits) {
    // Room for the longest path, 260 characters, and its NUL.
    char p[261];
    strcpy(p, "c:");
    // A bare drive is left alone, since "c:\" would mean the root instead of the drive's current
    // folder.
    EXPECT_EQ(add_trailing_char(p, '\\'), 0);
    EXPECT_STREQ(p, "c:");
    strcpy(p, "c:\\dir");
    add_trailing_char(p, '\\');
    EXPECT_STREQ(p, "c:\\dir\\");
    strcpy(p, "/usr/");
    add_trailing_char(p, '/');
    EXPECT_STREQ(p, "/usr/");
    memset(p, 'a', 260);
    p[260] = '\0';
    EXPECT_EQ(add_trailing_char(p, '/'), 0);  // a path is never longer than 260
    EXPECT_EQ(strlen(p), 260u);

    strcpy(p, "name");
    add_extension(p, "txt");
    EXPECT_STREQ(p, "name.txt");
    add_extension(p, ".gz");
    EXPECT_STREQ(p, "name.txt.gz");
    strcpy(p, "");
    EXPECT_EQ(add_extension(p, "txt"), 0);
    memset(p, 'a', 258);
    p[258] = '\0';
    // 258 characters plus ".txt" would make 262, over the limit of 260, so the path stays as it
    // was.
    EXPECT_EQ(add_extension(p, "txt"), 0);
    EXPECT_EQ(strlen(p), 258u);

    // Separators and blanks at the end do not count as a level: "/x/y/z//  " loses them together
    // with "z" when one level is stripped.
    struct {
        const char* path;
        int n;
        const char* expected;
    } strips[] = {{"a\\b\\c\\", 1, "a\\b"}, {"a\\b\\c\\", 3, ""}, {"a\\b\\c\\", 2, "a"}, {"/x/y/z//  ", 1, "/x/y"},
                  {"a/b", 0, "a/b"}};
    for (const auto& c : strips) {
        strcpy(p, c.path);
        strip_path_levels(p, c.n);
        EXPECT_STREQ(p, c.expected) << c.path << " " << c.n;
    }

    EXPECT_EQ(is_root_path("\\"), 1);
    EXPECT_EQ(is_root_path("/"), 1);
    EXPECT_EQ(is_root_path("C:\\"), 1);
    EXPECT_EQ(is_root_path("c:/"), 1);
    EXPECT_EQ(is_root_path("c:"), 0);
    EXPECT_EQ(is_root_path("/usr"), 0);
    EXPECT_EQ(has_wildcard("a*"), 1);
    EXPECT_EQ(has_wildcard("a?"), 1);
    EXPECT_EQ(has_wildcard("abc"), 0);

    char full[260] = "untouched";
    // An empty path leaves the output untouched, but one that is too long empties it, so the two
    // failures look different to the caller.
    EXPECT_STREQ(get_full_path("", full), "untouched");
    EXPECT_STREQ(get_full_path("/a/b/../c", full), "/a/c");
    EXPECT_STREQ(get_full_path(("/" + std::string(300, 'x')).c_str(), full), "");
    char* mod = get_module_dir(nullptr);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod[0], '/');
    free(mod);
}

TEST_F(FilesDir, ExistenceAndSizes) {
    std::string f = make("data.bin", std::string(1000, 'z'));
    mkdir((dir + "/sub").c_str(), 0777);
    EXPECT_EQ(file_exists(f.c_str()), 1);
    // The pattern finds "data.bin", so wildcards are accepted and letter case is ignored.
    EXPECT_EQ(file_exists((dir + "/*.BIN").c_str()), 1);
    EXPECT_EQ(file_exists((dir + "/none").c_str()), 0);
    EXPECT_EQ(file_exists(("/" + std::string(300, 'x')).c_str()), 0);
    EXPECT_EQ(is_dir((dir + "/sub").c_str()), 1);
    EXPECT_EQ(is_dir((dir + "/sub\\").c_str()), 1);
    EXPECT_EQ(is_dir(f.c_str()), 0);
    EXPECT_EQ(is_dir((dir + "/s*").c_str()), 0);
    EXPECT_EQ(is_dir("/"), 1);
    EXPECT_EQ(is_dir("."), 1);
    EXPECT_EQ(is_dir("C:"), 1);
    EXPECT_EQ(is_dir("C:\\"), 1);
    EXPECT_EQ(DirExists((dir + "/sub/").c_str()), 1);
    EXPECT_EQ(DirExists("/"), 1);
    // DirExists accepts a wildcard that matches a folder, whereas is_dir and dir_exists_nowild
    // refuse any pattern.
    EXPECT_EQ(DirExists((dir + "/su*").c_str()), 1);
    EXPECT_EQ(dir_exists_nowild((dir + "/su*").c_str()), 0);
    EXPECT_EQ(DirExists(f.c_str()), 0);

    EXPECT_EQ(get_file_size64(f.c_str()), 1000);
    EXPECT_EQ(get_file_size(f.c_str()), 1000u);
    // The same split applies to sizes: get_file_size64 gives 0 for a pattern, FileLength measures
    // the file it matches.
    EXPECT_EQ(get_file_size64((dir + "/*.bin").c_str()), 0);
    EXPECT_EQ(FileLength((dir + "/*.bin").c_str()), 1000u);
    EXPECT_EQ(get_file_size64(""), 0);
    EXPECT_EQ(get_file_length_fseek(f.c_str()), 1000);
    EXPECT_EQ(get_file_length_fseek((dir + "/none").c_str()), 0);
    FILE* s = fopen(f.c_str(), "rb");
    // Moves the position to 1, so the later ftell of 0 shows that file_stream_length leaves the
    // stream at its start and does not restore the old position.
    fgetc(s);
    EXPECT_EQ(is_stream_open(s), 1);
    EXPECT_EQ(file_stream_length(s), 1000);
    EXPECT_EQ(ftell(s), 0);
    fclose(s);
}

TEST_F(FilesDir, Disks) {
    EXPECT_GT(get_disk_size(dir.c_str()), 0);
    EXPECT_GE(get_disk_free_space(dir.c_str()), 0);
    EXPECT_LE(get_disk_free_space("C:"), get_disk_size("C:\\"));
    EXPECT_EQ(get_disk_size((dir + "/missing/deeper").c_str()), 0);
    EXPECT_EQ(GetDiskType("C:"), 3);
    // A valid disk is answered with -1, not 1, so a caller has to test for nonzero.
    EXPECT_EQ(IsValidDisk("C:"), -1);
    EXPECT_EQ(GetDiskType(""), 0);
    EXPECT_EQ(GetDiskType("Z:"), 1);
    EXPECT_EQ(IsValidDisk("Z:"), 0);
}

TEST_F(FilesDir, MakeFolderChains) {
    mkdir((dir + "/x").c_str(), 0777);
    // The result counts the folders created: "x" exists already, so only "y" and "z" count. A
    // result of 0 can therefore mean that the whole chain was there or that the path was refused.
    EXPECT_EQ(MKDirs((dir + "\\x\\y\\z").c_str()), 2);
    EXPECT_EQ(is_dir((dir + "/x/y/z").c_str()), 1);
    EXPECT_EQ(MKDirs((dir + "/x/y/z").c_str()), 0);
    EXPECT_EQ(MKDirs((dir + "/p//q/").c_str()), 2);
    EXPECT_EQ(MKDirs("\\\\server"), 0);
    EXPECT_EQ(MKDirs((dir + "/" + std::string(300, 'l')).c_str()), 0);
}

TEST_F(FilesDir, MovePaths) {
    std::string a = make("a.txt", "A"), b = make("b.txt", "B");
    mkdir((dir + "/into").c_str(), 0777);
    // Without the flag an existing target gives -2 and keeps its content.
    EXPECT_EQ(move_path(a.c_str(), b.c_str(), 0), -2);
    EXPECT_EQ(slurp(b), "B");
    // With the flag an existing file is replaced.
    EXPECT_EQ(move_path(b.c_str(), a.c_str(), 1), 1);
    EXPECT_EQ(slurp(a), "B");
    EXPECT_EQ(file_exists(b.c_str()), 0);
    b = make("b.txt", "B");
    // The target exists here too, yet the missing source decides the answer: -1, not -2.
    EXPECT_EQ(move_path((dir + "/none").c_str(), b.c_str(), 0), -1);
    // A target that is a folder receives the file under its own name. The content is "B" because
    // the earlier replacing move put it there.
    EXPECT_EQ(move_path(a.c_str(), (dir + "/into").c_str(), 0), 1);
    EXPECT_EQ(slurp(dir + "/into/a.txt"), "B");
    EXPECT_EQ(move_path(b.c_str(), (dir + "/c.txt").c_str(), 0), 1);
    EXPECT_EQ(file_exists(b.c_str()), 0);
}

TEST_F(FilesDir, WriteAndReadWholeFiles) {
    std::string p = dir + "/out.bin";
    // The length of 6 keeps the NUL inside the data, which shows that files are written and read
    // by count and without changing line ends.
    std::string bytes("a\0b\r\nc", 6);
    EXPECT_EQ(write_file(p.c_str(), bytes.data(), bytes.size(), 1), 1);
    // The last argument picks the mode: 0 appends to the file, 1 replaces its content.
    EXPECT_EQ(write_file(p.c_str(), "++", 2, 0), 1);
    EXPECT_EQ(slurp(p), bytes + "++");
    EXPECT_EQ(write_file(p.c_str(), "new", 3, 1), 1);
    EXPECT_EQ(slurp(p), "new");
    EXPECT_EQ(write_file("", "x", 1, 1), 0);
    EXPECT_EQ(write_file(p.c_str(), nullptr, 1, 1), 0);
    EXPECT_EQ(write_file((dir + "/no/such/dir").c_str(), "x", 1, 1), 0);

    // Read-only files are never overwritten, even by root.
    chmod(p.c_str(), 0444);
    EXPECT_EQ(write_file(p.c_str(), "zz", 2, 1), 0);
    EXPECT_EQ(write_file(p.c_str(), "zz", 2, 0), 0);
    EXPECT_EQ(slurp(p), "new");

    char* buf = nullptr;
    EXPECT_EQ(read_whole_file(p.c_str(), &buf, 2, "rb", 0), 2);
    ASSERT_NE(buf, nullptr);
    EXPECT_STREQ(buf, "ne");
    free(buf);
    char mine[8] = "xxxxxxx";
    char* own = mine;
    // A buffer that is not NULL belongs to the caller, and its size can't be known, so a capacity
    // of 0 is refused. With a NULL buffer, 0 means the whole file.
    EXPECT_EQ(read_whole_file(p.c_str(), &own, 0, "rb", 0), 0);  // no capacity given: refused
    EXPECT_EQ(read_whole_file(p.c_str(), &own, 7, "rb", 0), 3);
    EXPECT_EQ(std::string(mine, 3), "new");
    buf = nullptr;
    EXPECT_EQ(read_whole_file((dir + "/none").c_str(), &buf, 0, "rb", 0), 0);
    EXPECT_EQ(buf, nullptr);
    std::string empty = make("empty", "");
    EXPECT_EQ(read_whole_file(empty.c_str(), &buf, 0, "rb", 0), 0);
    EXPECT_EQ(buf, nullptr);
}

// Replacing goes through a new file that takes the old one's place: the mode stays, no temporary
// file stays, and a link is written through.
TEST_F(FilesDir, ReplacingKeepsModeAndLeavesNoTemporary) {
    std::string p = make("kept.txt", "old");
    // A mode unlike the usual one for new files, so a replacement that failed to copy it would
    // show.
    chmod(p.c_str(), 0640);
    EXPECT_EQ(write_file(p.c_str(), "newer", 5, 1), 1);
    EXPECT_EQ(slurp(p), "newer");
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::string link = dir + "/link.txt";
    ASSERT_EQ(symlink(p.c_str(), link.c_str()), 0);
    EXPECT_EQ(write_file(link.c_str(), "through", 7, 1), 1);
    EXPECT_EQ(slurp(p), "through");
    struct stat lst;
    // lstat looks at the link itself. With stat the check would see the target and could not tell
    // whether the link had been replaced by a plain file.
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    fs_find_data d;
    fs_find* search = fs_find_first((dir + "/.moxel-*").c_str(), &d);
    EXPECT_EQ(search, nullptr) << d.name;
    if (search) fs_find_close(search);
}

TEST_F(FilesDir, ReadLines) {
    std::string longline(20000, 'L');
    std::string p = make("lines.txt", "first\r\n\nRem one\n" + longline + "\nrem two\r\nlast\n");
    char** lines = nullptr;
    // Starts at a value no call here is expected to give, so the check for 0 proves that success
    // writes the code.
    uint16_t err = 99;
    int32_t n = read_file_lines(p.c_str(), &lines, &err, 0, "rb", nullptr, 0, 0);
    EXPECT_EQ(err, 0);
    // Six lines were written and the empty one is skipped. The lines and the array holding them
    // are separate blocks, so each is freed on its own.
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(lines[0], "first");
    EXPECT_STREQ(lines[1], "Rem one");
    EXPECT_EQ(std::string(lines[2]), longline);  // a long line comes back whole
    EXPECT_STREQ(lines[4], "last");
    for (int i = 0; i < n; ++i) free(lines[i]);
    free(lines);

    // The filter text keeps only the matching lines and ignores case.
    n = read_file_lines(p.c_str(), &lines, &err, 0, "rb", "REM", 0, 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(lines[0], "Rem one");
    EXPECT_STREQ(lines[1], "rem two");
    for (int i = 0; i < n; ++i) free(lines[i]);
    free(lines);

    n = read_file_lines(p.c_str(), &lines, &err, 0, "rb", nullptr, 1, 0);
    // With empty lines kept, the five texts are joined by the blank second line and the one after
    // the last line break.
    ASSERT_EQ(n, 7);
    EXPECT_STREQ(lines[1], "");
    EXPECT_STREQ(lines[6], "");  // the line break at the end gives a last empty line
    for (int i = 0; i < n; ++i) free(lines[i]);
    free(lines);

    lines = nullptr;
    EXPECT_EQ(read_file_lines((dir + "/none").c_str(), &lines, &err, 0, "rb", nullptr, 0, 0), 0);
    // Code 2 stands for a file that can't be read, code 1 for unusable arguments such as an empty
    // path or no place for the lines.
    EXPECT_EQ(err, 2);
    EXPECT_EQ(read_file_lines("", &lines, &err, 0, "rb", nullptr, 0, 0), 0);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(read_file_lines(p.c_str(), nullptr, &err, 0, "rb", nullptr, 0, 0), 0);
    EXPECT_EQ(err, 1);
}

TEST_F(FilesDir, ShellLinks) {
    // The extension is recognised in capitals as well. The base path already ends in a separator,
    // so the suffix is joined directly, and backslashes come out as slashes.
    std::string lnk = make("App.LNK", make_link("C:\\Program Files\\", "App\\app.exe"));
    char* t = GetLinkTarget(lnk.c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "C:/Program Files/App/app.exe");
    free(t);
    char out[64];
    EXPECT_EQ(get_shortcut_target(lnk.c_str(), out, sizeof out), 1);
    EXPECT_STREQ(out, "C:/Program Files/App/app.exe");
    EXPECT_EQ(get_shortcut_target(lnk.c_str(), out, 10), 0);  // too long for the output

    std::string net = make("share.lnk", make_link("\\\\server\\share", "docs\\a.txt", true));
    t = GetLinkTarget(net.c_str());
    ASSERT_NE(t, nullptr);
    // This base has no separator at its end, so one is put in before the suffix.
    EXPECT_STREQ(t, "//server/share/docs/a.txt");
    free(t);

    std::string renamed = make("app.txt", make_link("C:\\x", ""));
    EXPECT_EQ(get_shortcut_target(renamed.c_str(), out, sizeof out), 0);  // not a .lnk name

    // Damaged links: a bad header, offsets past the end, a truncated file.
    std::string good = make_link("C:\\x\\", "y");
    std::string bad_clsid = good;
    bad_clsid[5] ^= 1;
    std::string bad_offset = good;
    // Header and id list take 0x4C + 4 bytes, and 16 bytes further on lies the offset of the base
    // path. The value points far beyond the file and must be rejected before it is followed.
    put32(bad_offset, 0x4C + 4 + 16, 0x7FFFFFFF);
    // Cutting at 0x60 = 96 bytes leaves only 16 bytes of the link information, so the file ends
    // just before the base path offset.
    for (const std::string& bytes : {bad_clsid, bad_offset, good.substr(0, 0x60), std::string("xyz")}) {
        std::string p = make("bad.lnk", bytes);
        EXPECT_EQ(GetLinkTarget(p.c_str()), nullptr);
    }
    EXPECT_EQ(GetLinkTarget((dir + "/none.lnk").c_str()), nullptr);
}
