#!/usr/bin/env python3
"""hubrix145.so makes visible exactly the names of exports.txt: every name listed under a source
file that exists is exported, and nothing else (no C++ routine, no header-library name) leaks.

usage: check_exports.py LIBRARY.so EXPORTS.txt SOURCE_DIR"""
import os
import subprocess
import sys


def read_list(path):
    groups, order = {}, []
    current = None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line.startswith("# ") and line.endswith(".cpp"):
            current = line[2:]
            groups[current] = []
        elif line and not line.startswith("#"):
            if current is None:
                raise SystemExit(path + ": " + line + " stands under no source file")
            groups[current].append(line)
            order.append(line)
    return groups, order


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    library, listing, sources = sys.argv[1:]
    groups, order = read_list(listing)
    problems = []
    if len(order) != len(set(order)):
        problems.append("the list names some export twice")
    if len(order) != 410:
        problems.append("the list holds %d names, not 410" % len(order))
    out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                         check=True).stdout
    defined = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            defined.add(parts[2].split("@")[0])
    listed = set(order)
    for name in sorted(defined - listed):
        problems.append("exports " + name + ", which the list does not name")
    built = 0
    for source, names in groups.items():
        if not os.path.exists(os.path.join(sources, source)):
            continue
        built += len(names)
        for name in names:
            if name not in defined:
                problems.append("does not export " + name + " (" + source + ")")
    for p in problems:
        print(library + ": " + p)
    print("%d of %d exports built, %d exported" % (built, len(order), len(defined & listed)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
