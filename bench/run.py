#!/usr/bin/env python3
"""Runs each benchmark script on moxel and on tclsh (and jimsh where installed), alternating,
checks that their outputs agree and prints median times, peak memory, the moxel/tclsh ratio and
the geometric mean of the ratios.

    python3 bench/run.py [--moxel build/moxel] [--runs 5] [SCRIPT ...]

Needs tclsh and GNU time (Debian packages tcl and time); jimsh (package jimsh) is the second baseline.
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_once(argv, script, env=None):
    """(seconds, peak KiB, stdout bytes, exit code) of one run."""
    # The peak resident size comes from GNU time: a child forked from this process would count
    # Python's own pages as its peak.
    with tempfile.NamedTemporaryFile("r") as peak_file:
        start = time.perf_counter()
        proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file.name] + argv + [script],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              cwd=os.path.dirname(script), env=env)
        seconds = time.perf_counter() - start
        lines = peak_file.read().split()
    return seconds, int(lines[-1]) if lines and lines[-1].isdigit() else 0, proc.stdout, proc.returncode


def measure(interpreters, script, runs, env=None, label=None):
    """Runs the script on each interpreter, alternating, runs times: (median seconds, peak KiB,
    whether every output and exit code agreed with tclsh's), by interpreter name."""
    times = {n: [] for n, _ in interpreters}
    peak = {n: 0 for n, _ in interpreters}
    result = {}
    for _ in range(runs):  # alternate the interpreters run by run
        for name, argv in interpreters:
            seconds, kib, out, code = run_once(argv, script, env)
            times[name].append(seconds)
            peak[name] = max(peak[name], kib)
            result.setdefault(name, (out, code))
    same = True
    for name in times:
        if result[name] != result["tclsh"]:
            same = False
            print(f"{label or os.path.basename(script)}: {name} gives {result[name][0][:200]!r} (exit {result[name][1]}), "
                  f"tclsh {result['tclsh'][0][:200]!r} (exit {result['tclsh'][1]})", file=sys.stderr)
    return {n: statistics.median(t) for n, t in times.items()}, peak, same


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--moxel", default=os.path.join(HERE, "..", "build", "moxel"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--base", help="an earlier moxel build, run alongside in the same alternation")
    ap.add_argument("scripts", nargs="*")
    args = ap.parse_args()

    scripts = args.scripts or sorted(
        os.path.join(HERE, "scripts", f) for f in os.listdir(os.path.join(HERE, "scripts")) if f.endswith(".tcl"))
    interpreters = [("moxel", [os.path.abspath(args.moxel)]), ("tclsh", ["tclsh"])]
    if shutil.which("jimsh"):
        interpreters.append(("jimsh", ["jimsh"]))
    if args.base:
        interpreters.append(("base", [os.path.abspath(args.base)]))

    print(f"{'script':<14}" + "".join(f"{n + ' s':>10}{n + ' KiB':>12}" for n, _ in interpreters) + f"{'moxel/tclsh':>13}"
          + (f"{'base/tclsh':>12}" if args.base else ""))
    ratios, failed = [], False
    others = [n for n, _ in interpreters if n in ("jimsh", "base")]
    other_ratios = {n: [] for n in others}
    for script in map(os.path.abspath, scripts):
        med, peak, same = measure(interpreters, script, args.runs)
        failed = failed or not same
        ratio = med["moxel"] / med["tclsh"]
        ratios.append(ratio)
        for n in others:
            other_ratios[n].append(med["moxel"] / med[n])
        print(f"{os.path.basename(script):<14}" + "".join(f"{med[n]:>10.3f}{peak[n]:>12}" for n, _ in interpreters)
              + f"{ratio:>13.2f}" + (f"{med['base'] / med['tclsh']:>12.2f}" if args.base else ""))
    def geomean(values):
        return math.exp(sum(map(math.log, values)) / len(values))
    print(f"geometric mean moxel/tclsh: {geomean(ratios):.2f}")
    for n in others:
        print(f"geometric mean moxel/{n}: {geomean(other_ratios[n]):.2f}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
