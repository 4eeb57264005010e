#!/usr/bin/env python3
"""The console output commands as a person sees them: textcolor, gotoxy, box and pause on a
terminal give colours, cursor placement, line-drawing glyphs and a key prompt; redirected, the same
script writes plain bytes only."""
import os
import pty
import subprocess
import sys
import tempfile
import time

from ptytest import ENV, check, finish_checks, read_until

MOXEL = sys.argv[1]

SCRIPT = """textcolor red
puts -nonewline red
textcolor
gotoxy 5 3
box 1 1 4 3
box 1 1 1 2 -single
textcolor yellow darkblue
puts -nonewline yb
textcolor - darkred
puts -nonewline bg
textcolor
pause
puts done
"""


with tempfile.TemporaryDirectory() as folder:
    script = os.path.join(folder, "console.tcl")
    with open(script, "w") as f:
        f.write(SCRIPT)

    pid, fd = pty.fork()
    if pid == 0:
        os.execve(MOXEL, [MOXEL, script], ENV)
    seen = read_until(fd, b"Press a key...")
    check(b"Press a key..." in seen, "pause prompts: %r" % seen)
    time.sleep(0.25)  # let it reach its key wait: earlier type-ahead is dropped
    os.write(fd, b"k")
    seen += read_until(fd, b"done")
    read_until(fd, b"\0never", timeout=1.0)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "script exits 0: %r" % status)
    check(b"\x1b[0;91mred" in seen, "textcolor red gives its SGR colour: %r" % seen)
    check(b"\x1b[3;5H" in seen, "gotoxy places the cursor")
    check("╔══╗".encode() in seen and "╚══╝".encode() in seen, "double box in line-drawing glyphs: %r" % seen)
    check("║  ║".encode() in seen, "box sides and blank inside")
    check(seen.count("│".encode()) == 2, "single column of two bars")
    check(b"yb" in seen and b"bg" in seen and b"done" in seen, "texts shown")
    check(b"\x1b[" in seen.split(b"yb")[0].split(b"bg")[0], "colour before yb")

    # Redirected: the same script writes plain bytes; the key comes from standard input.
    run = subprocess.run([MOXEL, script], env=ENV, stdout=subprocess.PIPE, input=b"k", timeout=20)
    out = run.stdout
    check(run.returncode == 0, "redirected run exits 0")
    check(b"\x1b" not in out, "no escape sequence when redirected: %r" % out)
    check(out == b"red\xc9\xcd\xcd\xbb\xba  \xba\xc8\xcd\xcd\xbc\xb3\xb3ybbgPress a key...\ndone\n",
          "redirected bytes: %r" % out)

finish_checks()
