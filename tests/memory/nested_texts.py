#!/usr/bin/env python3
"""Deep nesting over long script texts: the peak memory of moxel stays a small multiple of the
script, however many evaluations are nested in it.

usage: nested_texts.py MOXEL [--sanitized]"""
import os
import subprocess
import sys
import tempfile

PAD = "set x 1 ;# padding that makes the text long enough to matter for memory use\n"

CASES = {
    # A long braced body nested many levels deep: each level hands its body to if.
    "if_nesting": ("if 1 {\n" * 600 + PAD * 15000 + 'puts "inner reached"\n' + "}\n" * 600,
                   "inner reached\n"),
    # The same in a procedure body and in while bodies.
    "proc_and_while": ("proc p {} {\n" + "while 1 {\n" * 300 + PAD * 15000 + "return deep\n" + "}\n" * 300
                       + "}\nputs [p]\n", "deep\n"),
    # eval of the same long script from inside itself, 450 levels deep.
    "eval_recursion": ('set body ""\nloop i 1 15000 { append body "# comment line that pads the script to a megabyte\\n" }\n'
                       'append body {if {< $::d 450} {incr ::d; eval $::body}}\nset d 0\neval $body\n'
                       'puts "depth $d"\n', "depth 450\n"),
}


def peak_kib(argv, cwd):
    """Runs argv; returns (stdout, exit code, peak resident KiB of the child)."""
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        out = os.open("out.txt", os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
        os.dup2(out, 1)
        os.execv(argv[0], argv)
    _, status, usage = os.wait4(pid, 0)
    with open(os.path.join(cwd, "out.txt")) as f:
        text = f.read()
    return text, os.waitstatus_to_exitcode(status), usage.ru_maxrss


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    moxel = os.path.abspath(sys.argv[1])
    sanitized = "--sanitized" in sys.argv[2:]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="moxel-memory-") as work:
        for name, (script, expected) in CASES.items():
            path = os.path.join(work, name + ".tcl")
            with open(path, "w", newline="\n") as f:
                f.write(script)
            size_kib = os.path.getsize(path) // 1024
            # Run-time data of the eval case is the script it builds (about 1 MB).
            size_kib = max(size_kib, 1024)
            text, code, peak = peak_kib([moxel, path], work)
            # Sanitizers keep freed memory in quarantine and shadow every byte.
            limit = size_kib * (400 if sanitized else 20) + 16 * 1024
            ok = code == 0 and text == expected and peak <= limit
            print(f"{'ok  ' if ok else 'FAIL'} {name}: exit {code}, peak {peak} KiB (limit {limit} KiB)")
            if not ok:
                failed += 1
                if text != expected:
                    print(f"     output {text!r}, expected {expected!r}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
