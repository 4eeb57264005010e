#!/usr/bin/env python3
"""A plug-in library makes visible exactly the framework's exports and the command functions its
function list names: nothing of the host, of the header library or of the C++ library.

usage: check_exports.py PLUGIN.so [--no-load]

With --no-load (sanitizer builds, whose libraries cannot be loaded into python) the function list is
not read: every export must then be a framework export or have a command function's form."""
import fnmatch
import ctypes
import subprocess
import sys

FRAMEWORK = {"_get_dll_version", "_get_dll_date", "_get_function_list", "_get_command_list",
             "_get_export_count", "_get_dll_comment", "_export_common_routines"}
OPTIONAL = {"_lib_init", "_lib_cleanup", "set_stdout"}


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    path = sys.argv[1]
    load = "--no-load" not in sys.argv[2:]
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    defined = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] in "TtDdBbRrVWiu":
            defined.add(parts[2].split("@")[0])
    if not load:
        strays = [n for n in sorted(defined - FRAMEWORK - OPTIONAL)
                  if not (fnmatch.fnmatch(n, "dorvo*") or fnmatch.fnmatch(n, "tclCommand*"))]
        missing = sorted(FRAMEWORK - defined)
        for n in missing:
            print(path + ": missing framework export " + n)
        for n in strays:
            print(path + ": exports " + n + ", which is no command function")
        if not missing and not strays:
            print("ok " + path + ": " + str(len(defined)) + " exports")
        return 1 if missing or strays else 0
    lib = ctypes.CDLL(path, mode=ctypes.RTLD_LOCAL)
    lib._get_export_count.restype = ctypes.c_int
    lib._get_function_list.restype = ctypes.POINTER(ctypes.c_char_p)
    count = lib._get_export_count()
    functions = lib._get_function_list()
    named = set()
    for i in range(count if functions else 0):
        if functions[i]:
            named.add(functions[i].decode())
    problems = []
    for name in sorted(FRAMEWORK - defined):
        problems.append("missing framework export " + name)
    for name in sorted(defined - FRAMEWORK - OPTIONAL - named):
        problems.append("exports " + name + ", which no list names")
    for name in sorted(named - defined):
        problems.append("the function list names " + name + ", which it does not export")
    for p in problems:
        print(path + ": " + p)
    if not problems:
        print("ok " + path + ": " + str(len(defined)) + " exports")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
