#!/usr/bin/env python3
"""event against a Unix datagram socket this test listens on (MOXEL_SYSLOG_SOCKET): the source as
ident, the type as priority, the plug-in's texts (and a generic one for a type it has none for);
sources kept in a fresh registry store.

    syslog.py MOXEL
"""
import os
import re
import shutil
import socket
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
USER = 8  # facility user


def main():
    work = tempfile.mkdtemp()
    try:
        path = os.path.join(work, "log.sock")
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        sock.bind(path)
        sock.settimeout(5)
        env = dict(os.environ, MOXEL_SYSLOG_SOCKET=path, MOXEL_REGISTRY=os.path.join(work, "store"))
        env.pop("CLICOLOR_FORCE", None)
        # (words, priority, text)
        cases = [
            ("MyApp Full 2", 4, "Full ."),
            ("MyApp {disk low} 1 {on /var}", 3, "disk low on /var"),
            ("MyApp started", 6, "started ."),
            ("MyApp started 4", 6, "started ."),
            ("MyApp login 8 bob", 5, "Audit success: login bob"),
            ("MyApp denied 16 bob", 4, "Event type 16: denied bob"),
            ("MyApp odd 99", 6, "Event type 99: odd ."),
        ]
        script = "lib moxel_event\n" + "".join("puts [event log %s]\n" % w for w, _, _ in cases)
        p = run_script(MOXEL, script, work, text=True, env=env)
        check(p.stdout.split() == ["1"] * len(cases), "every event sent: %r" % p.stdout)
        for words, priority, text in cases:
            try:
                line = sock.recv(65536).decode()
            except socket.timeout:
                check(False, "no datagram for %s" % words)
                continue
            m = re.match(r"<(\d+)>\w{3} [ \d]\d \d\d:\d\d:\d\d (\S+)\[(\d+)\]: (.*)$", line)
            check(m is not None, "syslog form: %r" % line)
            if m:
                check(int(m.group(1)) == USER | priority, "%s: priority %s" % (words, m.group(1)))
                check(m.group(2) == "MyApp", "%s: ident %s" % (words, m.group(2)))
                check(m.group(4) == text, "%s: text %r" % (words, m.group(4)))

        script = "lib moxel_event\n" + "\n".join([
            "puts [event is_source MyApp]", "puts [event add MyApp 3]", "puts [event is_source MyApp]",
            "puts [event is_source myapp]", "puts [event remove MyApp]", "puts [event is_source MyApp]",
            "puts [event remove MyApp]",
        ]) + "\n"
        p = run_script(MOXEL, script, work, text=True, env=env)
        check(p.stdout.split() == ["0", "1", "1", "1", "1", "0", "0"], "sources: %r" % p.stdout)

        # Nobody listening: the event is not written.
        sock.close()
        os.unlink(path)
        p = run_script(MOXEL, "lib moxel_event\nputs [event log MyApp lost 4]\n", work, text=True, env=env)
        check(p.stdout.strip() == "0", "undelivered: %r" % p.stdout)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
