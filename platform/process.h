// Child processes: start a program (directly or through the command interpreter), optionally with
// its standard output and error sent into a pipe, wait for it and take its exit code.
//
// Children inherit the environment and, unless told otherwise, the standard descriptors; no other
// descriptor of ours reaches them through the pipe (both ends are close-on-exec here). A child that
// is not waited for is reaped later, by the next call into this layer, so none stays a zombie.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct proc_child {
    pid_t pid = -1;
    int output_fd = -1;  // read end of the output pipe (PROC_CAPTURE_OUTPUT), else -1
};

enum : int {
    PROC_CAPTURE_OUTPUT = 1,  // standard output and error go into a pipe read through output_fd
    PROC_NEW_GROUP = 2,       // the child leads a process group of its own
};

// The standard descriptors a child gets: -1 keeps ours.
struct proc_stdio {
    int in = -1;
    int out = -1;
    int err = -1;
};

// The command interpreter: COMSPEC when set and not empty, else "/bin/sh".
const char* proc_command_interpreter();

// Appends word quoted for a POSIX shell, so the shell hands it on unchanged: in single quotes,
// each ' written as '\''.
void proc_append_shell_word(std::string* line, const char* word);

// Starts argv[0] (looked up on PATH when it holds no '/') with the arguments argv (NULL-ended).
// 0 started; otherwise the errno value of the failure (a program that cannot be found or run
// counts as a failure to start) and *child is left empty.
int proc_start(char* const* argv, const proc_stdio* stdio, int flags, proc_child* child);

// Waits for the child to end: its exit status, or 128 + the signal that ended it. The pipe end (if
// any) is left to the caller. -1 when the child cannot be waited for.
int32_t proc_wait(proc_child* child);

// The child is no longer waited for; it is reaped once it has ended.
void proc_release(proc_child* child);

// Reads up to size bytes (retrying interrupted reads): the count, 0 at end, -1 on failure.
ptrdiff_t proc_read(int fd, char* buffer, size_t size);
void proc_close_fd(int* fd);

// Sleeps the whole time even when signals interrupt the wait.
void proc_sleep_ms(uint32_t milliseconds);
