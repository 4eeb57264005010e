#!/usr/bin/env python3
"""Every arithmetic and bitwise operator of `big` (moxel_bignum) against Python's integers, run
through the real moxel program.

usage: big_vs_python.py MOXEL table|random

table: every operator over a fixed table of operands at the edges (zero, signs, powers of the
base and of two, long values); random: operands of up to a few hundred digits drawn with a fixed
seed. Where the plug-in's rules differ from Python's operators the reference below says so:
division truncates toward zero and the remainder takes the dividend's sign, fmod is the remainder
of the magnitudes, div2 and div10 truncate toward zero, ~ of a value that is not negative flips
the bits of its own binary text.
"""
import math
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import run_script  # noqa: E402

if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)

MAX_DIGITS = 6499


def tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def tmod(a, b):
    return a - b * tdiv(a, b)


def decimals(a, b):
    q, r = divmod(abs(a), abs(b))
    f = r * 10**18 // abs(b)
    negative = (a < 0) != (b < 0) and (q or f)
    return ("-" if negative else "") + f"{q}.{f:018d}"


def bit_not(x):
    if x < 0:
        return -x - 1
    return (1 << max(x.bit_length(), 1)) - 1 - x


def mask(x, w):
    return x & ((1 << w) - 1) if w >= 1 else x


def fib(n):
    a, b = 0, 1
    for _ in range(n):
        a, b = b, a + b
    return a


def flag(x):
    return 1 if x else 0


# Binary operators: the reference, and which second operands they take.
BINARY = {
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "*": lambda a, b: a * b,
    "/": tdiv,
    "%": tmod,
    "==": lambda a, b: flag(a == b),
    "!=": lambda a, b: flag(a != b),
    ">": lambda a, b: flag(a > b),
    "<": lambda a, b: flag(a < b),
    ">=": lambda a, b: flag(a >= b),
    "<=": lambda a, b: flag(a <= b),
    "&&": lambda a, b: flag(a and b),
    "||": lambda a, b: flag(a or b),
    "&": lambda a, b: a & b,
    "|": lambda a, b: a | b,
    "^": lambda a, b: a ^ b,
    "max": max,
    "min": min,
    "fdiv": decimals,
    # A smaller dividend of the divisor's sign is its own remainder.
    "fmod": lambda a, b: a if a and (a < 0) == (b < 0) and abs(a) < abs(b) else abs(a) % abs(b),
}
DIVIDING = {"/", "%", "fdiv", "fmod", "/="}
ASSIGNING = {
    "+=": lambda a, b: a + b,
    "-=": lambda a, b: a - b,
    "*=": lambda a, b: a * b,
    "/=": tdiv,
    "^=": lambda a, b: a ^ b,
    "&=": lambda a, b: a & b,
    "|=": lambda a, b: a | b,
}
UNARY = {
    "++": lambda v: v + 1,
    "--": lambda v: v - 1,
    "div2": lambda v: tdiv(v, 2),
    "div10": lambda v: tdiv(v, 10),
    "abs": abs,
    "is_even": lambda v: flag(v % 2 == 0),
    "sqrt": lambda v: math.isqrt(v) if v >= 0 else None,
    "~": bit_not,
    "!": lambda v: flag(v == 0),
    "inttobin": lambda v: "0b" + bin(v)[2:] if v >= 0 else None,
}


def fits(value):
    return not isinstance(value, int) or len(str(abs(value))) <= MAX_DIGITS


class Cases:
    def __init__(self):
        self.lines = []  # (script line, expected output line)

    def add(self, line, expected):
        if expected is None or not fits(expected):
            return
        self.lines.append((line, str(expected)))

    def binary(self, op, a, b):
        if op in DIVIDING and b == 0:
            return
        self.add(f"puts [big {op} {a} {b}]", BINARY[op](a, b))

    def assign(self, op, a, b):
        if op in DIVIDING and b == 0:
            return
        r = ASSIGNING[op](a, b)
        if fits(r):
            self.add(f"set v {a}; puts \"[big {op} v {b}] $v\"", f"{r} {r}")

    def width(self, op, a, b, w):
        if op in ("&", "|"):
            r = (mask(a, w) & mask(b, w)) if op == "&" else (mask(a, w) | mask(b, w))
            self.add(f"puts [big {op} {a} {b} {w}]", r)
            self.add(f"set v {a}; puts [big {op}= v {b} {w}]", r)
        elif op == "<<":
            self.add(f"puts [big << {a} {b} {w}]", mask(a << b, w))
        else:
            self.add(f"puts [big >> {a} {b} {w}]", mask(a >> b, w))

    def shift(self, a, n):
        self.add(f"puts [big << {a} {n}]", a << n)
        self.add(f"puts [big >> {a} {n}]", a >> n)

    def power(self, a, e):
        self.add(f"puts [big ** {a} {e}]", a**e)
        self.add(f"puts [big pow {a} {e}]", a**e)

    def unary(self, op, v):
        self.add(f"puts [big {op} {v}]", UNARY[op](v))

    def mean(self, values):
        self.add("puts [big mean " + " ".join(map(str, values)) + "]", decimals(sum(values), len(values)))

    def counts(self, n):
        """The operators that take a count: pow2, fib, fact, and the binary text of the value."""
        self.add(f"puts [big pow2 {n}]", 2**n)
        if n < 30001:
            self.add(f"puts [big fib {n}]", fib(n))
        if n < 1001:
            self.add(f"puts [big fact {n}]", math.factorial(n))

    def binary_text(self, v):
        if v >= 0:
            b = bin(v)[2:]
            self.add(f"puts [big bintoint {b}]", v)
            # The script's radix pass would read a literal 0b... as a number before big sees it.
            self.add(f"set t 0; append t b{b}; puts [big bintoint $t]", v)
            self.add(f"puts [big inttobin {v} -noprefix]", b)


def all_operators(cases, a, b):
    for op in BINARY:
        cases.binary(op, a, b)
    for op in ASSIGNING:
        cases.assign(op, a, b)


TABLE = [0, 1, -1, 2, -2, 7, -7, 10, -10, 99999, 50000, 10**9 - 1, 10**9, -(10**9), 10**9 + 1, 2**32 - 1,
         2**32, -(2**32), 2**64 + 1, -(2**63), 10**18, -(10**18) + 1, 999999998500000000000000002,
         123456789012345678901234567890, -98765432109876543210, 10**100 - 1, 2**300, -(3**200),
         500000000999999999999999999000000001, 10**250 + 7]


def table_cases():
    cases = Cases()
    for a in TABLE:
        for b in TABLE:
            all_operators(cases, a, b)
        for op in UNARY:
            cases.unary(op, a)
        for e in (0, 1, 2, 3, 7, 20):
            cases.power(a, e)
        for n in (0, 1, 7, 31, 32, 33, 64, 100):
            cases.shift(a, n)
        for w in (1, 4, 8, 32, 33, 64):
            for b in (0, -1, 12345, -(2**40)):
                cases.width("&", a, b, w)
                cases.width("|", a, b, w)
            cases.width("<<", a, 3, w)
            cases.width(">>", a, 3, w)
        cases.binary_text(a)
        cases.mean([a, 1])
        cases.mean([a, -a, 3])
    for n in (0, 1, 2, 10, 63, 64, 100, 512, 513, 600, 1000, 1001, 5000, 21589):
        cases.counts(n)
    # fib and fact at their limits, and the square root of the largest value.
    cases.counts(30000)
    cases.add("puts [big fact 1000]", math.factorial(1000))
    cases.unary("sqrt", 10**MAX_DIGITS - 1)
    return cases


def random_value(gen, digits):
    text = "".join(gen.choice("0123456789" if gen.random() < 0.8 else "09") for _ in range(digits))
    value = int(text)
    return -value if gen.random() < 0.5 else value


def random_cases():
    gen = random.Random(20191206)
    cases = Cases()
    for _ in range(250):
        a = random_value(gen, gen.randint(1, 400))
        b = random_value(gen, gen.randint(1, 300))
        all_operators(cases, a, b)
        all_operators(cases, b, a)
        for op in UNARY:
            cases.unary(op, a)
        cases.power(random_value(gen, gen.randint(1, 30)), gen.randint(0, 60))
        cases.shift(a, gen.randint(0, 2000))
        w = gen.randint(1, 1500)
        cases.width("&", a, b, w)
        cases.width("|", a, b, w)
        cases.width("<<", a, gen.randint(0, 500), w)
        cases.width(">>", a, gen.randint(0, 500), w)
        cases.binary_text(abs(a))
        cases.mean([random_value(gen, gen.randint(1, 200)) for _ in range(gen.randint(2, 7))])
        cases.counts(gen.randint(0, 3000))
    return cases


def main():
    moxel, mode = os.path.abspath(sys.argv[1]), sys.argv[2]
    cases = table_cases() if mode == "table" else random_cases()
    # Each case prints one line beginning with "=" (puts becomes puts "=..."), or "=<error>" when
    # it fails; the messages a failing case prints begin otherwise.
    script = "lib moxel_bignum\n" + "".join(
        "if {[catch {" + line.replace('puts [', 'puts "=[').replace('puts "[', 'puts "=[') +
        ('"' if line.endswith("]") else "") + "}]} {puts =<error>}\n" for line, _ in cases.lines)
    with tempfile.TemporaryDirectory(prefix="moxel-bignum-") as work:
        p = run_script(moxel, script, work, "oracle.tcl", timeout=600)
    got = [line[1:] for line in p.stdout.decode("latin-1").split("\n") if line.startswith("=")]
    failures = 0
    for i, (line, want) in enumerate(cases.lines):
        have = got[i] if i < len(got) else "<missing>"
        if have != want:
            failures += 1
            if failures <= 10:
                print(f"FAIL: {line[:300]}\n  want {want[:300]}\n  got  {have[:300]}")
    if p.returncode != 0:
        print(f"FAIL: exit {p.returncode}: {p.stderr.decode('latin-1')[:500]}")
        failures += 1
    print(f"{len(cases.lines)} cases, {failures} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
