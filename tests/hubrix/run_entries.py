#!/usr/bin/env python3
"""Run's 43 entries through the runner program, as a rundll32 caller would use them: each command
with the output it must print, the "isn't exported" answer, the 2048-byte cut, the pause of show
command 10 and the runner's own usage errors.

usage: run_entries.py hubrix-run hubrix145.so"""
import datetime
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import ENV, check, finish  # noqa: E402

RUNNER, LIBRARY = sys.argv[1], os.path.realpath(sys.argv[2])
PAUSE = b"Press a key ...\n"


def run(*words):
    """The runner with the library found by name; standard input is not a terminal."""
    p = subprocess.Popen([RUNNER, "hubrix145,Run", *words], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=ENV)
    out, err = p.communicate(timeout=30)
    return p, out, err


def not_exported(name, count):
    return ("Function: [%s] isn't exported via Quorvane::Run() or doesn't support %d parameter(s)\n"
            % (name, count)).encode()


GUID_DASHED = rb"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"

# command -> the output before the closing pause: bytes exactly, or a compiled pattern.
CASES = [
    ("BaseConv,255,16", b"FF"),
    ("Bin8,300", b"11111111"),  # above 255 becomes 255
    ("Bin8,5", b"00000101"),
    ("Bin16,5", b"0000000000000101"),
    ("Bin32,-1", b"1" * 32),
    ("BinToDec,1010", b"10"),
    ("BitPack,10110011", b'!"\x11"'),
    ("BitUnPack,AB", b"3031"),
    ("Cls", b""),  # not a terminal: no escape sequence
    ("CommaStr,1234567,44", b"1,234,567"),
    ("CreateGUID", re.compile(GUID_DASHED)),  # argument 1 when none is given
    ("CreateGUID,0", re.compile(rb"[0-9A-F]{32}")),
    ('"Gcd",12,18', b"6"),  # quotes are delimiters like commas
    ("gcd,12,18", b"6"),  # names compare without case
    ("Gcd,,12,,18,", b"6"),  # runs of delimiters count as one
    ("GetAppFileName", os.path.realpath(RUNNER).encode()),
    ("GetDLLFileName", LIBRARY.encode()),
    ("GetOpenFile,a,b,c", b""),  # no dialog here: cancelled
    ("HexToStr,414243", b"0: 41 => [A]\n1: 42 => [B]\n2: 43 => [C]\nABC"),  # HexToStr traces to the open console
    ("HexToLong,FFFFFFFF", b"4294967295"),
    ("IPMatch,192.168.*.*,192.168.1.2", b"True"),
    ("IPMatch,10.*.*.*,192.168.1.2", b"False"),
    ("IsLeapYear,2000", b"True"),
    ("IsLeapYear,1900", b"False"),
    ("LibDate", b"20180620"),
    ("LibVersion", b"144"),
    ("IPToLong,1.2.3.4", b"16909060"),
    ("LongToHex,255", b"000000FF"),
    ("LongToIP,16909060", b"1.2.3.4"),
    ("MatchCIDR,10.0.0.0/8,10.1.2.3", b"True"),
    ("MatchCIDR,10.0.0.0/8,11.1.2.3", b"False"),
    ("OpenConsole", b""),
    ("Pause", PAUSE + b"\n"),  # no key comes at the end of input
    ("PHPDateNow,Y", str(datetime.date.today().year).encode()),
    ("MTRandomStr,10,1", re.compile(rb"[a-z]{10}")),
    ("MTRandomStr,5000,1", re.compile(rb"[a-z]{2048}")),  # asked for at most 2048
    ("RotlByte,129,1", b"3"),
    ("RotrByte,1,1", b"128"),
    ("RotlLong,-2147483648,1", b"1"),
    ("RotrLong,1,1", b"-2147483648"),
    ("SetConsoleAttributes,12,0", b""),
    ("ShlByte,255,1", b"254"),
    ("ShrByte,128,7", b"1"),
    ("ShlLong,1,31", b"-2147483648"),
    ("ShrLong,-2,1", b"2147483647"),
    ("StrToHex,AB", b"4142"),
    ("WildcardMatch,Hello,h*O", b"True"),  # case ignored
    ("WildcardMatch,Hello,x*", b"False"),
    ("WriteLn,hello", b"hello\n"),
    ("Writes,a b", b"a b"),  # blanks stay inside tokens
    # A known name with a count its entry does not take, and unknown names.
    ("Bin8", not_exported("Bin8", 0)),
    ("BitPack", not_exported("BitPack", 0)),
    ("BitUnPack", not_exported("BitUnPack", 0)),
    ("PHPDateNow", not_exported("PHPDateNow", 0)),
    ("Gcd,12", not_exported("Gcd", 1)),
    ("LibVersion,1", not_exported("LibVersion", 1)),
    ("NoSuchEntry,1,2,3", not_exported("NoSuchEntry", 3)),
    ("", b"No command given\n\n"),
    ('",,"', b""),  # delimiters only: nothing
    # The field is 2048 bytes: longer output is cut there.
    ("Writes," + "x" * 3000, b"x" * 2048),
    ("WriteLn," + "y" * 2048, b"y" * 2048),
    ("WriteLn," + "z" * 2047, b"z" * 2047 + b"\n"),
]

entries = set()
for command, want in CASES:
    p, out, err = run(command)
    label = command if len(command) < 40 else command[:37] + "..."
    check(p.returncode == 0, "%s: exit code %d, %r" % (label, p.returncode, err[-200:]))
    check(out.endswith(PAUSE), "%s: no closing pause in %r" % (label, out[-100:]))
    got = out[: -len(PAUSE)] if out.endswith(PAUSE) else out
    if isinstance(want, bytes):
        check(got == want, "%s: got %r, want %r" % (label, got[:200], want[:200]))
    else:
        check(want.fullmatch(got) is not None, "%s: %r does not match %r" % (label, got[:200], want.pattern[:60]))
    name = command.replace('"', ",").strip(",").split(",")[0]
    if name and not (isinstance(want, bytes) and want.startswith(b"Function: [")):
        entries.add(name.lower())

# GetPID answers the runner's own process id.
p, out, _ = run("GetPID")
check(out == b"%d" % p.pid + PAUSE, "GetPID: %r for pid %d" % (out, p.pid))
entries.add("getpid")
# CloseConsole closes the console the pause would write to.
p, out, _ = run("CloseConsole")
check(out == b"", "CloseConsole: %r" % out)
entries.add("closeconsole")
check(len(entries) == 43, "entries tried: %d of 43" % len(entries))

# The words after the entry are one command text, joined by blanks, as rundll32 passes it.
p, out, _ = run("Writes,two", "words")
check(out == b"two words" + PAUSE, "joined words: %r" % out)

# The runner's own failures.
for args, code, text in [([], 2, b"usage: hubrix-run LIBRARY,ENTRY"),
                         (["hubrix145"], 2, b"usage: hubrix-run LIBRARY,ENTRY"),
                         (["no_such_library,Run"], 1, b"hubrix-run: cannot load no_such_library"),
                         (["hubrix145,NoSuchEntry"], 1, b"hubrix-run: hubrix145 has no entry NoSuchEntry")]:
    p = subprocess.run([RUNNER, *args], stdin=subprocess.DEVNULL, capture_output=True, env=ENV, timeout=30)
    check(p.returncode == code and text in p.stderr and p.stdout == b"",
          "%r: %d %r %r" % (args, p.returncode, p.stdout, p.stderr))
p = subprocess.run([RUNNER, "--help"], capture_output=True, env=ENV, timeout=30)
check(p.returncode == 0 and p.stdout.startswith(b"usage: hubrix-run LIBRARY,ENTRY"), "--help: %r" % p.stdout)

finish()
