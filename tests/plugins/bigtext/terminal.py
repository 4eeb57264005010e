#!/usr/bin/env python3
"""bigtext on a pseudo-terminal, read back through pyte (Debian's python3-pyte).

    terminal.py MOXEL

The letters at their place and in their colours, -space, -q drawing nothing, and the colours
given back after the drawing (text printed after it is in the normal colour).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ansi"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
import terminal as ansi_terminal  # noqa: E402  (re-executes under Debian's python3 when pyte is missing)
import moxeltest  # noqa: E402
from moxeltest import check  # noqa: E402
import tempfile  # noqa: E402

SCRIPT = r"""lib moxel_bigtext
clear
set w [bigtext Hi -x 5 -y 3 -fore yellow -back blue]
gotoxy 1 8
puts "after $w"
bigtext HI -x 20 -y 3 -space -fore 12
bigtext T0 -x 40 -y 3 -q
gotoxy 1 10
puts DONE
"""


def main():
    moxel = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="moxel-bigtext-") as tmp:
        script = os.path.join(tmp, "bigtext.tcl")
        with open(script, "w") as f:
            f.write(SCRIPT)
        screen, data = ansi_terminal.run_on_terminal(moxel, script)
    rows = [screen.display[r] for r in range(25)]
    hi = [rows[r][4:9] for r in (2, 3, 4)]
    check(hi == ["     ", "|_| |", "| | |"], "Hi at column 5, row 3: %r" % hi)
    cell = screen.buffer[3][4]
    # pyte names colour 3 "brown"; bright colours come as bold.
    check(cell.fg == "brown" and cell.bold and cell.bg == "blue", "yellow on blue: %r" % (cell,))
    after = screen.buffer[7][0]
    check(rows[7].startswith("after 5") and after.fg == "default" and after.bg == "default",
          "the colours are given back: %r %r" % (rows[7][:10], after))
    spaced = [rows[r][19:28] for r in (2, 3, 4)]
    check(spaced == ["         ", "|_|   |  ", "| |   |  "], "-space: %r" % spaced)
    check(screen.buffer[3][19].fg == "red", "-fore 12: %r" % (screen.buffer[3][19],))
    check(rows[2][39:46].strip() == "" and rows[3][39:46].strip() == "", "-q draws nothing: %r" % rows[3][39:46])
    check(rows[9].startswith("DONE"), "DONE: %r" % rows[9])
    moxeltest.finish()


if __name__ == "__main__":
    main()
