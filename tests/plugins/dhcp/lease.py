#!/usr/bin/env python3
"""dhcp between two namespaces this test makes: dnsmasq serves DHCP on one end of a veth pair,
the system's DHCP client (dhclient) runs on the other through dhcp renew and release. Lease start
and end are checked against the lease file, the enabled state and the address against `ip addr`.
The lease folder is a private bind mount, so the machine's own lease files are not touched.
Skips (77) without root, namespaces, dnsmasq or dhclient.

    lease.py MOXEL
"""
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
import netns  # noqa: E402
from moxeltest import check, finish, write  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
LEASES = "/var/lib/dhcp"


def private_leases(folder):
    """preexec: a mount namespace of the child's own with folder over the lease folder."""
    def enter():
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.unshare(0x00020000) != 0:
            os._exit(90)
        libc.mount(None, b"/", None, 0x4000 | 0x40000, None)  # MS_REC | MS_PRIVATE
        if libc.mount(folder.encode(), LEASES.encode(), None, 0x1000, None) != 0:  # MS_BIND
            os._exit(91)
    return enter


def ole(epoch):
    return "%f" % (25569 + epoch / 86400.0)


def main():
    if not shutil.which("dnsmasq") or not os.path.exists("/sbin/dhclient") or not os.path.isdir(LEASES):
        print("skipped: dnsmasq or dhclient (isc-dhcp-client) missing")
        sys.exit(77)
    work = tempfile.mkdtemp()
    spaces, server = [], None
    try:
        try:
            srv = netns.Namespace("dhcp-s")
            spaces.append(srv)
            cli = netns.Namespace("dhcp-c")
            spaces.append(cli)
        except netns.Unavailable as why:
            print("skipped: %s" % why)
            sys.exit(77)
        cli.resolver("")  # dhclient-script writes the namespace's resolv.conf, not the machine's
        srv.run(["ip", "link", "add", "vs", "type", "veth", "peer", "name", "vc", "netns", cli.name], check=True)
        srv.run(["ip", "addr", "add", "10.78.0.1/24", "dev", "vs"], check=True)
        srv.run(["ip", "link", "set", "vs", "up"], check=True)
        cli.run(["ip", "link", "set", "vc", "up"], check=True)
        server = subprocess.Popen(srv.command([
            "dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--port=0",
            "--interface=vs", "--bind-interfaces", "--dhcp-range=10.78.0.50,10.78.0.60,1h", "--pid-file=",
            "--user=root", "--dhcp-leasefile=" + os.path.join(work, "dnsmasq.leases")]),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        leases = os.path.join(work, "leases")
        os.mkdir(leases)
        index = cli.run(["cat", "/sys/class/net/vc/ifindex"], text=True).stdout.strip()
        env = dict(os.environ, TZ="UTC")
        env.pop("CLICOLOR_FORCE", None)
        script = os.path.join(work, "case.tcl")

        def moxel(body):
            write(script, ("lib moxel_dhcp\n" + body).encode())
            return subprocess.run(cli.command([MOXEL, script]), capture_output=True, text=True, cwd=work, env=env,
                                  timeout=120, preexec_fn=private_leases(leases))

        def address():
            out = cli.run(["ip", "-4", "addr", "show", "dev", "vc"], text=True).stdout
            m = re.search(r"inet (10\.78\.0\.\d+)/", out)
            return m.group(1) if m else None

        time.sleep(0.5)
        p = moxel('puts "renew=[dhcp renew %s -verbose]"\n' % index)
        check("renew=1" in p.stdout, "renew: %r %r" % (p.stdout, p.stderr))
        got = address()
        check(got is not None, "ip addr shows the leased address")

        text = open(os.path.join(leases, "dhclient.leases")).read() if os.path.exists(
            os.path.join(leases, "dhclient.leases")) else ""
        expire = re.findall(r"expire \d (\d+/\d+/\d+ \d+:\d+:\d+);", text)
        lease_time = re.findall(r"option dhcp-lease-time (\d+);", text)
        check(expire and lease_time, "the lease file holds the lease: %r" % text)
        if expire and lease_time:
            end = int(time.mktime(time.strptime(expire[-1], "%Y/%m/%d %H:%M:%S"))) - time.timezone
            start = end - int(lease_time[-1])
            script_text = "".join('puts "p%d=[catch {set r [dhcp enabled %d]}] $r"\n' % (i, i) for i in range(3))
            script_text += "".join('set r -\nputs "s%d=[catch {set r [dhcp start %d]}] $r"\n'
                                   'set r -\nputs "e%d=[catch {set r [dhcp end %d]}] $r"\n' % (i, i, i, i)
                                   for i in range(3))
            p = moxel(script_text)
            got_lines = dict(line.split("=", 1) for line in p.stdout.splitlines() if "=" in line)
            positions = [i for i in range(3) if got_lines.get("p%d" % i) == "0 1"]
            check(len(positions) == 1, "one adapter has DHCP enabled: %r" % p.stdout)
            if positions:
                i = positions[0]
                check(got_lines.get("s%d" % i) == "0 " + ole(start), "start %r vs %s" % (got_lines.get("s%d" % i), ole(start)))
                check(got_lines.get("e%d" % i) == "0 " + ole(end), "end %r vs %s" % (got_lines.get("e%d" % i), ole(end)))
            # An absent adapter: 0 with a failing code (the result of the catch is not set).
            check(got_lines.get("s2") == "1 -" and got_lines.get("e2") == "1 -", "absent adapter: %r" % p.stdout)

        p = moxel('puts "release=[dhcp release %s]"\n' % index)
        check("release=1" in p.stdout, "release: %r" % p.stdout)
        check(address() is None, "ip addr shows no leased address after the release")

        p = moxel('puts "unknown=[dhcp renew 9999 -verbose]"\nputs [catch {dhcp release}]\nputs [catch {dhcp frob 1}]\n'
                  'puts [catch {dhcp}]\n')
        check(p.stdout.splitlines()[:5] == ["dhcp renew: Error code 7", "unknown=0", "1", "1",
                                            "dhcp : Syntax is: dhcp value"], "failures: %r" % p.stdout)
    finally:
        if server:
            server.terminate()
            server.wait()
        for ns in spaces:
            ns.close()
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
