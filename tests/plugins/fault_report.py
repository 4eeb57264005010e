#!/usr/bin/env python3
"""A fault inside a plug-in command prints the framework's exception report (the command word and
the last checkpoint) before the process ends the way the fault would have ended it.

usage: fault_report.py MOXEL [--sanitized]

Under the sanitizers their own report of the fault takes the place of the framework's."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402


def main():
    moxel = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="moxel-fault-") as work:
        p = run_script(moxel, "lib moxel_ptest -nocomplain\nputs before\nptest_fault\nputs after\n", work, "fault.tcl",
                       timeout=60)
    out = p.stdout.decode("latin-1")
    sanitized = "--sanitized" in sys.argv[2:]
    reported = sanitized or "Exception in [ptest_fault] at line 777" in out
    ok = "before\n" in out and reported and "after" not in out
    ok = ok and p.returncode != 0
    print(("ok" if ok else "FAIL") + f": exit {p.returncode}, output {out!r}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
