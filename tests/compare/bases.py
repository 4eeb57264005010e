#!/usr/bin/env python3
"""Checks moxel's number-base, address and encoding commands against Python and base64.

Usage: bases.py MOXEL

Values come from a fixed seed. The oracles: Python's int(text, base) and its hexadecimal, octal
and binary forms of the 64-bit pattern; ipaddress for ip_to_long and long_to_ip; Python's digit
grouping for comma; and for encrypt with an empty password (plain Base64) the system's
`base64 -d`. Prefixed literals stand in double quotes so that the script's radix pass leaves them
to the command. All cases run in one script; each prints one line.
"""
import base64
import ipaddress
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402

MASK64 = (1 << 64) - 1


def signed64(v):
    v &= MASK64
    return v - (1 << 64) if v >> 63 else v


def sign_widen32(v):
    v &= 0xFFFFFFFF
    return (v - (1 << 32) if v >> 31 else v) & MASK64


def to_base(v, base):
    digits = "0123456789abcdef"
    out = ""
    while True:
        out = digits[v % base] + out
        v //= base
        if v == 0:
            return out


def cases(rng):
    out = []
    for _ in range(60):
        v = rng.choice([rng.randint(-(1 << 63), (1 << 63) - 1), rng.randint(-1000, 1000), rng.randint(0, 1 << 40)])
        u = v & MASK64
        out.append(("inttohex %d" % v, "0x%x" % u))
        out.append(("inttohex %d -full -noprefix" % v, "%016x" % u))
        out.append(("inttobin %d" % v, "0b" + bin(u)[2:]))
        out.append(("inttobin %d -full" % v, "0b" + bin(u)[2:].zfill(64)))
        base = rng.randint(2, 16)
        out.append(("baseconv %d %d" % (v, base), to_base(u, base)))
        out.append(("baseconv %d %d -ucase" % (v, base), to_base(u, base).upper()))
        out.append(("convbase %s %d" % (to_base(u, base), base), str(signed64(int(to_base(u, base), base)))))
        out.append(("bintoint %s" % bin(u)[2:], str(int(bin(u)[2:], 2))))
        out.append(("octtoint %s" % oct(u)[2:], str(signed64(int(oct(u)[2:], 8)))))
        h = rng.randint(0, 0xFFFFFFFF)
        out.append(('inttohex "0x%X"' % h, "0x%x" % sign_widen32(h)))
        out.append(('inttobin "0b%s" -noprefix' % bin(h)[2:], bin(sign_widen32(h))[2:]))
        out.append(('inttohex "0o%o"' % h, "0x%x" % sign_widen32(h)))
        address = ipaddress.IPv4Address(rng.randint(0, 0xFFFFFFFF))
        out.append(("ip_to_long %s" % address, str(int(address))))
        n = rng.choice([rng.randint(0, 0xFFFFFFFF), rng.randint(-(1 << 40), 1 << 40)])
        out.append(("long_to_ip %d" % n, str(ipaddress.IPv4Address(n % (1 << 32)))))
        c = rng.randint(-(10 ** 15), 10 ** 15)
        out.append(("comma %d" % c, "{:,}".format(c)))
    out.append(("inttooct 8", "0o10"))  # followed by its line feed
    return out


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = os.path.abspath(sys.argv[1])
    rng = random.Random(4145)
    table = cases(rng)
    # Characters the script text reads as they are (no quotes, braces, brackets, parentheses, $
    # or backslash).
    plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-_:;!?=+*/%&<>@~^|'"
    texts = ["abc", "Hello, World!", "".join(rng.choice(plain) for _ in range(200))]
    failures = 0
    # Outside double quotes: a quoted literal inside stays the command's.
    script = "".join("puts <[%s]>\n" % command for command, _ in table)
    script += "".join('puts <[encrypt "%s" {}]>\n' % text for text in texts)
    with tempfile.TemporaryDirectory(prefix="moxel-bases-") as workdir:
        p = run_script(moxel, script, workdir, "bases.tcl", timeout=60)
    lines = p.stdout.decode("latin-1").split("\n")
    if p.returncode != 0:
        print("moxel ended with code %d: %s" % (p.returncode, p.stderr.decode("latin-1")[:500]))
        failures += 1
    i = 0
    for command, expect in table:
        got = lines[i] if i < len(lines) else None
        i += 1
        if command.startswith("inttooct"):
            # The line feed of the result shows as a line of its own.
            got = (got or "") + "|" + (lines[i] if i < len(lines) else "")
            i += 1
            expect = "<%s|>" % expect
        else:
            expect = "<%s>" % expect
        if got != expect:
            failures += 1
            print("FAIL  %s: moxel %r, want %r" % (command, got, expect))
    b64 = shutil.which("base64")
    for text in texts:
        got = lines[i][1:-1] if i < len(lines) else ""
        i += 1
        if got != base64.b64encode(text.encode("latin-1")).decode():
            failures += 1
            print("FAIL  encrypt %r {}: moxel %r" % (text, got))
        elif b64:
            decoded = subprocess.run([b64, "-d"], input=got.encode(), capture_output=True).stdout
            if decoded != text.encode("latin-1"):
                failures += 1
                print("FAIL  base64 -d of encrypt %r {}: %r" % (text, decoded))
    print("%d of %d cases differ" % (failures, len(table) + len(texts)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
