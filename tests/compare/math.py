#!/usr/bin/env python3
"""Checks the math and cast commands against Python on generated cases.

Usage: math.py MOXEL

One script prints one result per line; each is compared with what Python computes for the same
case: the casts with ctypes' fixed-width integers, fmod with math.fmod, fib with big integers,
median with statistics.median_low (the lower middle of an even count), mean with a plain sum,
round against exact decimal rounding (half away from zero) of values that binary holds exactly,
and vfract with Fraction.limit_denominator. The cases come from a fixed seed, so a run is
repeatable.
"""
import ctypes
import decimal
import math
import os
import random
import statistics
import sys
import tempfile
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402

rng = random.Random(20240611)
cases = []  # (command, expected)


def add(command, expected):
    cases.append((command, expected))


# ---- casts -----------------------------------------------------------------------------------
CASTS = [
    ("char", lambda v: ctypes.c_int8(v).value),
    ("uchar", lambda v: ctypes.c_uint8(v).value),
    ("short", lambda v: ctypes.c_int16(v).value),
    ("ushort", lambda v: ctypes.c_uint16(v).value),
    ("long", lambda v: ctypes.c_int32(v).value),
    ("ulong", lambda v: ctypes.c_uint32(v).value),
    ("int", lambda v: ctypes.c_int64(v).value),
    ("wide", lambda v: ctypes.c_int64(v).value),
    ("signed", lambda v: ctypes.c_int64(v).value),
    ("uint", lambda v: ctypes.c_uint64(v).value),
    ("unsigned", lambda v: ctypes.c_uint64(v).value),
]
values = [0, 1, -1, 127, 128, 255, 256, 32767, 32768, 65535, 65536, 2**31 - 1, 2**31, 2**32 - 1, 2**32,
          2**63 - 1, -2**63]
values += [rng.randrange(-2**63, 2**63) for _ in range(40)]
values += [rng.randrange(-70000, 70000) for _ in range(20)]
for v in values:
    for word, convert in CASTS:
        add("%s %d" % (word, v), str(convert(v)))
# Decimal texts past 64 bits wrap modulo 2^64 as they are read.
for _ in range(10):
    v = rng.randrange(2**64, 2**70)
    add("uint %d" % v, str(v % 2**64))
    add("ushort -%d" % v, str(ctypes.c_uint16(-(v % 2**64)).value))

# ---- fmod ------------------------------------------------------------------------------------
for _ in range(60):
    a = rng.choice([1, -1]) * rng.randrange(0, 10**6) / rng.choice([1, 4, 8, 1000])
    b = rng.choice([1, -1]) * rng.randrange(1, 10**4) / rng.choice([1, 2, 16, 100])
    add("fmod %r %r" % (a, b), "%f" % math.fmod(a, b))

# ---- fib -------------------------------------------------------------------------------------
fibs = [0, 1]
while len(fibs) < 94:
    fibs.append(fibs[-1] + fibs[-2])
for n in range(-3, 94):
    add("fib %d" % n, str(fibs[max(n, 0)]))

# ---- median, mean ------------------------------------------------------------------------------
for _ in range(40):
    xs = [rng.randrange(0, 10000) / 1000 for _ in range(rng.randrange(1, 9))]
    words = " ".join(repr(x) for x in xs)
    add("median %s" % words, "%.15f" % statistics.median_low(xs))
    total = 0.0
    for x in xs:
        total += x
    add("mean %s" % words, "%.15f" % (total / len(xs)))


# ---- round -----------------------------------------------------------------------------------
def half_away(x, places):
    q = decimal.Decimal(1).scaleb(-places)
    return str(decimal.Decimal(x).quantize(q, rounding=decimal.ROUND_HALF_UP))


for _ in range(60):
    x = rng.choice([1, -1]) * rng.randrange(0, 2**20) / 16  # exact in binary, ties included
    places = rng.randrange(0, 5)
    add("round %r %d" % (x, places), half_away(x, places))


# ---- vfract ----------------------------------------------------------------------------------
def round_like_moxel(value, places):
    # The library's Round: scale, split, carry a half away from zero.
    if value == 0:
        return value
    m = 1.0 if places < 1 else math.pow(10.0, places)
    fp, ip = math.modf(value * m)
    if value >= 0:
        if fp >= 0.5:
            ip += 1.0
    elif fp <= -0.5:
        ip -= 1.0
    return ip / m


def vfract(text, digits):
    x = abs(float(text))
    r = round_like_moxel(math.modf(x)[0], digits)
    if r <= 0 or r >= 1:
        return ""
    f = Fraction(r).limit_denominator(10000)
    if f.denominator >= 2 and f.numerator / f.denominator == r:
        return "%d/%d" % (f.numerator, f.denominator)
    return text


for _ in range(60):
    q = rng.randrange(2, 10001)
    p = rng.randrange(1, q)
    whole = rng.randrange(0, 5)
    digits = rng.choice([3, 6, 9, 12, 15])
    text = "%.*f" % (digits + rng.randrange(0, 3), whole + p / q)
    add("vfract %s %d" % (text, digits), vfract(text, digits))
# Few digits: the rounded fraction nearly always has a small denominator (0.14 is 7/50).
for _ in range(60):
    q = rng.randrange(2, 65)
    p = rng.randrange(1, q)
    sign = rng.choice(["", "-"])
    digits = rng.randrange(1, 5)
    text = "%s%.8f" % (sign, rng.randrange(0, 5) + p / q)
    option = rng.choice(["", " -float"])
    want = vfract(text, digits)
    if option and "/" in want:
        want = want.replace("/", ".0/") + ".0"
    add("vfract %s %d%s" % (text, digits, option), want)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = sys.argv[1]
    script = "".join("puts [%s]\n" % command for command, _ in cases)
    with tempfile.TemporaryDirectory(prefix="moxel-math-") as tmp:
        run = run_script(moxel, script, tmp, "cases.tcl", timeout=120, text=True)
    got = run.stdout.split("\n")
    failures = 0
    for i, (command, expected) in enumerate(cases):
        actual = got[i] if i < len(got) else "<missing>"
        if actual != expected:
            failures += 1
            print("FAIL: %s\n  moxel:  %s\n  python: %s" % (command, actual, expected))
    if run.returncode != 0:
        print("moxel exited with %d: %s" % (run.returncode, run.stderr.strip()))
        failures += 1
    print("%d cases, %d failures" % (len(cases), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
