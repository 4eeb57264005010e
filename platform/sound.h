// Sound: WAV data played in the background, a tone, and the check that data is a RIFF/WAVE sound.
//
// Sounds go to ALSA's `aplay` when the machine has a playback device (/dev/snd/pcm*p) and the
// program is on PATH; otherwise to a sink that only records what it was given (the tests read
// it). One sound plays at a time: starting one stops the one before, as stopping does. A playing
// sound runs in a process group of its own, which stopping, or the end of the program, ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// True when the bytes are a RIFF/WAVE sound: the "RIFF" and "WAVE" marks, a "fmt " chunk of at
// least 16 bytes with channels, rate and sample width above 0, and a "data" chunk after it, every
// chunk header inside the bytes (the data chunk itself may run short).
bool snd_is_wav(const void* data, size_t length);
// The same check over the start of a file (drive forms are the caller's to map).
bool snd_is_wav_file(const char* path);

// Starts a sound from a file or from bytes (copied: the caller may free them at once), repeated
// until stopped with loop. False when it is no WAV sound or cannot be started.
bool snd_play_file(const char* path, bool loop);
bool snd_play_memory(const void* data, size_t length, bool loop);
void snd_stop();
// True while a sound plays: until it ends by itself (the player finished, or failed) or is stopped.
bool snd_is_playing();
// A tone: the terminal bell when standard output is a terminal, then a wait of the duration.
void snd_tone(uint32_t frequency, uint32_t duration_ms);

// ---- Where sounds go ----------------------------------------------------------------------------
enum : int { SND_AUTO = 0, SND_SINK = 1, SND_PLAYER = 2 };
// AUTO decides once (device and program present: PLAYER). A test picks the sink, or a player
// program of its own (NULL: "aplay"); the program gets "-q" and the file name, or "-q" "-" and
// the bytes on its standard input.
void snd_select(int where, const char* player);

struct snd_record {
    uint32_t plays = 0;      // sounds started
    uint32_t stops = 0;      // stops, those a new sound made included
    bool playing = false;
    bool loop = false;
    bool from_file = false;
    std::string path;        // the file of the latest sound
    std::string bytes;       // the data of the latest sound from memory
    uint32_t tones = 0;
    uint32_t tone_frequency = 0;
    uint32_t tone_duration = 0;
};
// What the sink was given (tones are noted whichever way sounds go).
const snd_record& snd_sink_record();
void snd_sink_clear();
