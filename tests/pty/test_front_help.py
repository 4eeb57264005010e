#!/usr/bin/env python3
"""The /? help of zanfold, kevra and plonix on a terminal: it pages even when it fits the screen
(a More prompt after the last line, then the End prompt), Esc at a prompt blanks that row and ends
the program with code 0.

usage: test_front_help.py ZANFOLD KEVRA PLONIX"""
import fcntl
import os
import pty
import re
import struct
import sys
import termios
import time

from ptytest import ENV, check, finish_checks, read_until

MORE = b"-- More (PgUp, PgDn, Home, End, Esc quits) --"
END = b"-- End - ESC to Close --"


def spawn(args, rows=40):
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
        os.execve(args[0], args, ENV)
    return pid, fd


def press(fd, keys):
    time.sleep(0.25)  # type-ahead is dropped before a key wait
    os.write(fd, keys)


for program in sys.argv[1:]:
    name = os.path.basename(program)
    pid, fd = spawn([program, "/?"])
    seen = read_until(fd, MORE)
    check(MORE in seen and b"Command line switches" in seen, "%s: help that fits still waits: %r" % (name, seen[-80:]))
    press(fd, b" ")  # any key: on to the end prompt
    seen = read_until(fd, END)
    check(END in seen, "%s: end prompt after the last page: %r" % (name, seen[-80:]))
    press(fd, b"\x1b")
    rest = read_until(fd, b"\0never", timeout=10.0)  # to the end of the output: the program exits
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    # The end prompt's own closing control bytes may still arrive after its text was seen.
    settled = re.sub(rb"^(\x1b\[[0-9;]*[A-Za-z])+", b"", rest)
    check(settled.startswith(b"\r\x1b[K"), "%s: Esc blanks the prompt row from its start: %r" % (name, rest))
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "%s: exit 0 after the help: %r" % (name, status))

finish_checks()
