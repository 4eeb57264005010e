#!/usr/bin/env python3
"""Speed of the big-number plug-in moxel_bignum: the time of one `big` operation on long operands.

    python3 bench/bignum.py [--moxel build/moxel] [--runs 5] [--count 200]

Each operation runs --count times in a loop in one moxel process; the same loop around `big + 1 1`
is timed too and taken off, so the figures are the operation's own time (loading the plug-in,
the loop and the call itself excluded). Median of --runs runs, in milliseconds per operation.
A plug-in has no counterpart in tclsh, so nothing is compared.
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def digits(gen, n):
    return str(gen.randint(1, 9)) + "".join(gen.choice("0123456789") for _ in range(n - 1))


def operations():
    gen = random.Random(1)
    a1000, b1000 = digits(gen, 1000), digits(gen, 1000)
    a2000, b3000 = digits(gen, 2000), digits(gen, 3000)
    a6000 = digits(gen, 6000)
    return [
        ("multiply 1000 x 1000 digits", f"big * {a1000} {b1000}"),
        ("divide 2000 / 1000 digits", f"big / {a2000} {b1000}"),
        ("divide 1000 / 1000 digits", f"big / {a1000} {b1000}"),
        ("remainder 3000 % 1000 digits", f"big % {b3000} {a1000}"),
        ("fdiv 1000 / 1000 digits", f"big fdiv {a1000} {b1000}"),
        ("multiply 3000 x 3000 digits", f"big * {b3000} {b3000}"),
        ("add 6000 + 6000 digits", f"big + {a6000} {a6000}"),
        ("sqrt of 6000 digits", f"big sqrt {a6000}"),
        ("and of 1000-digit values", f"big & {a1000} -{b1000}"),
        ("shift 1000 digits left by 1000", f"big << {a1000} 1000"),
        ("fact 1000", "big fact 1000"),
        ("fib 30000", "big fib 30000"),
        ("pow 7 ** 7000", "big ** 7 7000"),
        ("rnd over 1000 digits", f"big rnd {b1000} {a1000}1"),
    ]


def run_loop(moxel, work, body, count):
    path = os.path.join(work, "bench.tcl")
    with open(path, "w") as f:
        f.write(f"lib moxel_bignum\nset i 0\nwhile {{< $i {count}}} {{\n    {body}\n    incr i\n}}\n")
    start = time.perf_counter()
    p = subprocess.run([moxel, path], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       cwd=work)
    seconds = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"{body[:60]}...: exit {p.returncode}: {p.stdout[:200]!r} {p.stderr[:200]!r}")
    return seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--moxel", default=os.path.join(HERE, "..", "build", "moxel"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--count", type=int, default=200)
    args = ap.parse_args()
    moxel = os.path.abspath(args.moxel)
    with tempfile.TemporaryDirectory(prefix="moxel-bench-") as work:
        base = statistics.median(run_loop(moxel, work, "big + 1 1", args.count) for _ in range(args.runs))
        print(f"{'operation':<34}{'ms each':>10}")
        for name, body in operations():
            total = statistics.median(run_loop(moxel, work, body, args.count) for _ in range(args.runs))
            print(f"{name:<34}{max(total - base, 0.0) * 1000 / args.count:>10.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
