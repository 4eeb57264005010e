#!/usr/bin/env python3
"""The http command against servers on the loopback interface that this test starts and stops.

python3's http.server gives plain answers; the loopback server of tests/pylib/peers sends exact
bytes (headers split across packets, chunked bodies split anywhere, a body with NUL bytes, a slow
peer, a stalled peer, a peer that closes early, and every hostile shape, each run measured for
time and peak memory) and records the exact request. No outside address is used.

Usage: http_client.py MOXEL
"""
import base64
import functools
import http.server
import os
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402
import peers  # noqa: E402
from peers import Server, endless  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
AGENT = (b"User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.1.22) "
         b"Gecko/20090605 SeaMonkey/2.0.12\r\n")
SCRATCH = tempfile.mkdtemp(prefix="moxel-http-")
failures = []


def check(name, cond, detail=""):
    if not cond:
        failures.append(f"{name}: {detail}")
        print(f"FAIL {name}: {detail}")
    else:
        print(f"ok   {name}")


def run(script, timeout=30):
    """Runs a script through moxel: (exit code, stdout, stderr, seconds)."""
    start = time.monotonic()
    p = run_script(MOXEL, script, SCRATCH, "t.tcl", timeout=timeout)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), time.monotonic() - start


def answer_of(out):
    """The hex line the scripts print, decoded."""
    for line in out.splitlines():
        if line.startswith("HEX="):
            return bytes.fromhex(line[4:])
    return None


def raw_server(act):
    """A server that reads each request up to its empty line, records it, then runs act(conn)."""
    return Server(act, request_end=b"\r\n\r\n", concurrent=False)


def send_pieces(pieces, delay=0.02, then_sleep=0.0):
    """An act that sends each piece as its own packet, delay seconds apart."""
    def act(conn):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for p in pieces:
            conn.sendall(p)
            time.sleep(delay)
        if then_sleep:
            time.sleep(then_sleep)
    return act


def split_every(data, n):
    return [data[i:i + n] for i in range(0, len(data), n)]


def fetch_script(url_and_words, var="a"):
    return (f"set {var} {{}}\n"
            f"set ::errorMsg {{}}\n"
            f"set c [catch {{http {url_and_words}}} r]\n"
            f"puts \"CODE=$c\"\n"
            f"puts \"MSG=$::errorMsg\"\n"
            # A binary value (the answer held NUL bytes) needs -var; a text does not.
            f"try {{set h [binary tohex {var} -var]}} catch {{set h [binary tohex ${var}]}} -quiet\n"
            f"puts \"HEX=$h\"\n")


# ---- The request bytes -------------------------------------------------------------------------

def test_requests():
    ok_answer = send_pieces([b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"])
    with raw_server(ok_answer) as s:
        cases = [
            (f"127.0.0.1:{s.port}/a/b?x=1 - a",
             b"GET /a/b?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + b"\r\n"),
            (f"HTTP://127.0.0.1:{s.port}/p:q - a -head",
             b"HEAD /p:q HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + b"\r\n"),
            (f"http://127.0.0.1:{s.port} - a -1", b"GET / HTTP/1.0\r\n\r\n"),
            (f"http://127.0.0.1:{s.port}/s - a -u me -p {{pass word}}",
             b"GET /s HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + b"Authorization: Basic "
             + base64.b64encode(b"me:pass word") + b"\r\n\r\n"),
            (f"http://127.0.0.1:{s.port}/s - a -u me", b"GET /s HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT
             + b"Authorization: Basic " + base64.b64encode(b"me") + b"\r\n\r\n"),
            (f"http://127.0.0.1:{s.port}/s - a -p alone", b"GET /s HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + b"\r\n"),
            # The third word replaces the URL's port.
            (f"http://127.0.0.1:1/third {s.port} a", b"GET /third HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AGENT + b"\r\n"),
        ]
        for words, want in cases:
            before = len(s.requests)
            code, out, err, _ = run(fetch_script(words))
            got = s.requests[before] if len(s.requests) > before else None
            check(f"request [{words}]", got == want and "CODE=0" in out, f"sent {got!r}\nwant {want!r}\n{out}{err}")
            check(f"answer [{words}]", answer_of(out) == b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
                  or "-head" in words, out)


# ---- Reading the answer ------------------------------------------------------------------------

def test_reading():
    head = b"HTTP/1.1 200 OK\r\nContent-Length: 11\r\nX-Other: 1\r\n\r\n"
    whole = head + b"hello world"
    body = bytes(range(256)) * 40 + b"\0end"
    chunks = b""
    for i in range(0, len(body), 777):
        piece = body[i:i + 777]
        chunks += b"%x\r\n" % len(piece) + piece + b"\r\n"
    chunks += b"0\r\nX-Trailer: t\r\n\r\n"
    chunk_head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
    nul_head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body)
    cases = [
        ("headers split across packets", send_pieces(split_every(whole, 3)), whole, ""),
        ("empty line split CR LF CR | LF", send_pieces([head[:-1], head[-1:] + b"hello world"]), whole, ""),
        ("chunked body split anywhere", send_pieces(split_every(chunk_head + chunks, 301), delay=0.005),
         chunk_head + body, ""),
        ("chunked body byte by byte around a size line",
         send_pieces([chunk_head + chunks[:3]] + split_every(chunks[3:20], 1) + [chunks[20:]]), chunk_head + body, ""),
        ("body with NUL bytes kept whole", send_pieces([nul_head + body[:5000], body[5000:]]), nul_head + body, ""),
        ("an answer that keeps the connection open ends at its length",
         send_pieces([whole], then_sleep=3), whole, "-t 20"),
        ("slow peer within the time-out", send_pieces(split_every(whole, 1), delay=0.03), whole, "-t 2"),
        ("until the server closes", send_pieces([b"HTTP/1.1 200 OK\r\n\r\n", b"part one, ", b"part two"]),
         b"HTTP/1.1 200 OK\r\n\r\npart one, part two", ""),
        ("old form reads every packet", send_pieces([b"HTTP/1.0 200 OK\r\n\r\n", b"a" * 40000, b"b"]),
         b"HTTP/1.0 200 OK\r\n\r\n" + b"a" * 40000 + b"b", "-1"),
    ]
    for name, act, want, options in cases:
        with raw_server(act) as s:
            code, out, err, took = run(fetch_script(f"http://127.0.0.1:{s.port}/ - a {options}"))
            got = answer_of(out)
            check(name, "CODE=0" in out and got == want,
                  f"{out[:300]}{err[:300]} got {len(got or b'')} bytes, want {len(want)}")
            if "keeps the connection open" in name:
                check(name + " without waiting for the close", took < 2.5, f"took {took:.1f}s")


def test_failures():
    cases = [
        ("stalled peer times out", send_pieces([b"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc"], then_sleep=3),
         "-t 1", "http: No answer from server '127.0.0.1' within 1 seconds at level 0 in root"),
        ("peer closes early", send_pieces([b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"]), "",
         "http: Server '127.0.0.1' closed the connection before the whole answer came at level 0 in root"),
        ("chunked answer cut off", send_pieces([b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"]), "",
         "http: Server '127.0.0.1' closed the connection before the whole answer came at level 0 in root"),
        ("bad chunk size", send_pieces([b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n"]), "",
         "http: Invalid chunked answer from server '127.0.0.1' at level 0 in root"),
        ("nothing at all", send_pieces([]), "", "http: Unknown Error at level 0 in root"),
    ]
    for name, act, options, message in cases:
        with raw_server(act) as s:
            code, out, err, took = run(fetch_script(f"http://127.0.0.1:{s.port}/ - a {options}"))
            check(name, "CODE=1" in out and f"MSG={message}" in out and answer_of(out) == b"", out + err)
            if "times out" in name:
                check(name + " promptly", took < 2.5, f"took {took:.1f}s")
    # Refused connections, an empty host, https and ftp.
    free = socket.socket()
    free.bind(("127.0.0.1", 0))
    port = free.getsockname()[1]
    free.close()
    for words, message in [
        (f"http://127.0.0.1:{port}/", "http: Unable to connect to server '127.0.0.1' at level 0 in root"),
        (f"http://:{port}/", "http: Connect failed with socket error 11001 at level 0 in root"),
        ("https://127.0.0.1/", "http: https is not supported at level 0 in root"),
        ("FTP://127.0.0.1/", "http: ftp is not supported at level 0 in root"),
    ]:
        code, out, err, _ = run(fetch_script(f"{words} - a"))
        check(f"failure [{words}]", "CODE=1" in out and f"MSG={message}" in out, out + err)
    # -nocomplain: the same failure, nothing printed.
    code, out, err, _ = run(f"set c [catch {{http http://127.0.0.1:{port}/ - - -NoComplain}}]\nputs \"CODE=$c\"\n")
    check("-nocomplain is silent", out.strip() == "CODE=1", out + err)


# Peak resident size every hostile case stays below; the endless body adds what it holds.
PEAK_KIB = 48 * 1024


def test_hostile_servers():
    """Servers that try to hold the client for ever or make it hold a great deal, in every hostile
    shape, side by side: each call fails within its bound and holds little."""
    status = b"HTTP/1.1 200 OK\r\n"
    reply = status + b"Content-Length: 20\r\n\r\n0123456789abcdefghij"
    chunked = status + b"Transfer-Encoding: chunked\r\n\r\n"
    fill = b"X-Fill: " + b"f" * 1000 + b"\r\n"
    body_mib = 32
    no_answer = "http: No answer from server '127.0.0.1' within %d seconds at level 0 in root"
    too_long = "http: Header block from server '127.0.0.1' is longer than 65536 bytes at level 0 in root"
    bad_chunk = "http: Invalid chunked answer from server '127.0.0.1' at level 0 in root"
    cases = [
        # name, behaviour, options, message, seconds, peak KiB
        ("silent", peers.silent(), "-t 2", no_answer % 2, 3.5, PEAK_KIB),
        # One byte a second: -t bounds the whole call, not each wait.
        ("trickle is cut off at the time-out", peers.trickle(reply), "-t 2", no_answer % 2, 3.5, PEAK_KIB),
        ("header block without end", endless(fill, status, most=2000), "", too_long, 3.5, PEAK_KIB),
        ("endless header lines", endless(b"X-Line: 1\r\n", status), "-t 20", too_long, 3.5, PEAK_KIB),
        ("endless interim answers", endless(b"HTTP/1.1 100 Continue\r\n\r\n", most=2000), "",
         "http: Server '127.0.0.1' sent more than 4 interim answers at level 0 in root", 3.5, PEAK_KIB),
        # A chunk-size line claiming 2 GiB: refused at once, before anything is held.
        ("chunk past the value limit",
         send_pieces([chunked + b"80000000\r\n", b"data"], then_sleep=3), "", "http: Value too long (", 3.5, PEAK_KIB),
        ("endless chunk-size line", endless(b"f", chunked + b"1;ext="), "-t 20", bad_chunk, 3.5, PEAK_KIB),
        ("endless trailer lines", endless(b"X-Trailer: t\r\n", chunked + b"1\r\na\r\n0\r\n"), "-t 20",
         bad_chunk, 3.5, PEAK_KIB),
        # 32 MiB of body lines, then silence: what the call holds grows with what came, no more.
        ("endless body lines", peers.sequence(
            endless(b"a line of the body\r\n", status + b"Content-Length: 1000000000\r\n\r\n",
                    most=body_mib * 1024 * 1024 // 20), peers.silent()), "-t 4", no_answer % 4, 5.5,
         PEAK_KIB + 4 * body_mib * 1024),
        ("garbage header block", peers.garbage(status, hold=10), "-t 2", no_answer % 2, 3.5, PEAK_KIB),
        ("garbage past the header cap", peers.garbage(status, peers.GARBAGE * 8, hold=10), "-t 20", too_long, 3.5,
         PEAK_KIB),
        ("close mid-reply", peers.close_mid(reply[:50]), "-t 20",
         "http: Server '127.0.0.1' closed the connection before the whole answer came at level 0 in root", 3.5,
         PEAK_KIB),
    ]

    def one(case):
        name, act, options, message, seconds, peak = case
        with raw_server(act) as s:
            r = peers.run_moxel(MOXEL, fetch_script(f"http://127.0.0.1:{s.port}/ - a {options}"), SCRATCH, 60)
        return case, r

    for (name, act, options, message, seconds, peak), r in peers.in_parallel([lambda c=c: one(c) for c in cases]):
        check(name, "CODE=1" in r.out and f"MSG={message}" in r.out and answer_of(r.out) == b"", repr(r))
        check(f"{name} within {seconds} s", r.seconds < seconds, repr(r))
        peak = peers.peak_bound(MOXEL, peak)
        check(f"{name} below {peak} KiB", r.peak_kib < peak, repr(r))

    # Bytes that are no HTTP answer, up to the close, are the server's whole answer, kept as sent.
    with raw_server(peers.garbage()) as s:
        r = peers.run_moxel(MOXEL, fetch_script(f"http://127.0.0.1:{s.port}/ - a -t 5"), SCRATCH, 60)
    check("garbage to the close is the answer", "CODE=0" in r.out and answer_of(r.out) == peers.GARBAGE, repr(r))


def test_nul_answer_as_result():
    body = b"before\0after"
    answer = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body
    with raw_server(send_pieces([answer])) as s:
        # As the result the answer would end at its NUL: refused, pointing at the variable form.
        code, out, err, _ = run(fetch_script(f"http://127.0.0.1:{s.port}/"))
        check("NUL answer as result fails", "CODE=1" in out and "MSG=http: Answer from server '127.0.0.1' holds NUL "
              "bytes: fetch it into a variable at level 0 in root" in out, out + err)
        code, out, err, _ = run(fetch_script(f"http://127.0.0.1:{s.port}/ - a"))
        check("NUL answer into a variable", "CODE=0" in out and answer_of(out) == answer, out + err)


def test_no_header_injection():
    with raw_server(send_pieces([b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"])) as s:
        script = (f"set u \"http://127.0.0.1:{s.port}/a[chr 13][chr 10]X-Injected: 1\"\n"
                  "set c [catch {http $u - a} r]\nputs \"CODE=$c\"\nputs \"MSG=$::errorMsg\"\n")
        code, out, err, _ = run(script)
        time.sleep(0.3)
        check("a URL with CR LF is refused", "CODE=1" in out and "Invalid URL" in out and not s.requests,
              f"{out}{err}{s.requests}")


def test_storing_and_secrets():
    ok_answer = send_pieces([b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"])
    with raw_server(ok_answer) as s:
        # A variable that cannot take the answer: the command fails.
        code, out, err, _ = run(f"const c 1\nset r [catch {{http http://127.0.0.1:{s.port}/ - c}}]\n"
                                "puts \"CODE=$r\"\nputs \"C=$c\"\n")
        check("a refused store fails", "CODE=1" in out and "C=1" in out, out + err)
        # The answer as the result, and into a variable with the empty result.
        code, out, err, _ = run(f"puts \"R=[http http://127.0.0.1:{s.port}/ - - -t 5]\"\n"
                                f"puts \"E=[http http://127.0.0.1:{s.port}/ - v]|[string length $v]\"\n")
        check("result and variable", "R=HTTP/1.1 200 OK" in out and "E=|" in out, out + err)
        # Traces, the stack trace and wrong-argument lists never show the user or the password.
        script = (f"trace add http\n"
                  f"http http://127.0.0.1:{s.port}/ - v -u alice -p hunter2\n"
                  f"trace remove *\n"
                  f"option stacktrace on\n"
                  f"proc p {{}} {{http https://127.0.0.1/ - v -u alice -p hunter2}}\n"
                  f"catch {{p}}\n")
        code, out, err, _ = run(script)
        shown = out + err
        check("secrets are masked", "hunter2" not in shown and "alice" not in shown and "********" in shown, shown)


def test_http_server():
    root = os.path.join(SCRATCH, "www")
    os.makedirs(root)
    content = b"line one\nline two\n" * 500 + b"\0binary tail"
    with open(os.path.join(root, "file.bin"), "wb") as f:
        f.write(content)
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=root))
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    port = server.server_address[1]
    try:
        code, out, err, _ = run(fetch_script(f"http://127.0.0.1:{port}/file.bin - a"))
        got = answer_of(out) or b""
        body = got.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in got else b""
        check("http.server file", "CODE=0" in out and got.startswith(b"HTTP/1.0 200") and body == content,
              f"{out[:200]}{err} {len(body)} of {len(content)}")
        code, out, err, _ = run(fetch_script(f"http://127.0.0.1:{port}/missing - a"))
        got = answer_of(out) or b""
        check("http.server 404 is an answer", "CODE=0" in out and got.startswith(b"HTTP/1.0 404"), out + err)
        code, out, err, took = run(fetch_script(f"http://127.0.0.1:{port}/file.bin - a -head -t 20"))
        got = answer_of(out) or b""
        check("http.server HEAD", "CODE=0" in out and got.startswith(b"HTTP/1.0 200") and got.endswith(b"\r\n\r\n")
              and b"Content-Length: %d" % len(content) in got, out + err)
        code, out, err, _ = run(fetch_script(f"127.0.0.1:{port}/file.bin - a -1"))
        got = answer_of(out) or b""
        check("http.server old form", "CODE=0" in out and got.endswith(content), out[:200] + err)
    finally:
        server.shutdown()
        server.server_close()


try:
    test_requests()
    test_reading()
    test_failures()
    test_hostile_servers()
    test_nul_answer_as_result()
    test_no_header_injection()
    test_storing_and_secrets()
    test_http_server()
finally:
    shutil.rmtree(SCRATCH, ignore_errors=True)

if failures:
    print(f"{len(failures)} failed")
    sys.exit(1)
print("all passed")
