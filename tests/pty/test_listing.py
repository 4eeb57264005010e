#!/usr/bin/env python3
"""The pager and the line editor on a terminal: keys without Enter, paging keys, the bell at a
full line, the password mask; and the pager never waiting when input is no terminal."""
import fcntl
import os
import pty
import struct
import subprocess
import sys
import termios
import time

from ptytest import ENV, check, finish_checks, read_until

DRIVER = sys.argv[1]


def spawn(*args, rows=10, cols=80):
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.execve(DRIVER, [DRIVER] + list(args), ENV)
    return pid, fd


def press(fd, keys):
    # The program drops type-ahead before it waits for a key: give it time to reach the wait, or
    # a key sent too early is thrown away.
    time.sleep(0.25)
    os.write(fd, keys)


def finish(pid, fd):
    rest = read_until(fd, b"\0never", timeout=1.0)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return rest, status


MORE = b"-- More (PgUp, PgDn, Home, End, Esc quits) --"
END = b"-- End - ESC to Close --"

# Pager: 8 lines a page on a 10-row terminal.
pid, fd = spawn("pager", "20")
seen = read_until(fd, MORE)
check(b"line 8" in seen and b"line 9" not in seen, "first page ends at line 8: %r" % seen)
press(fd, b"\x1b[6~")  # PgDn: a cleared screen and the next page
seen = read_until(fd, MORE)
check(b"\x1b[2J" in seen and b"line 9" in seen and b"line 16" in seen and b"line 17" not in seen,
      "PgDn shows the next page: %r" % seen)
press(fd, b"\x1b[5~")  # PgUp: two pages back, to line 1
seen = read_until(fd, MORE)
check(b"line 1\r" in seen and b"line 9" not in seen, "PgUp goes back: %r" % seen)
press(fd, b"\x1b[F")  # End: the last part
seen = read_until(fd, END)
check(b"line 17" in seen and b"line 20" in seen and b"line 16" not in seen, "End shows the rest: %r" % seen)
check(b"\x1b[0;30;47m" + END in seen, "end prompt in black on grey: %r" % seen)
press(fd, b"\x1b[H")  # Home at the end prompt: from the start again
seen = read_until(fd, MORE)
check(b"line 1\r" in seen, "Home lists again from line 1: %r" % seen)
press(fd, b"\x1b")
seen = read_until(fd, b"answer")
rest, status = finish(pid, fd)
check(b"answer 27" in seen + rest, "Esc answers 27: %r" % (seen + rest))
# The prompt row is blanked from its start: the CR reaches the terminal before the clear.
check(seen.startswith(b"\r\x1b[K"), "Esc blanks the prompt row: %r" % seen)
check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "pager driver exits 0")

# Line editing: the initial text's trailing blanks are given back; Backspace, the bell, Enter.
pid, fd = spawn("readline", "5", "0", "abc  ")
seen = read_until(fd, b"abc  \b\b")
check(b"abc  \b\b" in seen, "initial text shown, cursor after c: %r" % seen)
press(fd, b"d")
read_until(fd, b"d")
press(fd, b"\x7f")
read_until(fd, b"\b \b")
press(fd, b"XYZ")
seen = read_until(fd, b"\a")
check(b"XY\a" in seen, "a sixth character rings the bell: %r" % seen)
press(fd, b"\r")
seen = read_until(fd, b"text")
rest, _ = finish(pid, fd)
check(b"key 13 text 'abcXY'" in seen + rest, "Enter answers 13 with the text: %r" % (seen + rest))

# Esc leaves the caller's text alone.
pid, fd = spawn("readline", "10", "0", "keep")
read_until(fd, b"keep")
press(fd, b"zz\x1b")
seen = read_until(fd, b"text")
rest, _ = finish(pid, fd)
check(b"key 27 text 'keep'" in seen + rest, "Esc answers 27: %r" % (seen + rest))

# The mask hides what is typed.
pid, fd = spawn("readline", "10", "1")
press(fd, b"pw")
seen = read_until(fd, b"**")
press(fd, b"\r")
seen += read_until(fd, b"text")
rest, _ = finish(pid, fd)
check(b"**" in seen and b"pw\r" not in seen, "mask shown: %r" % seen)
check(b"key 13 text 'pw'" in seen + rest, "masked text kept: %r" % (seen + rest))

# Everything erased and Enter: 10 with an empty text.
pid, fd = spawn("readline", "10", "0", "ab")
read_until(fd, b"ab")
press(fd, b"\x7f\x7f\x7f\r")
seen = read_until(fd, b"text")
rest, _ = finish(pid, fd)
check(b"\a" in seen and b"key 10 text ''" in seen + rest, "erased line answers 10: %r" % (seen + rest))

# Output to a terminal, input that is no terminal: the pager ends at once at the end of input.
keys_read, keys_write = os.pipe()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 10, 80, 0, 0))
    os.dup2(keys_read, 0)
    os.execve(DRIVER, [DRIVER, "pager", "30"], ENV)
os.close(keys_read)
os.close(keys_write)
start = time.time()
seen = read_until(fd, b"answer")
rest, status = finish(pid, fd)
check(time.time() - start < 5 and MORE in seen and b"answer 27" in seen + rest,
      "pager reads Esc at the end of input: %r" % (seen + rest)[-120:])

# Output that is no terminal: everything is listed, no page waits for a key, even when the input
# stays open.
start = time.time()
p = subprocess.Popen([DRIVER, "pager", "30"], env=ENV, stdout=subprocess.PIPE, stdin=subprocess.PIPE)
try:
    p.wait(timeout=10)
except subprocess.TimeoutExpired:
    p.kill()
    p.wait()
out = p.stdout.read()
p.stdin.close()
p.stdout.close()
check(time.time() - start < 5 and out.endswith(b"line 30\nanswer 0\n") and MORE not in out and END not in out,
      "pager does not wait: %r" % out[-80:])
check(b"\x1b" not in out, "no escape sequences off a terminal")
out = subprocess.run([DRIVER, "readline", "10", "0", "x"], env=ENV, stdout=subprocess.PIPE,
                     input=b"typed line\n", timeout=20).stdout
check(out.endswith(b"key 13 text 'typed line'\n"), "plain line read from a pipe: %r" % out)

finish_checks()
