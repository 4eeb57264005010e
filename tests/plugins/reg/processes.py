#!/usr/bin/env python3
"""reg across processes: one moxel writes a value of every type into a fresh store, a second one
reads them back, and a third sees a deletion made by the second.

    processes.py MOXEL
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
KEY = r"{HKEY_LOCAL_MACHINE\Software\\Shared}"


def run(work, body, env):
    p = run_script(MOXEL, "lib moxel_reg\nset k " + KEY + "\n" + body, work, text=True, env=env)
    check(p.returncode == 0, "script ran: %r %r" % (p.stdout, p.stderr))
    return p.stdout.splitlines()


def main():
    work = tempfile.mkdtemp()
    try:
        env = dict(os.environ, MOXEL_REGISTRY=os.path.join(work, "store"))
        env.pop("CLICOLOR_FORCE", None)
        wrote = run(work, "\n".join([
            "puts [reg set $k s {plain text}]",
            "puts [reg set $k d 7 -dword]",
            "puts [reg set $k q 8589934592 -qword]",
            "puts [reg set $k l {x {y z}} -list]",
            "set b [format %c%c%c 1 0 2]",
            "puts [reg set $k b -binary b]",
        ]) + "\n", env)
        check(wrote == ["1"] * 5, "writes: %r" % wrote)
        read = run(work, "\n".join([
            "puts [reg get $k s]", "puts [reg get $k d]", "puts [reg get $k q]",
            "puts [reg get $k l -list]", "puts [reg get $k b -binary v]", "puts [string length $v]",
            "puts [reg type $k b]", "puts [reg del $k s]",
        ]) + "\n", env)
        check(read == ["plain text", "7", "8589934592", "x {y z}", "1", "3", "REG_BINARY", "1"], "reads: %r" % read)
        after = run(work, "puts [catch {reg get $k s}]\nputs [reg get $k d]\n", env)
        check(after == ["1", "7"], "after the deletion: %r" % after)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
