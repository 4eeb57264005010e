#!/usr/bin/env python3
"""Runs a table of list commands through moxel and through tclsh and compares the printed results.

Usage: lists.py MOXEL [TCLSH]

Each case is one command whose result is printed with puts, in a script of its own. Where the
dialect differs from standard Tcl on purpose, the case states what moxel gives instead
("<error>": the command fails and the script ends with a non-zero code), and the check confirms
that tclsh really gives something else, so a stale entry shows up. Without tclsh the moxel side is
still checked against every stated value.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402

SAME = None
ERROR = "<error>"

# (command, what moxel gives where it differs from Tcl, why)
CASES = [
    # lsort on distinct values
    ("lsort {pear apple fig banana}", SAME, ""),
    ("lsort -decreasing {pear apple fig banana}", SAME, ""),
    ("lsort -nocase {b A c D}", SAME, ""),
    ("lsort -nocase -decreasing {b A c D}", SAME, ""),
    ("lsort -integer {10 9 100 -3 0}", SAME, ""),
    ("lsort -integer -decreasing {10 9 100 -3 0}", SAME, ""),
    ("lsort -integer {8589934592 4294967296 5}", SAME, ""),
    ("lsort -real {2.5 -1 10.25 3}", SAME, ""),
    ("lsort {{b x} a {c d}}", SAME, ""),
    ("lsort {B a C b}", SAME, ""),
    ("lsort {}", SAME, ""),
    ("lsort {b a C} -nocase", "a b C", "options may follow the list"),
    # lsearch
    ("lsearch {apple Banana cherry} b*", SAME, ""),
    ("lsearch -nocase {apple Banana cherry} b*", SAME, ""),
    ("lsearch -glob {apple Banana cherry} *e*", SAME, ""),
    ("lsearch -exact {a* b a*} a*", SAME, ""),
    ("lsearch -exact {abc b} a*", SAME, ""),
    ("lsearch -all {a b a c a} a", SAME, ""),
    ("lsearch -all -inline {apple Banana cherry banana} *an*", SAME, ""),
    ("lsearch -inline {apple Banana cherry} c*", SAME, ""),
    ("lsearch -not {a a b} a", SAME, ""),
    ("lsearch -exact -nocase {Alpha BETA} beta", SAME, ""),
    ("lsearch -start 1 {c b c} c", SAME, ""),
    ("lsearch {a b c} z", SAME, ""),
    ("lsearch -all {a b} z", "{}", "no match with -all answers {}"),
    ("lsearch -start 5 {a b c} c", "2", "a start past the end is lowered to the last index"),
    # lrange
    ("lrange {a b c d} 1 2", SAME, ""),
    ("lrange {a b c d} 0 end", SAME, ""),
    ("lrange {a b c d} 1 end-1", SAME, ""),
    ("lrange {a {b c} {} d} 0 end", SAME, ""),
    ("lrange {a b c} 2 1", SAME, ""),
    ("lrange {a b c} 0 5", ERROR, "a range past the end is an error"),
    ("lrange {} 0 end", "{}", "an empty list gives {}"),
    ("lrange {a b c d} end-1 end", "a b c d", "only the last index reads end-N; the first is a number"),
    # join
    ("join {a b c} ,", SAME, ""),
    ("join {a b c}", SAME, ""),
    ("join {a b c} {, }", SAME, ""),
    ("join {} ,", SAME, ""),
    ("join {one} ,", SAME, ""),
    ("join {a {b c} d} -", SAME, ""),
    ("join {a {{b c} d} e} -", "a-b c-d-e", "a braced group inside an element is joined as well"),
    # split
    ("split a,b,,c ,", SAME, ""),
    ("split {a b} {}", SAME, ""),
    ("split abc {}", SAME, ""),
    ("split {a:b;c} {:;}", SAME, ""),
    ("split {a b,c d} ,", SAME, ""),
    ("split {} ,", SAME, ""),
    ("split ,a, ,", SAME, ""),
    ("split {a  b}", "a  b", "without separators the text is given back unchanged"),
    # llength, lindex, list and the editing commands
    ("llength {a {b c} {} d}", SAME, ""),
    ("lindex {a {b c} d} 1", SAME, ""),
    ("lindex {a {b c} d} 1 0", SAME, ""),
    ("lindex {a b c} end-1", SAME, ""),
    ("lindex {x} 3", "x", "a one-element value is its element at any index"),
    ("list a {} {b c}", SAME, ""),
    ("lreplace {a b c} 1 1 x y", SAME, ""),
    ("lreverse {a {b c} d}", SAME, ""),
]


def run(program, command, workdir, index):
    p = run_script(program, "puts [%s]\n" % command, workdir, "case%d.tcl" % index)
    if p.returncode != 0:
        return ERROR
    return p.stdout.decode("latin-1").rstrip("\n")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = sys.argv[1]
    tclsh = sys.argv[2] if len(sys.argv) > 2 else shutil.which("tclsh")
    failures = 0
    with tempfile.TemporaryDirectory() as workdir:
        for i, (command, differs, why) in enumerate(CASES):
            ours = run(moxel, command, workdir, i)
            theirs = run(tclsh, command, workdir, i) if tclsh else None
            if differs is SAME:
                if theirs is None:
                    continue
                if ours != theirs:
                    failures += 1
                    print("DIFFERS  %-50s moxel %r  tclsh %r" % (command, ours, theirs))
            else:
                if ours != differs:
                    failures += 1
                    print("WRONG    %-50s moxel %r, stated %r (%s)" % (command, ours, differs, why))
                elif theirs is not None and theirs == differs:
                    failures += 1
                    print("STALE    %-50s tclsh agrees now: %r" % (command, theirs))
    print("%d cases, %d failures%s" % (len(CASES), failures, "" if tclsh else " (no tclsh)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
