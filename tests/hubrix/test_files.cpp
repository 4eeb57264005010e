// File, folder and drive exports against a scratch folder and a mount table of the test's own.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hubrix_helpers.h"
#include "platform/filesystem.h"
#include "scratch.h"

using namespace hubrix_test;

using Files = LeakFree;

TEST_F(Files, PathPieces) {
    struct {
        const char* in;
        const char* out;
    } slash[] = {{"C:", "C:"}, {"tmp", "tmp"}, {"C:/temp", "C:/temp/"}, {"C:\\temp\\", "C:\\temp\\"}, {"/a/b", "/a/b/"}};
    // In these rows a slash is added where the text already holds a separator but does not end in
    // one; the bare "C:" and "tmp" stay as they are.
    for (auto& c : slash) EXPECT_EQ(take(AddTrailingSlash(c.in)), c.out) << c.in;
    // `FileType` gives the last extension without its dot and null if there is none, while
    // `GetFileExt` keeps the dot.
    EXPECT_EQ(take(FileType("archive.tar.gz")), "gz");
    EXPECT_EQ(FileType("README"), nullptr);
    EXPECT_EQ(take(GetFileExt("/x/archive.tar.gz")), ".gz");
    EXPECT_EQ(take(GetFileName("/x/y/name.txt")), "name.txt");
    struct {
        const char* base;
        const char* rel;
        const char* out;
    } join[] = {{"C:\\a\\b\\c", "..\\..\\x", "C:/a/x"},
                {"C:\\a\\b\\c", "\\x", "C:/x"},
                {"C:\\a\\b\\c", "..\\..\\..\\..\\x", nullptr},
                {"/srv/a/", "b/c", "/srv/a/b/c"},
                {"", "x", nullptr}};
    // Each ".." drops one folder from the base: two of them turn C:\a\b\c into C:/a. A fourth
    // would climb above the root and gives null, while a leading backslash starts again at the
    // drive's root.
    for (auto& c : join) {
        // The null rows compare the pointer itself, since a `std::string` could not tell null from
        // empty text.
        BSTR r = JoinRelativePaths(c.base, c.rel);
        if (c.out) EXPECT_EQ(take(r), c.out) << c.base << " + " << c.rel;
        else EXPECT_EQ(r, nullptr) << c.base << " + " << c.rel;
    }
}

TEST_F(Files, TempNameIsCreatedPrivately) {
    Scratch s;
    std::string p = take(MKTempName(s.dir.c_str(), "tmp", 8, 3));
    // The length is the folder, one slash, eight digits and ".tmp"; the dot is added because the
    // type was given without one.
    ASSERT_EQ(p.size(), s.dir.size() + 1 + 8 + 4) << p;
    std::string name = p.substr(s.dir.size() + 1);
    EXPECT_EQ(name.find_first_not_of("0123456789"), 8u) << name;
    EXPECT_EQ(name.substr(8), ".tmp");
    struct stat st;
    ASSERT_EQ(stat(p.c_str(), &st), 0) << "the name's file must exist once handed out";
    // Only the owner may read or write the new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Two calls never hand out one name.
    std::string q = take(MKTempName(s.dir.c_str(), ".x", 1, 3));
    std::string r = take(MKTempName(s.dir.c_str(), ".x", 1, 3));
    // One digit leaves just ten names, so the second call must notice the file that the first one
    // made.
    EXPECT_NE(q, r);
    // Digit counts of 0 and 261 lie outside the accepted range and give null.
    EXPECT_EQ(MKTempName(s.dir.c_str(), "x", 0, 3), nullptr);
    EXPECT_EQ(MKTempName(s.dir.c_str(), "x", 261, 3), nullptr);
    EXPECT_EQ(MKTempName("1:/x", "x", 4, 3), nullptr);
    // A missing folder of one level is made.
    std::string sub = take(MKTempName(s.path("new").c_str(), "", 4, 1));
    // `rfind` with position 0 is a test for the prefix, here the folder that did not exist before
    // the call.
    EXPECT_EQ(sub.rfind(s.path("new/"), 0), 0u) << sub;
}

TEST_F(Files, ReadFileToString) {
    Scratch s;
    std::string hundred(100, 'x');
    // The zero byte lies inside the first ten, so a copy that stopped at a terminator would fail
    // both reads below.
    hundred[5] = '\0';
    std::string f = s.write("a.bin", hundred);
    int16_t err = -1;
    EXPECT_EQ(take(ReadFileToString(f.c_str(), 10, &err)), hundred.substr(0, 10));
    EXPECT_EQ(err, 0);
    // A limit of 0 reads the whole file.
    EXPECT_EQ(take(ReadFileToString(f.c_str(), 0, &err)), hundred);
    std::string zeros = s.write("z.bin", std::string(7, '\0'));
    EXPECT_EQ(take(ReadFileToString(zeros.c_str(), 0, &err)), std::string(7, '\0'));
    std::string none = s.write("empty", "");
    // An empty file also gives null, so the error word alone tells it from a failure: 0 here, then
    // 1 for an empty name, 2 for a missing file and 3 for a folder.
    EXPECT_EQ(ReadFileToString(none.c_str(), 0, &err), nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ReadFileToString("", 0, &err), nullptr);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(ReadFileToString(s.path("missing").c_str(), 0, &err), nullptr);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(ReadFileToString(s.dir.c_str(), 0, &err), nullptr);
    EXPECT_EQ(err, 3);
}

// A second name for the same file keeps the inode alive: the bytes there are what WipeFile left.
TEST_F(Files, WipeFileOverwritesInPlaceBeforeDeleting) {
    Scratch s;
    std::string original(200000, 'S');
    std::string f = s.write("secret", original);
    std::string keep = s.path("keep");
    // If the file were replaced by a new one instead of being overwritten, this link would still
    // show the old bytes.
    ASSERT_EQ(link(f.c_str(), keep.c_str()), 0);
    EXPECT_EQ(WipeFile(f.c_str(), 0), 0);
    EXPECT_FALSE(std::filesystem::exists(f));
    std::string left = Scratch::read(keep);
    ASSERT_EQ(left.size(), original.size());
    size_t same = 0;
    for (size_t i = 0; i < left.size(); i++) same += left[i] == 'S';
    // Evenly random bytes would hit 'S' about 200000 / 256 = 781 times by chance, so the limit
    // leaves room for that.
    EXPECT_LT(same, 2000u) << "the old bytes must be overwritten over the whole length";
    EXPECT_EQ(WipeFile("", 0), 1);
    EXPECT_EQ(WipeFile(s.path("missing").c_str(), 1), 2);
    std::string ro = s.write("ro", "x");
    chmod(ro.c_str(), 0444);
    // Root can open a 0444 file for writing, so under root this refusal cannot come from the open
    // call and must rest on the mode bits.
    EXPECT_EQ(WipeFile(ro.c_str(), 1), 3);
    EXPECT_EQ(Scratch::read(ro), "x");
}

TEST_F(Files, AddHugeBinaryStringKeepsDataOnFailure) {
    Scratch s;
    std::string tmp = s.path("tmp");
    // The folder does not exist yet; the call has to make it, or the `is_empty` check further down
    // would throw.
    setenv("TEMP", tmp.c_str(), 1);
    BSTR a = byte_bstr(std::string("ab\0c", 4)), b = byte_bstr(std::string("\0de", 3));
    int16_t err = -1;
    EXPECT_EQ(take(AddHugeBinaryString(&a, &b, 0, &err)), std::string("ab\0c\0de", 7));
    EXPECT_EQ(err, 0);
    // Success consumes both inputs and clears the caller's pointers. On failure they stay with the
    // caller, who frees them as below.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the temporary file is removed";
    // A temporary folder that cannot be made: no result, and the caller's strings stay.
    setenv("TEMP", "/proc/no/such/folder", 1);
    a = byte_bstr("keep");
    b = byte_bstr("me");
    EXPECT_EQ(AddHugeBinaryString(&a, &b, 0, &err), nullptr);
    EXPECT_EQ(bytes_of(a), "keep");
    EXPECT_EQ(bytes_of(b), "me");
    SysFreeString(a);
    SysFreeString(b);
    // The variable belongs to the whole process and would send later temporary files to the bad
    // folder.
    unsetenv("TEMP");
}

TEST_F(Files, ListingAndCounting) {
    Scratch s;
    for (const char* n : {"a.txt", "b.log", "c.bin", "d.txt"}) s.write(n, "x");
    // The folder's name fits *.txt on purpose: it must appear neither in the counts nor in the
    // lists.
    std::filesystem::create_directory(s.path("sub.txt"));
    EXPECT_EQ(FileCount(s.dir.c_str()), 4);
    EXPECT_EQ(FileCount((s.dir + "/*.txt").c_str()), 2);
    EXPECT_EQ(FileExists(s.path("a.txt").c_str()), 1);
    EXPECT_EQ(FileExists((s.dir + "/*.log").c_str()), 1);
    EXPECT_EQ(FileExists(s.path("zz").c_str()), 0);
    EXPECT_EQ(DirExists((s.dir + "/").c_str()), 1);
    EXPECT_EQ(DirExists(s.path("a.txt").c_str()), 0);
    VARIANT v;
    ListFiles(&v, s.dir.c_str(), "*.txt,*.log", 1, 1);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(sa_lower(v.parray), 1);
    EXPECT_EQ(texts_of(v.parray), (std::vector<std::string>{"a.txt", "b.log", "d.txt"}));
    VariantClear(&v);
    // A negative fourth argument turns the choice round and lists the files that fit neither mask.
    // The last argument is the lower bound of the array, and masks may be parted by a space or a
    // comma.
    ListFiles(&v, s.dir.c_str(), "*.txt *.log", -3, 0);
    ASSERT_EQ(v.vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(sa_lower(v.parray), 0);
    EXPECT_EQ(texts_of(v.parray), (std::vector<std::string>{"c.bin"}));
    VariantClear(&v);
    ListFiles(&v, s.dir.c_str(), "*.none", 0, 1);
    // No match gives an empty Variant, so callers must look at `vt` before they touch `parray`.
    EXPECT_EQ(v.vt, VT_EMPTY);
    // The results are Win32 error codes: 2 for file not found, 5 for access denied, 123 for an
    // invalid name.
    EXPECT_EQ(Unlink(s.path("a.txt").c_str()), 0);
    EXPECT_EQ(Unlink(s.path("a.txt").c_str()), 2);
    EXPECT_EQ(Unlink(""), 123);
    EXPECT_EQ(Chmod(s.path("b.log").c_str(), 0x100), VB_TRUE);
    EXPECT_EQ(Unlink(s.path("b.log").c_str()), 5) << "a read-only file is refused, even for root";
    EXPECT_EQ(Chmod("", 0), VB_TRUE);
    EXPECT_EQ(Chmod("", 0x80), VB_FALSE);
}

class Drives : public LeakFree {
protected:
    void TearDown() override {
        // The mount table is shared by the process and has to go back even if a test stops early;
        // the framework runs this after a failed assertion too.
        fs_reload_drives(nullptr);
        LeakFree::TearDown();
    }
};

TEST_F(Drives, EveryDriveAndSpace) {
    Scratch s;
    std::filesystem::create_directories(s.path("d"));
    std::filesystem::create_directories(s.path("e"));
    // Letters follow the order of the lines: / becomes C, the nfs4 mount D and the cifs mount E.
    // The proc line is no drive and takes no letter.
    std::string table = s.write("mounts", "/dev/root / ext4 rw 0 0\nproc /proc proc rw 0 0\nserver:/export " + s.path("d") +
                                              " nfs4 rw 0 0\n//host/share " + s.path("e") + " cifs rw 0 0\n");
    fs_reload_drives(table.c_str());
    // Each entry is three characters and a zero byte, 3 x 4 = 12 in all.
    EXPECT_EQ(take(GetLocalDriveStrings()), std::string("C:/\0D:/\0E:/\0", 12));
    EXPECT_EQ(DriveExists("e:"), 1);
    EXPECT_EQ(DriveExists("F"), 0);
    EXPECT_EQ(IsNetworkDisk("E"), VB_TRUE);
    EXPECT_EQ(IsHardDisk("C:/"), VB_TRUE);
    EXPECT_EQ(IsRAMDisk("C"), VB_FALSE);
    EXPECT_EQ(IsReady("  C"), VB_TRUE);
    // A digit is no drive letter: the free space is then -1, but the count in megabytes is 0.
    EXPECT_EQ(DiskFree("7"), -1);
    EXPECT_EQ(DiskFreeMeg("7"), 0);
    EXPECT_EQ(DiskFreeMeg("Q"), 0);
    EXPECT_GT(DiskFree("c"), 0);
    EXPECT_GT(GetDiskSize("C", 0), 0);
    // The factor 10000 is the scale of the Visual Basic Currency type, which keeps four decimals
    // in a 64-bit integer.
    EXPECT_EQ(GetDiskSize("C", 1), GetDiskSize("C", 0) * 10000);
    EXPECT_EQ(GetDiskSizeMb("C"), GetDiskSize("C", 0) >> 20);
    EXPECT_EQ(GetVolumeSerial("Q"), 0u);
    EXPECT_GT(GetVolumeNameLength("C"), 0);
    EXPECT_NE(take(GetVolumeFileSystem("C")), "");
    // A volume may lack a label, so nothing is asked of the text; `SysFreeString` accepts null.
    SysFreeString(GetVolumeLabel("C"));
}
