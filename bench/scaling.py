#!/usr/bin/env python3
"""Runs benchmark scripts at n, 2n, 4n and 8n (the script reads n from the environment variable
BENCH_N) on moxel and tclsh (and jimsh where installed), checks that the outputs agree and prints
the median times and the growth from n to 8n: about 8 for linear work, 64 for quadratic.

    python3 bench/scaling.py [--moxel build/moxel] [--runs 3] SCRIPT=N [SCRIPT=N ...]

Without arguments: every script that reads BENCH_N, at the n of DEFAULTS.
"""
import argparse
import os
import shutil
import sys

import run

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULTS = ["matrix.tcl=5", "list_index.tcl=25000", "dict_get.tcl=250", "string_range.tcl=40000",
            "sieve_proc.tcl=25000", "recursion.tcl=500", "text.tcl=5000",
            "mandelbrot.tcl=16"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--moxel", default=os.path.join(HERE, "..", "build", "moxel"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--base", help="an earlier moxel build, run alongside")
    ap.add_argument("jobs", nargs="*", help="SCRIPT=N")
    args = ap.parse_args()
    interpreters = [("moxel", [os.path.abspath(args.moxel)]), ("tclsh", ["tclsh"])]
    if shutil.which("jimsh"):
        interpreters.append(("jimsh", ["jimsh"]))
    if args.base:
        interpreters.append(("base", [os.path.abspath(args.base)]))
    failed = False
    print(f"{'script':<16}{'n':>8}" + "".join(f"{name + ' s':>10}" for name, _ in interpreters) + f"{'moxel/tclsh':>13}")
    for job in args.jobs or DEFAULTS:
        name, _, n = job.partition("=")
        script = os.path.abspath(name if os.path.exists(name) else os.path.join(HERE, "scripts", name))
        base = int(n) if n else 1000
        first = {}
        for factor in (1, 2, 4, 8):
            size = base * factor
            med, _, same = run.measure(interpreters, script, args.runs, dict(os.environ, BENCH_N=str(size)),
                                       f"{os.path.basename(script)} n={size}")
            failed = failed or not same
            first.setdefault("t", med)
            print(f"{os.path.basename(script):<16}{size:>8}" + "".join(f"{med[i]:>10.3f}" for i, _ in interpreters)
                  + f"{med['moxel'] / med['tclsh']:>13.2f}")
            last = med
        growth = "".join(f"  {i} x{last[i] / first['t'][i]:.1f}" for i, _ in interpreters)
        print(f"{'growth n..8n':<24}{growth}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
