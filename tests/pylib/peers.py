"""Loopback peers for the network clients' tests: a TCP server on 127.0.0.1 that hands every
connection to a behaviour, the hostile behaviours themselves, and a run of a program that reports
its exit code, output, wall time and peak resident size.

    with Server(silent()) as s:                 # accepts and says nothing
        r = measure([moxel, "case.tcl"], cwd)   # r.code, r.out, r.err, r.seconds, r.peak_kib

A behaviour is a function of the connected socket; the server closes the socket when it returns.
Every behaviour ends by itself (a client that goes, a bound on time or count, or stop()), so no
test leaves a thread talking to nobody.
"""
import os
import socket
import subprocess
import threading
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

from moxeltest import ENV

# Binary that no line-based protocol can read as a line: NUL, bytes past 127, lone CR and LF,
# and no CR LF anywhere.
GARBAGE = bytes(range(256)).replace(b"\r\n", b"") * 64


def read_until(conn, mark):
    """Reads from the connection until mark has come or the peer closes; all that came."""
    data = b""
    while mark not in data:
        piece = conn.recv(4096)
        if not piece:
            break
        data += piece
    return data


class Server:
    """Accepts connections on 127.0.0.1 (port 0: a free one) until stopped. With request_end, reads
    each request up to that mark and records it in .requests before the behaviour runs; with
    concurrent, each connection gets a thread of its own."""

    def __init__(self, act, request_end=None, concurrent=True, conn_timeout=10, port=0):
        self.act = act
        self.request_end = request_end
        self.concurrent = concurrent
        self.conn_timeout = conn_timeout
        self.requests = []
        self.stopping = threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            if self.concurrent:
                threading.Thread(target=self.serve, args=(conn,), daemon=True).start()
            else:
                self.serve(conn)

    def serve(self, conn):
        try:
            conn.settimeout(self.conn_timeout)
            if self.request_end is not None:
                self.requests.append(read_until(conn, self.request_end))
            self.act(conn)
        except OSError:
            pass
        finally:
            conn.close()

    def stop(self):
        self.stopping.set()
        self.thread.join(5)
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def _gone(conn, seconds, until_close):
    """Waits up to seconds for the client to close; True when it has. A client that only shuts its
    sending side (until_close False) is waited for all the same."""
    conn.settimeout(seconds)
    try:
        if conn.recv(65536) != b"":
            return False
    except socket.timeout:
        return False
    if until_close:
        return True
    time.sleep(seconds)
    return False


def silent(first=b"", seconds=60, until_close=True):
    """Sends first (may be nothing), then holds the connection without a word, reading and
    dropping what the client sends, until the client goes (with until_close) or seconds pass."""
    def act(conn):
        conn.sendall(first)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if _gone(conn, 0.5, until_close):
                return
    return act


def trickle(data, first=b"", interval=1.0, seconds=60, until_close=True):
    """Sends first at once, then data one byte every interval seconds (again from its start when
    it runs out), until the client goes or seconds pass."""
    def act(conn):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        conn.sendall(first)
        end = time.monotonic() + seconds
        i = 0
        while time.monotonic() < end:
            conn.sendall(data[i % len(data):i % len(data) + 1])
            i += 1
            if _gone(conn, interval, until_close):
                return
    return act


def endless(line, first=b"", most=200000, seconds=60):
    """Sends first, then line again and again until the client goes, most times or seconds pass."""
    def act(conn):
        conn.sendall(first)
        block = line * max(1, 8192 // len(line))
        end = time.monotonic() + seconds
        sent = 0
        while sent < most and time.monotonic() < end:
            conn.sendall(block)
            sent += len(block) // len(line)
    return act


def garbage(first=b"", data=GARBAGE, hold=0.0):
    """Sends first, then binary bytes; then holds the connection hold seconds and closes."""
    def act(conn):
        conn.sendall(first + data)
        if hold:
            _gone(conn, hold, True)
    return act


def close_mid(part):
    """Sends part of a reply and closes the connection."""
    def act(conn):
        conn.sendall(part)
    return act


def sequence(*acts):
    """One behaviour after another on the same connection."""
    def act(conn):
        for a in acts:
            a(conn)
    return act


def shapes(reply, line, first=b"", garbage_hold=0.0):
    """The five hostile shapes for a protocol: reply is a whole valid reply, line one line that
    can be sent for ever, first what comes before the shape (a greeting, nothing)."""
    return {
        "silent": silent(first),
        "trickle": trickle(reply, first),
        "endless": endless(line, first),
        "garbage": garbage(first, hold=garbage_hold),
        "close-mid": close_mid(first + reply[:max(1, len(reply) // 2)]),
    }


class Outcome:
    def __init__(self, code, out, err, seconds, peak_kib):
        self.code, self.out, self.err, self.seconds, self.peak_kib = code, out, err, seconds, peak_kib

    def __repr__(self):
        return (f"exit {self.code} after {self.seconds:.1f} s, peak {self.peak_kib} KiB, "
                f"out {self.out[-300:]!r} err {self.err[-300:]!r}")


def measure(argv, cwd, timeout=120, env=None, preexec_fn=None):
    """Runs argv with nothing on standard input and waits for it through wait4, which gives the
    child's own peak resident size. Killed after timeout seconds (code None)."""
    start = time.monotonic()
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, preexec_fn=preexec_fn)
    texts = {}

    def drain(name, stream):
        texts[name] = stream.read().decode("latin-1")

    readers = [threading.Thread(target=drain, args=(n, s)) for n, s in (("out", p.stdout), ("err", p.stderr))]
    for t in readers:
        t.start()
    code = None
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid:
            code = os.waitstatus_to_exitcode(status)
            break
        if time.monotonic() - start > timeout:
            p.kill()
            pid, status, usage = os.wait4(p.pid, 0)
            break
        time.sleep(0.02)
    seconds = time.monotonic() - start
    p.returncode = code if code is not None else -9  # reaped here: Popen must not wait again
    for t in readers:
        t.join()
    p.stdout.close()
    p.stderr.close()
    return Outcome(code, texts.get("out", ""), texts.get("err", ""), seconds, usage.ru_maxrss)


def peak_bound(program, kib):
    """The bound on a run's peak resident size: kib, or for a build with AddressSanitizer (its
    shadow memory and the quarantine of freed blocks swell a process many times) a looser one."""
    with open(program, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    return kib * 4 + 512 * 1024 if sanitized else kib


def run_moxel(program, script, workdir, timeout=120, env=None, wrap=(), preexec_fn=None):
    """Writes the script (LF line ends) to a file of its own in workdir, so that runs may go side
    by side, and measures program on it, started through wrap (e.g. a namespace's command) when
    given; in the drivers' ENV unless env is given."""
    fd, path = tempfile.mkstemp(suffix=".tcl", dir=workdir)
    with os.fdopen(fd, "w", newline="\n") as f:
        f.write(script)
    try:
        return measure(list(wrap) + [os.path.abspath(program), path], workdir, timeout,
                       ENV if env is None else env, preexec_fn)
    finally:
        os.unlink(path)


def in_parallel(calls, workers=6):
    """Runs the calls (functions of no argument) on a few threads; their results in order."""
    with ThreadPoolExecutor(max_workers=workers) as pool:
        return [f.result() for f in [pool.submit(c) for c in calls]]
