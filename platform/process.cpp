// process.cpp -- child processes: start, pipe, wait, exit code.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Starts programs through posix_spawnp, optionally with their output in a pipe, and collects how
// they ended. proc_start fills a proc_child; a caller that captures output reads output_fd to its
// end with proc_read, closes it, and then calls proc_wait, because a child blocked on a full pipe
// would not end. A child that is given up goes to proc_release instead, which puts its pid in a
// process-wide list if it is still running. The next proc_start sweeps that list.
extern char** environ;

namespace {

// Children released before they ended.
std::vector<pid_t>& pending_children() {
    static std::vector<pid_t> pids;
    return pids;
}

void reap_pending() {
    std::vector<pid_t>& pids = pending_children();
    for (size_t i = 0; i < pids.size();) {
        int status = 0;
        pid_t r = waitpid(pids[i], &status, WNOHANG);
        // With WNOHANG, 0 means the child still runs, so its pid stays for a later sweep. An error
        // other than EINTR, such as ECHILD, leaves nothing to collect, and the pid is dropped too.
        if (r == pids[i] || (r < 0 && errno != EINTR)) {
            // The last pid fills the gap, so i must not advance: that pid has not been checked
            // yet.
            pids[i] = pids.back();
            pids.pop_back();
        } else {
            i++;
        }
    }
}

// A program that exits with 3 gives 3; one ended by SIGKILL (9) gives 137, the same as a plain
// exit with 137.
int32_t exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

const char* proc_command_interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec && *comspec ? comspec : "/bin/sh";
}

void proc_append_shell_word(std::string* line, const char* word) {
    line->push_back('\'');
    // A null word still yields '', an empty argument, and it's becomes 'it'\''s'.
    for (const char* p = word ? word : ""; *p; p++) {
        if (*p == '\'') line->append("'\\''");
        else line->push_back(*p);
    }
    line->push_back('\'');
}

int proc_start(char* const* argv, const proc_stdio* stdio, int flags, proc_child* child) {
    // Cleared before the first check, so that every failure return leaves the child empty.
    child->pid = -1;
    child->output_fd = -1;
    reap_pending();
    if (!argv || !argv[0] || !*argv[0]) return ENOENT;

    int pipe_fds[2] = {-1, -1};
    if ((flags & PROC_CAPTURE_OUTPUT) && pipe2(pipe_fds, O_CLOEXEC) != 0) return errno;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0) {
        proc_close_fd(&pipe_fds[0]);
        proc_close_fd(&pipe_fds[1]);
        return rc;
    }
    rc = posix_spawnattr_init(&attr);
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        proc_close_fd(&pipe_fds[0]);
        proc_close_fd(&pipe_fds[1]);
        return rc;
    }

    // dup2 onto a standard descriptor clears close-on-exec on the copy only.
    if (stdio && stdio->in >= 0 && stdio->in != 0) posix_spawn_file_actions_adddup2(&actions, stdio->in, 0);
    // Capturing overrides stdio->out and stdio->err, while stdio->in still applies.
    if (flags & PROC_CAPTURE_OUTPUT) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    } else if (stdio) {
        if (stdio->out >= 0 && stdio->out != 1) posix_spawn_file_actions_adddup2(&actions, stdio->out, 1);
        if (stdio->err >= 0 && stdio->err != 2) posix_spawn_file_actions_adddup2(&actions, stdio->err, 2);
    }

    // The child starts with the default signal dispositions and nothing blocked, whatever ours are.
    short attr_flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    sigset_t defaults, mask;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaddset(&defaults, sig);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &mask);
    if (flags & PROC_NEW_GROUP) {
        attr_flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means that the child's own pid becomes the group id.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawnattr_setflags(&attr, attr_flags);

    pid_t pid = -1;
    rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // Our copy of the write end goes at once, so the reader sees the end when the child is done.
    proc_close_fd(&pipe_fds[1]);
    if (rc != 0) {
        proc_close_fd(&pipe_fds[0]);
        return rc;
    }
    child->pid = pid;
    child->output_fd = pipe_fds[0];
    return 0;
}

int32_t proc_wait(proc_child* child) {
    if (!child || child->pid <= 0) return -1;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(child->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // Cleared even on failure: once reaped, the pid may be given to another process, and a second
    // wait must not touch that one.
    child->pid = -1;
    return r < 0 ? -1 : exit_code_of(status);
}

void proc_release(proc_child* child) {
    if (!child || child->pid <= 0) return;
    int status = 0;
    pid_t r = waitpid(child->pid, &status, WNOHANG);
    // A child that had already ended was reaped by the call above, so only one still running (0)
    // or an interrupted check needs the list.
    if (r == 0 || (r < 0 && errno == EINTR)) pending_children().push_back(child->pid);
    child->pid = -1;
}

ptrdiff_t proc_read(int fd, char* buffer, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

void proc_close_fd(int* fd) {
    if (fd && *fd >= 0) {
        close(*fd);
        *fd = -1;
    }
}

void proc_sleep_ms(uint32_t milliseconds) {
    struct timespec left;
    left.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep rejects a tv_nsec of a full second or more.
    left.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
