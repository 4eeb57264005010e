// Test helpers: point the console streams and the key input at a pipe or a pseudo-terminal and read
// back what was written.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/keys.h"
#include "platform/terminal.h"

namespace capture {

inline std::string drain(int fd, int wait_ms = 50) {
    std::string out;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) break;
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Standard output (or error) of the terminal layer written into a pipe.
struct pipe_stream {
    int fds[2] = {-1, -1};
    int which;
    explicit pipe_stream(int stream = TERM_STDOUT) : which(stream) {
        if (pipe(fds) == 0) {
            fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
            term_attach(term_stream_get(which), fds[1]);
        }
    }
    ~pipe_stream() {
        term_attach(term_stream_get(which), which == TERM_STDOUT ? 1 : 2);
        close(fds[0]);
        close(fds[1]);
    }
    std::string text() { return drain(fds[0], 0); }
};

// A pseudo-terminal whose slave side is the stream; output post-processing and echo are off so
// the master reads exactly the bytes written.
struct pty_stream {
    int master = -1;
    int slave = -1;
    int which;
    explicit pty_stream(int stream = TERM_STDOUT, const char* lang = "C.UTF-8") : which(stream) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        const char* name = ptsname(master);
        if (name == nullptr) return;
        slave = open(name, O_RDWR | O_NOCTTY);
        if (slave < 0) return;
        struct termios t;
        tcgetattr(slave, &t);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(slave, TCSANOW, &t);
        struct winsize ws = {};
        ws.ws_col = 100;
        ws.ws_row = 30;
        ioctl(slave, TIOCSWINSZ, &ws);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        if (lang != nullptr)
            setenv("LANG", lang, 1);
        else
            unsetenv("LANG");
        term_attach(term_stream_get(which), slave);
    }
    bool ok() const { return slave >= 0; }
    ~pty_stream() {
        term_attach(term_stream_get(which), which == TERM_STDOUT ? 1 : 2);
        keys_attach(-1);
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    std::string text(int wait_ms = 50) { return drain(master, wait_ms); }
    void type(const std::string& keys) { (void)!write(master, keys.data(), keys.size()); }
};

// Standard input of the key layer read from a pipe holding the given bytes, then end of input.
struct key_input {
    int fds[2] = {-1, -1};
    explicit key_input(const std::string& bytes) {
        if (pipe(fds) != 0) return;
        (void)!write(fds[1], bytes.data(), bytes.size());
        close(fds[1]);
        fds[1] = -1;
        keys_attach(fds[0]);
    }
    ~key_input() {
        keys_attach(-1);
        close(fds[0]);
    }
};

// Terminal output with its colour sequences written as "<attr:text>" (attributes in hex; text in
// the normal grey on black, attribute 7, stands bare), so tests can compare colours as text.
inline std::string colour_runs(const std::string& in) {
    static std::map<std::string, int> sgr;
    if (sgr.empty())
        for (int a = 0; a < 256; ++a) {
            char s[48];
            term_sgr_for_attribute(static_cast<uint16_t>(a), s, sizeof s);
            sgr.emplace(s, a);
        }
    std::string out, run;
    int attr = 7;
    auto close_run = [&]() {
        if (run.empty()) return;
        if (attr == 7) {
            out += run;
        } else {
            char head[8];
            snprintf(head, sizeof head, "<%x:", attr);
            out += head + run + ">";
        }
        run.clear();
    };
    for (size_t i = 0; i < in.size();) {
        if (in[i] == '\x1b' && i + 1 < in.size() && in[i + 1] == '[') {
            size_t end = in.find('m', i);
            auto it = end == std::string::npos ? sgr.end() : sgr.find(in.substr(i, end - i + 1));
            if (it != sgr.end()) {
                if (it->second != attr) {
                    close_run();
                    attr = it->second;
                }
                i = end + 1;
                continue;
            }
        }
        run += in[i++];
    }
    close_run();
    return out;
}

}  // namespace capture
