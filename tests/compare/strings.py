#!/usr/bin/env python3
"""Runs a table of `string` commands on ASCII text through moxel and through tclsh and compares.

Usage: strings.py MOXEL [TCLSH]

Each case is one command whose result is printed with puts, in a script of its own (an error ends
a moxel script). Where the dialect differs from standard Tcl on purpose, the case states what moxel
gives instead ("<error>": the command fails and the script ends with a non-zero code); the check
then also confirms that tclsh really gives something else, so a stale entry shows up.
Without tclsh the moxel side is still checked against every stated value.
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
    ("string length hello", SAME, ""),
    ("string length {}", SAME, ""),
    ("string length {a b c}", SAME, ""),
    ("string length [string repeat x 300]", SAME, ""),
    ("string index abcdef 0", SAME, ""),
    ("string index abcdef 5", SAME, ""),
    ("string index abcdef 6", ERROR, "an index outside the text is an error"),
    ("string index abcdef -1", ERROR, "an index outside the text is an error"),
    ("string index abcdef end", "a", "positions are decimal numbers only: end reads as 0"),
    ("string range abcdef 1 3", SAME, ""),
    ("string range abcdef 0 0", SAME, ""),
    ("string range abcdef 1 end", SAME, ""),
    ("string range abcdef 2 99", SAME, ""),
    ("string range abcdef 4 2", SAME, ""),
    ("string range abcdef 6 9", SAME, ""),
    ("string range abcdef 1 end-2", "bcde", "end-N is length - N"),
    ("string range abcdef -1 2", ERROR, "a negative first is an error"),
    ("string toupper {hello World 12!}", SAME, ""),
    ("string tolower {HELLO World 12!}", SAME, ""),
    ("string TOUPPER abc", "ABC", "subcommand words ignore case"),
    ("string totitle {hELLO wORLD}", SAME, ""),
    ("string totitle {  hELLO}", "  Hello", "the first non-blank character is upper-cased"),
    ("string trim {  ab  }", SAME, ""),
    ("string trim xxhixx x", SAME, ""),
    ("string trim {--a-b--} -", SAME, ""),
    ("string trimleft {  ab  }", SAME, ""),
    ("string trimright {  ab  }", SAME, ""),
    ("string trimleft xxab x", SAME, ""),
    ("string trimright abyy y", SAME, ""),
    ("string equal abc abc", SAME, ""),
    ("string equal abc ABC", SAME, ""),
    ("string equal {} {}", SAME, ""),
    ("string match a*c abc", SAME, ""),
    ("string match a?c abd", SAME, ""),
    ("string match *.txt file.TXT", SAME, ""),
    ("string match -nocase *.txt file.TXT", SAME, ""),
    ("string match * {}", SAME, ""),
    ("string match {} {}", SAME, ""),
    ("string match ab*cd*ef abXcdYcdZef", SAME, ""),
    ("string match {[ab]c} bc", "0", "only * and ? are wildcards"),
    ("string map {a 1 b 2} abcab", SAME, ""),
    ("string map {ab X a Y} aab", SAME, ""),
    ("string map {a b b c} ab", SAME, ""),
    ("string map -nocase {A x} aAa", SAME, ""),
    ("string map {xyz 1} xyxyzxy", SAME, ""),
    ("string map {a} abc", ERROR, "an odd pair list is an error"),
    ("string repeat x 3", SAME, ""),
    ("string repeat x 0", SAME, ""),
    ("string repeat abc 3", "aaa", "only the first character is repeated"),
    ("string repeat x 3 ,", "x,x,x", "a separator word joins the copies"),
    ("string reverse abcdef", SAME, ""),
    ("string reverse {}", SAME, ""),
    ("string compare a b", ERROR, "no compare subcommand"),
    ("string first b abc", ERROR, "no first subcommand"),
    ("string is alpha abc", ERROR, "the class tests are is_alpha and is_alnum"),
    ("string replace aaa a bb", "bbbbbb", "replace substitutes texts"),
]

MARK = "=>"


def run(program, command, workdir):
    p = run_script(program, "puts \"%s[%s]\"\n" % (MARK, command), workdir)
    out = p.stdout.decode("latin-1")
    for line in out.splitlines():
        if line.startswith(MARK):
            return p.returncode, line[len(MARK):]
    return p.returncode, None


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = os.path.abspath(sys.argv[1])
    tclsh = sys.argv[2] if len(sys.argv) > 2 else shutil.which("tclsh")
    if tclsh and not os.path.exists(tclsh):
        tclsh = None
    failures = 0
    with tempfile.TemporaryDirectory(prefix="moxel-compare-") as workdir:
        for command, differs, why in CASES:
            code, got = run(moxel, command, workdir)
            tcl = run(tclsh, command, workdir) if tclsh else None
            problem = None
            if differs is ERROR:
                if code == 0 or got is not None:
                    problem = "moxel should fail (%s), gave %r" % (why, got)
            elif differs is not SAME:
                if code != 0 or got != differs:
                    problem = "moxel gave %r (code %d), want %r (%s)" % (got, code, differs, why)
            elif code != 0 or got is None:
                problem = "moxel failed (code %d)" % code
            elif tcl is not None and (tcl[0] != 0 or tcl[1] != got):
                problem = "moxel gave %r, tclsh %r" % (got, tcl[1])
            if problem is None and differs is not SAME and tcl is not None and tcl[0] == 0 and tcl[1] == got:
                problem = "listed as a difference (%s) but both give %r" % (why, got)
            if problem:
                failures += 1
                print("FAIL  %s: %s" % (command, problem))
            else:
                print("ok    %s" % command)
    print("%d of %d cases differ unexpectedly%s" % (failures, len(CASES), "" if tclsh else " (no tclsh)"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
