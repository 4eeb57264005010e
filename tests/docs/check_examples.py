#!/usr/bin/env python3
"""Runs every example of a guide and compares what it prints with the guide.

Usage: check_examples.py MOXEL GUIDE.md

An example is a fenced block tagged `tcl` (a script, run as `moxel example.tcl` in a scratch
folder of its own, compiled and with MOXEL_COMPILE=off) or `cli` (lines typed one at a time at
the interactive command line of `moxel` alone, on a pseudo-terminal), followed by a block tagged
`output`: the standard output, compared line by line with trailing blanks ignored. `code=N` on
the output line gives the exit code (0 otherwise); `args='...'` on a tcl line gives the script's
arguments (shell words). In a cli transcript the prompt stands as "> "."""
import os
import pty
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pty"))
from moxeltest import ENV, check, finish  # noqa: E402
from ptytest import ENV as PTY_ENV, read_until  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
GUIDE = sys.argv[2]

FENCE = re.compile(r"^```(\S*)(.*)$")
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")
PROMPT = re.compile(r"^[^\n@]*@\S* \d+> ", re.M)


def blocks(text):
    """(tag, options, body, line number) of every fenced block."""
    found, lines, i = [], text.split("\n"), 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start, body = i + 1, []
        i += 1
        while i < len(lines) and lines[i] != "```":
            body.append(lines[i])
            i += 1
        words = shlex.split(m.group(2))
        options = dict(w.split("=", 1) for w in words if "=" in w)
        found.append((m.group(1), options, "\n".join(body) + "\n", start))
        i += 1
    return found


def normal(text):
    return [line.rstrip() for line in text.replace("\r\n", "\n").rstrip("\n").split("\n")]


def run_tcl(body, args, folder, compile_on):
    path = os.path.join(folder, "example.tcl")
    with open(path, "w", newline="\n") as f:
        f.write(body)
    env = dict(ENV)
    env.pop("MOXEL_COMPILE", None)
    if not compile_on:
        env["MOXEL_COMPILE"] = "off"
    done = subprocess.run([MOXEL, "example.tcl"] + args, cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30, env=env)
    return done.stdout.decode("utf-8", "replace"), done.returncode


def run_cli(body, folder):
    """Types each line at `moxel` alone on a terminal, then ends the input. Returns the plain
    transcript with the prompts as "> ", and the exit code."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve(MOXEL, [MOXEL], PTY_ENV)
    seen = read_until(fd, b"> ", ignore=ANSI)
    for line in body.rstrip("\n").split("\n"):
        time.sleep(0.2)  # keys typed before the line is asked for are dropped
        os.write(fd, line.encode() + b"\r")
        seen += read_until(fd, b"> ", ignore=ANSI)
    os.write(fd, b"\x04")  # the end of input, when the lines did not leave
    seen += read_until(fd, b"\0never", timeout=0.5)
    status, end = None, time.time() + 5
    while status is None and time.time() < end:
        done, st = os.waitpid(pid, os.WNOHANG)
        if done:
            status = st
        else:
            time.sleep(0.05)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
    os.close(fd)
    text = ANSI.sub(b"", seen).decode("utf-8", "replace").replace("\r\n", "\n")
    code = os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1
    return PROMPT.sub("> ", text), code


found = blocks(open(GUIDE, encoding="utf-8").read())
examples = 0
for n, (tag, options, body, line) in enumerate(found):
    if tag not in ("tcl", "cli"):
        continue
    examples += 1
    where = "%s line %d" % (GUIDE, line)
    after = found[n + 1] if n + 1 < len(found) else None
    if not after or after[0] != "output":
        check(False, "%s: the example has no output block after it" % where)
        continue
    want, want_code = normal(after[2]), int(after[1].get("code", "0"))
    if tag == "tcl":
        args = shlex.split(options.get("args", ""))
        runs = [(lambda folder: run_tcl(body, args, folder, True), "compiled"),
                (lambda folder: run_tcl(body, args, folder, False), "MOXEL_COMPILE=off")]
    else:
        runs = [(lambda folder: run_cli(body, folder), "command line")]
    for run, mode in runs:
        folder = tempfile.mkdtemp(prefix="moxel-guide-")
        try:
            out, code = run(folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        check(normal(out) == want, "%s (%s): output\n%s\nwanted\n%s" % (where, mode, "\n".join(normal(out)),
                                                                       "\n".join(want)))
        check(code == want_code, "%s (%s): exit code %d, wanted %d" % (where, mode, code, want_code))

check(examples > 0, "%s: no examples found" % GUIDE)
finish()
