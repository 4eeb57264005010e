// The file command's own subcommands that scripts cannot easily reach (file crc through a stand-in
// file_crc, runtype on program headers), shell-link targets against an independent reader, and
// the file and directory commands where a test must see the bytes or the error numbers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/file_cmd.h"
#include "commands/file_path.h"
#include "commands/dirs.h"
#include "commands/options_help.h"
#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/strings.h"
#include "platform/error_numbers.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/param_names.h"
#include "tests/unit/platform/stream_capture.h"
#include "tests/unit/scratch_dir.h"

namespace {

using moxel_test::read_bytes;
using moxel_test::write_bytes;

// The output of a shell command line, "" when it cannot run.
std::string shell_output(const std::string& line) {
    std::string out;
    // The shell starts even when the program in the line does not exist. In that case nothing
    // reaches the pipe and the answer is empty as well.
    FILE* p = popen(line.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Waits for the shell to end; its exit code is dropped, so callers judge by the text alone.
    pclose(p);
    return out;
}

// command -v prints something only for a name the shell can find, so any output means the program
// is there.
bool have_program(const char* name) { return shell_output(std::string("command -v ") + name).size() > 0; }

class FileCmdTest : public moxel_test::InterpFixture {
protected:
    moxel_test::ScratchDir scratch{"moxel-file-cmds"};
    // Must stay below scratch: members are initialised in the order of their declaration, and this
    // one copies the folder's path.
    std::string dir = scratch.path();

    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_backslash_escapes, 0);
    }

    std::string result() override { return result_bytes(); }
    std::string value(const char* name) { return var_bytes(name, "<none>", "<none>"); }
    // The message is read from the script variable errorMsg and is separate from the result: a
    // failed unlink leaves a message there and "0" as its result.
    std::string error_msg() { return value("errorMsg"); }
    // Only joins the path; nothing is created or checked.
    std::string file(const char* name) const { return dir + "/" + name; }
};

// ---- file crc ------------------------------------------------------------------------------------

// What the stand-in for the checksum plug-in's command last received.
std::vector<std::string> g_crc_words;
// Kept outside the fixture because the handler is a plain function. It lives on from test to test,
// so a test sets it to 0 before counting.
int g_crc_calls = 0;

// Answers the same fixed number for any file that exists, whatever it holds, and gives its own
// message for a missing one.
int stand_in_file_crc(moxelInterp* interp, int argc, char** argv, void*) {
    ++g_crc_calls;
    // Noted before the checks, so that a refused call can be inspected too.
    g_crc_words.assign(argv, argv + argc);
    if (argc < 2) return MOXEL_ERROR;
    if (access(argv[1], F_OK) != 0) {
        moxelSetResult(interp, "file_crc: File not found", 0);
        return MOXEL_ERROR;
    }
    moxelSetResult(interp, "1095738169", 0);  // the CRC-32 of the fox text
    return MOXEL_OK;
}

TEST_F(FileCmdTest, CrcSaysSoWhileThePluginIsNotLoaded) {
    // The rest of the test has a meaning only while no such command is registered.
    ASSERT_EQ(nullptr, moxelGetCommand(&interp, "file_crc"));
    EXPECT_EQ(MOXEL_ERROR, run({"file", "crc", file("x")}));
    EXPECT_EQ("file crc: lib moxel_crc is not loaded\r\n", error_msg());
    // The subcommand is found in any letter case, and the message repeats it as it was typed.
    EXPECT_EQ(MOXEL_ERROR, run({"file", "CRC", file("x")}));
    EXPECT_EQ("file CRC: lib moxel_crc is not loaded\r\n", error_msg());
}

TEST_F(FileCmdTest, CrcHandsThePathAloneToFileCrc) {
    ASSERT_EQ(0, moxelRegisterCommand(&interp, "file_crc", stand_in_file_crc, nullptr, 0));
    write_bytes(file("fox.txt"), "The quick brown fox jumps over the lazy dog");
    g_crc_calls = 0;
    // Further words are not passed on: through file the answer is always the plain decimal form.
    EXPECT_EQ("1095738169", ok({"file", "crc", file("fox.txt"), "-hex", "-noprefix"}));
    EXPECT_EQ(1, g_crc_calls);
    // The words file and crc are replaced by the command's own name, and the two options are gone.
    EXPECT_EQ((std::vector<std::string>{"file_crc", file("fox.txt")}), g_crc_words);
    // Its code and result are the answer.
    EXPECT_EQ(MOXEL_ERROR, run({"file", "crc", file("missing.txt")}));
    EXPECT_EQ("file_crc: File not found", result());
    // A script reaches it the same way.
    std::string script = "file crc {" + file("fox.txt") + "}";
    EXPECT_EQ(MOXEL_OK, moxelEval(&interp, script.c_str(), 0));
    EXPECT_EQ("1095738169", result());
}

// ---- file runtype ---------------------------------------------------------------------------------

// An MZ header whose e_lfanew points at 0x40, followed by what stands there.
std::string mz_with(const std::string& header) {
    // 0x40 bytes put the header right behind the stub, at the very offset written below.
    std::string b(0x40, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    // The field has four bytes, low byte first; the other three are already 0.
    b[0x3C] = 0x40;
    return b + header;
}

// Signature, machine and the rest of the COFF header take 4 + 2 + 18 = 24 bytes, and the optional
// header follows. Both numbers are stored low byte first, so 0x8664 becomes 64 86.
std::string pe_header(uint16_t machine, uint16_t subsystem) {
    std::string h = std::string("PE\0\0", 4);
    h += static_cast<char>(machine & 0xFF);
    h += static_cast<char>(machine >> 8);
    h += std::string(18, '\0');  // the rest of the COFF header
    std::string optional(96, '\0');
    optional[0] = 0x0B;
    optional[1] = machine == 0x014C ? 0x01 : 0x02;  // PE32 or PE32+
    // The subsystem stands at offset 68 in PE32 and PE32+ alike. In the whole file that is 64 + 24
    // + 68 = 156.
    optional[68] = static_cast<char>(subsystem & 0xFF);
    optional[69] = static_cast<char>(subsystem >> 8);
    return h + optional;
}

std::string ne_header(unsigned char target) {
    std::string h(0x40, '\0');
    h[0] = 'N';
    h[1] = 'E';
    // The byte for the target system decides between the 16-bit kinds: 2 is answered as wow and 1
    // as os216.
    h[0x36] = static_cast<char>(target);
    return h;
}

// number is the answer without options, word the answer to the same file with -v.
struct RuntypeCase {
    const char* name;
    std::string bytes;
    const char* number;
    const char* word;
};

// Built on FileCmdTest, so each case runs with a fixture and scratch folder of its own.
class RuntypeTest : public FileCmdTest, public ::testing::WithParamInterface<RuntypeCase> {};

TEST_P(RuntypeTest, ReadsTheHeader) {
    const RuntypeCase& c = GetParam();
    // The name is part of the input: the .com and .pif rows hold no MZ signature, and yet they are
    // recognised.
    std::string path = file(c.name);
    write_bytes(path, c.bytes);
    EXPECT_EQ(c.number, ok({"file", "runtype", path}));
    EXPECT_EQ(c.word, ok({"file", "runtype", path, "-v"}));
}

// The 32-bit rows show that the subsystem counts: 3 gives 0 and 7 gives 4. Both 64-bit machines
// give 6. The dos.exe row is 62 bytes long and ends inside the e_lfanew field, so there is no
// offset to follow.
INSTANTIATE_TEST_SUITE_P(
    Headers, RuntypeTest,
    ::testing::Values(RuntypeCase{"i386.exe", mz_with(pe_header(0x014C, 3)), "0", "32bit"},
                      RuntypeCase{"amd64.exe", mz_with(pe_header(0x8664, 3)), "6", "64bit"},
                      RuntypeCase{"arm64.exe", mz_with(pe_header(0xAA64, 2)), "6", "64bit"},
                      RuntypeCase{"posix.exe", mz_with(pe_header(0x014C, 7)), "4", "posix"},
                      RuntypeCase{"win16.exe", mz_with(ne_header(2)), "2", "wow"},
                      RuntypeCase{"os2.exe", mz_with(ne_header(1)), "5", "os216"},
                      RuntypeCase{"dos.exe", std::string("MZ") + std::string(60, '\0'), "1", "dos"},
                      RuntypeCase{"prog.com", std::string("\xB4\x4C\xCD\x21", 4), "1", "dos"},
                      RuntypeCase{"app.pif", std::string(545, '\0'), "3", "pif"},
                      RuntypeCase{"elf", std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(57, '\0'), "-1",
                                  "unknown"},
                      RuntypeCase{"notes.txt", "just text\n", "-1", "unknown"},
                      RuntypeCase{"empty.exe", "", "-1", "unknown"},
                      // e_lfanew past the end of the file: still a DOS program.
                      RuntypeCase{"cut.exe", mz_with(""), "1", "dos"}),
    [](const ::testing::TestParamInfo<RuntypeCase>& info) {
        // File names hold dots, which GoogleTest does not accept in a test name, so they go
        // through param_name first.
        return moxel_test::param_name(info.index, {info.param.name});
    });

// A file that exists but is no program answers -1 with success; only a path that cannot be
// examined as a file is an error.
TEST_F(FileCmdTest, RuntypeOfAMissingFileIsAnError) {
    EXPECT_EQ(MOXEL_ERROR, run({"file", "runtype", file("missing.exe")}));
    EXPECT_EQ("file runtype: Error checking file at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, run({"file", "runtype", dir}));  // a folder is no program file
}

TEST_F(FileCmdTest, RuntypeOfTheRunningTestIsNotAWindowsProgram) {
    // The link leads to the test's own ELF program, a real file beside the hand-made headers
    // above.
    EXPECT_EQ("-1", ok({"file", "runtype", "/proc/self/exe"}));
}

TEST_F(FileCmdTest, ExepathIsTheFolderOfTheRunningProgram) {
    char self[4096];
    // readlink writes no closing NUL, so the string below is built from the returned length. It
    // gives -1 on failure, which the ASSERT catches before that length is used.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string program(self, static_cast<size_t>(n));
    // The folder comes without a slash at its end.
    EXPECT_EQ(program.substr(0, program.rfind('/')), ok({"file", "exepath"}));
    EXPECT_EQ(MOXEL_OK, run({"file", "EXEPATH"}));
}

// ---- shell links -----------------------------------------------------------------------------------

// Writes a shell link (the documented binary format) whose link information holds a local base
// path, or a network share with a suffix.
const char* const kLinkWriter = R"PY(
import struct, sys
out, kind, a, b = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
clsid = bytes([0x01,0x14,0x02,0x00,0,0,0,0,0xC0,0,0,0,0,0,0,0x46])
header = struct.pack('<I16sIIQQQIIIHHII', 0x4C, clsid, 0x02, 0x20, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0)
if kind == 'local':
    volume = struct.pack('<IIII', 0x11, 3, 0x1234, 0x10) + b'\0'
    base = a.encode() + b'\0'
    suffix = b.encode() + b'\0'
    volume_at = 0x1C
    base_at = volume_at + len(volume)
    suffix_at = base_at + len(base)
    body = volume + base + suffix
    info = struct.pack('<IIIIIII', 0x1C + len(body), 0x1C, 0x01, volume_at, base_at, 0, suffix_at) + body
else:
    net = struct.pack('<IIIII', 0x14 + len(a) + 1, 0x02, 0x14, 0, 0x20000) + a.encode() + b'\0'
    suffix = b.encode() + b'\0'
    net_at = 0x1C
    suffix_at = net_at + len(net)
    body = net + suffix
    info = struct.pack('<IIIIIII', 0x1C + len(body), 0x1C, 0x02, 0, 0, net_at, suffix_at) + body
open(out, 'wb').write(header + info + struct.pack('<I', 0))
)PY";

class ShellLinkTest : public FileCmdTest {
protected:
    void SetUp() override {
        FileCmdTest::SetUp();
        // A skip in SetUp also keeps the test body from running, so make_link is not called
        // without an interpreter for its script.
        if (!have_program("python3")) GTEST_SKIP() << "python3 not installed";
        write_bytes(file("write_link.py"), kLinkWriter);
    }
    // For "local" a is the base path, for any other kind the share, and b is the suffix. The
    // single quotes keep the shell from touching backslashes and blanks, so no argument may hold a
    // single quote itself.
    void make_link(const std::string& path, const char* kind, const std::string& a, const std::string& b) {
        std::string line = "python3 '" + file("write_link.py") + "' '" + path + "' " + kind + " '" + a + "' '" + b + "'";
        // A failed ASSERT returns from this helper only; the calling test goes on and then fails
        // at its own checks.
        ASSERT_EQ(0, system(line.c_str()));
    }
};

TEST_F(ShellLinkTest, LinkToPathReadsTheTarget) {
    make_link(file("notes.lnk"), "local", "C:\\Users\\me\\notes.txt", "");
    // The link stores backslashes and the command answers with forward slashes.
    EXPECT_EQ("C:/Users/me/notes.txt", ok({"link_to_path", file("notes.lnk")}));
    make_link(file("Share.LNK"), "net", "\\\\server\\share", "docs\\plan.txt");
    // Share and suffix are joined with a slash, and the ending .LNK is accepted in capitals.
    EXPECT_EQ("//server/share/docs/plan.txt", ok({"link_to_path", file("Share.LNK")}));
    // The independent reader agrees on the local path.
    if (have_program("lnkinfo")) {
        std::string info = shell_output("lnkinfo '" + file("notes.lnk") + "'");
        EXPECT_NE(std::string::npos, info.find("C:\\Users\\me\\notes.txt")) << info;
    }
}

TEST_F(ShellLinkTest, AnythingElseIsAnErrorWithoutMessageOrResult) {
    make_link(file("notes.txt"), "local", "C:\\x.txt", "");  // a link, but not by its name
    // An old result is planted so that the check below shows the command clearing it.
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_ERROR, run({"link_to_path", file("notes.txt")}));
    EXPECT_EQ("", result());
    // As long as a real link header, but the size field at its start reads 0x4C4C4C4C and not
    // 0x4C.
    write_bytes(file("bad.lnk"), std::string(0x4C, '\x4C'));
    EXPECT_EQ(MOXEL_ERROR, run({"link_to_path", file("bad.lnk")}));
    EXPECT_EQ(MOXEL_ERROR, run({"link_to_path", file("missing.lnk")}));
    // A target past 260 characters is never handed out cut.
    make_link(file("long.lnk"), "local", "C:\\" + std::string(300, 'a'), "");
    // "C:\" and 300 letters make 303 characters.
    EXPECT_EQ(MOXEL_ERROR, run({"link_to_path", file("long.lnk")}));
    // file type calls a .lnk file a link.
    EXPECT_EQ("link", ok({"file", "type", file("bad.lnk")}));
}

// ---- readfile and writefile bytes --------------------------------------------------------------------

TEST_F(FileCmdTest, ReadfileKeepsNulBytesInAVariableAndRefusesToCutThem) {
    // The length is given because the literal holds NULs, at which the string would otherwise end.
    std::string bytes("a\0b\0\xff", 5);
    write_bytes(file("bin.dat"), bytes);
    EXPECT_EQ("5", ok({"readfile", file("bin.dat"), "v"}));
    EXPECT_EQ(bytes, value("v"));
    // -max cuts after three bytes, NUL included, and the result is the number of bytes stored.
    EXPECT_EQ("3", ok({"readfile", file("bin.dat"), "w", "-max", "3"}));
    EXPECT_EQ(std::string("a\0b", 3), value("w"));
    // Without a variable the bytes after the first NUL would be lost: refused.
    moxelSetResult(&interp, "stale", 0);
    EXPECT_EQ(MOXEL_ERROR, run({"readfile", file("bin.dat")}));
    EXPECT_NE(std::string::npos, error_msg().find("holds NUL bytes")) << error_msg();
    // writefile -var writes every byte of the binary value back.
    EXPECT_EQ("1", ok({"writefile", file("copy.dat"), "v", "-var"}));
    EXPECT_EQ(bytes, read_bytes(file("copy.dat")));
}

TEST_F(FileCmdTest, ReadfileReadsFilesWhoseSizeTheSystemDoesNotKnow) {
    // /proc files report a size of 0 but hold text.
    EXPECT_EQ(MOXEL_OK, run({"readfile", "/proc/self/status", "v"}));
    EXPECT_NE(std::string::npos, value("v").find("Name:"));
}

TEST_F(FileCmdTest, ReadfileOfAFolderOrAPastTheLimitFileIsAnError) {
    EXPECT_EQ(MOXEL_ERROR, run({"readfile", dir}));
    EXPECT_NE(std::string::npos, error_msg().find("Failed to read")) << error_msg();
    size_t saved = g_moxel_value_limit;
    // A small limit lets the tests reach it with tiny files. It is global, so the old value must
    // be put back at the end.
    g_moxel_value_limit = 10;
    // Eleven bytes are one more than the limit; the ten bytes further down just fit.
    write_bytes(file("big.txt"), std::string(11, 'x'));
    EXPECT_EQ(MOXEL_ERROR, run({"readfile", file("big.txt"), "v"}));
    EXPECT_NE(std::string::npos, error_msg().find("Value too long")) << error_msg();
    // A refused file must not leave a shortened value behind.
    EXPECT_EQ("<none>", value("v"));
    write_bytes(file("fits.txt"), std::string(10, 'x'));
    EXPECT_EQ("10", ok({"readfile", file("fits.txt"), "v"}));
    g_moxel_value_limit = saved;
}

TEST_F(FileCmdTest, AnswersThatWouldPassTheValueLimitAreRefused) {
    size_t saved = g_moxel_value_limit;
    g_moxel_value_limit = 10;
    // The input has 10 characters and fits; the added slash would make it 11. With 9 characters
    // the answer is exactly 10 and passes.
    EXPECT_EQ(MOXEL_ERROR, run({"addslash", "0123456789"}));
    EXPECT_EQ("012345678/", ok({"addslash", "012345678"}));
    // Each of the six signs doubles in length, so 9 characters going in would come out as 15.
    EXPECT_EQ(MOXEL_ERROR, run({"file", "pathstrip", "/a/$$$$$$", "0"}));  // each $ escaped
    EXPECT_EQ(MOXEL_ERROR, run({"file", "split", "/a/{x y"}));
    g_moxel_value_limit = saved;
    // With the old limit back, the same kind of path is answered with a backslash before each
    // sign.
    EXPECT_EQ("/a/\\$\\$", ok({"file", "pathstrip", "/a/$$", "0"}));
}

// ---- unlink and the last error -----------------------------------------------------------------------

TEST_F(FileCmdTest, AFailedDeletionGivesItsRealReasonAndTheLastError) {
    write_bytes(file("locked.txt"), "x");
    // On Linux the folder's permissions decide about a deletion, not the file's. The refusal
    // expected below therefore has to come from the command itself.
    chmod(file("locked.txt").c_str(), 0444);
    EXPECT_EQ(MOXEL_ERROR, run({"unlink", file("locked.txt")}));
    EXPECT_EQ("unlink: Unlink '" + file("locked.txt") + "' failed (" + win_error_text(5) + ") at level 0 in root\r\n",
              error_msg());
    EXPECT_EQ("0", result());
    EXPECT_EQ("x", read_bytes(file("locked.txt")));  // read-only stays, for root too
    EXPECT_EQ("5", ok({"get_win_error"}));
    // -nocomplain passes over it and deletes the rest.
    write_bytes(file("loose.txt"), "x");
    // The pattern matches locked.txt too, but the count holds only what was deleted.
    EXPECT_EQ("1", ok({"unlink", file("*.txt"), "-nocomplain"}));
    EXPECT_EQ("0", ok({"get_win_error"}));  // a finished unlink clears it
    EXPECT_EQ("<missing>", read_bytes(file("loose.txt")));
}

TEST_F(FileCmdTest, UnlinkVerbosePrintsEachDeletedNameAndSkipsFolders) {
    write_bytes(file("a.tmp"), "x");
    write_bytes(file("b.tmp"), "x");
    ASSERT_EQ(0, mkdir(file("c.tmp").c_str(), 0755));
    std::string printed;
    {
        // The capture lives in its own block and its text is taken before the block ends; printed
        // is declared outside for that reason.
        capture::pipe_stream out{TERM_STDOUT};
        EXPECT_EQ("2", ok({"unlink", file("*.tmp"), "-VERBOSE"}));
        printed = out.text();
    }
    // Deleted files are printed with their full path, while the skipped folder is named without
    // it. The folder is not in the count of 2.
    EXPECT_EQ(file("a.tmp") + "\n" + file("b.tmp") + "\nunlink: c.tmp is a directory (0x10)\n", printed);
    {
        capture::pipe_stream out{TERM_STDOUT};
        // Only the folder still matches now. Nothing is deleted, and without -VERBOSE nothing is
        // printed about it.
        EXPECT_EQ("0", ok({"unlink", file("*.tmp"), "-nocomplain"}));
        printed = out.text();
    }
    EXPECT_EQ("", printed);
}

TEST_F(FileCmdTest, UnlinkDeletesLinksAndSpecialFilesButNotTheirTargets) {
    write_bytes(file("target.dat"), "keep");
    ASSERT_EQ(0, symlink(file("target.dat").c_str(), file("link.dat").c_str()));
    ASSERT_EQ(0, symlink(file("nowhere").c_str(), file("dangling.dat").c_str()));
    ASSERT_EQ(0, mkfifo(file("pipe.dat").c_str(), 0644));
    // The fifo and the dangling link have no attribute but "normal": deleted all the same.
    EXPECT_EQ("3", ok({"unlink", file("*i*.dat")}));
    EXPECT_EQ("keep", read_bytes(file("target.dat")));
    struct stat st;
    // lstat looks at the entry itself. A plain stat would fail for the dangling link even if it
    // were still there.
    EXPECT_NE(0, lstat(file("link.dat").c_str(), &st));
    EXPECT_NE(0, lstat(file("pipe.dat").c_str(), &st));
    EXPECT_NE(0, lstat(file("dangling.dat").c_str(), &st));
}

TEST_F(FileCmdTest, RecursiveListingsHoldNormalFilesAndFollowNoLinkedFolders) {
    // The tree is a with one.txt and b, and b in turn holds two.txt, the fifo and a link back to
    // a.
    ASSERT_EQ(0, mkdir(file("a").c_str(), 0755));
    ASSERT_EQ(0, mkdir(file("a/b").c_str(), 0755));
    write_bytes(file("a/one.txt"), "1");
    write_bytes(file("a/b/two.txt"), "22");
    ASSERT_EQ(0, mkfifo(file("a/b/pipe.txt").c_str(), 0644));
    // A link back up would make the walk endless if it were followed.
    ASSERT_EQ(0, symlink(file("a").c_str(), file("a/b/loop").c_str()));
    char** entries = nullptr;
    int n = moxelListDirectory((file("a") + "/*.txt").c_str(), 0, 0, &entries, 0, 0, 0x27);
    // The names are copied before the array is freed, and the array is freed with the count the
    // call returned.
    std::vector<std::string> names(entries, entries + n);
    free_string_array(&entries, n);
    // The names come without their folder, the fifo counts as a normal file, and neither the
    // folder b nor the link loop is listed.
    EXPECT_EQ((std::vector<std::string>{"one.txt", "pipe.txt", "two.txt"}), names);
    // A maximum stops the walk.
    n = moxelListDirectory((file("a") + "/*.*").c_str(), 1, 0, &entries, 0, 2, 0x37);
    names.assign(entries, entries + n);
    free_string_array(&entries, n);
    // This call lists folders as well and gives full paths. The walk ends after two entries, so
    // nothing from inside b appears.
    EXPECT_EQ((std::vector<std::string>{file("a") + "/b", file("a") + "/one.txt"}), names);
}

}  // namespace
