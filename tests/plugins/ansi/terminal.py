#!/usr/bin/env python3
"""ansi on a pseudo-terminal, read back through pyte (Debian's python3-pyte), and its plain form on a pipe.

    terminal.py MOXEL

What a person sees: the colours (bright red, then bright green with the brightness kept, grey
after 0, a blue background that keeps the foreground), the cursor placements (H, saved and
restored positions, D, C, K, J), the bell and a lone ESC dropped, -mono and -noansi.
"""
import fcntl
import os
import pty
import struct
import subprocess
import sys
import tempfile
import termios
import time

try:
    import pyte
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("terminal.py: pyte is not installed (Debian package python3-pyte)")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
import moxeltest  # noqa: E402
from moxeltest import check  # noqa: E402

SCRIPT = r"""lib moxel_ansi
set e "\x1b\x5b"
ansi "${e}2J${e}1;1H${e}1;31mHello${e}32m green${e}0m grey${e}44m blue${e}0m"
ansi "${e}10;5HAt10x5${e}H*"
ansi "${e}5;1Hab${e}sXY"
ansi "${e}u!"
ansi "${e}7;1Hxxxxxxxx${e}7;3H${e}K"
ansi "${e}12;1Ha\x07b\x1bc"
ansi "${e}15;1Habc${e}2D!${e}3C.${e}15;200H${e}C+"
ansi "${e}17;1H${e}31mmono" -mono
ansi "${e}18;1H${e}31mplain${e}K-" -noansi
ansi "${e}19;1H${e}33mone${e}44mtwo${e}0m"
ansi "${e}22;1H"
puts DONE
"""


class Screen(pyte.Screen):
    """Answers the program's cursor-position queries through the pseudo-terminal."""

    def __init__(self, fd, *args):
        super().__init__(*args)
        self.fd = fd

    def write_process_input(self, data):
        os.write(self.fd, data.encode())


def run_on_terminal(moxel, script):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = {k: v for k, v in moxeltest.ENV.items() if k not in ("LC_ALL", "LC_CTYPE", "TERM")}
    env.update(LANG="C.UTF-8", TERM="xterm")
    proc = subprocess.Popen([moxel, script], stdin=slave, stdout=slave, stderr=slave, env=env, close_fds=True)
    os.close(slave)
    screen = Screen(master, 80, 25)
    stream = pyte.ByteStream(screen)
    end = time.time() + 20
    data = b""
    while time.time() < end:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
        stream.feed(chunk)
    proc.wait(timeout=10)
    os.close(master)
    return screen, data


def main():
    moxel = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="moxel-ansi-") as tmp:
        script = os.path.join(tmp, "ansi.tcl")
        with open(script, "w") as f:
            f.write(SCRIPT)
        screen, data = run_on_terminal(moxel, script)
        row = lambda n: screen.display[n - 1].rstrip()  # noqa: E731
        cell = lambda r, c: screen.buffer[r - 1][c - 1]  # noqa: E731

        check(row(1) == "*ello green grey blue", "row 1: %r" % row(1))
        h, g, grey, blue = cell(1, 2), cell(1, 8), cell(1, 14), cell(1, 19)
        check(h.fg == "red" and h.bold, "Hello in bright red: %r" % (h,))
        check(g.fg == "green" and g.bold, "32 after 1 keeps the brightness: %r" % (g,))
        check(grey.fg == "default" and not grey.bold and grey.bg == "default", "0 gives grey: %r" % (grey,))
        check(blue.bg == "blue" and blue.fg in ("white", "default") and not blue.bold,
              "44 keeps the grey foreground on blue: %r" % (blue,))
        check(row(10) == "    At10x5", "10;5H: %r" % row(10))
        check(row(5) == "ab!Y", "s then u in a later call: %r" % row(5))
        check(row(7) == "xx", "K clears to the end of the line: %r" % row(7))
        check(row(12) == "abc", "bell and lone ESC dropped: %r" % row(12))
        check(row(15).startswith("a!c  .") and row(15).endswith("+") and len(row(15)) == 80,
              "D, C, and C at the last column: %r" % row(15))
        m = cell(17, 1)
        # -noansi obeys no H either: its text follows on the same row.
        check(row(17) == "monoplain-" and m.fg == "default" and cell(17, 5).fg == "default",
              "-mono, then -noansi: %r %r" % (row(17), m))
        check(cell(19, 1).fg == "brown" or cell(19, 1).fg == "yellow", "33 is yellow: %r" % (cell(19, 1),))
        t = cell(19, 4)
        check(t.bg == "blue" and t.fg in ("brown", "yellow"), "44 after 33 keeps the foreground: %r" % (t,))
        check(row(22) == "DONE", "DONE: %r" % row(22))
        check(b"\x07" not in data, "no bell reaches the terminal")

        # On a pipe no escape sequence is written, whatever the text holds.
        plain = subprocess.run([moxel, script], capture_output=True, env=moxeltest.ENV, timeout=30)
        check(b"\x1b" not in plain.stdout and b"\x07" not in plain.stdout, "pipe output: %r" % plain.stdout[:200])
        check(plain.stdout.startswith(b"Hello green grey blueAt10x5*abXY!xxxxxxxx"), "pipe text: %r" % plain.stdout[:80])
    moxeltest.finish()


if __name__ == "__main__":
    main()
