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


CASES = [
    # (what the script writes before the fault, what must come out before the report)
    ("puts before\n", b"before\n"),
    # A CR the host holds back at the end of a write still comes first, as it was written.
    ('puts -nonewline "before\\r"\n', b"before\r"),
]


def main():
    moxel = sys.argv[1]
    sanitized = "--sanitized" in sys.argv[2:]
    failed = 0
    for before, expected in CASES:
        with tempfile.TemporaryDirectory(prefix="moxel-fault-") as work:
            p = run_script(moxel, "lib moxel_ptest -nocomplain\n" + before + "ptest_fault\nputs after\n", work,
                           "fault.tcl", timeout=60)
        out = p.stdout
        # To a pipe: the report right after the earlier output, and no escape sequence.
        report = b"\nException in [ptest_fault] at line 777\n"
        ok = out == expected + report or (sanitized and out.startswith(expected) and b"after" not in out)
        ok = ok and p.returncode != 0
        print(("ok" if ok else "FAIL") + f": exit {p.returncode}, output {out!r}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
