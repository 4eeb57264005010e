#!/usr/bin/env python3
"""hasp against HTTP servers on 127.0.0.1 that this test runs: the feature-table page sent with
Content-Length, and chunked with every chunk size from 1 up and the stream split at odd offsets
across writes; a server that never answers (the -t time-out), a refused port, an empty page, and
the hostile peers of tests/pylib/peers (trickle, endless lines, garbage, a close mid-reply). Key
and feature words holding script text are compared as data, and the caller's variables stay.

    server.py MOXEL
"""
import json
import os
import shutil
import socket
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402
import peers  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])


def row(key, p5, fid, loc, expiry, product, kind):
    values = ["v%d" % i for i in range(25)]
    values[3], values[5], values[6], values[8] = key, p5, fid, loc
    values[20], values[22], values[24] = expiry, product, kind
    return "{" + ",".join('"f%d":%s' % (i, json.dumps(v)) for i, v in enumerate(values)) + "}"


PAGE = ",\r\n".join([
    row("111", "a5", "0", "Local", "Expiration Date<br><nobr>&nbsp;31 Dec 2030</NOBR> x", "Prod A", "HASP HL"),
    row("111", "b5", "7", "Local", "Expiration Date<br><nobr>&nbsp;1 Jan 2031</nobr>", "Prod B", "HASP HL Net"),
    row("222", "c5", "5", "Remote host", "Unlimited", "P,1", "SL"),
    row("[exit 9]", "d5", "$x", "L", "E", "[exit 8]", "T"),
]).encode()


def page(mode):
    """The feature-table page as a behaviour after the request: sent with Content-Length, chunked
    ("chunked"), empty ("empty"), or never ("silent")."""
    def act(conn):
        if mode == "silent":
            time.sleep(8)
            return
        body = b"" if mode == "empty" else PAGE
        if mode == "chunked":
            chunks, at, size = [], 0, 1
            while at < len(body):
                piece = body[at:at + size]
                ext = b";ext=1" if size % 3 == 0 else b""
                chunks.append(b"%X%s\r\n%s\r\n" % (len(piece), ext, piece))
                at += size
                size += 1
            stream = (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + b"".join(chunks) +
                      b"0\r\n\r\n")
            # Odd offsets: every cut falls inside a size line, a chunk or its CR LF somewhere.
            at, step = 0, 1
            while at < len(stream):
                conn.sendall(stream[at:at + step])
                at += step
                step = step + 2 if step < 97 else 1
                time.sleep(0.002)
            time.sleep(3)  # keeps the connection open: the reply must end at the last chunk
            return
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body))
        conn.sendall(body)
        time.sleep(3)
    return act


def page_server(mode):
    return peers.Server(page(mode), request_end=b"\r\n\r\n")


# Peak resident size of moxel in every hostile case (the reply cap is 16 MiB).
PEAK_KIB = 96 * 1024


def hostile(work):
    """The five hostile shapes after the request: each call ends within -t (2 s) and a little,
    silence as an unreachable host does (an empty result), the others as an empty page does."""
    reply = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(PAGE) + PAGE
    shapes = peers.shapes(reply, b"X-Line: again\r\n", garbage_hold=10)
    shapes["endless body"] = peers.endless(b"[{\"f0\":1},\r\n", b"HTTP/1.1 200 OK\r\n\r\n", most=10 ** 7)
    empty = "C=0 R=<>"
    no_data = "hasp: No data returned from host 127.0.0.1\nC=1 R=<>"
    want = {"silent": empty, "trickle": no_data, "endless": no_data, "endless body": no_data, "garbage": no_data,
            "close-mid": no_data}

    def one(name):
        with peers.Server(shapes[name], request_end=b"\r\n\r\n") as s:
            return name, peers.run_moxel(MOXEL, "lib moxel_hasp\nset r {}\n"
                                         "set c [catch {set r [hasp keys 127.0.0.1 -port %d -t 2]}]\n"
                                         "puts \"C=$c R=<$r>\"\n" % s.port, work, 60)

    for name, r in peers.in_parallel([lambda n=n: one(n) for n in want]):
        check(r.out.strip() == want[name], "hostile %s: %r" % (name, r))
        check(r.seconds < 4, "hostile %s ends within 4 s: %r" % (name, r))
        check(r.peak_kib < peers.peak_bound(MOXEL, PEAK_KIB), "hostile %s stays below %d KiB: %r" % (name, PEAK_KIB, r))


def main():
    work = tempfile.mkdtemp()
    try:
        env = dict(os.environ)
        env.pop("CLICOLOR_FORCE", None)
        report = r'''lib moxel_hasp
set x caller
set hasp_x mine
set port %d
puts "keys=[hasp keys 127.0.0.1 -port $port]"
puts "modules=[hasp modules 127.0.0.1 111 -port $port]"
puts "expiry=[hasp expiry 127.0.0.1 111 7 -PORT $port]"
puts "expiry0=[hasp expiry 127.0.0.1 111 0 -port $port]"
puts "expiry-plain=[hasp expiry 127.0.0.1 222 5 -port $port]"
puts "expiry-none=<[hasp expiry 127.0.0.1 999 1 -port $port]>"
puts "type=[hasp type 127.0.0.1 111 -port $port]"
puts "location=[hasp location 127.0.0.1 222 -port $port -nocomplain]"
puts "product=[hasp product 127.0.0.1 111 7 -port $port]"
puts "product-comma=[hasp product 127.0.0.1 222 5 -port $port]"
puts "script-key=[hasp modules 127.0.0.1 {[exit 9]} -port $port]"
puts "script-product=[hasp product 127.0.0.1 {[exit 9]} {$x} -port $port]"
set kd [hasp keydata 127.0.0.1 -port $port]
puts "keydata=[llength $kd] [lindex $kd 0]"
puts "data=[llength [hasp data 127.0.0.1 -port $port]]"
puts "few=<[hasp expiry 127.0.0.1 111 -port $port]> <[hasp frob 127.0.0.1 -port $port]>"
puts "vars=$x $hasp_x [info exists temp_tcl_list]"
'''
        want = {
            "keys": "111 222 {[exit 9]}", "modules": "0 7", "expiry": "1 Jan 2031", "expiry0": "31 Dec 2030",
            "expiry-plain": "Unlimited", "expiry-none": "<>", "type": "HASP HL", "location": "Remote host",
            "product": "Prod B", "product-comma": "P,1", "script-key": "{$x}", "script-product": "[exit 8]",
            "keydata": "2 111 b5 Local {HASP HL Net} 7 {Expiration Date<br><nobr>&nbsp;1 Jan 2031</nobr>}",
            "data": "4", "few": "<> <>", "vars": "caller mine 0",
        }
        for mode in ("length", "chunked"):
            server = page_server(mode)
            p = run_script(MOXEL, report % server.port, work, text=True, env=env, timeout=120)
            got = dict(line.split("=", 1) for line in p.stdout.splitlines() if "=" in line)
            check(p.returncode == 0, "%s: exit %d %r" % (mode, p.returncode, p.stderr))
            for name, value in want.items():
                check(got.get(name) == value, "%s %s: %r, want %r" % (mode, name, got.get(name), value))
            first = server.requests[0] if server.requests else b""
            check(first == b"GET /_int_/tab_feat.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "request %r" % first)

        silent = page_server("silent")
        start = time.monotonic()
        p = run_script(MOXEL, 'lib moxel_hasp\nputs "<[hasp keys 127.0.0.1 -port %d -t 1]>"\n' % silent.port, work,
                       text=True, env=env)
        took = time.monotonic() - start
        check(p.stdout.strip() == "<>" and took < 6, "a silent server times out: %r after %.1f s" % (p.stdout, took))

        refused = socket.socket()
        refused.bind(("127.0.0.1", 0))
        port = refused.getsockname()[1]
        refused.close()
        empty = page_server("empty")
        p = run_script(MOXEL, 'lib moxel_hasp\nputs "<[hasp keys 127.0.0.1 -port %d]>"\n'
                       'puts [catch {hasp keys 127.0.0.1 -port %d}]\nputs [catch {hasp keys}]\n' % (port, empty.port),
                       work, text=True, env=env)
        check(p.stdout.splitlines() == ["<>", "hasp: No data returned from host 127.0.0.1", "1",
                                        "hasp : Syntax is: hasp arg", "1"], "failures: %r" % p.stdout)
        hostile(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
