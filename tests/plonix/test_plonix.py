#!/usr/bin/env python3
"""plonix end to end: the sample programs of tests/scripts/plugins/asm/samples (their expected
output is the asm script test's samples.out), the file name rules, -debug, the switches and exit
codes, early stops, the date and time against date, and an installed plonix.

usage: test_plonix.py PLONIX SAMPLES_DIR CMAKE BUILD_DIR BINDIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import ENV, check, finish  # noqa: E402

PLONIX, SAMPLES, CMAKE, BUILD, BINDIR = sys.argv[1:6]


def run(args, cwd, env=None, program=PLONIX):
    p = subprocess.run([program] + args, cwd=cwd, capture_output=True, env=env or ENV, stdin=subprocess.DEVNULL,
                       timeout=60)
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def framed(program_output, result):
    """What plonix prints around a program that ran to its end (after the loader's lines)."""
    return ("\n" + program_output + "\n Execution took <ms> ms\n Quarz result in reg:ax is r:'" + result + "'\n\n"
            "* Done *\n")


def after_loader(out):
    """The output after the loader's lines about loading moxel_asm, the milliseconds masked."""
    lines = out.split("\n")
    i = 0
    while i < len(lines) and lines[i].startswith("lib: "):
        i += 1
    return "\n".join(lines[i:]).replace("\r", ""), i > 0


tmp = tempfile.mkdtemp(prefix="moxel-plonix-")
ENV["MOXEL_TEST_TMP"] = tmp
try:
    # ---- The samples, as the asm script test expects them --------------------------------------------
    with open(os.path.join(SAMPLES, "..", "samples.out"), encoding="latin-1") as f:
        expected = f.read()
    sections = re.findall(r"== (\w+)\n(.*?)result: '(.*?)' code 0\n", expected, re.S)
    check(len(sections) >= 7, "samples.out holds the samples (%d found)" % len(sections))
    for name, output, result in sections:
        code, out, err = run([os.path.join(SAMPLES, name + ".asm")], tmp)
        rest, loaded = after_loader(out)
        rest = re.sub(r"Execution took \d+ ms", "Execution took <ms> ms", rest)
        check(code == 0 and loaded and rest == framed(output, result),
              "sample %s: code %d, stderr %r, output %r, want %r" % (name, code, err, rest, framed(output, result)))

    # ---- The same samples written with LF line ends ------------------------------------------------------
    for name, output, result in sections:
        with open(os.path.join(SAMPLES, name + ".asm"), "rb") as f:
            text = f.read().replace(b"\r\n", b"\n")
        with open(os.path.join(tmp, name + "_lf.asm"), "wb") as f:
            f.write(text)
        code, out, err = run([name + "_lf.asm"], tmp)
        rest, loaded = after_loader(out)
        rest = re.sub(r"Execution took \d+ ms", "Execution took <ms> ms", rest)
        check(code == 0 and rest == framed(output, result),
              "sample %s with LF ends: code %d, output %r" % (name, code, rest))

    # ---- A long text printed whole by call 9, call printf and INT 21h function 9 ---------------------------
    long_text = "\r\n".join(["t:", "mov t, edp", "db ? " + "#" * 20000, "mov ax, t", "call 9", "push t",
                             "call printf", "mov bx, t", "mov ax, 9", "int 33", "push t", "call printf", ""])
    with open(os.path.join(tmp, "long.asm"), "wb") as f:
        f.write(long_text.encode())
    code, out, _ = run(["long.asm"], tmp)
    check(code == 0 and out.count("#") == 80000 and "#" * 80000 in out,
          "a long text printed whole: %d, %d bytes of it, %r" % (code, out.count("#"), out[-120:]))

    # ---- File names -----------------------------------------------------------------------------------
    shutil.copy(os.path.join(SAMPLES, "loops.asm"), os.path.join(tmp, "prog.asm"))
    code, out, _ = run(["prog"], tmp)
    check(code == 0 and "3628800" in out, "'.asm' added to a name that names nothing: %d %r" % (code, out))
    shutil.copy(os.path.join(SAMPLES, "stack.asm"), os.path.join(tmp, "prog"))
    code, out, _ = run(["prog"], tmp)
    check(code == 0 and "stack done" in out and "3628800" not in out, "an existing name used as it is: %r" % out)
    for args in ([], ["/na"], ["/NA"], ["/nA", "x"]):
        code, out, _ = run(args, tmp)
        check(code == 1 and "readfile: File '' not found" in out and "* Done *" not in out,
              "no file %r: %d %r" % (args, code, out))
    code, out, _ = run(["no_such_program"], tmp)
    check(code == 1 and "no_such_program.asm" in out, "a missing file: %d %r" % (code, out))

    # ---- -debug -----------------------------------------------------------------------------------------
    code, out, _ = run(["prog.asm", "-DEBUG"], tmp)
    check(code == 0 and "Debug mode\n" in out and "** asm: trace: eip:0" in out and "3628800" in out,
          "-DEBUG traces: %r" % out[:300])
    code, out, _ = run(["prog.asm", "-debugx"], tmp)
    check(code == 0 and "Debug mode" not in out, "only -debug switches the debug mode")

    # ---- Switches and exit codes --------------------------------------------------------------------------
    code, out, _ = run(["/ECHO", "prog.asm"], tmp)
    check(code == 0 and out.startswith("option expression off\n") and "lib moxel_asm -verbose" in out
          and "lib: Loaded" not in out and "3628800" not in out, "/echo prints the script only: %r" % out[:200])
    code, out, _ = run(["/?"], tmp)
    check(code == 0 and "Embedded Moxel Tcl interpreter + Quarzel script interpreter" in out
          and " /ECHO      Echo the internal Tcl code" in out, "/? shows the help: %r" % out[:200])
    code, out, _ = run([str(i) for i in range(11)], tmp)
    check(code == 1 and out == "Too many parameters: use plonix /? for help\n", "eleven words: %d %r" % (code, out))
    code, out, _ = run([str(i) for i in range(11)] + ["/?"], tmp)
    check(code == 1, "/? after eleven words still ends with 1")
    code, out, _ = run(['a"b', "/?"], tmp)
    check(code == 4 and "Syntax error: Embedded \" found" in out, "a quote: %d %r" % (code, out))
    code, out, _ = run([str(i) for i in range(10)], tmp)
    check("Too many" not in out, "ten words are allowed")

    # ---- Early stops: a failing code, colours restored ------------------------------------------------------
    stops = {
        "bad_address.asm": ("mov ax, 3\r\ncall 3\r\nmov bx, 70000\r\nmov ax, [bx]\r\n", "Invalid address reference 70000"),
        "bad_opcode.asm": ("mov ax, 1\r\nfrobnicate ax\r\n", "Preprocessor: Unknown opcode 'frobnicate'"),
        "double_free.asm": ("mov ax, 8\r\ncall malloc\r\ncall free\r\ncall free\r\n", None),
    }
    for name, (text, message) in stops.items():
        with open(os.path.join(tmp, name), "wb") as f:
            f.write(text.encode())
        env = dict(ENV, CLICOLOR_FORCE="1")
        code, out, _ = run([name], tmp, env)
        plain = re.sub(r"\x1b\[[0-9;]*m", "", out)
        if message is None:
            check(re.search(r"free: Invalid argument '\d+'", plain) is not None, "%s: %r" % (name, plain))
        else:
            check(message in plain, "%s reports: %r" % (name, plain))
        check(code == 1 and "* Done *" not in plain and out.endswith("\x1b[0m"),
              "%s fails with the colour reset: %d %r" % (name, code, out[-80:]))

    # ---- The date and time ------------------------------------------------------------------------------------
    before = subprocess.run(["date", "+%Y-%m-%d %H:%M:%S"], capture_output=True, text=True).stdout.strip()
    code, out, _ = run([os.path.join(SAMPLES, "datetime.asm")], tmp)
    after = subprocess.run(["date", "+%Y-%m-%d %H:%M:%S"], capture_output=True, text=True).stdout.strip()
    m = re.search(r"\n(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\n", out)
    check(code == 0 and m is not None and m.group(1) in (before, after),
          "date and time: %r, date said %r to %r" % (m and m.group(1), before, after))
    check(m is not None and "r:'" + m.group(1)[:10] + "'" in out, "the result is the date")

    # ---- Installed: plonix finds the installed plug-in ----------------------------------------------------------
    prefix = os.path.join(tmp, "prefix")
    p = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], capture_output=True, timeout=120)
    check(p.returncode == 0, "install: %r" % p.stderr[-300:])
    installed = os.path.join(prefix, BINDIR, "plonix")
    if os.path.isfile(installed):
        code, out, _ = run(["prog.asm"], tmp, program=installed)
        check(code == 0 and "3628800" in out, "the installed plonix runs a program: %d %r" % (code, out))
    else:
        check(False, "plonix installed")
finally:
    shutil.rmtree(tmp, ignore_errors=True)

finish()
