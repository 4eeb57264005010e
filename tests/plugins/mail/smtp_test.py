#!/usr/bin/env python3
"""sendmail against aiosmtpd on 127.0.0.1 and against scripted peers.

    smtp_test.py MOXEL

The aiosmtpd server checks user and password, announces a SIZE limit and stores every message;
the stored bytes are parsed with python3's email package and compared with what the script sent.
The scripted peers answer as a test needs (a reply that only contains "250", a refused DATA, a
missing 334, EHLO in several blocks, silence) and record every byte they are sent; the hostile
peers of tests/pylib/peers stand in for the greeting and for the reply to MAIL FROM.
"""
import base64
import email
import email.policy
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

try:
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult
except ImportError:
    # Debian's package lives with Debian's python3; another python3 may come first on the path.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("smtp_test.py: aiosmtpd is not installed (Debian package python3-aiosmtpd)")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
import peers  # noqa: E402

USER, PASSWORD = "bob", "s3cr$t pw"
SIZE_LIMIT = 20000
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Store:
    def __init__(self):
        self.messages = []
        self.logins = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append(envelope)
        return "250 OK stored"


def start_server(store, exclude=()):
    def authenticator(server, session, envelope, mechanism, auth_data):
        store.logins.append((mechanism, auth_data.login, auth_data.password))
        ok = auth_data.login == USER.encode() and auth_data.password == PASSWORD.encode()
        return AuthResult(success=ok)

    port = free_port()
    c = Controller(store, hostname="127.0.0.1", port=port, authenticator=authenticator, auth_require_tls=False,
                   data_size_limit=SIZE_LIMIT, auth_exclude_mechanism=list(exclude))
    c.start()
    return c, port


class Run:
    def __init__(self, moxel, tmp):
        self.moxel, self.tmp, self.n = moxel, tmp, 0

    def __call__(self, body, timeout=60):
        """Runs lib moxel_mail and the script lines; answers (stdout, seconds)."""
        self.n += 1
        path = os.path.join(self.tmp, "s%d.tcl" % self.n)
        with open(path, "w") as f:
            f.write("lib moxel_mail\n" + body + "\n")
        t0 = time.monotonic()
        p = subprocess.run([self.moxel, path], capture_output=True, timeout=timeout)
        return p.stdout.decode("latin-1") + p.stderr.decode("latin-1"), time.monotonic() - t0


def outcome(port, words):
    """A script line printing 'code|result' of one sendmail."""
    return 'puts "<[catch {sendmail 127.0.0.1 %s -port %d} r]|$r>"' % (words, port)


def result_of(out):
    start = out.rfind("<")
    return out[start + 1:out.rfind(">")]


def swaks_check(port):
    if not shutil.which("swaks"):
        return
    p = subprocess.run(["swaks", "--server", "127.0.0.1", "--port", str(port), "--from", "s@x.test", "--to",
                        "r@x.test", "--auth", "LOGIN", "--auth-user", USER, "--auth-password", PASSWORD,
                        "--body", "swaks", "--timeout", "10"], capture_output=True, timeout=30)
    check(p.returncode == 0, "swaks could not send through the test server: %s" % p.stdout[-400:])


def test_server(run, tmp):
    store = Store()
    c, port = start_server(store)
    try:
        swaks_check(port)
        store.messages.clear()
        store.logins.clear()

        # A whole message: recipients, copies, hidden copies, subject, priority, body with bare LF
        # and leading dots, attachments of several types.
        files = {"pic.JPG": bytes(range(256)) * 3, "song.MP3": b"\xff\xfb" * 500, "notes.txt": b"a\nb\r\n.c\n",
                 "x.weird": b"\x00\x01\x02", "empty.bin": b""}
        for name, data in files.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        paths = " ".join(os.path.join(tmp, n) for n in files) + " " + os.path.join(tmp, "missing.txt")
        body = "line one\n.dot line\n..two dots\nend\r\nlast"
        with open(os.path.join(tmp, "body.txt"), "w") as f:
            f.write(body)
        out, _ = run('set bodyfile {%s}\n' % os.path.join(tmp, "body.txt") + outcome(
            port, '{Ann Smith <ann@x.test>} {to1@x.test to2@x.test} -cc {cc1@x.test} -bcc {hid@x.test} '
                  '-subject {Hello\r\nBcc: evil@x.test} -body {[readfile $bodyfile]} -priority 1 '
                  '-a {%s}' % paths))
        check(result_of(out) == "0|250", "full message: %r" % out)
        check(len(store.messages) == 1, "full message stored")
        if store.messages:
            env = store.messages[0]
            check(env.mail_from == "ann@x.test", "MAIL FROM address alone: %r" % env.mail_from)
            check(env.rcpt_tos == ["to1@x.test", "to2@x.test", "cc1@x.test", "hid@x.test"], repr(env.rcpt_tos))
            raw = env.original_content
            msg = email.message_from_bytes(raw, policy=email.policy.compat32)
            check(msg["From"] == "ann@x.test", "From header %r" % msg["From"])
            check(msg["To"] == "to1@x.test, to2@x.test", "To %r" % msg["To"])
            check(msg["Cc"] == "cc1@x.test", "Cc")
            check(msg["Bcc"] is None and b"\r\nSubject: Hello Bcc: evil@x.test \r\n" in raw,
                  "CR LF in the subject as blanks: %r" % raw[:300])
            check(msg["X-Priority"] == "1 (Highest)", "priority")
            check(msg["X-Originating-IP"] is not None and msg["X-Mailer"].startswith("MoxelMail/1.12"), "X- headers")
            check(msg.get_content_type() == "multipart/mixed", "multipart")
            parts = msg.get_payload()
            text = parts[0]
            check(text.get_content_type() == "text/plain", "body part type")
            got = text.get_payload(decode=True)
            want = body.replace("\r\n", "\n").replace("\n", "\r\n").encode()
            check(got.startswith(want + b"\r\n\r\n" + b"-" * 75 + b"\r\nSent by MoxelMail v1.12\r\n"),
                  "body byte for byte with its footer: %r" % got[:200])
            check(b"via server: 127.0.0.1\r\n" in got, "footer names the server")
            names = [(p.get_filename(), p.get("Content-Type")) for p in parts[1:]]
            check([n for n, _ in names] == ["pic.JPG", "song.MP3", "notes.txt", "x.weird"],
                  "attachments, empty and missing left out: %r" % names)
            types = dict(names)
            check(types.get("pic.JPG") == 'image/JPG; name="pic.JPG"', "image type keeps the case: %r" % types)
            check(types.get("song.MP3") == 'audio/mpeg; name="song.MP3"', "mp3 type")
            check(types.get("notes.txt") == 'text/plain; charset="us-ascii"; name="notes.txt"', "txt type")
            check(types.get("x.weird") == 'unknown/octet-stream; name="x.weird"', "other type")
            for p in parts[1:]:
                check(p.get_payload(decode=True) == files[p.get_filename()], "attachment bytes of %s" % p.get_filename())
                lines = p.get_payload().strip().split("\r\n")
                check(all(len(x) <= 72 for x in lines), "base64 lines of 72")
        check(store.logins == [], "no AUTH without -p")

        # The dialogue and its debug trace: AUTH LOGIN with the -u user; the password nowhere.
        store.messages.clear()
        out, _ = run(outcome(port, '{s@x.test} {r@x.test} -u %s -p {%s} -debug -body {-nc} '
                                   '-subject {[set a 1]$a}' % (USER, PASSWORD)))
        check(result_of(out) == "0|250", "AUTH LOGIN: %r" % out[-300:])
        check(store.logins and store.logins[0][0] == "LOGIN", "LOGIN chosen: %r" % store.logins)
        check("Sent\t[MAIL FROM:<s@x.test>]" in out and "Sent\t[RCPT TO:<r@x.test>]" in out, "dialogue shown")
        secrets = [PASSWORD, base64.b64encode(PASSWORD.encode()).decode(),
                   base64.b64encode(b"\0" + USER.encode() + b"\0" + PASSWORD.encode()).decode()]
        check(not any(s in out for s in secrets), "password in debug output")
        if store.messages:
            msg = email.message_from_bytes(store.messages[0].original_content)
            body_part = msg.get_payload()[0].get_payload(decode=True)
            check(body_part.startswith(b"-nc\r\n\r\n---"), "a value read as an option: %r" % body_part[:40])
            check(msg["Subject"].strip() == "11", "subject substituted: %r" % msg["Subject"])

        # A wrong password: result 0, nothing stored, the password in no message.
        store.messages.clear()
        out, _ = run(outcome(port, '{s@x.test} {r@x.test} -u %s -p wrongpass -debug' % USER))
        check(result_of(out) == "0|0" and not store.messages, "refused login: %r" % out[-200:])
        check("wrongpass" not in out and base64.b64encode(b"wrongpass").decode() not in out, "refused password shown")

        # Over the SIZE limit nothing is sent and the command fails; just under it goes.
        store.messages.clear()
        big = os.path.join(tmp, "big.txt")
        with open(big, "w") as f:
            f.write("123456789\n" * (SIZE_LIMIT // 10))
        out, _ = run(outcome(port, '{s@x.test} {r@x.test} -u %s -p {%s} -body [readfile {%s}]'
                             % (USER, PASSWORD, big)))
        res = result_of(out)
        check(res.startswith("1|") and "SIZE" in res and not store.messages, "over SIZE: %r" % res)
        with open(big, "w") as f:
            f.write("123456789\n" * ((SIZE_LIMIT - 1500) // 11))
        out, _ = run(outcome(port, '{s@x.test} {r@x.test} -u %s -p {%s} -nc -body [readfile {%s}]'
                             % (USER, PASSWORD, big)))
        check(result_of(out) == "0|250" and len(store.messages) == 1, "under SIZE: %r" % out[-200:])

        # HTML, folding and the bounds of the options.
        store.messages.clear()
        many = " ".join("person%02d@example.test" % i for i in range(30))
        words = " ".join("word%d" % i for i in range(40))
        out, _ = run(outcome(port, '{s@x.test} {%s} -body {  <html><p>hi</p>} -priority 3 -subject {%s}' % (many, words)))
        check(result_of(out) == "0|250", "html: %r" % out[-200:])
        if store.messages:
            raw = store.messages[0].original_content
            msg = email.message_from_bytes(raw, policy=email.policy.compat32)
            check(msg.get_payload()[0].get_content_type() == "text/html", "html body type")
            check(msg.get_payload()[0].get_payload() == "  <html><p>hi</p>", "html without footer")
            check(msg["X-Priority"] is None, "priority 3 adds nothing")
            head = raw.split(b"\r\n\r\n")[0].decode()
            to = head[head.index("\r\nTo: ") + 2:].split("\r\nMime-Version")[0]
            check(all(len(x) <= 78 for x in to.split("\r\n")) and ",\r\n   " in to, "To folded at 78: %r" % to)
            check(msg["To"].replace("\r\n   ", " ").replace(",  ", ", ") == ", ".join(many.split()), "To addresses")
            subject = head[head.index("Subject: "):].split("\r\nTo: ")[0]
            check(subject.endswith(" ") and "\r\n " in subject and all(len(x) <= 82 for x in subject.split("\r\n")),
                  "subject folded: %r" % subject)
            check(len(store.messages[0].rcpt_tos) == 30, "thirty recipients")

        # Results without a message: Bcc only, and the argument errors.
        store.messages.clear()
        cases = [
            (outcome(port, '{s@x.test} {} -bcc {b@x.test}'), lambda r: r == "0|0"),
            (outcome(port, '{s@x.test} {r@x.test} -p {%s}' % PASSWORD), lambda r: r.startswith("1|") and "-u" in r),
            ('puts "<[catch {sendmail 127.0.0.1 s@x.test r@x.test -port -5} r]|$r>"',
             lambda r: r.startswith("1|") and "port" in r),
            (outcome(port, '{s@x.test} {r@x.test} -subject {$no_such_variable}'), lambda r: r.startswith("1|")),
            (outcome(port, '{s@x.test} {r@x.test} -priority 12'), lambda r: r == "0|250"),
            ('puts "<[catch {sendmail 127.0.0.1 s@x.test} r]|>"', lambda r: r == "1|"),
        ]
        for script, ok in cases:
            out, _ = run(script + '\nputs "<alive>"')
            lines = [l for l in out.splitlines() if l.startswith("<")]
            check(len(lines) == 2 and ok(lines[0][1:-1]) and lines[1] == "<alive>", "case %s: %r" % (script, out))
        check(len(store.messages) == 1 and store.messages[0].original_content.find(b"X-Priority") < 0,
              "only the priority-12 message went")
    finally:
        c.stop()

    # AUTH PLAIN when LOGIN is not offered: the login is the -u user, not the sender.
    store = Store()
    c, port = start_server(store, exclude=["LOGIN"])
    try:
        out, _ = run(outcome(port, '{s@x.test} {r@x.test} -u %s -p {%s} -debug' % (USER, PASSWORD)))
        check(result_of(out) == "0|250", "AUTH PLAIN: %r" % out[-300:])
        check(store.logins == [("PLAIN", USER.encode(), PASSWORD.encode())], "PLAIN login: %r" % store.logins)
        check("AUTH PLAIN *******" in out and not any(s in out for s in [PASSWORD]), "PLAIN masked")
    finally:
        c.stop()


class Peer:
    """A scripted SMTP server for one connection: replies[command word] answers each line."""

    def __init__(self, replies, greeting=b"220 peer ready\r\n", ehlo_blocks=None):
        self.replies, self.greeting, self.ehlo_blocks = replies, greeting, ehlo_blocks
        self.received = b""
        self.done = threading.Event()
        self.server = peers.Server(self.run, conn_timeout=15)
        self.port = self.server.port

    def join(self, seconds):
        """Waits until the conversation is over, then stops listening."""
        self.done.wait(seconds)
        self.server.stop()

    def run(self, conn):
        try:
            self.talk(conn)
        finally:
            self.done.set()

    def talk(self, conn):
        if self.greeting is None:
            time.sleep(8)
            return
        conn.sendall(self.greeting)
        buf = b""
        in_data = False
        try:
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                self.received += chunk
                buf += chunk
                while b"\r\n" in buf:
                    line, buf = buf.split(b"\r\n", 1)
                    if in_data:
                        if line == b".":
                            in_data = False
                            conn.sendall(self.replies.get("END", b"250 ok\r\n"))
                        continue
                    word = line.split(b" ")[0].split(b":")[0].upper().decode("latin-1")
                    if word == "EHLO" and self.ehlo_blocks:
                        for block in self.ehlo_blocks:
                            conn.sendall(block)
                            time.sleep(0.05)
                        continue
                    reply = self.replies.get(word, b"250 ok\r\n")
                    conn.sendall(reply)
                    if word == "DATA" and reply.startswith(b"354"):
                        in_data = True
                    if word == "QUIT":
                        return
        except OSError:
            return


def test_peers(run):
    base = "{s@x.test} {r@x.test}"
    # A reply that only contains 250 is not a 250.
    p = Peer({"RCPT": b"550 no such user (not 250)\r\n"})
    out, _ = run(outcome(p.port, base))
    check(result_of(out) == "0|550", "550 containing 250: %r" % out)
    p.join(10)
    check(b"DATA" not in p.received, "went on after a refused RCPT")

    # A refused DATA: its number is the result and no body goes.
    p = Peer({"DATA": b"451 try later\r\n"})
    out, _ = run(outcome(p.port, base + " -body {secret body}"))
    p.join(10)
    check(result_of(out) == "0|451", "refused DATA: %r" % out)
    check(b"secret body" not in p.received and b"Subject" not in p.received, "body sent after a refused DATA")
    check(b"\r\nMAIL FROM:<s@x.test>\r\n" in p.received and b"\r\nRCPT TO:<r@x.test>\r\n" in p.received,
          "commands without a blank: %r" % p.received[:200])

    # AUTH LOGIN offered in any AUTH line, EHLO in blocks; no 334: the command fails, nothing sent.
    blocks = [b"250-peer\r\n250-SIZE 1000", b"00\r\n250-AUTH PLAIN LOGIN\r\n", b"250 HELP\r\n"]
    p = Peer({"AUTH": b"504 not now\r\n"}, ehlo_blocks=blocks)
    out, _ = run(outcome(p.port, base + " -u bob -p {%s}" % PASSWORD))
    p.join(10)
    check(result_of(out).startswith("1|") and "AUTH LOGIN" in result_of(out), "missing 334: %r" % out)
    check(b"AUTH LOGIN\r\n" in p.received and b"MAIL FROM" not in p.received, "sent unauthenticated: %r" % p.received)
    check(PASSWORD not in out, "password in the failure message")

    # Time-outs and refusals end in 421 within their bounds, the interpreter going on.
    p = Peer({}, greeting=None)
    out, secs = run(outcome(p.port, base) + '\nputs "<alive>"')
    check("<0|421>" in out and "<alive>" in out and secs < 15, "silent server: %r after %.1fs" % (out, secs))
    p.join(0)
    p = Peer({}, greeting=b"554 go away\r\n")
    out, _ = run(outcome(p.port, base))
    p.join(10)
    check(result_of(out) == "0|421", "greeting refused: %r" % out)
    out, secs = run(outcome(free_port(), base + " -debug"))
    check(result_of(out) == "0|421" and secs < 5 and "10061" in out, "refused port: %r %.1fs" % (out, secs))


def after_mail_from(shape):
    """A peer that greets, takes HELO, and meets MAIL FROM with the hostile shape."""
    def act(conn):
        conn.sendall(b"220 peer ready\r\n")
        if peers.read_until(conn, b"\r\n").startswith(b"HELO"):
            conn.sendall(b"250 hello\r\n")
            if peers.read_until(conn, b"\r\n").startswith(b"MAIL FROM"):
                shape(conn)
    return act


# Peak resident size of moxel in every hostile case (a reply is capped at 1 MiB).
PEAK_KIB = 48 * 1024


def test_hostile(moxel, tmp):
    """The five hostile shapes in place of the greeting (a 5 s wait: 421) and of the reply to
    MAIL FROM (the 10 s time-out: 0), side by side; each ends within its wait and holds little."""
    reply = b"250 sender accepted, go on with the recipients\r\n"
    cases = []
    for name, shape in peers.shapes(b"220 peer ready, a greeting that takes its time\r\n", b"220-more\r\n",
                                    garbage_hold=15).items():
        cases.append(("greeting " + name, shape, "0|421", 7))
    for name, shape in peers.shapes(reply, b"250-more\r\n", garbage_hold=15).items():
        cases.append(("MAIL FROM " + name, after_mail_from(shape), "0|0", 12.5))

    def one(case):
        with peers.Server(case[1]) as s:
            return case, peers.run_moxel(moxel, "lib moxel_mail\n" + outcome(s.port, "{s@x.test} {r@x.test}") +
                                         '\nputs "<alive>"\n', tmp, 60)

    for (name, act, want, seconds), r in peers.in_parallel([lambda c=c: one(c) for c in cases], workers=10):
        check(("<%s>" % want) in r.out and "<alive>" in r.out, "hostile %s: %r" % (name, r))
        check(r.seconds < seconds, "hostile %s within %s s: %r" % (name, seconds, r))
        check(r.peak_kib < peers.peak_bound(moxel, PEAK_KIB), "hostile %s below %d KiB: %r" % (name, PEAK_KIB, r))


def main():
    moxel = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="moxel-mail-") as tmp:
        run = Run(moxel, tmp)
        test_server(run, tmp)
        test_peers(run)
        test_hostile(moxel, tmp)
    if failures:
        sys.exit("%d failure(s)" % len(failures))
    print("ok")


if __name__ == "__main__":
    main()
