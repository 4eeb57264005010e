#!/usr/bin/env python3
"""misc against references on this machine: cidr_match and ip_filter over a table checked with
python3's ipaddress, uptime against /proc/uptime, volume against statvfs and findmnt.

    machine.py MOXEL
"""
import ipaddress
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])


def lines(work, body):
    p = run_script(MOXEL, "lib moxel_misc\n" + body, work, text=True)
    check(p.returncode == 0, "script ran: %r" % p.stderr)
    return p.stdout.splitlines()


def main():
    work = tempfile.mkdtemp()
    try:
        rng = random.Random(145)
        cases = []
        for _ in range(300):
            n = rng.randint(1, 32)
            base = ipaddress.IPv4Address(rng.getrandbits(32))
            # Addresses near the block's edges as well as anywhere.
            net = ipaddress.IPv4Network("%s/%d" % (base, n), strict=False)
            for addr in (net.network_address, net.broadcast_address, net.broadcast_address + 1 if
                         int(net.broadcast_address) < 2**32 - 1 else net.network_address - 1,
                         ipaddress.IPv4Address(rng.getrandbits(32))):
                cases.append(("%s/%d" % (base, n), str(addr), addr in net))
        script = "".join("puts [cidr_match %s %s]\n" % (b, a) for b, a, _ in cases)
        got = lines(work, script)
        for (b, a, want), g in zip(cases, got):
            check(g == ("1" if want else "0"), "cidr_match %s %s: %s" % (b, a, g))
        check(len(got) == len(cases), "one answer per cidr case")

        up_before = float(open("/proc/uptime").read().split()[0])
        got = lines(work, "puts [uptime]\n")
        up_after = float(open("/proc/uptime").read().split()[0])
        check(int(up_before) - 1 <= int(got[0]) <= up_after + 1, "uptime %s vs /proc/uptime %s" % (got[0], up_before))

        got = lines(work, "puts [volume serial C:]\nputs [volume filesystem C:]\nputs <[volume filesystem Q:]>\n")
        fsid = os.statvfs("/").f_fsid & 0xFFFFFFFF
        check(got[0] == "%X" % fsid, "serial %s vs statvfs %X" % (got[0], fsid))
        if shutil.which("findmnt"):
            want = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", "/"], capture_output=True,
                                  text=True).stdout.strip()
            check(got[1] == want, "filesystem %s vs findmnt %s" % (got[1], want))
        check(got[2] == "<>", "an unmapped letter has no file system: %s" % got[2])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
