#!/usr/bin/env python3
"""sci against python3's "%e" and dec against python3's "%f" on a table of numbers.

    oracle.py MOXEL

sci writes one digit before the point and at most nine significant digits ("1.2345e+4"); its
exponent is that of "%e" and its mantissa that of "%.8e" once both are read as numbers. dec writes
"%.15f" of the number, or of mantissa * 10**exponent when the text holds an "e".
Deliberate differences: sci 0 is "0.0e+0" (python's "0.000000e+00"); "%f" writes at most 17
significant digits and zeros after them, as the Windows run-time does (python writes the exact
binary value), rounding the last digit half away from zero.
"""
import os
import random
import subprocess
import sys
import tempfile
from decimal import ROUND_HALF_UP, Decimal, localcontext


def numbers():
    rng = random.Random(20220320)
    table = [1, -1, 2, 10, 100, 12345, 0.5, 0.1, 0.001, 123.456, -987654.321, 1e-10, 6.02214076e23, 1.6e-19,
             99999, 999.999999, 3.14159265358979, 1e15, 1e-5, 2**53, 7e-300, 1.7e308, 5e-324, 2.2e-308,
             9.999999999999999e22]
    for _ in range(300):
        table.append(rng.choice([-1, 1]) * rng.uniform(1, 10) * 10.0 ** rng.randint(-40, 40))
    for _ in range(100):
        table.append(float(rng.randint(-10**9, 10**9)))
    return table


def main():
    table = numbers()
    texts = ["%.17g" % x for x in table]
    dec_texts = ["%.6g" % x for x in table if 1e-5 < abs(x) < 1e15] + ["%de%d" % (m, e) for m in (1, -3, 25) for e in range(-32, 33, 4)]
    with tempfile.TemporaryDirectory(prefix="moxel-sci-") as tmp:
        script = os.path.join(tmp, "sci.tcl")
        with open(script, "w") as f:
            f.write("lib moxel_sci\n")
            for t in texts:
                f.write("puts [sci %s]\n" % t)
            for t in dec_texts:
                f.write("puts [dec %s]\n" % t)
            f.write("puts [sci 0]\n")
        run = subprocess.run([sys.argv[1], script], capture_output=True, text=True, timeout=120)
    lines = run.stdout.splitlines()
    faults = []
    if run.returncode != 0 or len(lines) != len(texts) + len(dec_texts) + 1:
        print("exit %d, %d lines, stderr %r" % (run.returncode, len(lines), run.stderr[:300]))
        return 1
    for t, got in zip(texts, lines):
        x = float(t)
        mantissa, _, exponent = got.partition("e")
        want_m, want_e = ("%.8e" % x).split("e")
        if int(exponent) != int(want_e) or abs(float(mantissa) - float(want_m)) > 1.5e-8 * abs(float(want_m)):
            faults.append("sci %s: %s, %%e gives %s" % (t, got, "%e" % x))
        if "." not in mantissa or len(mantissa.lstrip("-").replace(".", "")) > 10:
            faults.append("sci %s: mantissa form %s" % (t, got))
    for t, got in zip(dec_texts, lines[len(texts):]):
        if "e" in t:
            m, e = t.split("e")
            x = float(m) * 10.0 ** int(e)
        else:
            x = float(t)
        with localcontext() as context:
            context.prec = 400
            want = format(Decimal("%.16e" % x).quantize(Decimal("1e-15"), rounding=ROUND_HALF_UP), ".15f")
        if got != want:
            faults.append("dec %s: %s, expected %s" % (t, got, want))
    if lines[-1] != "0.0e+0":
        faults.append("sci 0: %s" % lines[-1])
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
