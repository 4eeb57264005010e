#!/usr/bin/env python3
"""ping and ip_from_host against the kernel's own echo responder on 127.0.0.1, compared with
iputils ping, and in network namespaces this test makes: one whose host ignores echoes (no reply;
a long time-out is not wrapped to a short one), one where unprivileged users may open datagram
ICMP sockets (ping run as nobody), one whose resolver (a dnsmasq of this test) knows no .invalid
name. Namespace cases are skipped, with a message, when not root or namespaces cannot be made.

    echoes.py MOXEL
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import ENV, check, finish  # noqa: E402
import netns  # noqa: E402
import peers  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
SCRATCH = tempfile.mkdtemp(prefix="moxel-ping-")
os.chmod(SCRATCH, 0o755)


def script(text):
    path = os.path.join(SCRATCH, "case.tcl")
    with open(path, "w", newline="\n") as f:
        f.write("lib moxel_ping\n" + text)
    return path


def run(text, ns=None, limit_fds=None, as_nobody=False, timeout=60):
    def preexec():
        if limit_fds:
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit_fds, limit_fds))
    argv = [MOXEL, script(text)]
    if as_nobody:
        # The checkout may lie in a folder nobody cannot enter: nobody runs copies of the program
        # and the plug-in from the scratch folder (lib looks beside the program first).
        for src in (MOXEL, os.path.join(os.path.dirname(MOXEL), "plugins", "moxel_ping.so")):
            shutil.copy(src, os.path.join(SCRATCH, os.path.basename(src)))
            os.chmod(os.path.join(SCRATCH, os.path.basename(src)), 0o755)
        argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                os.path.join(SCRATCH, os.path.basename(MOXEL)), script(text)]
    if ns:
        argv = ns.command(argv)
    return subprocess.run(argv, cwd=SCRATCH, env=ENV, capture_output=True, text=True, timeout=timeout,
                          preexec_fn=preexec)


def iputils(target, ns=None):
    argv = ["ping", "-c1", "-W1", target]
    return subprocess.run(ns.command(argv) if ns else argv, capture_output=True, timeout=30).returncode == 0


namespaces = []
try:
    p = run('puts "<[ping 127.0.0.1]> <[ping localhost 1000 -list]> <[ip_from_host localhost]>"\n')
    if os.geteuid() != 0 and "<> <{}>" in p.stdout:
        print("skipped on this machine: no datagram ICMP socket for this user and not root")
    else:
        check(iputils("127.0.0.1"), "iputils ping answers from 127.0.0.1")
        parts = p.stdout.strip().split("> <")
        check(parts[0] == "<127.0.0.1", f"ping 127.0.0.1: {p.stdout!r}")
        rtt = parts[1].split(" ")
        check(rtt[0] == "127.0.0.1" and len(rtt) == 2 and rtt[1].isdigit(), f"-list: {p.stdout!r}")
        check(parts[2] == "127.0.0.1>", f"ip_from_host localhost: {p.stdout!r}")
        p = run('puts "<[ping 127.0.0.1 500 -list -debug]>"\nputs "<[ping 127.0.0.1 500 -debug -list]>"\n')
        check(p.stdout.count("DEBUG: PingAPI returned:'0' 'IP:127.0.0.1'") == 1, f"-list ends the options: {p.stdout!r}")
        # Every socket is closed: 40 echoes under a limit of 16 descriptors all come back.
        p = run('set n 0\nfor {set i 0} {< $i 40} {incr i} { if {[ping 127.0.0.1 1000] == "127.0.0.1"} { incr n } }\n'
                'puts "replies=$n"\n', limit_fds=16)
        check("replies=40" in p.stdout, f"echoes under a descriptor limit: {p.stdout!r} {p.stderr!r}")

    try:
        quiet = netns.Namespace("ping-quiet")
        namespaces.append(quiet)
        quiet.sysctl("net.ipv4.icmp_echo_ignore_all", "1")
        check(not iputils("127.0.0.1", quiet), "iputils gets no reply where echoes are ignored")
        start = time.monotonic()
        p = run('puts "<[ping 127.0.0.1 300]> <[ping 127.0.0.1 50 -list]>"\n', ns=quiet)
        took = time.monotonic() - start
        check("<> <{}>" in p.stdout, f"no reply: {p.stdout!r}")
        check(0.35 <= took < 5, f"two time-outs of at least 300 and 100 ms took {took:.2f} s")
        # A peer that never answers is the one hostile shape ICMP has (an echo has no stream to
        # trickle, run on or cut): ten unanswered echoes of 200 ms end in time, holding little.
        r = peers.run_moxel(MOXEL, 'lib moxel_ping\nset n 0\nfor {set i 0} {< $i 10} {incr i} '
                            '{ if {[ping 127.0.0.1 200] == ""} { incr n } }\nputs "unanswered=$n"\n', SCRATCH, 60,
                            wrap=quiet.command([]))
        check(r.out.strip() == "unanswered=10" and 2 <= r.seconds < 6, f"ten unanswered echoes: {r!r}")
        check(r.peak_kib < peers.peak_bound(MOXEL, 32 * 1024), f"unanswered echoes below 32 MiB: {r!r}")
        # 65736 read as 16 bits would be 200 ms: the echo must still be waited for after 1.5 s.
        waiting = subprocess.Popen(quiet.command([MOXEL, script('puts "<[ping 127.0.0.1 65736]>"\n')]),
                                   cwd=SCRATCH, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(1.5)
        check(waiting.poll() is None, "a time-out of 65736 ms is not wrapped to a short one")
        waiting.kill()
        waiting.wait()

        open_ns = netns.Namespace("ping-dgram")
        namespaces.append(open_ns)
        open_ns.sysctl("net.ipv4.ping_group_range", "0 2147483647")
        p = run('puts "<[ping 127.0.0.1 2000]>"\n', ns=open_ns, as_nobody=True)
        check("<127.0.0.1>" in p.stdout, f"a datagram ICMP socket as nobody: {p.stdout!r} {p.stderr!r}")

        named = netns.Namespace("ping-dns")
        namespaces.append(named)
        named.dnsmasq(["--host-record=probe.test,127.0.0.1"])
        p = run('puts "<[ping no.such.name.invalid 500]> <[ip_from_host no.such.name.invalid]>"\n'
                'puts "<[ping probe.test 2000]> <[ip_from_host probe.test]>"\n', ns=named)
        check("<> <>" in p.stdout, f"a name that does not resolve: {p.stdout!r}")
        check("<127.0.0.1> <127.0.0.1>" in p.stdout, f"a name the namespace's resolver knows: {p.stdout!r}")

        # A resolver that truncates its answer and then says nothing over TCP: the name does not
        # resolve within the resolver's bound (2 tries of 2 s a lookup), the second time too.
        hostile = netns.Namespace("ping-tc")
        namespaces.append(hostile)
        hostile.hostile_dns("tc:silent")
        r = peers.run_moxel(MOXEL, 'lib moxel_ping\nputs "<[ping probe.test 200]> <[ip_from_host probe.test]> '
                            '<[ip_from_host probe.test]>"\n', SCRATCH, 60, wrap=hostile.command([]))
        check(r.out.strip() == "<> <> <>" and r.seconds < 16, f"a truncating resolver: {r!r}")
    except netns.Unavailable as why:
        print(f"namespace cases skipped: {why}")
finally:
    for ns in namespaces:
        ns.close()
    shutil.rmtree(SCRATCH, ignore_errors=True)
finish()
