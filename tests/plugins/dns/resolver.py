#!/usr/bin/env python3
"""dns and rdns inside a network namespace whose resolver is a dnsmasq this test starts with its
own host, MX and PTR records; every answer is checked against dig asking the same server. Then
hostile servers (tests/pylib/netns), each in a namespace of its own. No query leaves a namespace. Skipped (exit 77) when not root or namespaces cannot be made.

    resolver.py MOXEL
"""
import os
import resource
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import ENV, check, finish  # noqa: E402
import netns  # noqa: E402
import peers  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
RECORDS = ["--host-record=two.probe.test,10.1.2.3", "--host-record=two.probe.test,10.1.2.4",
           "--host-record=one.probe.test,10.1.2.5", "--mx-host=probe.test,mail1.probe.test,10",
           "--mx-host=probe.test,mail2.probe.test,20", "--ptr-record=9.9.9.10.in-addr.arpa,ptr.probe.test"]

try:
    ns = netns.Namespace("dns")
except netns.Unavailable as why:
    print(f"skipped: {why}")
    sys.exit(77)
SCRATCH = tempfile.mkdtemp(prefix="moxel-dns-")
try:
    ns.dnsmasq(RECORDS)

    def dig(*words):
        return ns.run(["dig", "+short", "+time=2", "+tries=1", "@127.0.0.1"] + list(words), text=True).stdout.split()

    def moxel(lines, limit_fds=None):
        path = os.path.join(SCRATCH, "case.tcl")
        with open(path, "w", newline="\n") as f:
            f.write("lib moxel_dns\n" + "".join(f'puts "{k}=<[{cmd}]>"\n' for k, cmd in lines))

        def preexec():
            if limit_fds:
                resource.setrlimit(resource.RLIMIT_NOFILE, (limit_fds, limit_fds))
        p = ns.run([MOXEL, path], cwd=SCRATCH, env=ENV, text=True, preexec_fn=preexec)
        out = {}
        for line in p.stdout.splitlines():
            if "=<" in line:
                k, _, v = line.partition("=<")
                out[k] = v[:-1]
        return out, p

    got, p = moxel([("a2", "dns two.probe.test"), ("a1", "dns one.probe.test -list"), ("mx", "dns probe.test -MX"),
                    ("mx_list", "dns probe.test -list -mx"), ("none", "dns nosuch.invalid"), ("none_mx", "dns nosuch.invalid -mx"),
                    ("empty", "dns {}"), ("r3", "rdns 10.1.2.3"), ("r9", "rdns 10.9.9.9"), ("rnone", "rdns 10.200.0.1"),
                    ("rname", "rdns one.probe.test"), ("rlocal", "rdns 127.0.0.1")])
    check(sorted(got.get("a2", "").split()) == sorted(dig("two.probe.test", "A")) == ["10.1.2.3", "10.1.2.4"],
          f"two addresses: {got.get('a2')!r} dig {dig('two.probe.test', 'A')}")
    check(got.get("a1") == "10.1.2.5", f"one address: {got.get('a1')!r}")
    mx_dig = sorted(w.rstrip(".") for w in dig("probe.test", "MX") if not w.isdigit())
    check(sorted(got.get("mx", "").split()) == mx_dig == ["mail1.probe.test", "mail2.probe.test"],
          f"mail exchangers: {got.get('mx')!r} dig {mx_dig}")
    check(got.get("mx_list") == got.get("mx"), f"-list changes nothing: {got.get('mx_list')!r}")
    for k in ("none", "none_mx", "empty", "rnone", "rname"):
        check(got.get(k) == "", f"{k}: {got.get(k)!r}")
    check([got.get("r3")] == [w.rstrip(".") for w in dig("-x", "10.1.2.3")], f"rdns 10.1.2.3: {got.get('r3')!r}")
    check(got.get("r9") == "ptr.probe.test", f"rdns of a PTR record: {got.get('r9')!r}")
    check(got.get("rlocal") == "localhost", f"rdns 127.0.0.1 from /etc/hosts: {got.get('rlocal')!r}")

    # Every resolver handle is closed: 40 lookups under a limit of 16 descriptors all answer.
    got, p = moxel([("n", 'set n 0\nfor {set i 0} {< $i 40} {incr i} { if {[dns one.probe.test] == "10.1.2.5"} { incr n } }\nset n')],
                   limit_fds=16)
    check(got.get("n") == "40", f"lookups under a descriptor limit: {p.stdout!r} {p.stderr!r}")

    # Hostile servers, each alone in a namespace of its own, side by side. UDP has no trickle, no
    # endless line and no close: a silent server, garbage, a flood of datagrams that answer no
    # query and an answer cut in half stand for them; a truncated answer would send the query
    # over TCP, where a server shows every shape. Each lookup ends within the resolver's bound
    # (2 tries of 2 s) with the empty result and holds little.
    def hostile(shape):
        hns = netns.Namespace("dnsh%d" % shapes.index(shape))
        try:
            hns.hostile_dns(shape)
            return shape, peers.run_moxel(MOXEL, 'lib moxel_dns\nputs "A=<[dns probe.test]> MX=<[dns probe.test -mx]> '
                                          'R=<[rdns 10.0.0.9][rdns 10.0.0.8]>"\n', SCRATCH, 90, wrap=hns.command([]))
        finally:
            hns.close()

    shapes = ["silent", "garbage", "flood", "half"] + ["tc:" + s for s in peers.shapes(b"x", b"x")]
    for shape, r in peers.in_parallel([lambda s=s: hostile(s) for s in shapes], workers=10):
        check(r.out.strip() == "A=<> MX=<> R=<>", f"hostile {shape}: {r!r}")
        check(r.seconds < 22, f"hostile {shape} within 22 s (four lookups of 2 tries of 2 s): {r!r}")
        check(r.peak_kib < peers.peak_bound(MOXEL, 48 * 1024), f"hostile {shape} below 48 MiB: {r!r}")
finally:
    ns.close()
    shutil.rmtree(SCRATCH, ignore_errors=True)
finish()
