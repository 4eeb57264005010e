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
#include "tests/unit/scratch_dir.h"

namespace {

class ClipSoundDisk : public ::testing::Test {
protected:
    moxelInterp interp;
    moxel_test::ScratchDir dir{"moxel-csd"};
    std::string saved_runtime;
    bool had_runtime = false;
    uint16_t saved_verbose = 0;

    void SetUp() override {
        std::memset(&interp, 0, sizeof interp);
        moxelInitInterp(&interp);
        moxelRegisterCoreCommands(&interp, 1);
        saved_verbose = g_verbose;
        g_verbose = 0;
        had_runtime = getenv("XDG_RUNTIME_DIR") != nullptr;
        if (had_runtime) saved_runtime = getenv("XDG_RUNTIME_DIR");
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        sys_clipboard_use_memory(false);
        snd_select(SND_SINK, nullptr);
        snd_sink_clear();
        std::string table = dir.file("mounts");
        std::ofstream(table) << "/dev/root / ext4 rw 0 0\nfiler:/vol /mnt/vol nfs rw 0 0\n";
        disk_use_mount_table(table.c_str());
    }
    void TearDown() override {
        disk_use_mount_table(nullptr);
        snd_select(SND_AUTO, nullptr);
        snd_sink_clear();
        if (had_runtime) setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        g_verbose = saved_verbose;
        g_moxel_value_limit = MOXEL_MAX_VALUE;
        moxelFreeInterp(&interp);
    }

    int eval(const std::string& script) { return moxelEval(&interp, script.c_str(), 0); }
    std::string result() const { return interp.result ? std::string(interp.result, interp.result_len) : ""; }
    // The result of a script that must succeed.
    std::string ok(const std::string& script) {
        int code = eval(script);
        EXPECT_EQ(MOXEL_OK, code) << script << " -> " << result() << " / " << error_msg();
        return result();
    }
    std::string var(const char* name) {
        moxelVar* v = moxelGetVar(&interp, name, -1);
        return v ? (v->value ? v->value : "") : "<none>";
    }
    std::string error_msg() { return var("errorMsg"); }
};

// ---- clipboard ---------------------------------------------------------------------------------

TEST_F(ClipSoundDisk, ClipboardSetGetAppendClear) {
    EXPECT_EQ("1", ok("clipboard clear; clipboard isempty"));
    EXPECT_EQ("1", ok("clipboard set abc"));
    EXPECT_EQ("abc", ok("clipboard get"));
    EXPECT_EQ("1", ok("clipboard set def -APPEND"));
    EXPECT_EQ("abcdef", ok("clipboard GET"));
    EXPECT_EQ("0", ok("clipboard isempty"));
    // Any word that is no other subcommand sets.
    EXPECT_EQ("1", ok("clipboard put {two words}"));
    EXPECT_EQ("two words", ok("clipboard get"));
    // Without -append the text replaces; another third word is no -append.
    EXPECT_EQ("1", ok("clipboard set xyz -other"));
    EXPECT_EQ("xyz", ok("clipboard get"));
    ok("clipboard clear");
    EXPECT_EQ("1", ok("clipboard isempty"));
    ok("clipboard clear");  // clearing an empty clipboard does nothing
    // No text: the result is left as it stands.
    EXPECT_EQ("kept", ok("set r kept; clipboard get"));
    // An empty text is not taken.
    EXPECT_EQ("0", ok("clipboard set {}"));
}

TEST_F(ClipSoundDisk, ClipboardGetTextAndPrintScreen) {
    // The subcommand words ignore case; gettext reads the screen, which a terminal cannot give.
    ok("clipboard set keep");
    EXPECT_EQ("", ok("clipboard GetText"));
    // "-append" as argument 2 of gettext is not looked at (argument 3 would be).
    EXPECT_EQ("", ok("clipboard gettext -append"));
    EXPECT_EQ("keep", ok("clipboard get"));
    ok("clipboard printscreen");
    EXPECT_EQ("keep", ok("clipboard get"));
}

TEST_F(ClipSoundDisk, ClipboardWrongCounts) {
    EXPECT_EQ(MOXEL_STOP, eval("clipboard"));
    EXPECT_EQ(MOXEL_STOP, eval("clipboard set"));  // a set needs its text
}

TEST_F(ClipSoundDisk, ClipboardTextsPastTheValueLimitAreRefused) {
    ok("clipboard set [string repeat x 600]");
    g_moxel_value_limit = 1000;
    EXPECT_EQ(MOXEL_ERROR, eval("clipboard set [string repeat y 500] -append"));
    EXPECT_NE(std::string::npos, error_msg().find("clipboard: Value too long")) << error_msg();
    g_moxel_value_limit = 500;
    EXPECT_EQ(MOXEL_ERROR, eval("clipboard get"));
    g_moxel_value_limit = MOXEL_MAX_VALUE;
    EXPECT_EQ(std::string(600, 'x'), ok("clipboard get"));  // nothing was lost
}

// ---- Sound -------------------------------------------------------------------------------------

std::string tiny_wav() {
    std::string w("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x04\0\0\0abcd", 48);
    return w;
}

std::string base64(const std::string& bytes) {
    char* out = nullptr;
    EncodeString64(bytes.data(), &out, bytes.size(), 0, 0);
    std::string s = out ? out : "";
    free(out);
    return s;
}

TEST_F(ClipSoundDisk, PlayWavFromAVariable) {
    std::string script = "set snd " + base64(tiny_wav()) + "; play_wav x -var snd -loop";
    EXPECT_EQ("1", ok(script));
    const snd_record& r = snd_sink_record();
    EXPECT_EQ(tiny_wav(), r.bytes);
    EXPECT_TRUE(r.loop);
    EXPECT_TRUE(r.playing);
    EXPECT_EQ("1", ok("stop_wav"));
    EXPECT_FALSE(r.playing);
    EXPECT_EQ("1", ok("stop_wav ignored words"));

    // Base64 of bytes that are no sound: decoded, checked, not played.
    EXPECT_EQ("0", ok("set bad " + base64("not a sound at all") + "; play_wav x -var bad"));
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
    for (const Case& c : cases) {
        EXPECT_EQ(MOXEL_ERROR, eval(c.script)) << c.script;
        EXPECT_EQ(c.message, error_msg()) << c.script;
    }
    EXPECT_EQ(MOXEL_STOP, eval("play_wav"));
}

TEST_F(ClipSoundDisk, PlayWavFromAFile) {
    std::string good = dir.file("good.wav"), bad = dir.file("bad.wav");
    std::ofstream(good, std::ios::binary) << tiny_wav();
    std::ofstream(bad, std::ios::binary) << "RIFF....WAVEnothing";
    EXPECT_EQ("1", ok("play_wav {" + good + "}"));
    EXPECT_EQ(good, snd_sink_record().path);
    EXPECT_FALSE(snd_sink_record().loop);
    EXPECT_EQ("0", ok("play_wav {" + bad + "}"));
    EXPECT_FALSE(snd_sink_record().playing);  // the sound before it stopped
    EXPECT_EQ("0", ok("play_wav {" + dir.file("missing.wav") + "}"));
    EXPECT_EQ("0", ok("play_wav Q:/x.wav"));  // an unmapped drive
    EXPECT_EQ("0", ok("play_wav -loop"));     // the first word is the file
}

TEST_F(ClipSoundDisk, BeepDefaultsAndValues) {
    struct Case {
        const char* script;
        uint32_t frequency, duration;
    } cases[] = {
        {"beep - 5", 700, 5}, {"beep 440 1", 440, 1}, {"beep -5 0", 0, 0}, {"beep 300 -9", 300, 0}, {"beep 1x 2", 1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ("", ok(c.script)) << c.script;
        EXPECT_EQ(c.frequency, snd_sink_record().tone_frequency) << c.script;
        EXPECT_EQ(c.duration, snd_sink_record().tone_duration) << c.script;
    }
    EXPECT_EQ("", ok("beep"));
    EXPECT_EQ(700u, snd_sink_record().tone_frequency);
    EXPECT_EQ(200u, snd_sink_record().tone_duration);
}

// ---- Drives ------------------------------------------------------------------------------------

TEST_F(ClipSoundDisk, DiskFreeMatchesTheFileSystem) {
    struct statvfs sv;
    ASSERT_EQ(0, statvfs("/", &sv));
    int64_t want = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
    int64_t got = std::stoll(ok("diskfree C"));
    // Other programs write meanwhile: the same to within 64 MB.
    EXPECT_LT(std::llabs(got - want), int64_t{64} << 20) << got << " vs " << want;
    EXPECT_EQ("0", ok("diskfree Q"));  // no such drive
    EXPECT_EQ("0", ok("diskfree 1"));
    EXPECT_EQ("0", ok("diskfree {}"));
    EXPECT_EQ(MOXEL_STOP, eval("diskfree"));
    EXPECT_EQ(MOXEL_STOP, eval("diskfree C D"));
}

TEST_F(ClipSoundDisk, DiskTypeCodes) {
    EXPECT_EQ("3", ok("disktype C"));
    EXPECT_EQ("3", ok("disktype c:/"));
    EXPECT_EQ("4", ok("disktype d"));
    EXPECT_EQ("1", ok("disktype Q"));
    EXPECT_EQ("0", ok("disktype {}"));
    EXPECT_EQ(MOXEL_STOP, eval("disktype"));
    EXPECT_EQ(MOXEL_STOP, eval("disktype C D"));
}

TEST_F(ClipSoundDisk, DiskStatStatesAndNames) {
    EXPECT_EQ("1", ok("diskstat c"));
    EXPECT_EQ("C:", ok("diskstat c -name"));
    EXPECT_EQ("1", ok("diskstat D"));
    EXPECT_EQ("filer:/vol", ok("diskstat D x -NAME"));
    EXPECT_EQ("0", ok("diskstat q"));
    EXPECT_EQ("Q:", ok("diskstat q -name"));
    EXPECT_EQ("0", ok("diskstat a"));
    EXPECT_EQ(MOXEL_ERROR, eval("diskstat 1"));
    EXPECT_EQ("diskstat: Invalid drive 1: at level 0 in root\r\n", error_msg());
    EXPECT_EQ(MOXEL_ERROR, eval("diskstat {}"));
    EXPECT_EQ(MOXEL_STOP, eval("diskstat"));
}

}  // namespace
