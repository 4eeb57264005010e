#!/usr/bin/env python3
"""sockping against small servers on 127.0.0.1 that this test starts and stops: one sends a
banner (with a NUL byte inside) once the client half-closes and then closes, one accepts and never
answers, and a port nothing listens on refuses. Also: a bad port, a service name that does not
resolve (no name lookup leaves the machine), and many probes under a small descriptor limit.

    peers.py MOXEL
"""
import os
import resource
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
BANNER = b"220 probe ready\x00after the NUL\r\n"


class Peer:
    """Accepts connections; each goes to act(conn) on a thread of its own, then is closed."""

    def __init__(self, act):
        self.act = act
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()

    def loop(self):
        while not self.stopping:
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        try:
            conn.settimeout(10)
            self.act(conn)
        except OSError:
            pass
        finally:
            conn.close()

    def stop(self):
        self.stopping = True
        self.thread.join()
        self.sock.close()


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
talker, mute = Peer(banner), Peer(silent)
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
