#!/usr/bin/env python3
"""arp and rarp on the neighbour table of a namespace the test makes: a veth pair to a second
namespace, a static entry (ip neigh add) and a dynamic one (a ping to the peer), compared with
`ip neigh`; then the failures, each with its code. Skips (77) without root or namespaces.

    neighbours.py MOXEL
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
import netns  # noqa: E402
from moxeltest import check, finish, write  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
STATIC_IP, STATIC_MAC = "10.77.0.9", "02:00:00:00:00:09"


def main():
    work = tempfile.mkdtemp()
    spaces = []
    try:
        try:
            here = netns.Namespace("arp-a")
            spaces.append(here)
            peer = netns.Namespace("arp-b")
            spaces.append(peer)
        except netns.Unavailable as why:
            print("skipped: %s" % why)
            sys.exit(77)
        here.run(["ip", "link", "add", "va", "type", "veth", "peer", "name", "vb", "netns", peer.name], check=True)
        here.run(["ip", "addr", "add", "10.77.0.1/24", "dev", "va"], check=True)
        here.run(["ip", "link", "set", "va", "up"], check=True)
        peer.run(["ip", "addr", "add", "10.77.0.2/24", "dev", "vb"], check=True)
        peer.run(["ip", "link", "set", "vb", "up"], check=True)
        peer_mac = peer.run(["cat", "/sys/class/net/vb/address"], text=True).stdout.strip()
        here.run(["ip", "neigh", "add", STATIC_IP, "lladdr", STATIC_MAC, "dev", "va", "nud", "permanent"], check=True)
        here.run(["ping", "-c", "1", "-W", "2", "10.77.0.2"], check=True)

        script = os.path.join(work, "case.tcl")
        write(script, b"\n".join([
            b"lib moxel_arp",
            b'puts "table=[arp table]"',
            b'puts "arp=[arp 10.77.0.2]"',
            b'puts "list=[arp 10.77.0.2 -list]"',
            b'set r -',
            b'puts "gone=[catch {set r [arp 10.77.0.50]}] $r"',
            b'puts "upper=[catch {arp TABLE}]"',
            b'puts "rarp=[rarp %s]"' % STATIC_MAC.replace(":", "-").encode(),
            b'puts "rarp-list=[rarp %s -list]"' % peer_mac.upper().replace(":", "").encode(),
            b'puts "short=[catch {set r [rarp 00-11-22-33-44]}]"',
            b'puts "unknown=[catch {rarp 00-11-22-33-44-55}]"',
        ]) + b"\n")
        env = dict(os.environ)
        env.pop("CLICOLOR_FORCE", None)
        p = here.run([MOXEL, script], text=True, cwd=work, env=env)
        got = dict(line.split("=", 1) for line in p.stdout.splitlines() if "=" in line)

        want = []
        for line in here.run(["ip", "neigh", "show", "dev", "va"], text=True).stdout.splitlines():
            w = line.split()
            if "lladdr" not in w or w[-1] in ("FAILED", "INCOMPLETE"):
                continue
            kind = "Static" if w[-1] == "PERMANENT" else "Dynamic"
            want.append((w[0], w[w.index("lladdr") + 1].replace(":", "-"), kind))
        table = sorted(tuple(e.strip("{}").split()) for e in got.get("table", "").replace("} {", "}|{").split("|"))
        check(table == sorted(want), "arp table %r vs ip neigh %r" % (table, want))
        check((STATIC_IP, STATIC_MAC.replace(":", "-"), "Static") in table, "the static entry is listed")
        check(got.get("arp") == peer_mac.replace(":", ""), "arp of the peer: %r vs %s" % (got.get("arp"), peer_mac))
        check(got.get("list") == peer_mac.replace(":", "") + " 0", "arp -list: %r" % got.get("list"))
        check(got.get("gone") == "1 -", "no answer fails with code 1: %r" % got.get("gone"))
        check(got.get("upper") == "1", "arp TABLE is a failing lookup: %r" % got.get("upper"))
        check(got.get("rarp") == STATIC_IP, "rarp of the static entry: %r" % got.get("rarp"))
        check(got.get("rarp-list") == "10.77.0.2 0", "rarp -list: %r" % got.get("rarp-list"))
        check(got.get("short") == "1" and got.get("unknown") == "1", "rarp failures: %r" % p.stdout)
    finally:
        for ns in spaces:
            ns.close()
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
