#!/usr/bin/env python3
"""decimal_to_roman and roman_to_decimal against a Roman numeral writer in python3, 1 to 3999.

    oracle.py MOXEL
"""
import os
import subprocess
import sys
import tempfile


def roman(n):
    out = ""
    for value, letters in ((1000, "M"), (900, "CM"), (500, "D"), (400, "CD"), (100, "C"), (90, "XC"),
                           (50, "L"), (40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")):
        while n >= value:
            out += letters
            n -= value
    return out


def main():
    with tempfile.TemporaryDirectory(prefix="moxel-r2d-") as tmp:
        script = os.path.join(tmp, "r2d.tcl")
        with open(script, "w") as f:
            f.write("lib moxel_r2d\n")
            # Both ways from the plug-in's own text, and back from python's, each number on a line.
            f.write("for {set n 1} {<= $n 3999} {incr n} {\n"
                    "    set r [decimal_to_roman $n]\n"
                    "    puts \"$n $r [roman_to_decimal $r]\"\n"
                    "}\n")
        run = subprocess.run([sys.argv[1], script], capture_output=True, text=True, timeout=120)
        lines = run.stdout.splitlines()
        faults = []
        if run.returncode != 0 or len(lines) != 3999:
            faults.append("exit %d, %d lines, stderr %r" % (run.returncode, len(lines), run.stderr[:300]))
        for n, line in enumerate(lines, 1):
            want = "%d %s %d" % (n, roman(n), n)
            if line != want:
                faults.append("%r, expected %r" % (line, want))
        # python's numerals in lower case read back too.
        with open(script, "w") as f:
            f.write("lib moxel_r2d\n")
            for n in range(1, 4000, 7):
                f.write("puts [roman_to_decimal %s]\n" % roman(n).lower())
        run = subprocess.run([sys.argv[1], script], capture_output=True, text=True, timeout=120)
        if run.stdout.split() != [str(n) for n in range(1, 4000, 7)]:
            faults.append("lower-case numerals: %r" % run.stdout[:300])
        for fault in faults[:20]:
            print(fault)
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
