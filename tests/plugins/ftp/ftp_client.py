#!/usr/bin/env python3
"""The ftp command of moxel_ftp against FTP servers on the loopback interface that this test
starts, each on a free port with a scratch tree as its root, and stops:

  pyftpdlib (Debian python3-pyftpdlib): a user with a password, anonymous login, active and
      passive mode, MLSD listings;
  vsftpd (Debian vsftpd), LIST listings only, when it can run here;
  a small server of its own that lists hostile names ("../x", "a/b", "/abs"), and that shows the
      hostile shapes of tests/pylib/peers in place of its greeting, a reply, a listing or a file.

Usage: ftp_client.py MOXEL
"""
import filecmp
import logging
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import warnings

try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError:
    # Debian's package lives with Debian's python3; another python3 may come first on the path.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("ftp_client.py: pyftpdlib is not installed (Debian package python3-pyftpdlib)")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402
import peers  # noqa: E402
from peers import Server  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
SCRATCH = tempfile.mkdtemp(prefix="moxel-ftp-")
PASSWORD = "s3cr3t-Pw"
BIG = 5 * 1024 * 1024 + 77


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(script, cwd, timeout=60):
    p = run_script(MOXEL, "lib moxel_ftp\n" + script, cwd, "t.tcl", timeout=timeout)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def result_of(out):
    """The text after "R=" on the script's last such line."""
    lines = [line[2:] for line in out.splitlines() if line.startswith("R=")]
    return lines[-1] if lines else None


def elements(listing):
    """The elements of a listing in any order (the server's order is kept)."""
    return sorted(re.findall(r"\{[^}]*\}|\S+", listing or ""))


def make_tree(root):
    """A tree with nested folders, a name with a blank, and a file of several megabytes."""
    os.makedirs(os.path.join(root, "tree", "sub", "deep"))
    files = {"tree/a.txt": b"alpha\r\n", "tree/b.bin": bytes(range(256)) * 3,
             "tree/sub/c.txt": b"charlie", "tree/sub/deep/d.txt": b"delta\n",
             "tree/with blank.txt": b"blank"}
    for rel, data in files.items():
        with open(os.path.join(root, rel), "wb") as f:
            f.write(data)
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.write(os.urandom(BIG))
    return files


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.diff_files or cmp.funny_files:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


class PyServer:
    def __init__(self, root):
        auth = DummyAuthorizer()
        auth.add_user("alice", PASSWORD, root, perm="elradfmwMT")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # write rights for anonymous are what the test wants
            auth.add_anonymous(root, perm="elradfmwMT")
        handler = type("Handler", (FTPHandler,), {"authorizer": auth, "permit_foreign_addresses": False,
                                                   "passive_ports": None, "banner": "moxel test server"})
        logger = logging.getLogger("pyftpdlib")
        logger.addHandler(logging.NullHandler())
        logger.setLevel(logging.CRITICAL)
        self.port = free_port()
        self.server = FTPServer(("127.0.0.1", self.port), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={"timeout": 0.2}, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.close_all()
        self.thread.join(10)


def client_cases(name, port, root, work, login, can_write=True):
    """What every server must do: listing, size, exists, get, get -r, put -r, overwrite, errors."""
    files = make_tree(root)
    def ftp(words, cwd=work, extra=""):
        # "/*" would open a comment for the preprocessor: "@" stands for "*" in the words.
        words = words.replace("*", "@")
        rc, out, err = run(f"set r [ftp {{*}}[string map {{@ *}} {{127.0.0.1 {words} -port {port} {login}}}]]\n"
                           f"puts R=$r\n{extra}", cwd)
        return rc, result_of(out), out + err

    # Listings: files only, full paths, a blank-holding name braced, wildcards, missing folders.
    for mode in ("", "-pasv"):
        rc, r, out = ftp(f"ls tree {mode}")
        check(rc == 0 and elements(r) == elements("tree/a.txt tree/b.bin {tree/with blank.txt}"),
              f"{name} ls {mode}: {r!r} {out}")
    for pattern, want in (("tree/*.txt", "tree/a.txt {tree/with blank.txt}"), ("/tree/sub", "/tree/sub/c.txt"),
                       ("nowhere", ""), ("/", "/big.bin")):
        rc, r, out = ftp(f"ls {pattern}")
        check(rc == 0 and elements(r) == elements(want), f"{name} ls {pattern}: {r!r}")

    # size: one pair per pattern, a folder or a missing file 0, a blank braced; exists finds folders.
    rc, r, out = ftp("size big.bin tree/b.bin tree/sub nothing.txt {tree/with blank.txt} -pasv")
    check(r == f"{{big.bin {BIG}}} {{tree/b.bin 768}} {{tree/sub 0}} {{nothing.txt 0}} {{{{tree/with blank.txt}} 5}}",
          f"{name} size: {r!r}")
    rc, r, out = ftp("exists tree tree/sub/c.txt tree/none big.bin -pasv")
    check(r == "{tree 1} {tree/sub/c.txt 1} {tree/none 0} {big.bin 1}", f"{name} exists: {r!r}")

    # A plain get writes into the current folder (not -t), byte for byte, in both modes.
    for mode in ("", "-pasv"):
        here = tempfile.mkdtemp(dir=work)
        rc, r, out = ftp(f"get big.bin -t elsewhere {mode}", cwd=here)
        check(r == "1" and filecmp.cmp(os.path.join(root, "big.bin"), os.path.join(here, "big.bin"), shallow=False)
              and not os.path.exists(os.path.join(here, "elsewhere")), f"{name} get big {mode}: {r!r} {out[-300:]}")
        # Without -overwrite the local file stays; with it, it is replaced.
        with open(os.path.join(here, "big.bin"), "wb") as f:
            f.write(b"mine")
        rc, r, out = ftp(f"get big.bin {mode} -v", cwd=here)
        check(r == "0" and open(os.path.join(here, "big.bin"), "rb").read() == b"mine" and "Error: 10 Local file already exists" in out,
              f"{name} get keeps {mode}: {r!r} {out[-300:]}")
        rc, r, out = ftp(f"get big.bin {mode} -overwrite", cwd=here)
        check(r == "1" and os.path.getsize(os.path.join(here, "big.bin")) == BIG, f"{name} get -overwrite {mode}: {r!r}")

    # A missing file transfers nothing; wildcards pick several.
    here = tempfile.mkdtemp(dir=work)
    rc, r, out = ftp("get tree/missing.txt -v", cwd=here)
    check(rc == 0 and r == "0" and os.listdir(here) == ["t.tcl"], f"{name} get missing: {r!r} {os.listdir(here)}")
    rc, r, out = ftp("get tree/*.txt", cwd=here)
    check(r == "2" and sorted(os.listdir(here)) == ["a.txt", "t.tcl", "with blank.txt"], f"{name} get wildcard: {r!r}")

    # get -r mirrors the tree below -t, and without -t below the current folder.
    here = tempfile.mkdtemp(dir=work)
    rc, r, out = ftp("get tree -r -t into -pasv", cwd=here)
    check(r == "5" and same_tree(os.path.join(root, "tree"), os.path.join(here, "into", "tree")),
          f"{name} get -r -t: {r!r} {out[-300:]}")
    rc, r, out = ftp("get tree/*.txt -r", cwd=here)
    check(r == "4" and sorted(os.listdir(here)) == ["a.txt", "into", "sub", "t.tcl", "with blank.txt"]
          and os.path.exists(os.path.join(here, "sub", "deep", "d.txt")), f"{name} get -r no -t: {r!r} {os.listdir(here)}")

    if can_write:
        # put of a tree with nested folders, into a new target; remote paths keep "/".
        src = tempfile.mkdtemp(dir=work)
        shutil.copytree(os.path.join(root, "tree"), os.path.join(src, "up"))
        rc, r, out = ftp("put up -t /dest/x -pasv", cwd=src)
        check(r == "5" and same_tree(os.path.join(src, "up"), os.path.join(root, "dest", "x", "up")),
              f"{name} put tree: {r!r} {out[-400:]}")
        # Without -overwrite files the server knows (SIZE) are skipped and counted; with it replaced.
        with open(os.path.join(src, "up", "a.txt"), "wb") as f:
            f.write(b"changed")
        # The pattern's folder part is mirrored below the target.
        rc, r, out = ftp("put up/a.txt -t /dest/x -v", cwd=src)
        check(r == "0" and "Error: 11 Remote file already exists" in out
              and open(os.path.join(root, "dest", "x", "up", "a.txt"), "rb").read() == b"alpha\r\n",
              f"{name} put skips: {r!r} {out[-300:]}")
        rc, r, out = ftp("put up/a.txt -t /dest/x -overwrite", cwd=src)
        check(r == "1" and open(os.path.join(root, "dest", "x", "up", "a.txt"), "rb").read() == b"changed",
              f"{name} put -overwrite: {r!r}")
        # A big upload arrives byte for byte, in active mode.
        shutil.copy(os.path.join(root, "big.bin"), src)
        rc, r, out = ftp("put big.bin -t /dest/big", cwd=src)
        check(r == "1" and filecmp.cmp(os.path.join(root, "big.bin"), os.path.join(root, "dest", "big", "big.bin"),
                                       shallow=False), f"{name} put big: {r!r} {out[-300:]}")


def pyftpdlib_cases():
    root = os.path.join(SCRATCH, "py-root")
    work = os.path.join(SCRATCH, "py-work")
    os.makedirs(root)
    os.makedirs(work)
    server = PyServer(root)
    try:
        client_cases("pyftpdlib user", server.port, root, work, f"-u alice -p {PASSWORD}")
        shutil.rmtree(root)
        os.makedirs(root)
        client_cases("pyftpdlib anonymous", server.port, root, work, "")
        login = f"-U alice -P {PASSWORD}"
        # Options: -u -p -t -port in any case; the flags only in lower case (-PASV is a pattern).
        rc, out, err = run(f"puts R=[ftp 127.0.0.1 size big.bin -PASV -PORT {server.port} {login}]", work)
        check(result_of(out) == f"{{big.bin {BIG}}} {{-PASV 0}}", f"option case: {out}")
        # A wrong password, with -v and -debug: nothing transferred, no password anywhere.
        rc, out, err = run(f"puts R=[ftp 127.0.0.1 get big.bin -port {server.port} -u alice -p WRONG{PASSWORD} -v -debug]", work)
        check(rc == 0 and result_of(out) == "0" and "Connection to FTP server failed" in out
              and PASSWORD not in out + err and not os.path.exists(os.path.join(work, "big.bin")),
              f"wrong password: {out}{err}")
        rc, out, err = run(f"puts R=[ftp 127.0.0.1 get big.bin -port {server.port} {login} -v -debug -overwrite]", work)
        check(result_of(out) == "1" and PASSWORD not in out + err and "********" in out, f"debug masks: {out}{err}")
        rc, out, err = run(f"puts R=[ftp 127.0.0.1 ls / -port {server.port} -u alice -p bad]", work)
        check(rc == 0 and result_of(out) == "", f"wrong password ls: {out}")
    finally:
        server.stop()


def refused_and_syntax_cases():
    work = os.path.join(SCRATCH, "misc")
    os.makedirs(work)
    port = free_port()  # nothing listens there
    rc, out, err = run(f"puts R=[ftp 127.0.0.1 get x.txt -port {port} -v]\n"
                       f"puts S=[ftp 127.0.0.1 size x.txt -port {port}]\nputs E=[ftp 127.0.0.1 exists x -port {port}]", work)
    check(rc == 0 and result_of(out) == "0" and "Connection to FTP server failed" in out
          and "S={x.txt 0}" in out and "E={x 0}" in out, f"refused: {out}{err}")
    syntax = ("Syntax is:\nftp hostname get|put|ls filepathspec ?-u username? ?-p password?\n"
              "    ?-t targetpath? ?-pasv? ?-overwrite? ?-port port? ?-v?\n"
              "ftp hostname size|exists filespec ?filespec...? ?-u username? ?-p password?\n    ?-port port? ?-pasv?")
    for words in ("h get", "h GET x", "h del x"):
        rc, out, err = run(f"set c [catch {{ftp {words}}}]\nputs \"\\nC=$c\"", work)
        check(out.startswith(syntax) and "C=1" in out, f"syntax {words}: {out!r}")
    rc, out, err = run("puts [lib moxel_ftp -info]\nputs [lib moxel_ftp -commands]", work)
    check("1.07" in out and "20191201" in out and "ftp" in out, f"info: {out}")


class HostileServer:
    """Just enough FTP for a login, CWD, PWD, TYPE, EPSV/PASV and LIST; its listing names files
    outside the folder. RETR sends a few bytes, which must never be written."""

    NAMES = ["../escape.txt", "a/b.txt", "/abs.txt", "..", "fine.txt"]

    def __init__(self, greeting=None, listing=None, then_close=False, pwd=None, retr=None):
        """greeting, when given, is a behaviour that takes the connection in place of the dialogue,
        pwd one that takes it in place of the reply to PWD; listing (retr) one that serves LIST's
        (RETR's) data connection, after which then_close drops the control connection instead of
        saying 226."""
        self.greeting, self.listing, self.then_close, self.pwd = greeting, listing, then_close, pwd
        self.retr = retr
        self.server = Server(self.serve)
        self.port = self.server.port

    def serve(self, conn):
        if self.greeting:
            self.greeting(conn)
            return
        conn.settimeout(10)
        f = conn.makefile("rb")
        say = lambda text: conn.sendall(text.encode() + b"\r\n")  # noqa: E731
        say("220 hostile")
        data = None
        cwd = "/"
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            line = f.readline().decode("latin-1").strip()
            if not line:
                return
            cmd = line.split(" ")[0].upper()
            if cmd == "USER":
                say("331 go on")
            elif cmd == "PASS":
                say("230 in")
            elif cmd == "PWD" and self.pwd:
                self.pwd(conn)
                return
            elif cmd == "PWD":
                say('257 "/"')
            elif cmd == "CWD":
                cwd = line[4:].rstrip("/") or "/"
                say("250 ok")
            elif cmd == "TYPE":
                say("200 ok")
            elif cmd in ("EPSV", "PASV"):
                data = socket.socket()
                data.bind(("127.0.0.1", 0))
                data.listen(1)
                p = data.getsockname()[1]
                say(f"229 Entering (|||{p}|)" if cmd == "EPSV" else f"227 Entering (127,0,0,1,{p >> 8},{p & 255})")
            elif cmd in ("LIST", "RETR", "MLSD", "SIZE", "MDTM"):
                if cmd in ("MLSD", "SIZE", "MDTM") or data is None:
                    say("500 no")
                    continue
                say("150 here")
                d, _ = data.accept()
                shape = self.listing if cmd == "LIST" else self.retr
                if shape:
                    try:
                        shape(d)
                    except OSError:
                        pass
                    if self.then_close:
                        d.close()
                        return
                elif cmd == "LIST":
                    if cwd != "/sizes":
                        for n in self.NAMES:
                            d.sendall(f"-rw-r--r--   1 u g   5 Jan  1 12:00 {n}\r\n".encode())
                    else:  # sizes past 32 bits, and lines of the DOS form
                        d.sendall(b"-rw-r--r--   1 u g 5000000000 Jan  1  2020 huge.iso\r\n"
                                  b"01-31-21  10:15AM           6000000000 dos huge.iso\r\n"
                                  b"01-31-21  10:15AM       <DIR>          dosdir\r\n")
                else:
                    d.sendall(b"evil!")
                d.close()
                data.close()
                data = None
                say("226 done")
            elif cmd == "QUIT":
                say("221 bye")
                return
            else:
                say("502 no")

    def stop(self):
        self.server.stop()


def hostile_cases():
    work = os.path.join(SCRATCH, "hostile")
    inside = os.path.join(work, "in", "deeper")
    os.makedirs(inside)
    server = HostileServer()
    try:
        for words, cwd in (("get *.* -pasv -v", inside), ("get / -r -t out -pasv -v", inside)):
            rc, out, err = run(f"puts R=[ftp 127.0.0.1 {words} -port {server.port}]", cwd)
            found = sorted(os.path.relpath(os.path.join(d, n), work) for d, _, ns in os.walk(work) for n in ns)
            expect = ["in/deeper/t.tcl", "in/deeper/" + ("fine.txt" if "-r" not in words else "out/fine.txt")]
            if "-r" in words:
                expect.append("in/deeper/fine.txt")
            check(rc == 0 and result_of(out) == "1" and found == sorted(expect) and "refused name" in out,
                  f"hostile {words}: {result_of(out)!r} {found} {out[-400:]}")
            check(not os.path.exists(os.path.join(work, "in", "escape.txt")) and not os.path.exists("/abs.txt"),
                  f"hostile {words}: wrote outside")
        rc, out, err = run(f"puts R=[ftp 127.0.0.1 size sizes/huge.iso {{sizes/dos huge.iso}} sizes/dosdir -port {server.port} -pasv]", work)
        check(result_of(out) == "{sizes/huge.iso 5000000000} {{sizes/dos huge.iso} 6000000000} {sizes/dosdir 0}", f"64-bit size: {out}")
    finally:
        server.stop()


# Peak resident size of moxel in every hostile case.
PEAK_KIB = 96 * 1024


def hostile_shape_cases():
    """The five hostile shapes in place of the greeting, of a reply and of a listing's data, side by side:
    each ls ends within its bound, shows the failure (an empty list) and holds little."""
    work = os.path.join(SCRATCH, "shapes")
    os.makedirs(work)
    line = "-rw-r--r--   1 u g   5 Jan  1 12:00 again.txt\r\n".encode()
    cases = []  # name, server, seconds
    for name, shape in peers.shapes(b"220 a greeting that comes slowly\r\n", b"220-more\r\n").items():
        cases.append(("greeting " + name, lambda shape=shape: HostileServer(greeting=shape), 45))
    for name, shape in peers.shapes(b'257 "/" is where you are, said slowly\r\n', b"257-more\r\n").items():
        cases.append(("reply to PWD " + name, lambda shape=shape: HostileServer(pwd=shape), 45))
    listing = peers.shapes(line * 4, line)
    # Held past every bound of the client; sent without end (a listing stops at 16 MiB).
    listing["silent"] = peers.silent(seconds=150)
    listing["trickle"] = peers.trickle(line, seconds=150)
    listing["endless"] = peers.endless(line, most=10 ** 9, seconds=150)
    for name, shape in listing.items():
        cases.append(("listing " + name, lambda shape=shape, name=name: HostileServer(
            listing=shape, then_close=name == "close-mid"), 45))

    # A download whose data stalls, trickles or is cut off: nothing copied, no half file left.
    data = b"file data, " * 100
    retr = {"silent": peers.silent(seconds=150), "trickle": peers.trickle(data, seconds=150),
            "close-mid": peers.close_mid(data)}
    for name, shape in retr.items():
        cases.append(("download " + name, lambda shape=shape, name=name: HostileServer(
            retr=shape, then_close=name == "close-mid"), 45))

    def one(case):
        server = case[1]()
        here = tempfile.mkdtemp(dir=work)
        words = "get fine.txt" if case[0].startswith("download") else "ls /"
        try:
            return case, peers.run_moxel(MOXEL, f"lib moxel_ftp\nputs R=<[ftp 127.0.0.1 {words} -port {server.port} -pasv]>\n",
                                         here, 150), os.listdir(here)
        finally:
            server.stop()

    for (name, _, seconds), r, left in peers.in_parallel([lambda c=c: one(c) for c in cases], workers=10):
        want = "R=<0>" if name.startswith("download") else "R=<>"
        check(want in r.out and left == [], f"hostile {name}: {r!r} left {left}")
        check(r.seconds < seconds, f"hostile {name} within {seconds} s: {r!r}")
        check(r.peak_kib < peers.peak_bound(MOXEL, PEAK_KIB), f"hostile {name} below {PEAK_KIB} KiB: {r!r}")


def vsftpd_cases():
    exe = shutil.which("vsftpd") or ("/usr/sbin/vsftpd" if os.path.exists("/usr/sbin/vsftpd") else None)
    if not exe:
        print("skip vsftpd: not installed (Debian package vsftpd)")
        return
    root = os.path.join(SCRATCH, "vs-root")
    work = os.path.join(SCRATCH, "vs-work")
    os.makedirs(root)
    os.makedirs(work)
    os.chmod(SCRATCH, 0o755)
    os.chmod(root, 0o755)  # vsftpd refuses an anonymous root it may write to
    if os.geteuid() != 0:
        print("skip vsftpd: it chroots its anonymous users to the scratch root, which needs root")
        return
    import pwd
    names = {p.pw_name for p in pwd.getpwall()}
    ftp_user = "ftp" if "ftp" in names else "nobody"
    nopriv = "nobody" if "nobody" in names else ftp_user
    empty = os.path.join(SCRATCH, "vs-empty")
    os.makedirs(empty)
    os.chmod(empty, 0o755)
    port = free_port()
    conf = os.path.join(SCRATCH, "vsftpd.conf")
    with open(conf, "w") as f:
        f.write(f"""listen=YES
listen_address=127.0.0.1
listen_port={port}
background=NO
anonymous_enable=YES
anon_root={root}
local_enable=NO
write_enable=NO
no_anon_password=YES
ftp_username={ftp_user}
nopriv_user={nopriv}
seccomp_sandbox=NO
pasv_enable=YES
port_enable=YES
connect_from_port_20=NO
pasv_address=127.0.0.1
xferlog_enable=NO
vsftpd_log_file=/dev/null
secure_chroot_dir={empty}
""")
    proc = subprocess.Popen([exe, conf], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        ready = False
        for _ in range(50):
            if proc.poll() is not None:
                break
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1) as s:
                    ready = s.recv(100).startswith(b"220")
                    break
            except OSError:
                time.sleep(0.1)
        if not ready:
            print("skip vsftpd: it cannot run here:", proc.stderr.read().decode() if proc.poll() is not None else "no answer")
            return
        client_cases("vsftpd", port, root, work, "", can_write=False)
    finally:
        proc.kill()
        proc.wait(10)


try:
    refused_and_syntax_cases()
    pyftpdlib_cases()
    hostile_cases()
    hostile_shape_cases()
    vsftpd_cases()
finally:
    shutil.rmtree(SCRATCH, ignore_errors=True)
finish()
