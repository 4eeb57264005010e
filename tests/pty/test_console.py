#!/usr/bin/env python3
"""What a person sees: colours and cursor sequences on a terminal, none when redirected, keys
read without Enter, and Ctrl+C ending a wait with the break message."""
import os
import pty
import signal
import subprocess
import sys
import time

from ptytest import ENV, check, finish_checks, read_until

DRIVER = sys.argv[1]


def spawn(mode):
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(DRIVER, [DRIVER, mode], ENV)
    return pid, fd


def finish(pid, fd):
    rest = read_until(fd, b"\0never", timeout=1.0)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return rest, status


# Output on a terminal.
pid, fd = spawn("output")
data = read_until(fd, "▒▓".encode())
rest, status = finish(pid, fd)
data += rest
check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "output driver exits 0")
check(b"\x1b[0;91mred\x1b[0m" in data, "red text in SGR colours: %r" % data)
check(b"\x1b[3;5H" in data, "cursor placement")
check(b"\x1b[?25l\x1b[?25h" in data, "cursor hide and show")
check(b"a\r\nb\r\n" in data and b"\r\r\n" not in data, "CR LF written as one line end: %r" % data)
check("░▒▓".encode() in data, "CP437 bytes as their glyphs")

# The same output redirected: plain bytes only.
out = subprocess.run([DRIVER, "output"], env=ENV, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                     timeout=10).stdout
check(out == b"reda\nb\n\xb0\xb1\xb2\n", "redirected output is plain: %r" % out)
forced = dict(ENV, CLICOLOR_FORCE="1")
out = subprocess.run([DRIVER, "output"], env=forced, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                     timeout=10).stdout
check(out.startswith(b"\x1b[0;91mred\x1b[0m") and b"\x1b[3;5H" not in out, "CLICOLOR_FORCE gives colour only")

# Keys on a terminal: no Enter needed, arrows as extended keys, Ctrl+C ends the wait.
pid, fd = spawn("keys")
seen = read_until(fd, b"Press a key...")
check(b"Press a key..." in seen, "key prompt shown")
time.sleep(0.25)  # let it reach its key wait: earlier type-ahead is dropped
os.write(fd, b"\x1b[A")
seen = read_until(fd, b"Again...")
check(b"key 224 72" in seen, "arrow up read as 224 72: %r" % seen)
time.sleep(0.25)  # let it reach its key wait: earlier type-ahead is dropped
os.write(fd, b"x")
seen = read_until(fd, b"Last...")
check(b"key 120" in seen, "a key read without Enter: %r" % seen)
time.sleep(0.25)  # let it reach its key wait: earlier type-ahead is dropped
os.write(fd, b"\x03")
seen = read_until(fd, b"Ctrl+Break")
rest, status = finish(pid, fd)
check(b"Ctrl+Break" in seen + rest, "break message: %r" % (seen + rest))
check(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGINT, "ended by the interrupt: %r" % status)

# Keys from a file: end of input answers Esc at once.
out = subprocess.run([DRIVER, "keys"], env=ENV, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                     timeout=10).stdout
check(out == b"Press a key...\nkey 27\nAgain...\nkey 27\nLast...\nkey 27\n", "Esc at end of input: %r" % out)

finish_checks()
