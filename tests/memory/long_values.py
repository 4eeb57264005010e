#!/usr/bin/env python3
"""A long value goes from the command that builds it to the result and on to a variable without
further copies: the peak memory of moxel stays near twice the value, compiled and not.

usage: long_values.py MOXEL [--sanitized]"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nested_texts import peak_kib  # noqa: E402

SIZE = 150_000_000

CASES = {
    # name: (script, values of SIZE at the peak: a builder's text and the variable's copy, or
    # two variables)
    "makestr_to_var": (f"set s [makestr {SIZE} x]\nputs [string length $s]\n", 2),
    "repeat_to_var": (f"set v [string repeat x {SIZE}]\nputs [string length $v]\n", 2),
    "replaced_by_another": (f"set s [makestr {SIZE} x]\nset s [string repeat y {SIZE}]\nputs [string length $s]\n", 2),
    "in_a_procedure": (f"proc p {{}} {{set s [makestr {SIZE} x]; return [string length $s]}}\nputs [p]\n", 2),
    # A copy of a variable: the two values and nothing more. The last command's result is not
    # made text again at the end of the script.
    "copied": (f"set v [string repeat x {SIZE}]\nset w $v\nputs [string length $w]\nset w $v\n", 2),
    "copied_in_a_procedure": (f"proc p {{}} {{set v [string repeat x {SIZE}]; set w $v; return [string length $w]}}\n"
                              "puts [p]\n", 2),
    "copied_to_an_element": (f"set v [string repeat x {SIZE}]\nset a(k) $v\nset v {{}}\nputs [string length $a(k)]\n", 2),
    "appended_to_empty": (f"set v [string repeat x {SIZE}]\nset w {{}}\nappend w $v\nputs [string length $w]\n", 2),
}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = os.path.abspath(sys.argv[1])
    if "--sanitized" in sys.argv[2:]:
        print("skipped: sanitizers shadow every byte")
        return 0
    failed = 0
    with tempfile.TemporaryDirectory(prefix="moxel-memory-") as work:
        for name, (script, values) in CASES.items():
            path = os.path.join(work, name + ".tcl")
            with open(path, "w", newline="\n") as f:
                f.write(script)
            for compiled in ("on", "off"):
                os.environ["MOXEL_COMPILE"] = compiled
                text, code, peak = peak_kib([moxel, path], work)
                limit = int(SIZE * (values + 0.3)) // 1024
                ok = code == 0 and text == f"{SIZE}\n" and peak <= limit
                print(f"{'ok  ' if ok else 'FAIL'} {name} (compile {compiled}): exit {code}, peak {peak} KiB "
                      f"(limit {limit} KiB)")
                if not ok:
                    failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
