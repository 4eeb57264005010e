// sound.cpp -- WAV playback and tones.
#include "platform/sound.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal.h"

namespace {

// Checks WAV data, plays it in the background and keeps a record of what was asked for. Both play
// functions lead to play, which stops the previous sound, validates the new one and then either
// forks a supervisor process around an external player or stores the sound in g_record. The
// supervisor leads a process group of its own, whose id in g_group is what snd_stop signals and
// snd_is_playing polls. The state is held in plain globals without a lock, so calls must not
// overlap between threads.
snd_record g_record;
int g_where = SND_AUTO;
// Stays -1 until use_player first has to decide. The answer is then kept, so a device that appears
// later is not noticed.
int g_auto_choice = -1;    // SND_SINK or SND_PLAYER once decided
std::string g_player;      // empty: "aplay"
pid_t g_group = -1;        // the playing sound's process group (its leader's id)
bool g_exit_hook = false;

// Put together byte by byte, so neither the alignment of p nor the host's byte order matters: the
// bytes 16, 0, 0, 0 give 16.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The chunk walk over any source: read(offset, buffer, n) fills exactly n bytes or answers false.
template <class Read>
bool check_wav(Read read, uint64_t total) {
    unsigned char head[12];
    if (total < 12 || !read(0, head, 12)) return false;
    if (memcmp(head, "RIFF", 4) != 0 || memcmp(head + 8, "WAVE", 4) != 0) return false;
    bool format_ok = false;
    uint64_t offset = 12;
    while (offset + 8 <= total) {
        unsigned char chunk[8];
        if (!read(offset, chunk, 8)) return false;
        uint64_t size = le32(chunk + 4);
        if (memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || offset + 8 + 16 > total || !read(offset + 8, fmt, 16)) return false;
            format_ok = le16(fmt + 2) > 0 && le32(fmt + 4) > 0 && le16(fmt + 14) > 0;
            if (!format_ok) return false;
        } else if (memcmp(chunk, "data", 4) == 0) {
            // The walk ends at the first data chunk. If no format chunk came before it, format_ok
            // is still false and the sound is refused.
            return format_ok;
        }
        // Chunks are padded to an even length: one of 5 bytes moves the offset by 8 + 5 + 1 = 14.
        // The size has at most 32 bits and the sum is done in 64, so a huge size ends the loop
        // instead of wrapping around.
        offset += 8 + size + (size & 1);
    }
    return false;
}

bool playback_device_present() {
    DIR* dir = opendir("/dev/snd");
    if (!dir) return false;
    bool found = false;
    // ALSA names playback devices with a final p: pcmC0D0p matches, the capture device pcmC0D0c
    // does not.
    while (struct dirent* e = readdir(dir))
        if (fnmatch("pcmC*D*p", e->d_name, 0) == 0) found = true;
    closedir(dir);
    return found;
}

bool program_on_path(const char* name) {
    const char* path = getenv("PATH");
    if (!path || !*path) return false;
    std::string dirs = path;
    size_t start = 0;
    // The <= lets a trailing empty entry count. In "/bin:" the colon is at 4, so start becomes 5,
    // equal to the size, and the empty entry is looked up as the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool use_player() {
    if (g_where != SND_AUTO) return g_where == SND_PLAYER;
    if (g_auto_choice < 0)
        g_auto_choice = playback_device_present() && program_on_path("aplay") ? SND_PLAYER : SND_SINK;
    return g_auto_choice == SND_PLAYER;
}

void stop_at_exit() { snd_stop(); }

void close_descriptors_from(int first) {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0u, 0u) == 0) return;
#endif
    // Fallback when close_range is not available: closes one by one up to the descriptor limit, or
    // up to 65536 when the limit is unknown or larger.
    long max = sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < (max > 0 && max < 65536 ? max : 65536); ++fd) close(fd);
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

int64_t now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The supervisor: runs the player once, or again and again while looping, feeding it the bytes
// when there is no file. It holds none of our descriptors, so nothing of ours stays open in it.
[[noreturn]] void supervise(const char* program, const char* path, const char* data, size_t n, bool loop) {
    // Handlers and signal mask come from the parent. Default actions and an empty mask let the
    // SIGTERM of snd_stop end this process, and the default SIGCHLD lets waitpid collect the
    // player.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) signal(sig, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);  // a player that stops reading ends one round, not us
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);  // the player's messages stay out of the script's output
    }
    // Must come before the pipe is made, or it would close that too. It also closes null_fd when
    // that lies above 2.
    close_descriptors_from(3);
    do {
        int64_t started = now_ms();
        int feed[2] = {-1, -1};
        if (!path && pipe(feed) != 0) _exit(1);
        pid_t child = fork();
        if (child < 0) _exit(1);
        if (child == 0) {
            if (!path) {
                dup2(feed[0], 0);
                close(feed[0]);
                // The player must not keep the write end itself, or it would never see the end of
                // its input.
                close(feed[1]);
            }
            execlp(program, program, "-q", path ? path : "-", static_cast<char*>(nullptr));
            // Reached only when the program could not be run. The supervisor sees the 127 as a
            // failure and stops looping. _exit skips the exit handlers and stdio buffers inherited
            // from the parent.
            _exit(127);
        }
        if (!path) {
            // With this copy of the read end gone, writing fails once the player has exited
            // instead of blocking on a full pipe.
            close(feed[0]);
            write_all(feed[1], data, n);
            close(feed[1]);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) _exit(1);
        // A sound that ends at once is not restarted faster than ten times a second.
        int64_t took = now_ms() - started;
        // A round that took 30 ms is followed by a pause of 70 ms.
        if (loop && took < 100) {
            struct timespec t = {0, static_cast<long>(100 - took) * 1000000L};
            nanosleep(&t, nullptr);
        }
    } while (loop);
    _exit(0);
}

bool start_player(const char* path, const void* data, size_t n, bool loop) {
    std::string program = g_player.empty() ? std::string("aplay") : g_player;
    std::string file = path ? path : "";
    if (!file.empty() && file[0] == '-') file = "./" + file;  // a file name, never a player option
    // The child gets its own copy of the memory, so the caller may free data as soon as this
    // returns.
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        setpgid(0, 0);
        supervise(program.c_str(), path ? file.c_str() : nullptr, static_cast<const char*>(data), n, loop);
    }
    setpgid(pid, pid);  // also here: a stop right away must find the group
    g_group = pid;
    if (!g_exit_hook) {
        g_exit_hook = true;
        atexit(stop_at_exit);
    }
    return true;
}

bool play(const char* path, const void* data, size_t n, bool loop) {
    // Comes before the check, so a sound that is refused still silences the one before it.
    snd_stop();
    if (path ? !snd_is_wav_file(path) : !snd_is_wav(data, n)) return false;
    if (use_player()) {
        if (!start_player(path, data, n, loop)) return false;
    } else {
        // Path and bytes are stored on the sink route only; the fields below are set on both
        // routes.
        g_record.path = path ? path : "";
        g_record.bytes = path ? std::string() : std::string(static_cast<const char*>(data), n);
    }
    g_record.plays++;
    g_record.playing = true;
    g_record.loop = loop;
    g_record.from_file = path != nullptr;
    return true;
}

}  // namespace

bool snd_is_wav(const void* data, size_t length) {
    if (!data) return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return check_wav(
        [&](uint64_t offset, unsigned char* out, size_t n) {
            // The first test keeps length - offset from wrapping around in the second.
            if (offset > length || n > length - offset) return false;
            memcpy(out, bytes + offset, n);
            return true;
        },
        length);
}

bool snd_is_wav_file(const char* path) {
    if (!path || !*path) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              check_wav(
                  [&](uint64_t offset, unsigned char* out, size_t n) {
                      ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
                      return got == static_cast<ssize_t>(n);
                  },
                  static_cast<uint64_t>(st.st_size));
    close(fd);
    return ok;
}

bool snd_play_file(const char* path, bool loop) {
    if (!path || !*path) {
        snd_stop();
        return false;
    }
    return play(path, nullptr, 0, loop);
}

bool snd_play_memory(const void* data, size_t length, bool loop) {
    if (!data) {
        snd_stop();
        return false;
    }
    return play(nullptr, data, length, loop);
}

void snd_stop() {
    if (g_group > 0) {
        // The negative id addresses the whole group, so the supervisor and its player both get the
        // signal. The waitpid below then collects the supervisor, so that no zombie is left.
        kill(-g_group, SIGTERM);
        int status = 0;
        while (waitpid(g_group, &status, 0) < 0 && errno == EINTR) {
        }
        g_group = -1;
    }
    if (g_record.playing) g_record.stops++;
    g_record.playing = false;
}

bool snd_is_playing() {
    if (g_group > 0) {
        int status = 0;
        pid_t r = waitpid(g_group, &status, WNOHANG);
        // ECHILD means the process was already collected elsewhere. Clearing g_group keeps a later
        // snd_stop from signalling an id that the system may have reused. A sound in the sink has
        // no process and counts as playing until snd_stop.
        if (r == g_group || (r < 0 && errno == ECHILD)) {
            g_group = -1;
            g_record.playing = false;
        }
    }
    return g_record.playing;
}

void snd_tone(uint32_t frequency, uint32_t duration_ms) {
    g_record.tones++;
    g_record.tone_frequency = frequency;
    g_record.tone_duration = duration_ms;
    term_stream* out = term_stream_get(TERM_STDOUT);
    if (term_is_terminal(out)) {
        term_puts(out, "\a");
        term_flush_all();
    }
    // Splits the duration into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns. When
    // a signal interrupts the wait, nanosleep stores the remaining time in t, so the next pass
    // sleeps only for the rest.
    struct timespec t;
    t.tv_sec = static_cast<time_t>(duration_ms / 1000u);
    t.tv_nsec = static_cast<long>(duration_ms % 1000u) * 1000000L;
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void snd_select(int where, const char* player) {
    snd_stop();
    g_where = where;
    g_player = player ? player : "";
}

const snd_record& snd_sink_record() { return g_record; }

void snd_sink_clear() { g_record = snd_record(); }
