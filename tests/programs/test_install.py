#!/usr/bin/env python3
"""cmake --install into a scratch prefix: the programs and the help file land together, and the
installed moxel, run from another folder, finds its help.

usage: test_install.py CMAKE BUILD_DIR BINDIR"""
import os
import shutil
import subprocess
import sys
import tempfile

CMAKE, BUILD, BINDIR = sys.argv[1:4]
ENV = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "CLICOLOR_FORCE")}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


prefix = tempfile.mkdtemp(prefix="moxel-install-")
elsewhere = tempfile.mkdtemp(prefix="moxel-run-")
try:
    p = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], capture_output=True, timeout=120)
    check(p.returncode == 0, "install: %r" % p.stderr[-400:])
    bindir = os.path.join(prefix, BINDIR)
    for name in ("moxel", "zanfold"):
        path = os.path.join(bindir, name)
        check(os.path.isfile(path) and os.access(path, os.X_OK), "%s installed" % name)
    check(os.path.isfile(os.path.join(bindir, "moxel.man")), "moxel.man beside the programs")

    script = os.path.join(elsewhere, "h.tcl")
    with open(script, "wb") as f:
        f.write(b"help eq\nfind \"text comparison\"\n")
    p = subprocess.run([os.path.join(bindir, "moxel"), script], cwd=elsewhere, capture_output=True, env=ENV,
                       stdin=subprocess.DEVNULL, timeout=30)
    out = p.stdout.decode("latin-1")
    check(p.returncode == 0 and "eq - text comparison" in out and "Syntax: eq text text" in out,
          "help from the install: %d %r" % (p.returncode, out[:300]))
    check("not found" not in out and "eqi" in out and "Found 0 " not in out, "find from the install: %r" % out)
finally:
    shutil.rmtree(prefix, ignore_errors=True)
    shutil.rmtree(elsewhere, ignore_errors=True)

if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("ok")
