#!/usr/bin/env python3
"""cgi as a CGI program sees its request: scripts run with QUERY_STRING, CONTENT_TYPE and
CONTENT_LENGTH set and a multipart body piped in (in pieces, with pauses, as a slow client's
would arrive), and once behind python3's CGI-capable http.server on 127.0.0.1, driven by
`curl -F` with a binary upload. The server is started and stopped by this test.

    requests.py MOXEL
"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import ENV, check, finish  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
SCRATCH = tempfile.mkdtemp(prefix="moxel-cgi-")
BINARY = bytes(range(256)) + b"\x00\r\n--not-the-boundary\r\n\x00end"


def multipart(fields, boundary):
    """fields: (name, value bytes, filename or None)."""
    out = b""
    for name, value, filename in fields:
        out += b"--" + boundary + b"\r\n"
        disp = b'Content-Disposition: form-data; name="' + name + b'"'
        if filename:
            disp += b'; filename="' + filename + b'"\r\nContent-Type: application/octet-stream'
        out += disp + b"\r\n\r\n" + value + b"\r\n"
    return out + b"--" + boundary + b"--\r\n"


def run(script, env=None, body=b"", pieces=1):
    path = os.path.join(SCRATCH, "case.tcl")
    with open(path, "w", newline="\n") as f:
        f.write("lib moxel_cgi\n" + script)
    e = {k: v for k, v in ENV.items() if k not in ("QUERY_STRING", "CONTENT_TYPE", "CONTENT_LENGTH", "REQUEST_METHOD")}
    e.update(env or {})
    p = subprocess.Popen([MOXEL, path], cwd=SCRATCH, env=e, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    step = max(1, len(body) // pieces)
    try:
        for at in range(0, len(body), step):
            p.stdin.write(body[at:at + step])
            p.stdin.flush()
            if pieces > 1:
                time.sleep(0.05)
        p.stdin.close()
    except BrokenPipeError:
        pass
    out = p.stdout.read()
    p.wait(timeout=30)
    return p.returncode, out.decode("latin-1")


def post_env(body, boundary='"b0und"', length=None, method="POST"):
    e = {"CONTENT_TYPE": "multipart/form-data; boundary=" + boundary,
         "CONTENT_LENGTH": str(len(body) if length is None else length)}
    if method:
        e["REQUEST_METHOD"] = method
    return e


try:
    # The query string: values as sent, decoded only by urldecode.
    code, out = run("""
foreach {o n} {arg b argfound c arg c arg d argfound d arg e} { puts "$o $n=<[cgi $o $n]>" }
puts "nocase=<[cgi arg A -nocase]> case=<[cgi arg A]>"
puts "decoded=<[urldecode [cgi arg e]]>"
""", {"QUERY_STRING": "a=1&b=2&c&e=%41+b%20c"})
    for want in ("arg b=<2>", "argfound c=<1>", "arg c=<c>", "arg d=<>", "argfound d=<0>", "arg e=<%41+b%20c>",
                 "nocase=<1> case=<>", "decoded=<A b c>"):
        check(want in out, f"query: {want} in {out!r}")
    code, out = run('puts "none=<[cgi arg a]>"\n')
    check("none=<>" in out, f"no QUERY_STRING: {out!r}")

    # A body in eight pieces with pauses; the boundary in quotes; a value with a line break.
    body = multipart([(b"name", b"Fred", None), (b"text", b"two\r\nlines", None), (b"file", BINARY, b"a.bin")],
                     b"b0und")
    script = """
puts "pieces=[cgi get]"
puts "name=<$_POST(name)> text=<$_POST(text)>"
puts "post=<[cgi post Name -nocase]> found=[cgi postfound text] missing=[cgi postfound nosuch]"
cgi post file -var upload
puts "upload=[binary tohex upload -var]"
"""
    code, out = run(script, post_env(body), body, pieces=8)
    check("pieces=4" in out, f"get over a body in pieces: {out!r}")
    check("name=<Fred> text=<two\r\nlines>" in out or "name=<Fred> text=<two\nlines>" in out, f"fields: {out!r}")
    check("post=<Fred> found=1 missing=0" in out, f"post and postfound: {out!r}")
    check("upload=" + BINARY.hex().upper() in out or "upload=" + BINARY.hex() in out,
          f"the binary upload whole: {out[-200:]!r}")

    # A CONTENT_LENGTH larger than the body: what was read is the body, nothing beyond it.
    code, out = run('puts "pieces=[cgi get -var f] [array names f]"\n', post_env(body, length=len(body) + 5000), body)
    check("pieces=4" in out, f"short body: {out!r}")
    # Bodies that are refused.
    cases = [
        ({"CONTENT_TYPE": "multipart/form-data; boundary=x"}, "-3"),
        (post_env(b"", length=0), "-4"),
        (post_env(b"", length=-5), "-4"),
        (post_env(b"xx", method="GET"), "-5"),
        ({"CONTENT_LENGTH": "10"}, "-5"),
        (post_env(b"", length=(16 << 20) + 1), "-7"),
    ]
    for env, want in cases:
        code, out = run('puts "answer=[cgi get]"\n', env, b"")
        check(f"answer={want}" in out, f"{env}: {out!r}")
    code, out = run('puts "answer=[cgi get]"\n', dict(post_env(body), CONTENT_TYPE="text/plain"), body)
    check(code == 1 and "cgi: POST capture Failed" in out, f"not multipart: {code} {out!r}")
    code, out = run('puts "answer=[cgi get]"\n', post_env(b"x", length=10), b"")
    check(code == 1 and "cgi: POST capture Failed" in out, f"nothing read: {code} {out!r}")
    code, out = run('cgi nosuch\n')
    check(code == 1 and "cgi: Unknown option nosuch" in out, f"unknown option: {out!r}")
    code, out = run('puts "bare=[cgi arg]"\n')
    check(code == 1 and "cgi: Unknown option arg" in out, f"arg without a name: {out!r}")
    code, out = run('puts "answer=[cgi]"\n')
    check("answer=-2" in out and "cgi: Syntax is: cgi option" in out, f"no option: {out!r}")

    # Behind a real web server, driven by curl -F.
    www = os.path.join(SCRATCH, "www")
    os.makedirs(os.path.join(www, "cgi-bin"))
    upload = os.path.join(SCRATCH, "upload.bin")
    with open(upload, "wb") as f:
        f.write(BINARY * 40)
    form = os.path.join(www, "cgi-bin", "form.cgi")
    with open(form, "w", newline="\n") as f:
        f.write(f"#!{MOXEL}\nlib moxel_cgi\nputs \"Content-Type: text/plain\\n\"\n"
                'puts "q=[cgi arg q] pieces=[cgi get] who=$_POST(who)"\n'
                'cgi post data -var data\nputs "data=[binary tohex data -var]"\n')
    os.chmod(form, 0o755)
    # The server would run its CGI programs as nobody when started as root; this build's folders
    # need not be open to nobody.
    http.server.nobody_uid = os.getuid
    handler = functools.partial(http.server.CGIHTTPRequestHandler, directory=www)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/cgi-bin/form.cgi?q=a%20b"
        p = subprocess.run(["curl", "-s", "--max-time", "20", "-H", "Expect:", "-F", "who=web client",
                            "-F", f"data=@{upload};type=application/octet-stream", url],
                           capture_output=True, timeout=30)
        out = p.stdout.decode("latin-1")
        check("q=a%20b pieces=3 who=web client" in out, f"behind the server: {out[:300]!r}")
        check(("data=" + (BINARY * 40).hex()) in out.lower(), f"the upload through the server, whole: {out[:200]!r} {len(out)}")
    finally:
        server.shutdown()
        server.server_close()
finally:
    shutil.rmtree(SCRATCH, ignore_errors=True)
finish()
