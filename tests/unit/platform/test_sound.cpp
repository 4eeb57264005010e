// The sound layer: the RIFF/WAVE check, the recording sink, and the player path driven through a
// stand-in player program that notes what it was given.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "tests/unit/param_names.h"
#include "tests/unit/scratch_dir.h"

namespace {

// Appends the value lowest byte first, as RIFF wants it, whatever the byte order of the machine:
// 0x12345678 becomes 78 56 34 12.
void put32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string* s, uint16_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>(v >> 8));
}

// A PCM sound: the RIFF header, a fmt chunk, optional chunks before the data, and the data.
std::string wav(uint16_t channels = 1, uint32_t rate = 8000, uint16_t bits = 8, const std::string& samples = "abcd",
                const std::string& extra_chunks = "") {
    std::string body = "WAVE";
    body += "fmt ";
    put32(&body, 16);
    put16(&body, 1);
    put16(&body, channels);
    put32(&body, rate);
    // Bytes per second, then bytes per sample frame. For 22050 Hz, two channels and 16 bits they
    // are 88200 and 4. The division comes last so that no bits are lost.
    put32(&body, rate * channels * bits / 8);
    put16(&body, static_cast<uint16_t>(channels * bits / 8));
    put16(&body, bits);
    body += extra_chunks;
    body += "data";
    put32(&body, static_cast<uint32_t>(samples.size()));
    body += samples;
    std::string out = "RIFF";
    // The RIFF size leaves out the eight bytes of the id and the size itself. With the default
    // arguments the body has 4 + 24 + 8 + 4 = 40 bytes and the whole sound 48.
    put32(&out, static_cast<uint32_t>(body.size()));
    return out + body;
}

// The size field gives the length without padding, but an odd chunk gets one zero byte after it.
// "odd" is announced as 3 and takes 4 bytes, so a reader that forgets the padding misses the next
// chunk id.
std::string chunk(const char* id, const std::string& data) {
    std::string c = id;
    put32(&c, static_cast<uint32_t>(data.size()));
    c += data;
    if (data.size() & 1) c.push_back('\0');
    return c;
}

struct WavCase {
    const char* name;
    std::string bytes;
    bool valid;
};

class WavCheck : public ::testing::TestWithParam<WavCase> {};

// Puts the same bytes to the memory check and, through a scratch file, to the file check, so that
// the two cannot drift apart.
TEST_P(WavCheck, MemoryAndFileAgree) {
    const WavCase& c = GetParam();
    EXPECT_EQ(c.valid, snd_is_wav(c.bytes.data(), c.bytes.size()));
    moxel_test::ScratchDir dir("moxel-wav");
    std::string path = dir.file("s.wav");
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the check reads them.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(c.valid, snd_is_wav_file(path.c_str()));
}

// Works on its own copy of the string. Index 0 hits the first letter of RIFF and index 8 the first
// letter of WAVE; the index must lie inside the string.
std::string with_byte(std::string s, size_t at, char c) {
    s[at] = c;
    return s;
}

// The cuts follow from the layout. The header takes 44 bytes, so 46 keeps two of the eight
// samples, while 36 ends right behind the fmt chunk, before any data chunk. Literals with zero
// bytes are built with an explicit length, since they would otherwise end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Sound, WavCheck,
    ::testing::Values(WavCase{"plain", wav(), true},
                      WavCase{"stereo16", wav(2, 44100, 16, std::string(400, '\0')), true},
                      WavCase{"list chunk first, odd size padded", wav(1, 8000, 8, "ab", chunk("LIST", "odd")), true},
                      WavCase{"empty data", wav(1, 8000, 8, ""), true},
                      // The data chunk may run short of its announced size (streamed writers).
                      WavCase{"data cut short", wav(1, 8000, 8, "abcdefgh").substr(0, 46), true},
                      WavCase{"empty", "", false},
                      WavCase{"riff only", "RIFF", false},
                      WavCase{"not riff", with_byte(wav(), 0, 'X'), false},
                      WavCase{"not wave", with_byte(wav(), 8, 'X'), false},
                      WavCase{"no data chunk", wav().substr(0, 36), false},
                      WavCase{"zero channels", wav(0), false},
                      WavCase{"zero rate", wav(1, 0), false},
                      WavCase{"zero bits", wav(1, 8000, 0), false},
                      WavCase{"data before fmt", "RIFF" + std::string("\x10\0\0\0", 4) + "WAVE" + chunk("data", "ab"), false},
                      WavCase{"fmt too short", "RIFF" + std::string("\x20\0\0\0", 4) + "WAVE" + chunk("fmt ", "abcd") +
                                                   chunk("data", "ab"), false},
                      // A chunk size that points far past the end must not be followed.
                      WavCase{"huge chunk before data", "RIFF" + std::string("\x20\0\0\0", 4) + "WAVE" +
                                                            std::string("junk\xff\xff\xff\xff", 8) + chunk("data", "ab"),
                              false}),
    [](const ::testing::TestParamInfo<WavCase>& info) { return moxel_test::param_name(info.index, {info.param.name}); });

// The chosen output and its record belong to the process, not to a test, so both are set up before
// and put back after each test; otherwise the counts would carry over.
class SoundSink : public ::testing::Test {
protected:
    void SetUp() override {
        snd_select(SND_SINK, nullptr);
        snd_sink_clear();
    }
    void TearDown() override {
        snd_select(SND_AUTO, nullptr);
        snd_sink_clear();
    }
};

TEST_F(SoundSink, RecordsWhatItWasGivenAndANewSoundStopsTheOld) {
    std::string a = wav(1, 8000, 8, "first");
    ASSERT_TRUE(snd_play_memory(a.data(), a.size(), true));
    // This refers to the live record, so the checks further down see the new counts without asking
    // for it again.
    const snd_record& r = snd_sink_record();
    EXPECT_EQ(1u, r.plays);
    EXPECT_TRUE(r.playing);
    EXPECT_TRUE(r.loop);
    EXPECT_FALSE(r.from_file);
    EXPECT_EQ(a, r.bytes);

    moxel_test::ScratchDir dir("moxel-sink");
    std::string path = dir.file("b.wav");
    std::ofstream(path, std::ios::binary) << wav();
    ASSERT_TRUE(snd_play_file(path.c_str(), false));
    EXPECT_EQ(2u, r.plays);
    EXPECT_EQ(1u, r.stops);  // the first sound stopped
    EXPECT_TRUE(r.from_file);
    EXPECT_FALSE(r.loop);
    EXPECT_EQ(path, r.path);

    snd_stop();
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(2u, r.stops);
    snd_stop();  // nothing plays: nothing to count
    EXPECT_EQ(2u, r.stops);
}

TEST_F(SoundSink, DataThatIsNoSoundIsRefusedAndStopsThePlayingOne) {
    std::string a = wav();
    ASSERT_TRUE(snd_play_memory(a.data(), a.size(), false));
    // Both marks are in place but no chunk follows, so looking at the marks alone would wrongly
    // accept it.
    EXPECT_FALSE(snd_play_memory("RIFFxxxxWAVE", 12, false));
    EXPECT_FALSE(snd_play_file("/nonexistent/x.wav", false));
    EXPECT_FALSE(snd_play_file("", false));
    EXPECT_FALSE(snd_play_memory(nullptr, 0, false));
    const snd_record& r = snd_sink_record();
    // None of the four refused calls counts as a play, yet the first sound has ended without a
    // call to snd_stop.
    EXPECT_EQ(1u, r.plays);
    EXPECT_FALSE(r.playing);
}

TEST_F(SoundSink, ToneIsNotedAndWaitsItsDuration) {
    auto start = std::chrono::steady_clock::now();
    snd_tone(440, 30);
    auto took = std::chrono::steady_clock::now() - start;
    // Only a lower bound is tested, since a busy machine may take longer. The sink makes no sound
    // but still blocks for the duration.
    EXPECT_GE(took, std::chrono::milliseconds(30));
    EXPECT_EQ(1u, snd_sink_record().tones);
    EXPECT_EQ(440u, snd_sink_record().tone_frequency);
    EXPECT_EQ(30u, snd_sink_record().tone_duration);
}

// The player path, with a player of our own: it writes its arguments and what it read from its
// standard input into a numbered note file, and its process id, then sleeps as a sound would.
class SoundPlayer : public ::testing::Test {
public:
    // The members are public because count_runs, a free function further down, calls exists.
    moxel_test::ScratchDir dir{"moxel-player"};
    std::string player;

    void SetUp() override {
        player = dir.file("player.sh");
        std::ofstream script(player);
        // The run number is the count of .args files already there, so the first run writes run0.*
        // and the next run1.*. The process id is written last: once that file is filled, the
        // arguments and the standard input are complete too. The exec puts sleep in the place of
        // the shell under the same process id, so the noted id is that of the process that stays.
        script << "#!/bin/sh\n"
               << "d='" << dir.path() << "'\n"
               << "n=$(ls \"$d\" | grep -c '[.]args$')\n"
               << "echo \"$@\" > \"$d/run$n.args\"\n"
               << "if [ \"$2\" = - ]; then cat > \"$d/run$n.stdin\"; fi\n"
               << "echo $$ > \"$d/run$n.pid\"\n"
               << "exec sleep ${PLAYER_SECONDS:-0}\n";
        // The script must be closed before it is run: its text has to be written out, and Linux
        // refuses to execute a file that is open for writing.
        script.close();
        chmod(player.c_str(), 0755);
        snd_select(SND_PLAYER, player.c_str());
    }
    void TearDown() override {
        snd_select(SND_AUTO, nullptr);
        // Players inherit the environment, so a value left behind would make the sounds of later
        // tests last as long.
        unsetenv("PLAYER_SECONDS");
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir.file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) { return access(dir.file(name).c_str(), F_OK) == 0; }
    // Waits (up to 5 s) for a note file to appear and be complete.
    bool wait_for(const std::string& name) {
        for (int i = 0; i < 500; ++i) {
            // The shell creates a note file before it writes to it, so an empty one counts as not
            // there yet.
            if (exists(name) && !read(name).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(SoundPlayer, FileAndMemorySoundsReachThePlayer) {
    moxel_test::ScratchDir sounds("moxel-sounds");
    std::string path = sounds.file("a.wav");
    std::ofstream(path, std::ios::binary) << wav();
    ASSERT_TRUE(snd_play_file(path.c_str(), false));
    // Waiting here also keeps the numbering right, since the next player counts the files of this
    // one.
    ASSERT_TRUE(wait_for("run0.pid"));
    EXPECT_EQ("-q " + path + "\n", read("run0.args"));

    std::string bytes = wav(2, 22050, 16, std::string("\0\x01\x02\x03", 4));
    ASSERT_TRUE(snd_play_memory(bytes.data(), bytes.size(), false));
    ASSERT_TRUE(wait_for("run1.pid"));
    EXPECT_EQ("-q -\n", read("run1.args"));
    // The script reads its input to the end before it writes the id, so the bytes can be compared
    // whole here.
    EXPECT_EQ(bytes, read("run1.stdin"));

    // A file whose name starts with "-" reaches the player as a file, not as an option.
    std::ofstream(sounds.file("-o.wav"), std::ios::binary) << wav();
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(sounds.c_str()));
    // The result is checked only after the folder is restored: a failing assertion returns at once
    // and would leave the process in the scratch folder.
    bool started = snd_play_file("-o.wav", false);
    ASSERT_EQ(0, chdir(here));
    ASSERT_TRUE(started);
    ASSERT_TRUE(wait_for("run2.pid"));
    EXPECT_EQ("-q ./-o.wav\n", read("run2.args"));
    snd_stop();
}

// Runs are numbered from 0 without gaps, so the first number missing is both the count and the
// number the next run takes.
int count_runs(SoundPlayer* t) {
    int n = 0;
    while (t->exists("run" + std::to_string(n) + ".args")) ++n;
    return n;
}

TEST_F(SoundPlayer, LoopRestartsAndStopEndsThePlayer) {
    std::string bytes = wav();
    ASSERT_TRUE(snd_play_memory(bytes.data(), bytes.size(), true));
    ASSERT_TRUE(wait_for("run2.pid"));  // played three times at least
    EXPECT_TRUE(snd_is_playing());
    snd_stop();
    EXPECT_FALSE(snd_is_playing());

    // The loop ran an unknown number of times. If runs 0 to 3 exist, the next one is 4 and its id
    // lands in run4.pid.
    int first = count_runs(this);
    // Must be set before the sound starts, as the player takes its environment then. Thirty
    // seconds outlast the five-second wait below, so a player that is gone by then did not simply
    // finish.
    setenv("PLAYER_SECONDS", "30", 1);
    ASSERT_TRUE(snd_play_memory(bytes.data(), bytes.size(), true));
    std::string pid_file = "run" + std::to_string(first) + ".pid";
    ASSERT_TRUE(wait_for(pid_file));
    pid_t pid = static_cast<pid_t>(std::stol(read(pid_file)));
    ASSERT_EQ(0, kill(pid, 0));
    snd_stop();
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        // Signal 0 sends nothing and only asks whether the process exists. An ended child still
        // exists until it is waited for, so this also needs the player to have been reaped.
        gone = kill(pid, 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "the player still runs after the stop";
}

TEST_F(SoundPlayer, ASoundEndsByItselfAndAFailingPlayerIsNotRestarted) {
    std::string bytes = wav();
    ASSERT_TRUE(snd_play_memory(bytes.data(), bytes.size(), false));
    ASSERT_TRUE(wait_for("run0.pid"));
    bool ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = !snd_is_playing();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);

    // A player that cannot start ends a looping sound instead of being tried for ever.
    snd_select(SND_PLAYER, dir.file("no-such-player").c_str());
    // The start is still reported as a success; the missing program shows only later, when the
    // sound no longer counts as playing.
    ASSERT_TRUE(snd_play_memory(bytes.data(), bytes.size(), true));
    ended = false;
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = !snd_is_playing();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
}

}  // namespace
