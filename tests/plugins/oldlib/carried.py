#!/usr/bin/env python3
"""carried.py PLUGIN.so... -- each plug-in carries the older library build whole and hidden.

Every routine family of the build must be in the library's own symbol table (local symbols),
and none of them may be among its dynamic (exported) symbols.
"""
import subprocess
import sys

WANTED = ["oldlib::instr_from", "oldlib::round_significant", "oldlib::hmac_md5_hex",
          "oldlib::Stack::push_bottom", "oldlib::hash_table::rehash", "oldlib::copy_stream",
          "oldlib::find_in_stream", "oldlib::command_line_to_argv", "oldlib::mt_init_by_array"]


def faults_of(lib):
    local = subprocess.run(["nm", "-C", lib], capture_output=True, text=True, check=True).stdout
    dynamic = subprocess.run(["nm", "-C", "-D", "--defined-only", lib], capture_output=True, text=True,
                             check=True).stdout
    faults = [f"{lib} lacks {w}" for w in WANTED if w + "(" not in local]
    faults += [f"{lib} exports {line}" for line in dynamic.splitlines() if "oldlib::" in line]
    return faults


def main():
    faults = [f for lib in sys.argv[1:] for f in faults_of(lib)]
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
