#!/usr/bin/env python3
"""hostile_run.py MOXEL -- hostile input that a script alone cannot set up.

- mounted/NAME.tcl runs in a private mount namespace (unshare -m) on a tmpfs of 64 KiB (a full
  disk) with a second one of 1 MiB beside it; its output must equal mounted/NAME.out. The
  namespace takes the mounts away when the run ends. Without root or unshare these are skipped.
- Signals while moxel writes: SIGINT, SIGTERM and SIGHUP end it while it writes a large file
  through a channel (what was flushed before stays, every whole line is intact) or replaces a
  file with writefile again and again (the file is always one whole version); SIGPIPE ends it
  when its standard output is a pipe nobody reads any more.
- Command-line arguments and environment values that look like code or are long stay data.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pylib"))
import moxeltest  # noqa: E402
from moxeltest import check  # noqa: E402


def can_unshare():
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    probe = subprocess.run(["unshare", "-m", "sh", "-c", "mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs /mnt"],
                           capture_output=True, timeout=30)
    return probe.returncode == 0


def run_mounted(moxel, work):
    folder = os.path.join(HERE, "mounted")
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".tcl")):
        full = os.path.join(work, name[:-4] + "-full")
        other = os.path.join(work, name[:-4] + "-other")
        os.mkdir(full)
        os.mkdir(other)
        # Private propagation first, so that no mount is seen outside the namespace.
        line = ("mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs \"$1\" && "
                "mount -t tmpfs -o size=1m tmpfs \"$2\" && exec \"$3\" \"$4\"")
        env = dict(moxeltest.ENV, MOXEL_TEST_TMP=full, MOXEL_TEST_OTHER=other)
        try:
            done = subprocess.run(["unshare", "-m", "sh", "-c", line, "sh", full, other, moxel, os.path.join(folder, name)],
                                  cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=60, env=env)
        except subprocess.TimeoutExpired:
            check(False, "%s: no end within 60 s" % name)
            continue
        want = moxeltest.read(os.path.join(folder, name[:-4] + ".out"))
        # Messages that name the file system's full path show it as TMP.
        got = done.stdout.replace(os.fsencode(full), b"TMP")
        check(done.returncode == 0, "%s: exit code %d, stderr %r" % (name, done.returncode, done.stderr[-500:]))
        check(got == want, "%s: output differs:\n%s" % (name, got.decode(errors="replace")[:3000]))
        check(not os.listdir(full) and not os.listdir(other), "%s: a mount leaked out of the namespace" % name)


def run_full_stdout(moxel, work):
    """Standard output redirected into a full file system: the loss is reported, the exit code is
    not 0, and what fitted is what was written."""
    full = os.path.join(work, "stdout-full")
    os.mkdir(full)
    script = os.path.join(work, "stdout.tcl")
    with open(script, "w", newline="\n") as f:
        f.write("set c [string repeat x 999]\nfor {set i 0} {< $i 200} {incr i} { puts $c }\n")
    line = ('mount --make-rprivate / && mount -t tmpfs -o size=64k tmpfs "$1" && "$2" "$3" > "$1/out"; code=$?; '
            'cmp -s -n "$(stat -c %s "$1/out")" "$1/out" "$4" && echo "$code same"')
    expected = os.path.join(work, "stdout-expected")
    with open(expected, "wb") as f:
        f.write((b"x" * 999 + b"\n") * 200)
    done = subprocess.run(["unshare", "-m", "sh", "-c", line, "sh", full, moxel, script, expected],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60, env=moxeltest.ENV)
    answer = done.stdout.decode(errors="replace").split()
    check(len(answer) == 2 and answer[0] != "0" and answer[1] == "same",
          "standard output on a full disk: %r, %r" % (done.stdout[:100], done.stderr[-200:]))
    check(b"No space left" in done.stderr, "standard output on a full disk: no report, %r" % done.stderr[-200:])


def wait_for_size(path, size, proc, limit=30):
    end = time.time() + limit
    while time.time() < end and proc.poll() is None:
        if os.path.exists(path) and os.path.getsize(path) >= size:
            return True
        time.sleep(0.02)
    return False


def start(moxel, work, script, name, env=None, **options):
    path = os.path.join(work, name)
    with open(path, "w", newline="\n") as f:
        f.write(script)
    return subprocess.Popen([moxel, path], cwd=work, stdin=subprocess.DEVNULL, env=env or moxeltest.ENV, **options)


CHANNEL_WRITER = """set f [open $env(OUT) w]
puts $f header
flush $f
set i 0
while 1 { puts $f "line [format %08d $i] [string repeat x 80]"; incr i }
"""

REPLACER = """set a [string repeat a 4000000]
set b [string repeat b 4000000]
writefile $env(OUT) $a
puts ready
flush stdout
while 1 { writefile $env(OUT) $b; writefile $env(OUT) $a }
"""


def ended(proc, what, sig=None):
    """Sends the signal (none: the process ends by itself) and waits; a process that does not
    end within 10 s is killed and reported."""
    if sig is not None:
        proc.send_signal(sig)
    try:
        proc.wait(timeout=10)
        return True
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        check(False, "%s: moxel did not end" % what)
        return False


def interrupted(moxel, work, script, sig, what, env=None, pause=0.3):
    """Runs a script that prints "ready" before its loop of writes and interrupts the loop."""
    proc = start(moxel, work, script, "interrupted.tcl", env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdout.readline()
    time.sleep(pause)
    ended(proc, what, sig)
    proc.stdout.close()
    left = [n for n in os.listdir(work) if n.startswith(".moxel-")]
    check(not left, "%s: the temporary file stayed: %s" % (what, left))


def run_signals(moxel, work):
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        out = os.path.join(work, "channel-%d.txt" % sig)
        proc = start(moxel, work, CHANNEL_WRITER, "writer.tcl", env=dict(moxeltest.ENV, OUT=out),
                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        grew = wait_for_size(out, 2_000_000, proc)
        check(grew, "%s: the writer never wrote 2 MB" % sig.name)
        ended(proc, sig.name, sig)
        check(proc.returncode != 0, "%s: ended with exit code 0" % sig.name)
        data = moxeltest.read(out)
        lines = [l.rstrip(b"\r") for l in data.split(b"\n")]
        check(lines[0] == b"header", "%s: the flushed header is gone: %r" % (sig.name, lines[0][:40]))
        whole = lines[1:-1]  # the last one may be cut where the signal came
        bad = [n for n, l in enumerate(whole) if l != b"line %08d %s" % (n, b"x" * 80)]
        check(not bad, "%s: line %s is not as written" % (sig.name, bad[:1]))
        proc.stderr.close()

    # writefile replacing a file again and again: the file is always one whole version.
    for sig in (signal.SIGINT, signal.SIGTERM):
        out = os.path.join(work, "replaced-%d.txt" % sig)
        what = "writefile, %s" % sig.name
        interrupted(moxel, work, REPLACER, sig, what, env=dict(moxeltest.ENV, OUT=out))
        data = moxeltest.read(out) if os.path.exists(out) else b""
        check(len(data) == 4000000 and data in (b"a" * 4000000, b"b" * 4000000),
              "%s: the file is not one whole version (%d bytes)" % (what, len(data)))

    # A copy cut short: no target at all, or a whole one.
    source = os.path.join(work, "source.bin")
    with open(source, "wb") as f:
        f.truncate(300_000_000)
    for sig in (signal.SIGINT, signal.SIGTERM):
        target = os.path.join(work, "copy-%d.bin" % sig)
        what = "copyfile, %s" % sig.name
        script = "puts ready\nflush stdout\nwhile 1 { copyfile %s %s -y }\n" % (source, target)
        interrupted(moxel, work, script, sig, what, pause=0.5)
        size = os.path.getsize(target) if os.path.exists(target) else 300_000_000
        check(size == 300_000_000, "%s: a cut target of %d bytes" % (what, size))
        if os.path.exists(target):
            os.unlink(target)
    os.unlink(source)

    # Standard output into a pipe whose reader goes away.
    proc = start(moxel, work, "while 1 { puts [string repeat z 100] }\n", "pipe.tcl",
                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    got = proc.stdout.read(1000)
    proc.stdout.close()
    ended(proc, "SIGPIPE, writing into a closed pipe")
    check(got.startswith(b"z" * 100), "SIGPIPE: the first output was not as written")
    proc.stderr.close()


ARG_SCRIPT = """puts "argc=$argc"
for {set i 1} {<= $i [- $argc 1]} {incr i} { writefile arg${i}.bin [unescape $argv($i)] }
writefile env.bin [unescape $env(MOXEL_HOSTILE)]
writefile getenv.bin [unescape [getenv MOXEL_HOSTILE]]
"""


def run_arguments(moxel, work):
    """Arguments and environment values are data: none runs, none is cut."""
    words = ["[exit 9]", "$env(HOME)", "{", "}", "\\", "a b\tc\nd", "x" * 100000, "\xff\xfe", "last"]
    raw = [w.encode("latin-1") for w in words]
    value = b"[exit 7] $argc {" + b"v" * 100000
    folder = os.path.join(work, "arguments")
    os.mkdir(folder)
    path = os.path.join(folder, "args.tcl")
    with open(path, "w", newline="\n") as f:
        f.write(ARG_SCRIPT)
    env = {os.fsencode(k): os.fsencode(v) for k, v in moxeltest.ENV.items()}
    env[b"MOXEL_HOSTILE"] = value
    done = subprocess.run([os.fsencode(moxel), os.fsencode(path)] + raw, cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=30, env=env)
    check(done.returncode == 0, "arguments: exit code %d, %r" % (done.returncode, done.stderr[-300:]))
    check(done.stdout.strip() == b"argc=%d" % (len(raw) + 1), "arguments: %r" % done.stdout[:200])
    for i, w in enumerate(raw):
        name = os.path.join(folder, "arg%d.bin" % (i + 1))
        got = moxeltest.read(name) if os.path.exists(name) else None
        check(got == w, "argument %d: %r arrived as %r" % (i + 1, w[:20], got[:20] if got else got))
    for name in ("env.bin", "getenv.bin"):
        got = moxeltest.read(os.path.join(folder, name))
        check(got == value, "%s: %d bytes arrived as %d, %r" % (name, len(value), len(got), got[:20]))


def run_huge_script(moxel, work):
    """A script file past the value limit is refused at once, not read whole first."""
    path = os.path.join(work, "huge.tcl")
    with open(path, "wb") as f:
        f.truncate(2_200_000_000)
    began = time.time()
    done = subprocess.run([moxel, path], cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                          env=moxeltest.ENV)
    took = time.time() - began
    os.unlink(path)
    check(done.returncode == 2 and b"File too large" in done.stderr,
          "huge script: exit code %d, %r" % (done.returncode, done.stderr[-200:]))
    check(took < 2, "huge script: %.1f s before the refusal (read first?)" % took)


def main():
    moxel = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="moxel-hostile-")
    try:
        if can_unshare():
            run_mounted(moxel, work)
            run_full_stdout(moxel, work)
        else:
            print("skipped: the mounted cases need root and unshare -m")
        run_signals(moxel, work)
        run_arguments(moxel, work)
        run_huge_script(moxel, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    moxeltest.finish()


if __name__ == "__main__":
    main()
