#!/usr/bin/env python3
"""sockping against small servers on 127.0.0.1 that this test starts and stops: one sends a
banner (with a NUL byte inside) once the client half-closes and then closes, one accepts and never
answers, and a port nothing listens on refuses. Also: a bad port, a service name that does not
resolve (no name lookup leaves the machine), many probes under a small descriptor limit, and the
hostile services of tests/pylib/peers (silent, trickling, endless, garbage) side by side.

    peers.py MOXEL
"""
import os
import resource
import shutil
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402
import peers  # noqa: E402
from peers import Server  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
BANNER = b"220 probe ready\x00after the NUL\r\n"


def banner(conn):
    # The banner comes after the client's half-close: the read must go on until the close.
    while conn.recv(100):
        pass
    conn.sendall(BANNER)


def silent(conn):
    time.sleep(8)


def refused_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def run(script, limit_fds=None):
    def preexec():
        if limit_fds:
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit_fds, limit_fds))
    start = time.monotonic()
    p = run_script(MOXEL, "lib moxel_sockping\n" + script, SCRATCH, timeout=60, text=True,
                   encoding="latin-1", preexec_fn=preexec)
    return p, time.monotonic() - start


SCRATCH = tempfile.mkdtemp(prefix="moxel-sockping-")
talker, mute = Server(banner), Server(silent)
closed = refused_port()
try:
    p, _ = run(f"""
puts "banner: [sockping 127.0.0.1 {talker.port} -var reply]"
puts "hex: [binary tohex reply -var]"
puts "refused: [sockping 127.0.0.1 {closed} -var reply] <$reply>"
puts "bad service: [sockping 127.0.0.1 {talker.port}x]"
puts "port 0: [catch {{sockping 127.0.0.1 0}}]"
puts "port word: [catch {{sockping 127.0.0.1 -var reply}}]"
puts "-var at the end: [sockping 127.0.0.1 {talker.port} -var]"
puts "no word: [catch {{sockping 127.0.0.1}}]"
""")
    lines = p.stdout.splitlines()
    check("banner: 0" in lines, f"banner probe: {p.stdout}")
    check(f"hex: {BANNER.hex().upper()}" in lines or f"hex: {BANNER.hex()}" in lines,
          f"the whole banner, NUL and all: {p.stdout}")
    check("refused: 1 <>" in lines, f"refused port: {p.stdout}")
    check("bad service: 6" in lines, f"service that does not resolve: {p.stdout}")
    check("port 0: 1" in lines and "port word: 1" in lines, f"bad ports: {p.stdout}")
    check("-var at the end: 0" in lines, f"-var without a name: {p.stdout}")
    check("no word: 1" in lines and "Syntax is: sockping hostname port" in p.stdout, f"syntax: {p.stdout}")

    # A service that never answers: the read gives up after its idle time-out.
    p, seconds = run(f'puts "silent: [sockping 127.0.0.1 {mute.port} -var reply] <$reply>"\n')
    check("silent: 1 <>" in p.stdout, f"silent service: {p.stdout}")
    check(seconds < 8, f"silent service took {seconds:.1f} s")

    # Hostile services, side by side: each probe ends within its bound, holds little, and says
    # what the doc says. Whatever a service sends before it closes is its answer, so garbage is
    # one, and a close cannot come mid-reply; one that never stops is cut off after 10 s or 16 MiB.
    line = b"220 still talking\r\n"
    cases = [  # name, behaviour, answer, seconds
        ("silent", peers.silent(seconds=8, until_close=False), "1 0", 4.5),
        ("trickle", peers.trickle(line, seconds=15, until_close=False), "0 ", 11.5),
        ("endless", peers.endless(line, most=10 ** 7), "0 ", 5),
        ("garbage", peers.garbage(), "0 " + peers.GARBAGE.hex().upper(), 4.5),
    ]

    def probe(case):
        # The garbage holds NUL bytes: its answer is shown whole, in hex; the others by length.
        show = "[binary tohex reply -var]" if case[0] == "garbage" else "[string length $reply]"
        with Server(case[1]) as s:
            return case, peers.run_moxel(MOXEL, f"lib moxel_sockping\nset r [sockping 127.0.0.1 {s.port} -var reply]\n"
                                         f"puts \"$r {show}\"\n", SCRATCH, 60)

    for (name, act, answer, seconds), r in peers.in_parallel([lambda c=c: probe(c) for c in cases]):
        got = r.out.strip().upper()
        check(got.startswith(answer) if answer.endswith(" ") else got == answer, f"hostile {name}: {r!r}")
        check(r.seconds < seconds, f"hostile {name} within {seconds} s: {r!r}")
        check(r.peak_kib < peers.peak_bound(MOXEL, 128 * 1024), f"hostile {name} below 128 MiB: {r!r}")
        size = int(got.split(" ")[1]) if name in ("trickle", "endless") and got.count(" ") == 1 else -1
        if name == "trickle":
            check(8 <= size <= 12, f"trickle keeps what came in 10 s: {got!r}")
        if name == "endless":
            check(16 << 20 <= size <= (16 << 20) + 32768, f"endless is cut at 16 MiB: {got!r}")

    # Every socket is closed: 60 probes under a limit of 24 descriptors all answer.
    p, _ = run(f"""
set results {{}}
for {{set i 0}} {{< $i 30}} {{incr i}} {{
    append results [sockping 127.0.0.1 {talker.port}] [sockping 127.0.0.1 {closed}]
}}
puts "many: $results"
""", limit_fds=24)
    check(f"many: {'01' * 30}" in p.stdout, f"probes under a descriptor limit: {p.stdout} {p.stderr}")
finally:
    talker.stop()
    mute.stop()
    shutil.rmtree(SCRATCH, ignore_errors=True)
finish()
