#!/usr/bin/env python3
"""zanfold end to end: switches, messages and exit codes, the written batch file byte for byte,
and the batch file run by moxel giving the same output as the script it came from.

usage: test_zanfold.py ZANFOLD MOXEL SCRIPT_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import ENV, check, finish, read, write  # noqa: E402

ZANFOLD, MOXEL, SCRIPTS = sys.argv[1:4]


def run(args, cwd, stdin=b""):
    p = subprocess.run([ZANFOLD] + args, cwd=cwd, input=stdin, capture_output=True, env=ENV, timeout=30)
    return p.returncode, p.stdout.decode("latin-1")


STUB = [
    "::set - {",
    "@echo off",
    "REM " + "#" * 84,
    None,  # File
    "REM Author:\t\tzanfold v1.01",
    "REM Language:\tWindows BATCH script and Moxel Tcl v1.26+",
    None,  # Date
    "REM " + "#" * 84,
    "set SCRIPT=%~dp0%~nx0",
    "goto skip",
    'if /I "%~x0" EQU "" (',
    "\tset SCRIPT=%0.bat",
    ")",
    'if /I "%~x0" NEQ "" (',
    "\tset SCRIPT=%0%~x0",
    ")",
    ":skip",
    'moxel.exe "%SCRIPT%" %1 %2 %3 %4 %5 %6 %7 %8 %9 /na',
    "exit /b 2> nul",
    "REM For Windows NT4.0",
    "goto end",
    "REM End Batch " + "#" * 74,
    "}",
]
TRAILER = "/* # End Tcl / EOF #\r\n:END\r\nREM */\r\n"


def body_of(batch, output_name):
    """The script part of a batch file, after checking the fixed lines around it."""
    text = batch.decode("latin-1")
    lines = text.split("\r\n")
    for i, want in enumerate(STUB):
        if want is not None:
            check(lines[i] == want, "stub line %d: %r" % (i + 1, lines[i]))
    check(lines[3] == "REM File:\t\t" + output_name, "file line: %r" % lines[3])
    check(re.match(r"REM Date:\t\t\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$", lines[6]) is not None,
          "date line: %r" % lines[6])
    check(text.endswith(TRAILER), "trailer")
    check("\n" not in text.replace("\r\n", ""), "every line ends with CR LF")
    head = "\r\n".join(STUB[-1:]) + "\r\n"
    start = text.index("\r\n}\r\n") + 5
    return text[start:len(text) - len(TRAILER)]


with tempfile.TemporaryDirectory() as tmp:
    # Help: no arguments, and /? wins wherever it stands.
    for args in ([], ["a.tcl", "/?"], ["/Q"]):
        code, out = run(args, tmp)
        check(code == 0 and "zanfold v1.01" in out and "/ECHO      Echo processed Tcl script" in out,
              "help for %r (code %d)" % (args, code))

    # Output to a pipe is no terminal: the help is listed whole and nothing waits for a key, even
    # with an input that stays open.
    p = subprocess.Popen([ZANFOLD], cwd=tmp, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=ENV)
    try:
        p.wait(timeout=10)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    out = p.stdout.read().decode("latin-1")
    p.stdin.close()
    p.stdout.close()
    check(p.returncode == 0 and out.rstrip("\n").endswith("/ECHO      Echo processed Tcl script to the console")
          and "ESC" not in out and "\x1b" not in out, "help to a pipe ends at once: %r %r" % (p.returncode, out[-120:]))

    code, out = run([str(i) for i in range(11)], tmp)
    check(code == 1 and out == "Too many parameters: use zanfold /? for help\n", "too many: %d %r" % (code, out))
    code, out = run(["C:\\My Dir\"", "x.tcl"], tmp)
    check(code == 4 and out.startswith('Syntax error: Embedded " found.'), "embedded quote: %d %r" % (code, out))

    code, out = run(["missing.tcl"], tmp)
    check(code == 2 and out == "Input file 'missing.tcl' not found\n", "missing: %d %r" % (code, out))
    code, out = run(["missing.tcl", "/q"], tmp)
    check(code == 2 and out == "", "missing quiet: %d %r" % (code, out))
    write(os.path.join(tmp, "empty.tcl"), b"")
    code, out = run(["empty.tcl"], tmp)
    check(code == 2 and out == "Input file 'empty.tcl' is empty\n", "empty: %d %r" % (code, out))

    # Cleaning: blank runs become one empty line, trailing blanks and tabs go; LF and CR LF input
    # convert alike.
    src = b"puts one \t\n\n \n\t\nputs two\nputs three\t"
    for name, data in (("lf.tcl", src), ("crlf.tcl", src.replace(b"\n", b"\r\n"))):
        write(os.path.join(tmp, name), data)
        code, out = run([name], tmp)
        bat = os.path.join(tmp, name[:-4] + ".bat")
        check(code == 0, "%s converted (code %d)" % (name, code))
        check(out.startswith("Now has 3 line(s)\n") and ("Converted %s to\n%s\n" % (name, bat)) in out,
              "%s messages: %r" % (name, out))
        body = body_of(read(bat), bat)
        check(body == "puts one\r\n\r\nputs two\r\nputs three\r\n\r\n", "%s body: %r" % (name, body))

    write(os.path.join(tmp, "one.tcl"), b"puts x")
    code, out = run(["one.tcl", "out.bat", "/Q"], tmp)
    check(code == 0 and out == "Now has 1 line(s)\n" and os.path.exists(os.path.join(tmp, "out.bat")),
          "one line, quiet, named output: %d %r" % (code, out))

    # /ECHO prints and writes nothing, also when the output exists.
    before = read(os.path.join(tmp, "out.bat"))
    code, out = run(["one.tcl", "out.bat", "/echo"], tmp)
    check(code == 0 and out == "Now has 1 line(s)\nputs x\n\n", "echo: %d %r" % (code, out))
    check(read(os.path.join(tmp, "out.bat")) == before, "echo leaves the output alone")

    # An existing output: N and Esc cancel, y overwrites, /Y does not ask.
    for answer in (b"N", b"\x1b", b""):
        code, out = run(["one.tcl", "out.bat"], tmp, stdin=answer)
        check(code == 255 and "Output file 'out.bat' exists. Overwrite? (YN) ? : " in out
              and "* Cancelled * - Use /Y to force overwrite\n" in out, "refused with %r: %d %r" % (answer, code, out))
    write(os.path.join(tmp, "one.tcl"), b"puts y")
    code, out = run(["one.tcl", "out.bat"], tmp, stdin=b"y")
    check(code == 0 and "? : Y   \n" in out and b"puts y\r\n" in read(os.path.join(tmp, "out.bat")),
          "answered y: %d %r" % (code, out))
    code, out = run(["one.tcl", "out.bat", "/y", "/q"], tmp)
    check(code == 0 and "Overwrite" not in out, "/Y: %d %r" % (code, out))

    # Never the input itself; an output that cannot be created.
    write(os.path.join(tmp, "self.bat"), b"puts self")
    code, out = run(["self.bat", "/y"], tmp)
    check(code == 3 and read(os.path.join(tmp, "self.bat")) == b"puts self", "own input kept: %d %r" % (code, out))
    code, out = run(["one.tcl", os.path.join(tmp, "no", "such", "dir.bat")], tmp)
    check(code == 3 and "cannot be written" in out, "unwritable output: %d %r" % (code, out))

    # A folder with a blank in its name.
    spaced = os.path.join(tmp, "my dir")
    os.mkdir(spaced)
    write(os.path.join(spaced, "s.tcl"), b"puts spaced")
    code, out = run([os.path.join(spaced, "s.tcl")], tmp)
    check(code == 0 and os.path.exists(os.path.join(spaced, "s.bat")), "path with a blank: %d %r" % (code, out))

    # A preprocessor error writes nothing and ends with code 5.
    write(os.path.join(tmp, "bad.tcl"), b'puts "open\nputs x\n')
    code, out = run(["bad.tcl"], tmp)
    check(code == 5 and not os.path.exists(os.path.join(tmp, "bad.bat")), "preprocessor error: %d %r" % (code, out))
    # A NUL byte is refused as moxel refuses it: nothing after it is dropped unseen, nothing written.
    write(os.path.join(tmp, "nul.tcl"), b"puts a\nputs b\0puts c\n")
    p = subprocess.run([ZANFOLD, "nul.tcl", "/y"], cwd=tmp, capture_output=True, env=ENV, timeout=30)
    err = p.stderr.decode("latin-1")
    check(p.returncode == 5 and "'nul.tcl' holds a NUL byte in line 2" in err
          and not os.path.exists(os.path.join(tmp, "nul.bat")), "NUL byte: %d %r" % (p.returncode, err))

    # The batch file runs under moxel as the script does, arguments included.
    for name in sorted(os.listdir(SCRIPTS)):
        if not name.endswith(".tcl"):
            continue
        base = name[:-4]
        shutil.copy(os.path.join(SCRIPTS, name), os.path.join(tmp, name))
        args = []
        if os.path.exists(os.path.join(SCRIPTS, base + ".args")):
            with open(os.path.join(SCRIPTS, base + ".args")) as f:
                args = f.read().split("\n")
                if args and args[-1] == "":
                    args.pop()
        code, out = run([name, base + ".bat", "/y", "/q"], tmp)
        check(code == 0, "%s converted (code %d %r)" % (name, code, out))
        ran = []
        for script in (name, base + ".bat"):
            p = subprocess.run([MOXEL, script] + args, cwd=tmp, capture_output=True, env=ENV, timeout=30,
                               stdin=subprocess.DEVNULL)
            ran.append((p.returncode, p.stdout, p.stderr))
        check(ran[0] == ran[1], "%s: the batch file runs as the script does:\n%r\n%r" % (name, ran[0], ran[1]))

finish()
