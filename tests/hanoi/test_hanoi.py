#!/usr/bin/env python3
"""hanoi end to end: the poles it shows (at the start, every 5000 moves and at the end) against a
python3 oracle of its move rule, the input forms and exit codes, redirected and on a
pseudo-terminal (the screen a person sees, with its colours).

usage: test_hanoi.py HANOI"""
import fcntl
import os
import pty
import re
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pty"))
from ptytest import ENV, check, finish_checks, read_until  # noqa: E402
from vt_screen import Screen  # noqa: E402

HANOI = sys.argv[1]
PROMPT = " Towers of Hanoi \n\nHow many rings (2..25)? "


def block(n, moves, poles):
    """The pole display as the redirected output holds it."""
    out = "Towers of Hanoi (%d) - Pole Status (%d moves)\n\n" % (n, moves)
    for name, pole in zip("ABC", poles):
        out += "Pole %s(%2d) %-67s\n" % (name, len(pole), " ".join(str(r) for r in reversed(pole)))
    return out


def oracle(n):
    """The displays of a run with n rings, by the rule from = (j & (j-1)) % 3,
    to = ((j | (j-1)) + 1) % 3; the label n is the smallest ring."""
    poles = [list(range(1, n + 1)), [], []]  # bottom first
    shown = [block(n, 0, poles)]
    moves = 0
    for j in range(1, 2 ** n):
        source, target = (j & (j - 1)) % 3, ((j | (j - 1)) + 1) % 3
        assert poles[source], "the rule never takes from an empty pole"
        ring = poles[source].pop()
        assert not poles[target] or poles[target][-1] < ring, "never a ring on a smaller one"
        poles[target].append(ring)
        if j % 5000 == 0:
            shown.append(block(n, moves, poles))  # the counter before this move is counted
        moves += 1
    assert poles[2 if n % 2 else 1] == list(range(1, n + 1)), "all rings end on C (odd) or B (even)"
    shown.append(block(n, moves, poles))
    return "".join(shown), moves


def run(stdin):
    p = subprocess.run([HANOI], input=stdin, capture_output=True, env=ENV, timeout=120)
    return p.returncode, p.stdout.decode("latin-1")


def no_times(text):
    return re.sub(r"Took -?\d+ ms", "Took T ms", text)


# The first moves of the rule, as the Part lists them.
first = [((j & (j - 1)) % 3, ((j | (j - 1)) + 1) % 3) for j in range(1, 8)]
check(first == [(0, 2), (0, 1), (2, 1), (0, 2), (1, 0), (1, 2), (0, 2)], "the oracle's first moves: %r" % first)

# ---- Redirected: whole runs against the oracle ------------------------------------------------------

for line, n in [(b"1\n", 1), (b"2\n", 2), (b"3\n", 3), (b"5\n", 5), (b"13\n", 13), (b"16\n", 16),
                (b"  7\n", 7), (b"\t4\n", 4), (b"6 rings\n", 6), (b"00000000031\n", 3), (b"8", 8)]:
    rc, out = run(line)
    shown, moves = oracle(n)
    want = PROMPT + shown + "\nTook T ms and %d move(s)\n\n\nDone\n" % moves
    check(rc == 0, "%r exits 0: %d" % (line, rc))
    check(no_times(out) == want, "%r: the run of %d rings:\n%s\nexpected:\n%s" % (line, n, out[-1500:], want[-1500:]))
    check(re.search(r"\nTook \d+ ms and", out) is not None, "%r: the time taken: %r" % (line, out[-80:]))
    check("\x1b" not in out, "no escape sequence when redirected")

# 2 rings: three moves, ending as 2 1 on pole B; 1 ring: one move to pole C.
rc, out = run(b"2\n")
check("Pole B( 2) 2 1 " in out.split("(3 moves)")[-1] and "3 move(s)" in out, "2 rings end on B: %r" % out)
rc, out = run(b"1\n")
check("Pole C( 1) 1 " in out.split("(1 moves)")[-1] and "1 move(s)" in out, "1 ring ends on C: %r" % out)

# No number: the prompt alone (empty line, end of input) or "Value too low".
for line, code, tail in [(b"\n", 0, ""), (b"", 0, ""), (b"\r\n", 0, ""), (b"0\n", 1, "Value too low"),
                         (b"-4\n", 1, "Value too low"), (b"abc\n", 1, "Value too low"),
                         (b"-99999999999\n", 1, "Value too low")]:
    rc, out = run(line)
    check(rc == code and out == PROMPT + tail, "%r: exit %d and %r: %d %r" % (line, code, tail, rc, out))

# Above 25 the run has 25 rings (stopped once it has begun: 2^25 moves take a while).
for line in (b"99\n", b"1234567890123\n"):
    p = subprocess.Popen([HANOI], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENV)
    p.stdin.write(line)
    p.stdin.close()
    head = p.stdout.read(len(PROMPT) + 200).decode("latin-1")
    p.kill()
    p.wait()
    p.stdout.close()
    check(head.startswith(PROMPT + "Towers of Hanoi (25) - Pole Status (0 moves)\n\nPole A(25) 25 24 23 "),
          "%r runs 25 rings: %r" % (line, head))

# ---- On a terminal ------------------------------------------------------------------------------------

pid, fd = pty.fork()
if pid == 0:
    os.execve(HANOI, [HANOI], ENV)
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 80, 0, 0))
seen = read_until(fd, b"(2..25)? ")
check(b"How many rings (2..25)? " in seen, "the prompt: %r" % seen)
time.sleep(0.1)
os.write(fd, b"3\r")
seen += read_until(fd, b"Done")
seen += read_until(fd, b"\0never", timeout=2.0)
_, status = os.waitpid(pid, 0)
os.close(fd)
check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "hanoi on a terminal exits 0: %r" % status)
check(seen.startswith(b"\x1b[2J\x1b[H"), "the screen is cleared first: %r" % seen[:40])
check(b"\x1b[0;97;44m Towers of Hanoi " in seen, "the title in bright white on blue: %r" % seen[:80])
check(seen.count(b"\x1b[1;1H") == 2, "each display starts at the top-left corner")
screen = Screen(80, 40)
screen.feed(seen)
rows = screen.lines()
took = rows[6] if len(rows) > 6 else ""
check(rows[:6] == ["Towers of Hanoi (3) - Pole Status (7 moves)", "", "Pole A( 0)", "Pole B( 0)",
                   "Pole C( 3) 3 2 1", ""], "the final screen: %r" % rows)
check(re.fullmatch(r"Took \d+ ms and 7 move\(s\)", took) is not None, "the time and moves: %r" % took)
check(rows[7:] == ["", "", "Done"], "Done below: %r" % rows[7:])
for row, colour in [(0, 14), (2, 12), (3, 10), (4, 15), (6, 7), (9, 7)]:
    attrs = screen.attrs(row)
    length = len(screen.line(row))
    check(set(attrs[:length]) == {colour}, "row %d in colour %d: %r" % (row, colour, set(attrs[:length])))
check(screen.attr == 7, "the colour is normal at the end")

finish_checks()
