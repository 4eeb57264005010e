#!/usr/bin/env python3
"""The interactive command line on a terminal: the prompt, a command and its answer, an error and
its code line, exit leaving the command line (the script goes on), and the end of input ending it."""
import os
import pty
import re
import signal
import sys
import tempfile
import time

from ptytest import ENV, check, finish_checks, read_until


def read_until_plain(fd, needle, timeout=5.0):
    return read_until(fd, needle, timeout, ignore=ANSI)


MOXEL = sys.argv[1]

SCRIPT = """prompt {cli$k$g}
cli
puts "cli done"
"""

ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def plain(data):
    return ANSI.sub(b"", data).replace(b"\r\n", b"\n")


def session(script, steps):
    """Runs moxel on script (None: moxel alone) in a pty; steps are (text to type or None for
    Ctrl+D, text awaited). Returns (all output seen, exit status); the raw bytes are kept in
    LAST_RAW."""
    global LAST_RAW
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(MOXEL, [MOXEL] + ([script] if script else []), ENV)
    seen = read_until(fd, b"> ", 5.0, ignore=ANSI)
    for typed, awaited in steps:
        time.sleep(0.25)  # let it reach its key wait: earlier type-ahead is dropped
        os.write(fd, typed if typed is not None else b"\x04")
        seen += read_until(fd, awaited, 5.0, ignore=ANSI)
    seen += read_until(fd, b"\0never", 1.0, ignore=ANSI)
    status = None
    end = time.time() + 5
    while status is None and time.time() < end:
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
        else:
            time.sleep(0.05)
    if status is None:  # still waiting for input: a failure, not a hang of the test
        os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
        check(False, "moxel did not end: %r" % plain(seen))
    os.close(fd)
    LAST_RAW = seen
    return plain(seen), status


LAST_RAW = b""


with tempfile.TemporaryDirectory() as folder:
    script = os.path.join(folder, "cli.tcl")
    with open(script, "w") as f:
        f.write(SCRIPT)

    seen, status = session(script, [
        (b"puts hello\r", b"[0:ok]"),
        (b"puts $nosuchvar\r", b"[1:error]"),
        (b"set v 0\r", b"[0:ok]\ncli"),
        (b"exit\r", b"cli done"),
    ])
    check(re.search(rb"^cli\d+> ", seen, re.M) is not None, "the prompt shows its template: %r" % seen)
    check(b"puts hello\nhello\n[0:ok]\n" in seen, "a command, its answer and its code line: %r" % seen)
    check(b"No variable 'nosuchvar'" in seen and b"[1:error]\n" in seen, "an error and its code: %r" % seen)
    check(b"cli done\n" in seen, "exit leaves the command line and the script goes on: %r" % seen)
    check(b"[5:exit]" not in seen, "no code line after exit")
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "moxel exits 0: %r" % status)

    # The end of input (Ctrl+D) ends the command line too, without a loop of prompts.
    seen, status = session(script, [(b"set w 0\r", b"[0:ok]"), (None, b"cli done")])
    check(b"cli done\n" in seen, "end of input leaves the command line: %r" % seen)
    check(len(re.findall(rb"cli\d+> ", seen)) == 2, "one prompt per line read: %r" % seen)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "moxel exits 0 after Ctrl+D: %r" % status)

    # moxel alone on a terminal is the command line (piped input would be a script).
    seen, status = session(None, [(b"puts [+ 40 2]\r", b"[0:ok]"), (None, b"")])
    check(b"> puts [+ 40 2]\n42\n[0:ok]\n" in seen, "moxel alone prompts and answers: %r" % seen)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "moxel alone exits 0 after Ctrl+D: %r" % status)
    # The title the command line sets: the user's own is pushed first and popped at the end.
    raw = LAST_RAW
    push, title, pop = raw.find(b"\x1b[22;0t"), raw.find(b"\x1b]0;Moxel"), raw.rfind(b"\x1b[23;0t")
    check(0 <= push < title < pop and raw.count(b"\x1b[22;0t") == 1,
          "the title is saved before it is set and restored on exit: %r" % raw[-80:])

finish_checks()
