#!/usr/bin/env python3
"""The moxel program itself: its switches, a script read from standard input, refused NUL bytes,
and the report of an error that ends a script (message and file line on standard error).

usage: test_moxel.py MOXEL"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import ENV, check, finish, write  # noqa: E402

MOXEL = sys.argv[1]


def run(args, cwd, stdin=b"", merge=False):
    """(exit code, stdout, stderr) as text; with merge, stderr goes into the stdout pipe."""
    p = subprocess.run([MOXEL] + args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT if merge else subprocess.PIPE, env=ENV, timeout=30)
    return p.returncode, p.stdout.decode("latin-1"), (p.stderr or b"").decode("latin-1")


# A head that the preprocessor changes a lot: comments, blank lines, a continued line, a macro.
HEAD = (b"# a comment\n"             # 1
        b"set a 1   \n"              # 2
        b"\n"                        # 3
        b"/* a block\n"              # 4
        b"   comment */\n"           # 5
        b"proc p {} {\n"             # 6
        b"\n"                        # 7
        b"    error \"in p\"\n"      # 8
        b"}\n"                       # 9
        b"set d \\\n"                # 10
        b"  4\n"                     # 11
        b"#define FOO five\n"        # 12
        b"puts \"x\\ty\"\n")         # 13

# Script, expected standard output, the error message, the line reported, the chain after it.
ERRORS = [
    (b"puts hi\n\nerror \"boom\"\nputs no\n", "hi\n", "boom", 3, ""),
    (b"error first\n", "", "first", 1, ""),
    # inside a procedure: the line of the call, then the procedure and its line
    (HEAD + b"p\n", "x\ty\n", "in p", 14, "   At: error \"in p\"  (proc 'p' line 8)\n"),
    (HEAD + b"puts $d\nerror FOO\n", "x\ty\n4\n", "five", 15, ""),  # a line the macro changed
    (HEAD + b"if {1} {\n  puts in\n\n  error deep\n}\n", "x\ty\nin\n", "deep", 14,
     "   At: error deep  (script line 17)\n"),
    (b"set x 0x10\n\nset y 2 ;# note\n\nerror \"$x $y\"\n", "", "16 2", 5, ""),
    # the error's own message, not the result of the command before it
    (b"set d {a 1}\ndict nosuch d a 2\n", "dict: Unknown option 'nosuch' at level 0 in root \n", "dict: Unknown option 'nosuch' at level 0 in root", 2, ""),
    # the chain names every procedure on the way
    (b"proc f {x} {\n  set y 1\n  error \"bad $x\"\n}\nproc g {} {\n  f 3\n}\ng\n", "", "bad 3", 8,
     "   At: error \"bad $x\"  (proc 'f' line 3)\n   In: f 3  (proc 'g' line 6)\n"),
    # the file's lines, though the preprocessor drops blank and comment lines inside the bodies;
    # a body written twice is told apart by its place
    (b"proc f {} {\n\n  # note\n\n  if 1 {\n\n    error inner\n  }\n}\nproc g {} {\n\n  f\n}\n\ng\n", "", "inner", 15,
     "   At: error inner  (proc 'f' line 7)\n   In: if 1 {  (proc 'f' line 5)\n   In: f  (proc 'g' line 12)\n"),
    (b"catch {if 1 {\n\n  error x\n}}\nif 1 {\n\n  error x\n}\n", "", "x", 5, "   At: error x  (script line 7)\n"),
    # an error without a message: the failing command is shown
    (b"catch {error old}\nputs hi\nread 99\n", "hi\n", None, 3, "   At: read 99\n"),
]

with tempfile.TemporaryDirectory() as tmp:
    # An uncaught error: exit code 1, standard output as it was, the message and its line on
    # standard error.
    for i, (script, out, message, line, chain) in enumerate(ERRORS):
        write(os.path.join(tmp, "e.tcl"), script)
        code, got_out, got_err = run(["e.tcl"], tmp)
        want = ('%s\n' % message if message else "") + '    (file "e.tcl" line %d)\n' % line + chain
        check(code == 1 and got_out == out and got_err == want,
              "error case %d: %d %r %r (want %r)" % (i, code, got_out, got_err, want))

    # A message the failing command printed itself is not shown twice where both streams meet;
    # where standard error goes elsewhere, it is repeated there.
    write(os.path.join(tmp, "u.tcl"), b"option autoexec off\nputs hi\n\nnosuchcommand 1 2\n")
    code, out, err = run(["u.tcl"], tmp)
    shown = "Command or proc 'nosuchcommand' was not found"
    check(code == 1 and out.startswith("hi\n") and shown in out, "report on stdout: %d %r" % (code, out))
    check(shown in err and err.endswith('\n    (file "u.tcl" line 4)\n'), "report repeated on stderr: %r" % err)
    code, out, _ = run(["u.tcl"], tmp, merge=True)
    check(code == 1 and out.count(shown) == 1 and re.search(r"\n    \(file \"u\.tcl\" line 4\)\n$", out),
          "report once when merged: %r" % out)
    # An earlier report of a caught error does not hide the message of the one that ends it.
    write(os.path.join(tmp, "c.tcl"), b"option autoexec off\ncatch {nosuchcommand}\nerror boom\n")
    code, out, _ = run(["c.tcl"], tmp, merge=True)
    check(code == 1 and out.endswith('boom\n    (file "c.tcl" line 3)\n'), "caught, then uncaught: %r" % out)
    # A wrong argument count and a preprocessor error reach standard error too.
    write(os.path.join(tmp, "w.tcl"), b"proc f {} {\n  set\n}\nf\nputs after\n")
    code, out, err = run(["w.tcl"], tmp)
    check(code == 1 and "Wrong number of args" in out and "after" not in out and
          err == "Wrong number of arguments\n    (file \"w.tcl\" line 4)\n   At: set  (proc 'f' line 2)\n",
          "wrong args: %d %r" % (code, err))
    write(os.path.join(tmp, "pp.tcl"), b"puts hi\nputs [[read 99]\n")
    code, out, err = run(["pp.tcl"], tmp)
    check(code == 1 and "hi" not in out and "1 too many '[' brackets" in err and err.endswith('(file "pp.tcl")\n'),
          "preprocessor error on stderr: %d %r" % (code, err))

    # An error in a sourced file names the file, and a procedure it defines names its own line.
    write(os.path.join(tmp, "lib.tcl"), b"proc helper {} {\n  error fromlib\n}\nset v 1\nerror inlib\n")
    write(os.path.join(tmp, "useslib.tcl"), b"puts start\n\nsource lib.tcl\n")
    code, out, err = run(["useslib.tcl"], tmp)
    want = 'inlib\n    (file "useslib.tcl" line 3)\n   At: error inlib  (file "lib.tcl" line 5)\n'
    check(code == 1 and out == "start\n" and err == want, "sourced file: %d %r (want %r)" % (code, err, want))
    write(os.path.join(tmp, "useslib.tcl"), b"catch {source lib.tcl}\n\nproc go {} {\n\n  helper\n}\ngo\n")
    code, out, err = run(["useslib.tcl"], tmp)
    want = ('fromlib\n    (file "useslib.tcl" line 7)\n   At: error fromlib  (proc \'helper\' line 2)\n'
            '   In: helper  (proc \'go\' line 5)\n')
    check(code == 1 and err == want, "proc of a sourced file: %d %r (want %r)" % (code, err, want))

    # The report masks passwords in the commands it shows, and so does a preprocessor error.
    for script in (b"proc f {} {\n  catch {if 1 {encrypt}}\n  http http://127.0.0.1:1/ -u Name1 -p Secret1 -t 1\n}\nf\n",
                   b"if 1 {\n  set c [encrypt abc Secret1]\n  decrypt {not base64!} Secret1\n}\n",
                   b"puts [expr {+-+-[encrypt x Secret1]}]\n"):
        write(os.path.join(tmp, "pw.tcl"), script)
        code, out, err = run(["pw.tcl"], tmp)
        check(code == 1 and "********" in out + err and "Secret1" not in out + err and "Name1" not in out + err,
              "passwords masked: %d %r %r" % (code, out, err))

    # A script that ends well or by exit says nothing more.
    write(os.path.join(tmp, "x.tcl"), b"catch {error hidden}\nexit 4\n")
    check(run(["x.tcl"], tmp) == (4, "", ""), "exit 4")

    # Switches, only as the first argument.
    for switch in ("-h", "--help", "/?"):
        code, out, err = run([switch], tmp)
        check(code == 0 and out.startswith("Usage: moxel") and "/?" in out and "moxel - [ARGS...]" in out
              and err == "", "usage for %s: %d %r" % (switch, code, out[:60]))
    code, out, err = run(["--version"], tmp)
    check(code == 0 and re.match(r"Moxel v\d+\.\d+", out) and out.count("\n") == 1, "version: %r" % out)
    ARGS = b"for {set i 0} {< $i $argc} {incr i} {puts $argv($i)}\n"
    write(os.path.join(tmp, "a.tcl"), ARGS)
    check(run(["a.tcl", "-h", "--version"], tmp) == (0, "a.tcl\n-h\n--version\n", ""),
          "switches after FILE reach argv")

    # The script from standard input: "-" with arguments, or no argument when input is no terminal.
    code, out, err = run(["-", "a", "b c"], tmp, stdin=b"puts [+ 40 2]\nputs $argv0\n" + ARGS)
    check((code, out, err) == (0, "42\n-\n-\na\nb c\n", ""), "moxel -: %d %r %r" % (code, out, err))
    check(run([], tmp, stdin=b"puts [+ 40 2]\nset z 7\n") == (0, "42\n", ""), "piped without -: no prompts")
    check(run([], tmp, stdin=b"") == (0, "", ""), "empty input")
    check(run(["-"], tmp, stdin=b"puts a\nexit 3\nputs b\n") == (3, "a\n", ""), "exit code from stdin")
    check(run(["-"], tmp, stdin=b"\nerror oops\n") == (1, "", "oops\n    (standard input line 2)\n"),
          "error from stdin")
    code, out, _ = run(["-"], tmp, stdin=b"puts ran\n#ifdef X\nputs more\n")
    check(code == 1 and "ran" not in out, "preprocessor error from stdin: %d %r" % (code, out))
    check(run(["-"], tmp, stdin=b"set x 0x1F\nputs $x\n") == (0, "31\n", ""), "radix pass on stdin")

    # NUL bytes: refused with the line, nothing runs.
    write(os.path.join(tmp, "nul.tcl"), b"puts a\r\nputs b\r\nputs c\x00d\nputs e\n")
    check(run(["nul.tcl"], tmp) == (1, "", "moxel: 'nul.tcl' holds a NUL byte in line 3\n"), "NUL in a file")
    check(run(["-"], tmp, stdin=b"\x00puts a\n") == (1, "", "moxel: standard input holds a NUL byte in line 1\n"),
          "NUL on standard input")

    # Output lost on standard output: said on standard error, and the exit code is not 0; an exit
    # code of the script's own stays.
    if os.path.exists("/dev/full"):
        write(os.path.join(tmp, "o.tcl"), b"puts hi\n")
        write(os.path.join(tmp, "o3.tcl"), b"puts hi\nexit 3\n")
        for args, stdin, want in ((["o.tcl"], b"", 1), (["o3.tcl"], b"", 3), (["-"], b"puts x\n", 1),
                                  (["--version"], b"", 1)):
            with open("/dev/full", "wb") as full:
                p = subprocess.run([MOXEL] + args, cwd=tmp, input=stdin, stdout=full, stderr=subprocess.PIPE,
                                   env=ENV, timeout=30)
            err = p.stderr.decode("latin-1")
            check(p.returncode == want and "moxel: output lost: cannot write standard output: " in err,
                  "output lost for %r: %d %r" % (args, p.returncode, err))

    # A file that cannot be read.
    code, out, err = run(["missing.tcl"], tmp)
    check(code == 2 and out == "" and err.startswith("moxel: cannot read 'missing.tcl': "), "missing: %r" % err)
    code, out, err = run([tmp], tmp)
    check(code == 2 and err.startswith("moxel: cannot read '%s': " % tmp), "folder: %d %r" % (code, err))

finish()
