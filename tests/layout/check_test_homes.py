#!/usr/bin/env python3
"""check_test_homes.py -- every source file with handlers has its script-test folder.

A file under core/ or commands/ that defines a moxelCommand* handler must have
tests/scripts/<file>/ holding at least one NAME.tcl, so that whoever adds a word finds where its
test goes. Each tests/unit/<layer>/test_<name>.cpp is named for a source file <layer>/<name>.cpp
of its layer (programs/front/ for the layer front, the code the programs share), or is one of the
few that cover a property of the whole layer (CROSS_CUTTING).

Usage: check_test_homes.py SOURCE_DIR. Prints each fault and exits 1 when there is one.
"""
import pathlib
import re
import sys

# A handler's definition: the return type at the start of a line, then the handler's name and
# its first parameter (a declaration ends with ';' and does not count).
HANDLER = re.compile(r"^[A-Za-z][^;\n]*\bmoxelCommand[A-Z]\w*\s*\(\s*moxelInterp\b[^;]*$", re.M)

# Unit tests about a whole layer rather than one file of it.
CROSS_CUTTING = {
    "core/test_help_coverage.cpp",  # every registered word has a help topic
    "core/test_value_limit.cpp",    # every writer that grows a value keeps the limit
    "lib/test_value_limit.cpp",     # the library's string builders keep the limit
    "support/test_helpers.cpp",     # the shared test helpers of tests/unit/*.h
}

# Layers whose folder is not at the top of the tree.
LAYER_FOLDERS = {"front": "programs/front"}


def handler_files(root):
    for layer in ("core", "commands"):
        for src in sorted((root / layer).glob("*.cpp")):
            if HANDLER.search(src.read_text(errors="replace")):
                yield src


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = []
    files = list(handler_files(root))
    if not files:
        faults.append("no handler files found under core/ and commands/ (is the pattern stale?)")
    for src in files:
        folder = root / "tests" / "scripts" / src.stem
        if not any(folder.glob("*.tcl")):
            faults.append(f"{src.relative_to(root)} defines handlers but tests/scripts/{src.stem}/ "
                          "holds no .tcl script test")
    for test in sorted((root / "tests" / "unit").glob("*/test_*.cpp")):
        rel = test.relative_to(root / "tests" / "unit").as_posix()
        if rel in CROSS_CUTTING:
            continue
        layer, name = test.parent.name, test.stem[len("test_"):]
        folder = LAYER_FOLDERS.get(layer, layer)
        if not (root / folder / f"{name}.cpp").exists() and not (root / folder / f"{name}.h").exists():
            faults.append(f"tests/unit/{rel} is not named for a file of {folder}/ "
                          f"(no {folder}/{name}.cpp or .h)")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
