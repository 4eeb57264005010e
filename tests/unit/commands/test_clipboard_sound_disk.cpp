// clipboard, play_wav, stop_wav, beep, diskfree, disktype and diskstat through the interpreter.
// The clipboard store lives in a scratch folder, sounds go to the recording sink, and the drive
// table comes from a mount table of the test's own.
#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/eval.h"
#include "core/interp.h"
#include "core/startup.h"
#include "core/vars.h"
#include "lib/digest.h"
#include "lib/strings.h"
#include "platform/clipboard.h"
#include "platform/disks.h"
#include "platform/sound.h"
#include "tests/unit/interp_fixture.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Drives each command as script text and compares what comes back: answer() yields the script's
// result, eval() the return code, and error_msg() the text a failed command left behind. The sound
// sink, the drive table, the clipboard and the value limit are process-wide state, so SetUp points
// them at values of the test's own and TearDown switches sound and drives back. Within a test the
// calls build on each other, since the clipboard text and the sink's record carry over from one
// script to the next.
class ClipSoundDisk : public moxel_test::InterpFixture {
protected:
    moxel_test::ScratchDir dir{"moxel-csd"};

    void SetUp() override {
        InterpFixture::SetUp();
        keep(g_verbose, 0);
        keep_env("XDG_RUNTIME_DIR", dir.c_str());
        // Called without a new value because the value limit test assigns this global itself,
        // several times, and must not leave its last value to other tests.
        keep(g_moxel_value_limit);
        sys_clipboard_use_memory(false);
        snd_select(SND_SINK, nullptr);
        snd_sink_clear();
        std::string table = dir.file("mounts");
        // The stream is a temporary, closed at the end of this statement, so the whole table is on
        // disk before its path is handed over below. The drive tests rely on both rows: "/"
        // becomes drive C and the nfs mount becomes drive D.
        std::ofstream(table) << "/dev/root / ext4 rw 0 0\nfiler:/vol /mnt/vol nfs rw 0 0\n";
        disk_use_mount_table(table.c_str());
    }
    void TearDown() override {
        // The table path belongs to this test's scratch folder, so it must not stay set for tests
        // that run afterwards.
        disk_use_mount_table(nullptr);
        snd_select(SND_AUTO, nullptr);
        snd_sink_clear();
        InterpFixture::TearDown();
    }

    std::string result() override { return result_bytes(); }
    std::string error_msg() { return var("errorMsg"); }
};

// ---- clipboard ---------------------------------------------------------------------------------

TEST_F(ClipSoundDisk, ClipboardSetGetAppendClear) {
    // A script answers with the result of its last command, here isempty.
    EXPECT_EQ("1", answer("clipboard clear; clipboard isempty"));
    EXPECT_EQ("1", answer("clipboard set abc"));
    EXPECT_EQ("abc", answer("clipboard get"));
    EXPECT_EQ("1", answer("clipboard set def -APPEND"));
    EXPECT_EQ("abcdef", answer("clipboard GET"));
    EXPECT_EQ("0", answer("clipboard isempty"));
    // Any word that is no other subcommand sets.
    EXPECT_EQ("1", answer("clipboard put {two words}"));
    EXPECT_EQ("two words", answer("clipboard get"));
    // Without -append the text replaces; another third word is no -append.
    EXPECT_EQ("1", answer("clipboard set xyz -other"));
    EXPECT_EQ("xyz", answer("clipboard get"));
    answer("clipboard clear");
    EXPECT_EQ("1", answer("clipboard isempty"));
    answer("clipboard clear");  // clearing an empty clipboard does nothing
    // No text: the result is left as it stands.
    EXPECT_EQ("kept", answer("set r kept; clipboard get"));
    // An empty text is not taken.
    EXPECT_EQ("0", answer("clipboard set {}"));
}

TEST_F(ClipSoundDisk, ClipboardGetTextAndPrintScreen) {
    // The subcommand words ignore case; gettext reads the screen, which a terminal cannot give.
    answer("clipboard set keep");
    EXPECT_EQ("", answer("clipboard GetText"));
    // "-append" as argument 2 of gettext is not looked at (argument 3 would be).
    EXPECT_EQ("", answer("clipboard gettext -append"));
    // Neither gettext call may touch the stored text when it has nothing to read; the same is
    // asked of printscreen below.
    EXPECT_EQ("keep", answer("clipboard get"));
    answer("clipboard printscreen");
    EXPECT_EQ("keep", answer("clipboard get"));
}

TEST_F(ClipSoundDisk, ClipboardWrongCounts) {
    // A wrong number of words gives MOXEL_STOP, whereas a well-formed command that fails in its
    // work gives MOXEL_ERROR. The sound and drive tests keep the same distinction.
    EXPECT_EQ(MOXEL_STOP, eval("clipboard"));
    EXPECT_EQ(MOXEL_STOP, eval("clipboard set"));  // a set needs its text
}

TEST_F(ClipSoundDisk, ClipboardTextsPastTheValueLimitAreRefused) {
    // Stored while the limit is still at its starting value, so that later refusals come from the
    // lowered limits alone.
    answer("clipboard set [string repeat x 600]");
    g_moxel_value_limit = 1000;
    // The limit applies to the joined text: 500 characters would fit under 1000, but 600 + 500 =
    // 1100 do not.
    EXPECT_EQ(MOXEL_ERROR, eval("clipboard set [string repeat y 500] -append"));
    EXPECT_NE(std::string::npos, error_msg().find("clipboard: Value too long")) << error_msg();
    // Reading is limited too: the 600 stored characters are now more than a value may hold, so get
    // fails instead of cutting them short.
    g_moxel_value_limit = 500;
    EXPECT_EQ(MOXEL_ERROR, eval("clipboard get"));
    g_moxel_value_limit = MOXEL_MAX_VALUE;
    EXPECT_EQ(std::string(600, 'x'), answer("clipboard get"));  // nothing was lost
}

// ---- Sound -------------------------------------------------------------------------------------

std::string tiny_wav() {
    // The explicit length of 48 is needed because the text holds zero bytes; without it the string
    // would end before the first one, after five bytes.
    std::string w("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x04\0\0\0abcd", 48);
    return w;
}

std::string base64(const std::string& bytes) {
    char* out = nullptr;
    // The encoder allocates the buffer and this function frees it, after copying it into a string.
    // The size is passed along, so zero bytes in the input do not end it early.
    EncodeString64(bytes.data(), &out, bytes.size(), 0, 0);
    std::string s = out ? out : "";
    free(out);
    return s;
}

TEST_F(ClipSoundDisk, PlayWavFromAVariable) {
    // With -var the sound comes from the variable, yet the first word, here x, must still be there
    // to fill the place of the file name.
    std::string script = "set snd " + base64(tiny_wav()) + "; play_wav x -var snd -loop";
    EXPECT_EQ("1", answer(script));
    // A reference to the sink's own record, not a copy: the checks after stop_wav see the change
    // without fetching it again.
    const snd_record& r = snd_sink_record();
    EXPECT_EQ(tiny_wav(), r.bytes);
    EXPECT_TRUE(r.loop);
    EXPECT_TRUE(r.playing);
    EXPECT_EQ("1", answer("stop_wav"));
    EXPECT_FALSE(r.playing);
    // Nothing is playing any more and the extra words mean nothing, but the answer is still 1.
    EXPECT_EQ("1", answer("stop_wav ignored words"));

    // Base64 of bytes that are no sound: decoded, checked, not played.
    EXPECT_EQ("0", answer("set bad " + base64("not a sound at all") + "; play_wav x -var bad"));
    // Still the one play from the start of the test; a refused sound is not counted.
    EXPECT_EQ(1u, r.plays);
}

TEST_F(ClipSoundDisk, PlayWavVariableErrors) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"play_wav x -var nosuch", "play_wav: Invalid variable 'nosuch' at level 0 in root\r\n"},
        {"array set arr {a 1}; play_wav x -var arr", "play_wav: Invalid variable 'arr' at level 0 in root\r\n"},
        {"set empty {}; play_wav x -var empty", "play_wav: Invalid variable contents 'empty' at level 0 in root\r\n"},
        {"set junk {!!}; play_wav x -var junk", "play_wav: Invalid variable contents 'junk' at level 0 in root\r\n"},
        {"proc p {} {play_wav x -var none}; p", "play_wav: Invalid variable 'none' at level 1 in p\r\n"},
    };
    // A missing name and an array both give "Invalid variable"; an empty value and text that is
    // not Base64 give "Invalid variable contents". The last case runs inside p, so the message
    // ends with level 1 and that procedure's name instead of level 0 in root.
    for (const Case& c : cases) {
        EXPECT_EQ(MOXEL_ERROR, eval(c.script)) << c.script;
        EXPECT_EQ(c.message, error_msg()) << c.script;
    }
    EXPECT_EQ(MOXEL_STOP, eval("play_wav"));
}

TEST_F(ClipSoundDisk, PlayWavFromAFile) {
    std::string good = dir.file("good.wav"), bad = dir.file("bad.wav");
    std::ofstream(good, std::ios::binary) << tiny_wav();
    // RIFF and WAVE stand in their proper places but no chunks follow, so a check of the two marks
    // alone would let it through.
    std::ofstream(bad, std::ios::binary) << "RIFF....WAVEnothing";
    // The braces keep the path a single word, whatever characters the scratch folder's name
    // contains.
    EXPECT_EQ("1", answer("play_wav {" + good + "}"));
    EXPECT_EQ(good, snd_sink_record().path);
    EXPECT_FALSE(snd_sink_record().loop);
    EXPECT_EQ("0", answer("play_wav {" + bad + "}"));
    EXPECT_FALSE(snd_sink_record().playing);  // the sound before it stopped
    EXPECT_EQ("0", answer("play_wav {" + dir.file("missing.wav") + "}"));
    EXPECT_EQ("0", answer("play_wav Q:/x.wav"));  // an unmapped drive
    EXPECT_EQ("0", answer("play_wav -loop"));     // the first word is the file
}

TEST_F(ClipSoundDisk, BeepDefaultsAndValues) {
    struct Case {
        const char* script;
        uint32_t frequency, duration;
    } cases[] = {
        {"beep - 5", 700, 5}, {"beep 440 1", 440, 1}, {"beep -5 0", 0, 0}, {"beep 300 -9", 300, 0}, {"beep 1x 2", 1, 2},
    };
    // "-" in place of the frequency takes the default of 700, negative numbers become 0, and "1x"
    // counts as its leading digits, 1.
    for (const Case& c : cases) {
        EXPECT_EQ("", answer(c.script)) << c.script;
        EXPECT_EQ(c.frequency, snd_sink_record().tone_frequency) << c.script;
        EXPECT_EQ(c.duration, snd_sink_record().tone_duration) << c.script;
    }
    // The record still holds 1 and 2 from the last case, so 700 and 200 can only be the defaults
    // of this call.
    EXPECT_EQ("", answer("beep"));
    EXPECT_EQ(700u, snd_sink_record().tone_frequency);
    EXPECT_EQ(200u, snd_sink_record().tone_duration);
}

// ---- Drives ------------------------------------------------------------------------------------

TEST_F(ClipSoundDisk, DiskFreeMatchesTheFileSystem) {
    struct statvfs sv;
    ASSERT_EQ(0, statvfs("/", &sv));
    // Both factors are widened before multiplying, so the product is formed in 64 bits. f_bavail
    // counts the blocks open to ordinary users, not all free ones.
    int64_t want = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    int64_t got = std::stoll(answer("diskfree C"));
    // Other programs write meanwhile: the same to within 64 MB.
    EXPECT_LT(std::llabs(got - want), int64_t{64} << 20) << got << " vs " << want;
    EXPECT_EQ("0", answer("diskfree Q"));  // no such drive
    EXPECT_EQ("0", answer("diskfree 1"));
    EXPECT_EQ("0", answer("diskfree {}"));
    EXPECT_EQ(MOXEL_STOP, eval("diskfree"));
    EXPECT_EQ(MOXEL_STOP, eval("diskfree C D"));
}

TEST_F(ClipSoundDisk, DiskTypeCodes) {
    // The code follows the mount table: 3 for the ext4 root, 4 for the nfs mount, 1 for a letter
    // without a drive and 0 for an empty argument. Letter case and a trailing ":/" make no
    // difference.
    EXPECT_EQ("3", answer("disktype C"));
    EXPECT_EQ("3", answer("disktype c:/"));
    EXPECT_EQ("4", answer("disktype d"));
    EXPECT_EQ("1", answer("disktype Q"));
    EXPECT_EQ("0", answer("disktype {}"));
    EXPECT_EQ(MOXEL_STOP, eval("disktype"));
    EXPECT_EQ(MOXEL_STOP, eval("disktype C D"));
}

TEST_F(ClipSoundDisk, DiskStatStatesAndNames) {
    EXPECT_EQ("1", answer("diskstat c"));
    EXPECT_EQ("C:", answer("diskstat c -name"));
    EXPECT_EQ("1", answer("diskstat D"));
    // The option is found behind an unrelated word and in capitals. A network drive is named by
    // its source in the mount table, while C and the unmapped Q give just the letter and a colon.
    EXPECT_EQ("filer:/vol", answer("diskstat D x -NAME"));
    EXPECT_EQ("0", answer("diskstat q"));
    EXPECT_EQ("Q:", answer("diskstat q -name"));
    EXPECT_EQ("0", answer("diskstat a"));
    // A digit is an error here, and so is an empty argument, although diskfree and disktype answer
    // 0 for an empty one.
    EXPECT_EQ(MOXEL_ERROR, eval("diskstat 1"));
    EXPECT_EQ("diskstat: Invalid drive 1: at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, eval("diskstat {}"));
    EXPECT_EQ(MOXEL_STOP, eval("diskstat"));
}

}  // namespace
