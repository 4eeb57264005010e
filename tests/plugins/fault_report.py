#!/usr/bin/env python3
"""A fault inside a plug-in command prints the framework's exception report (the command word and
the last checkpoint) before the process ends the way the fault would have ended it.

usage: fault_report.py MOXEL [--sanitized]

Under the sanitizers their own report of the fault takes the place of the framework's."""
import os
import subprocess
import sys
import tempfile


def main():
    moxel = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="moxel-fault-") as work:
        script = os.path.join(work, "fault.tcl")
        with open(script, "w") as f:
            f.write("lib moxel_ptest -nocomplain\nputs before\nptest_fault\nputs after\n")
        env = {k: v for k, v in os.environ.items() if k not in ("CLICOLOR_FORCE", "NO_COLOR")}
        p = subprocess.run([moxel, script], capture_output=True, timeout=60, env=env, cwd=work)
    out = p.stdout.decode("latin-1")
    sanitized = "--sanitized" in sys.argv[2:]
    reported = sanitized or "Exception in [ptest_fault] at line 777" in out
    ok = "before\n" in out and reported and "after" not in out
    ok = ok and p.returncode != 0
    print(("ok" if ok else "FAIL") + f": exit {p.returncode}, output {out!r}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
