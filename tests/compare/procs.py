#!/usr/bin/env python3
"""Runs small procedure and catch scripts in moxel and in the standard tclsh and compares what
they print. Where the dialect differs on purpose, the table gives moxel's own answer instead.

usage: procs.py MOXEL [TCLSH]"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import run_script  # noqa: E402

# Scripts both interpreters must answer alike.
COMMON = {
    "defaults": 'proc p {a {b 5}} {return "$a-$b"}\nputs [p 1]\nputs [p 1 2]\n',
    "args_rest": "proc p args {return $args}\nputs <[p]>\nputs [p a b]\nputs [p {x y} z]\n",
    "args_after_formal": 'proc p {a args} {return "$a|$args"}\nputs [p 1 2 3]\nputs [p 1]\n',
    "args_empty_word": "proc p args {return $args}\nputs [p a {} b]\n",
    "catch_error": "puts [catch {error boom} m]\nputs $m\n",
    "catch_ok": "puts [catch {set z 4} v]\nputs $v\n",
    "catch_codes_from_procs": (
        "proc b {} {return -code break}\nproc c {} {return -code continue}\n"
        "proc e {} {return -code error failed}\nproc r {} {return fine}\n"
        "puts [catch b]\nputs [catch c]\nputs [catch e m]\nputs $m\nputs [catch r m]\nputs $m\n"
    ),
    "return_code_number": "proc s {} {return -code 7 x}\nputs [catch s m]\nputs $m\n",
    "apply": "puts [apply {{x} {expr {$x + 1}}} 4]\nputs [apply {{a {b 10}} {expr {$a + $b}}} 1]\n",
    "frames_keep_locals": (
        "set x global\nproc p {} {set x local; return $x}\nputs [p]\nputs $x\n"
    ),
    "recursion": (
        "proc fact {n} {if {[expr {$n <= 1}]} {return 1}; return [expr {$n * [fact [expr {$n - 1}]]}]}\n"
        "puts [fact 10]\n"
    ),
}

# Scripts where this dialect answers differently on purpose: moxel's expected output.
DIALECT = {
    # One word left for args is taken unchanged, not as a one-element list.
    "args_single_word": (
        "proc p args {return $args}\nputs [p {x y}]\nputs [llength [p {x y}]]\n"
        "proc q {a args} {return $args}\nputs [q 1 {x y}]\n",
        "x y\n2\nx y\n",
    ),
    # Missing words bind the empty text (or the default); extra words are ignored.
    "missing_and_extra": ('proc p {a b} {return "<$a><$b>"}\nputs [p 1]\nputs [p 1 2 3]\n', "<1><>\n<1><2>\n"),
    # A default is substituted once, when proc runs, for brackets.
    "bracket_default": ("proc p {{n {[expr {1+1}]}}} {return $n}\nputs [p]\n", "2\n"),
    # error's third argument is the completion code.
    "error_code_argument": ("puts [catch {error msg info 0} v]\nputs $v\n", "0\nmsg\n"),
}


def run(program, text, workdir, name):
    return run_script(program, text, workdir, name + ".tcl").stdout.decode("latin-1")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = sys.argv[1]
    tclsh = sys.argv[2] if len(sys.argv) > 2 else shutil.which("tclsh")
    failures = 0
    with tempfile.TemporaryDirectory() as workdir:
        if tclsh and os.path.exists(tclsh):
            for name, text in COMMON.items():
                got, want = run(moxel, text, workdir, name), run(tclsh, text, workdir, name)
                if got != want:
                    failures += 1
                    print(f"FAIL {name}: moxel {got!r} tclsh {want!r}")
                else:
                    print(f"ok   {name}")
        else:
            print("tclsh not found: the common table is skipped")
        for name, (text, want) in DIALECT.items():
            got = run(moxel, text, workdir, name)
            if got != want:
                failures += 1
                print(f"FAIL {name} (dialect): moxel {got!r} want {want!r}")
            else:
                print(f"ok   {name} (dialect)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
