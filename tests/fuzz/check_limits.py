#!/usr/bin/env python3
"""Hostile scripts against the interpreter's limits, run by the real moxel program.

    python3 tests/fuzz/check_limits.py [path/to/moxel]     (default: build-fuzz/moxel)

Each deep nesting must end with a clean error (exit code 1, a message, no sanitizer report, no
signal), and a line twice as long must not take much more than twice the time.
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
MOXEL = (pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build-fuzz" / "moxel").resolve()
ENV = dict(os.environ, ASAN_OPTIONS="exitcode=86:detect_leaks=1",
           UBSAN_OPTIONS="halt_on_error=1:exitcode=86:print_stacktrace=1")
ENV.pop("CLICOLOR_FORCE", None)
failures = []
# The scripts and anything they write live in one scratch folder, removed at the end.
WORKDIR = None


def run(script):
    path = os.path.join(WORKDIR, "limit.tcl")
    with open(path, "w") as f:
        f.write(script)
    start = time.monotonic()
    p = subprocess.run([str(MOXEL), path], capture_output=True, env=ENV, timeout=120,
                       stdin=subprocess.DEVNULL, cwd=WORKDIR)
    return p, time.monotonic() - start


def expect_clean_error(name, script, needle):
    p, _ = run(script)
    out = (p.stdout + p.stderr).decode("utf-8", "replace")
    if p.returncode != 1 or needle not in out or "Sanitizer" in out or "runtime error" in out:
        failures.append("%s: exit %d, %r" % (name, p.returncode, out[-300:]))
    else:
        print("ok   %s" % name)


def expect_linear(name, make, n):
    """make(n) is a script; doubling n must cost at most ~3x (plus start-up noise)."""
    times = []
    for size in (n, 2 * n, 4 * n):
        p, t = run(make(size))
        if p.returncode not in (0, 1):
            failures.append("%s: exit %d at size %d" % (name, p.returncode, size))
            return
        times.append(t)
    base = max(times[0], 0.05)
    if times[2] > 12 * base:  # quadratic would be 16x
        failures.append("%s: %.2fs, %.2fs, %.2fs for n, 2n, 4n" % ((name,) + tuple(times)))
    else:
        print("ok   %s (%.2fs %.2fs %.2fs)" % ((name,) + tuple(times)))


def main():
    global WORKDIR
    if not MOXEL.exists():
        sys.exit("no moxel program at %s" % MOXEL)
    with tempfile.TemporaryDirectory(prefix="moxel-limits-") as WORKDIR:
        checks()
    for f in failures:
        print("FAIL " + f)
    sys.exit(1 if failures else 0)


def checks():
    expect_clean_error("procedure recursion", "proc f {} {f}\nf\n", "1000")
    expect_clean_error("recursion through eval", "proc f {n} {eval [list f [+ $n 1]]}\nf 0\n", "1000")
    expect_clean_error("nested brackets", "set x " + "[" * 20000 + "list 1" + "]" * 20000 + "\nputs $x\n",
                       "Too many nested")
    expect_clean_error("nested eval", "eval " * 3000 + "{error deep}\n", "")
    expect_clean_error("nested uplevel", "proc g {} {uplevel 1 g}\ng\n", "")
    expect_clean_error("deep expression", "puts [expr {" + "(" * 5000 + "1" + ")" * 5000 + "}]\n", "")
    expect_clean_error("nested expr brackets", "puts [expr {" + "[expr {" * 3000 + "1" + "}]" * 3000 + "}]\n",
                       "")
    expect_linear("long word", lambda n: "set x " + "a" * n + "\nputs [string length $x]\n", 400000)
    expect_linear("many words", lambda n: "set x [list" + " a" * n + "]\nputs [llength $x]\n", 100000)
    expect_linear("many commands", lambda n: "set a 1;" * n + "\nputs $a\n", 50000)
    expect_linear("long operands", lambda n: 'puts [expr {"' + "a" * n + '" eq "' + "a" * n + '"}]\n', 200000)
    expect_linear("long braced body", lambda n: "if 1 {" + "set a 1\n" * n + "}\nputs $a\n", 50000)
    expect_linear("long quoted word", lambda n: 'set x "' + "ab " * n + '"\nputs [string length $x]\n', 100000)


if __name__ == "__main__":
    main()
