#!/usr/bin/env python3
"""Checks moxel's `format` against Python's % formatting on generated specifiers.

Usage: format.py MOXEL

Cases are drawn from a fixed seed: flags (- + 0), widths, precisions, the size marks and the
letters d i u o x X c s f e g over values of every size. Where the dialect differs from C on
purpose, the expected text is adjusted before the comparison:
- integers without a 64-bit mark are 32-bit (values wrap; u, o, x, X show the 32-bit pattern);
- as in C, a precision makes an integer ignore the 0 flag, and precision 0 shows the value 0 as
  no digits (Python keeps both);
- exponents have three digits (the double formatter's form, "1.5e+005");
- a real whose digits stand close to a rounding tie at the cut is left out: the double formatter
  rounds the 17-digit decimal form half up, C rounds the exact binary value.
All cases run in one script; each prints one line.
"""
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402

MASK32 = (1 << 32) - 1
MASK64 = (1 << 64) - 1


def wrap32(v):
    v &= MASK32
    return v - (1 << 32) if v >> 31 else v


def wrap64(v):
    v &= MASK64
    return v - (1 << 64) if v >> 63 else v


def three_digit_exponent(text):
    return re.sub(r"e([+-])(\d\d)(?!\d)", r"e\g<1>0\2", text)


def pad_to(text, width, flags):
    if width is None or len(text) >= width:
        return text
    if "-" in flags:
        return text.ljust(width)
    if "0" in flags:
        sign = text[0] if text[:1] in "+-" else ""
        return sign + text[len(sign):].rjust(width - len(sign), "0")
    return text.rjust(width)


def c_integer(flags, width, precision, letter, value):
    """What C's printf gives for an integer where it differs from Python's %."""
    if precision is not None:
        flags = flags.replace("0", "")
        if precision == 0 and value == 0:
            return pad_to("+" if "+" in flags and letter in "di" else "", width, flags)
    conv = "%" + flags + ("" if width is None else str(width)) + ("" if precision is None else "." + str(precision))
    return (conv + letter) % value


def near_tie(value, letter, precision):
    """True when the digit after the cut is a 4 or a 5 in the 17-digit form (a tie may round
    differently from the exact value)."""
    if value == 0:
        return False
    mantissa, exponent = ("%.16e" % abs(value)).split("e")
    digits = mantissa.replace(".", "")
    p = 6 if precision is None else precision
    if letter == "f":
        keep = int(exponent) + 1 + p
    elif letter == "e":
        keep = p + 1
    else:
        keep = p if p > 0 else 1
    return 0 <= keep < len(digits) and digits[keep] in "45"


def make_case(rng):
    letter = rng.choice("diuoxXcsfeg" + "ddxxffs")
    flags = ""
    for flag in "-+0":
        if rng.random() < 0.3:
            flags += flag
    if letter in "uoxX":
        flags = flags.replace("+", "")  # C ignores "+" for unsigned letters; Python does not
    width = rng.choice([None, None, 0, 1, 3, 8, 12, 25])
    precision = None if letter == "c" else rng.choice([None, None, 0, 1, 2, 5, 9])
    wide = letter in "diuoxX" and rng.random() < 0.3
    mark = rng.choice(["ll", "I64", "LL"]) if wide else ("l" if rng.random() < 0.1 else "")
    conv = "%" + flags + ("" if width is None else str(width))
    conv += "" if precision is None else "." + str(precision)
    conv += mark + letter
    py_spec = "%" + flags + ("" if width is None else str(width)) + ("" if precision is None else "." + str(precision))
    if letter in "di":
        value = rng.choice([rng.randint(-1000, 1000), rng.randint(-(1 << 40), 1 << 40),
                            rng.randint(-(1 << 63), (1 << 63) - 1), 0, -1])
        expect = c_integer(flags, width, precision, "d", wrap64(value) if wide else wrap32(value))
        arg = str(value) if -(1 << 63) <= value < (1 << 63) else None
    elif letter in "uoxX":
        value = rng.choice([rng.randint(0, 5000), rng.randint(-(1 << 31), (1 << 31) - 1),
                            rng.randint(-(1 << 63), (1 << 63) - 1)])
        pattern = value & (MASK64 if wide else MASK32)
        expect = c_integer(flags, width, precision, "d" if letter == "u" else letter, pattern)
        arg = str(value)
    elif letter == "c":
        value = rng.randint(33, 126)
        if value in (34, 36, 91, 92, 93, 123, 125):  # characters the script text would treat
            value = 65
        expect = (py_spec + "c") % value
        arg = str(value)
    elif letter == "s":
        value = "".join(rng.choice("abcdefgh xyz") for _ in range(rng.randint(0, 15)))
        expect = (py_spec + "s") % value
        arg = value
    else:
        value = rng.choice([rng.uniform(-1000, 1000), rng.uniform(-1e7, 1e7), rng.uniform(-1, 1) * 1e-3,
                            float(rng.randint(-99999, 99999)), rng.uniform(0, 1) * 10 ** rng.randint(-8, 20)])
        value = float("%.12g" % value)
        if near_tie(value, letter, precision):
            return None
        # The exponent gets its third digit before the width applies.
        body = ("%" + flags.replace("0", "").replace("-", "") + ("" if precision is None else "." + str(precision))
                + letter) % value
        expect = pad_to(three_digit_exponent(body), width, flags)
        arg = repr(value)
        if "e" in arg or "inf" in arg or "nan" in arg:
            arg = "%.17f" % value if abs(value) < 1e17 else None
            if arg is None:
                return None
            if float(arg) != value:
                return None
    if arg is None:
        return None
    return conv, arg, expect


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = os.path.abspath(sys.argv[1])
    rng = random.Random(20240601)
    cases = []
    while len(cases) < 600:
        case = make_case(rng)
        if case:
            cases.append(case)
    # A few fixed forms that the generator does not reach.
    cases += [("%5.2f", "3.14159", " 3.14"), ("%-4s", "ab", "ab  "), ("%x", "255", "ff"), ("%c", "65", "A"),
              ("%+d", "5", "+5"), ("%I64d", "5000000000", "5000000000"), ("%d", "5000000000", "705032704"),
              ("%e", "0", "0.000000e+000"), ("%g", "1e6", "1e+006"), ("%.0f", "2.5", "3"), ("%.2f", "0.125", "0.13")]
    script = "".join('puts "<[format "%s" "%s"]>"\n' % (conv, arg) for conv, arg, _ in cases)
    with tempfile.TemporaryDirectory(prefix="moxel-format-") as workdir:
        p = run_script(moxel, script, workdir, "format.tcl", timeout=60)
    lines = p.stdout.decode("latin-1").split("\n")
    failures = 0
    if p.returncode != 0:
        print("moxel ended with code %d: %s" % (p.returncode, p.stderr.decode("latin-1")[:500]))
        failures += 1
    for i, (conv, arg, expect) in enumerate(cases):
        got = lines[i] if i < len(lines) else None
        if got != "<%s>" % expect:
            failures += 1
            print("FAIL  format %s %s: moxel %r, want %r" % (conv, arg, got, "<%s>" % expect))
    print("%d of %d format cases differ" % (failures, len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
