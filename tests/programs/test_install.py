#!/usr/bin/env python3
"""cmake --install into a scratch prefix: the programs and the help file land together, and the
installed moxel, run from another folder, finds its help.

usage: test_install.py CMAKE BUILD_DIR BINDIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import ENV, check, finish  # noqa: E402

CMAKE, BUILD, BINDIR = sys.argv[1:4]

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
    # kevra and the hanoi demo install beside them and run from there.
    for name in ("kevra", "hanoi"):
        path = os.path.join(bindir, name)
        check(os.path.isfile(path) and os.access(path, os.X_OK), "%s installed" % name)
    p = subprocess.run([os.path.join(bindir, "kevra")], cwd=elsewhere, capture_output=True, env=ENV,
                       stdin=subprocess.DEVNULL, timeout=30)
    check(p.returncode == 0 and p.stdout.startswith(b"   Status          Size(Mb)") and b"\nC Fixed " in p.stdout,
          "the installed kevra: %d %r" % (p.returncode, p.stdout[:300]))
    p = subprocess.run([os.path.join(bindir, "hanoi")], cwd=elsewhere, capture_output=True, env=ENV,
                       input=b"3\n", timeout=30)
    check(p.returncode == 0 and p.stdout.endswith(b"7 move(s)\n\n\nDone\n"),
          "the installed hanoi: %d %r" % (p.returncode, p.stdout[-200:]))

    # The runner finds the installed utility library by name, as rundll32 would its DLL.
    p = subprocess.run([os.path.join(bindir, "hubrix-run"), "hubrix145,Run", "Gcd,12,18"], cwd=elsewhere,
                       capture_output=True, env=ENV, stdin=subprocess.DEVNULL, timeout=30)
    check(p.returncode == 0 and p.stdout == b"6Press a key ...\n",
          "the installed hubrix-run: %d %r %r" % (p.returncode, p.stdout, p.stderr[-200:]))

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

finish()
