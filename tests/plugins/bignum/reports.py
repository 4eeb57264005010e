#!/usr/bin/env python3
"""The failures of `big` (moxel_bignum) that print the framework's exception report, whose
checkpoint number is a source line of the plug-in, and bigtest's line with a record address: each
checked as a pattern, with the result, the code and the variable after the failure.

usage: reports.py MOXEL
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import run_script  # noqa: E402

REPORT = r"\nException in \[big\] at line \d+ \({}\)\n"

# (script lines, pattern the output must match)
CASES = [
    ('puts "<[catch {big / 7 0} m] $m>"', REPORT.format("Division by zero") + r"<1 0>\n"),
    ('puts "<[catch {big % 7 -0} m] $m>"', REPORT.format("Division by zero") + r"<1 0>\n"),
    ('puts "<[catch {big fdiv 1 {}} m] $m>"', REPORT.format("Division by zero") + r"<1 0>\n"),
    ('puts "<[catch {big fmod 1 0} m] $m>"', REPORT.format("Division by zero") + r"<1 0>\n"),
    ('set x 5\nputs "<[catch {big /= x 0} m] $m $x>"', REPORT.format("Division by zero") + r"<1 0 5>\n"),
    # The variable is not made.
    ('puts "<[catch {big *= nosuch 2} m] $m [catch {set nosuch}]>"',
     REPORT.format("Invalid variable argument") + r"set: Variable 'nosuch' not found.*\n"
     r"<1 big \*=: Invalid variable argument 1>\n"),
    ('puts "<[catch {big -= nosuch 2} m] $m [catch {set nosuch}]>"',
     REPORT.format("Invalid variable") + r"set: Variable 'nosuch' not found.*\n<1 big -=: Invalid variable 1>\n"),
    ('puts "<[catch {big fact 1001} m] $m>"', REPORT.format("Argument too big") + r"<1 big fact: Argument too big>\n"),
    ('puts "<[catch {big nosuch 1 2 3} m] $m>"',
     REPORT.format("Command undefined") + r"big: nosuch not implemented\n<1 big: nosuch not implemented>\n"),
    ("bigtest", r"Pi is 0x[0-9a-f]+ '3\.14[0-9]*'\nSetting var dllvar to 123\nresult was 0\n"),
]


def main():
    moxel = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="moxel-bignum-") as work:
        for lines, pattern in CASES:
            p = run_script(moxel, "lib moxel_bignum\n" + lines + "\nputs after\n", work, "report.tcl", timeout=60)
            out = p.stdout.decode("latin-1")
            if p.returncode != 0 or not re.fullmatch(pattern + r"after\n", out):
                failures += 1
                print(f"FAIL: {lines!r}: exit {p.returncode}, output {out!r}")
    print(f"{len(CASES)} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
