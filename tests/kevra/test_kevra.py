#!/usr/bin/env python3
"""kevra end to end: its switches and exit codes; its drive rows against python3's os.statvfs and
the drive map read from /proc/mounts, redirected and on a pseudo-terminal (what a person sees:
the bar glyphs, their colours, the percentage over the bar); and its embedded script (as /ECHO
shows it) run by moxel over stand-in drives for the cases this machine has none of (a drive of
size 0, a disconnected network drive, the colour thresholds, a nearly empty drive).

usage: test_kevra.py KEVRA MOXEL"""
import decimal
import fcntl
import os
import pty
import struct
import subprocess
import sys
import tempfile
import termios

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pty"))
from ptytest import ENV, check, finish_checks, read_until  # noqa: E402
from vt_screen import Screen  # noqa: E402

KEVRA, MOXEL = sys.argv[1:3]

HEADER = "   Status          Size(Mb)   Free(Mb)               Space Used"
RULE = "-" * 79
MB = 1048576.0
KINDS = {2: "Removable", 3: "Fixed", 4: "Remote", 5: "CD/DVD", 6: "RAMDisk"}
RED, YELLOW, GREEN, NORMAL = 12, 14, 10, 7
GLYPH = "\u2580"  # the CP437 character 0xDF
NETWORK_FS = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
              "fuse.sshfs", "davfs", "fuse.glusterfs"}


def run(program, args, stdin=b"", env=None):
    p = subprocess.run([program] + args, input=stdin, capture_output=True, env=env or ENV, timeout=60)
    return p.returncode, p.stdout.decode("latin-1")


def run_on_pty(program, args):
    """Everything the program wrote to a terminal of 80 x 50, and its exit status."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(program, [program] + args, ENV)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
    data = read_until(fd, b"\0never", timeout=30.0)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return data, status


# ---- The oracle: the rows the embedded script prints ---------------------------------------------

def money(value):
    """round ... 2 (halves away from zero), then the digits in groups of three."""
    q = decimal.Decimal(value).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP)
    return "{:,.2f}".format(q)


def expected_row(letter, kind, size, free, connected=True):
    """The row as it shows (the bar as its glyphs) and the bar's colour (None: no bar)."""
    if kind == 4 and not connected:
        return "%s %-10s %12s %12s" % (letter, "Disconnect", "0.00", "0.00"), None
    name = "Networked" if kind == 4 else KINDS[kind]
    row = "%s %-10s %12s %12s" % (letter, name, money(size / MB), money(free / MB))
    if size == 0:
        return row, None
    used = size - free
    percent = used / size * 100
    colour = RED if percent > 80 else YELLOW if percent >= 60 else GREEN
    blocks = max(1, int(41 * float(used) / size))
    field = " " * (41 - blocks) + GLYPH * blocks
    label = " %5s%% " % money(percent).replace(",", "")
    before = 54 - len(row)
    return row + field[:before] + label + field[before + len(label):], colour


def drive_map():
    """(letter, kind, root) of every drive: C: is /, then the block-device and network mounts."""
    drives = [("/", 3)]
    with open("/proc/mounts") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3 or len(drives) >= 24:
                continue
            source, root, fstype = (p.encode().decode("unicode_escape") for p in parts[:3])
            if root == "/" or any(r == root for r, _ in drives):
                continue
            network = fstype in NETWORK_FS
            try:
                block = source.startswith("/dev/") and os.path.exists(source) and \
                    os.stat(source).st_mode & 0o170000 == 0o060000
            except OSError:
                block = False
            if not network and not block:
                continue
            kind = 3
            if network:
                kind = 4
            elif fstype in ("iso9660", "udf"):
                kind = 5
            else:
                dev = source.rsplit("/", 1)[-1]
                for path in ("/sys/class/block/%s/removable" % dev, "/sys/class/block/%s/../removable" % dev):
                    try:
                        with open(path) as r:
                            if r.read(1) == "1":
                                kind = 2
                        break
                    except OSError:
                        pass
            drives.append((root, kind))
    return [(chr(ord("C") + i), kind, root) for i, (root, kind) in enumerate(drives)]


def space(root):
    s = os.statvfs(root)
    return s.f_blocks * s.f_frsize, s.f_bavail * s.f_frsize


def shown(text):
    """Redirected output as it would show: the bar bytes as their glyphs."""
    return text.replace("\xdf", GLYPH)


def row_agrees(actual, letter, kind, root, frees):
    """The real drive's row: exact for one of the free-space readings taken around the run, else
    (other programs write to the disk meanwhile) the same kind and size, the free space and the bar
    within a small drift."""
    size = space(root)[0]
    candidates = [expected_row(letter, kind, size, free)[0] for free in frees]
    if actual in candidates:
        return True
    want = candidates[0]
    if actual[:25] != want[:25] or len(actual) != len(want):
        return False
    drift = max(64.0, size / MB / 200)
    got_free = float(actual[26:38].replace(",", ""))
    return all(abs(got_free - free / MB) <= drift for free in frees[:1]) and \
        abs(actual.count(GLYPH) - want.count(GLYPH)) <= 1


# ---- Switches and exit codes ----------------------------------------------------------------------

QUOTE_MESSAGE = "Syntax error: Embedded \" found. Don't end quoted paths with a \\ character\n"
TOO_MANY = "Too many parameters: use kevra /? for help\n"

for args, code, check_output in [
    (["/?"], 0, lambda out: "kevra v1.00" in out and HEADER not in out),
    (["plain", "/?"], 0, lambda out: "Moxel Tcl 'Linux-like' DF (Disk Filesystem) status display" in out),
    (["/?", "late\""], 0, lambda out: "Echo processed internal Tcl script to the console" in out),
    (["a\"b"], 4, lambda out: out == QUOTE_MESSAGE),
    (["/ECHO", "x\""], 4, lambda out: out == QUOTE_MESSAGE),
    ([str(i) for i in range(10)], 0, lambda out: out.startswith(HEADER + "\n" + RULE + "\n")),
    ([str(i) for i in range(11)], 1, lambda out: out == TOO_MANY),
    ([str(i) for i in range(11)] + ["/?"], 1, lambda out: out == TOO_MANY),
    (["/M", "/Q", "/debug", "/other"], 0, lambda out: out.startswith(HEADER + "\n" + RULE + "\n")),
    (["/echo"], 0, lambda out: out.startswith("option expression off\n") and "loop i [asc A] [asc Z]" in out),
]:
    rc, out = run(KEVRA, args)
    check(rc == code, "kevra %r exits %d: %d" % (args, code, rc))
    check(check_output(out), "kevra %r prints: %r" % (args, out[:600]))

rc, help_text = run(KEVRA, ["/?"])
help_lines = [line.rstrip() for line in help_text.split("\n")]
for line in [" Uses an embeded Moxel Tcl interpreter and Tcl script", " Syntax: kevra [/switches]",
             " Command line switches", " ---------------------",
             " /ECHO      Echo processed internal Tcl script to the console"]:
    check(line in help_lines, "help line %r: %r" % (line, help_text))

# Output lost on standard output (the table, or the help) ends with a message and exit code 1.
if os.path.exists("/dev/full"):
    for args in ([], ["/?"]):
        with open("/dev/full", "wb") as full:
            p = subprocess.run([KEVRA] + args, stdout=full, stderr=subprocess.PIPE, env=ENV, timeout=60)
        err = p.stderr.decode("latin-1")
        check(p.returncode == 1 and "kevra: output lost: cannot write standard output: " in err,
              "kevra %r to a full disk: %d %r" % (args, p.returncode, err[-200:]))

# ---- The drives of this machine, redirected ------------------------------------------------------

drives = drive_map()
before = {root: space(root)[1] for _, _, root in drives}
rc, out = run(KEVRA, [])
after = {root: space(root)[1] for _, _, root in drives}
check(rc == 0, "kevra exits 0: %d %r" % (rc, out))
check("\x1b" not in out, "no escape sequence when redirected: %r" % out[:300])
check(out.endswith("\n"), "the last row ends its line: %r" % out[-80:])
lines = shown(out).split("\n")[:-1]
check(lines[:2] == [HEADER, RULE], "header and rule: %r" % lines[:2])
check(len(lines) == 2 + len(drives), "one row per drive of %r: %r" % (drives, lines))
for (letter, kind, root), line in zip(drives, lines[2:]):
    check(row_agrees(line, letter, kind, root, [before[root], after[root]]),
          "row of %s (%s): %r, expected about %r" % (letter, root, line,
                                                     expected_row(letter, kind, space(root)[0], before[root])[0]))
root_row = lines[2] if len(lines) > 2 else ""
check(root_row.startswith("C Fixed      ") and len(root_row) == 79 and GLYPH in root_row,
      "the root drive's row, 79 columns with its bar: %r" % root_row)
check(root_row[54:55] == " " and root_row[60:62] in ("% ", "%"), "the percentage from column 55: %r" % root_row)
raw_rows = out.split("\n")[2:-1]
check(all("\xdf" in r for r in raw_rows if len(r) > 40), "raw 0xDF bytes in the redirected bar")

# ---- The same on a terminal ------------------------------------------------------------------------

data, status = run_on_pty(KEVRA, [])
check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "kevra on a terminal exits 0: %r" % status)
check(b"\xdf" not in data and GLYPH.encode() in data, "the bar glyph in UTF-8 on the terminal: %r" % data[:400])
screen = Screen()
screen.feed(data)
rows = screen.lines()
check(rows[:2] == [HEADER, RULE], "terminal header and rule: %r" % rows[:3])
check(len(rows) == 2 + len(drives), "terminal rows: %r" % rows)
check(screen.attr == NORMAL, "the colour is normal again at the end: %r" % screen.attr)
for index, (letter, kind, root) in enumerate(drives):
    r = 2 + index
    if r >= len(rows):
        break
    line = rows[r]
    check(row_agrees(line, letter, kind, root, [before[root], after[root]]), "terminal row of %s: %r" % (letter, line))
    if GLYPH not in line:
        continue
    percent = float(line[55:62].strip().rstrip("%"))
    colour = RED if percent > 80 else YELLOW if percent >= 60 else GREEN
    attrs = screen.attrs(r)
    glyph_colours = {attrs[c] for c in range(38, 79) if line[c] == GLYPH}
    if abs(percent - 80) > 0.01 and abs(percent - 60) > 0.01:
        check(glyph_colours == {colour}, "bar of %s (%.2f %%) in colour %d: %r" % (letter, percent, colour, glyph_colours))
    check(all(a == NORMAL for a in attrs[:38]), "the row's text in the normal colour")
    label_end = line.index("%", 54) + 1
    check(all(a == NORMAL for a in attrs[54:label_end]), "the percentage in the normal colour: %r" % attrs[54:label_end])

# ---- The embedded script over stand-in drives ------------------------------------------------------

rc, script = run(KEVRA, ["/ECHO"])
check(rc == 0 and script.endswith("\n"), "kevra /ECHO exits 0 with the script: %r" % script[-200:])

# letter: (type, size, free, connected)
TB = 1 << 40
FAKE = {
    "C": (3, 0, 0, 1),                      # size 0: no bar
    "D": (3, 1000 * 1048576, 200 * 1048576, 1),   # exactly 80 %: yellow
    "E": (3, 1000 * 1048576, 400 * 1048576, 1),   # exactly 60 %: yellow
    "F": (3, 10000, 4001, 1),               # 59.99 %: green
    "G": (4, 0, 0, 0),                      # disconnected network drive
    "H": (4, 2048 * 1048576, 1024 * 1048576, 1),  # connected network drive
    "I": (2, 4100, 4050, 1),                # under 1/41 used: one bar character
    "J": (5, 700 * 1048576, 0, 1),          # full: 100 %, red
    "K": (6, 100 * 1048576, 19 * 1048576, 1),     # 81 %: red
    "L": (0, 0, 0, 0),                      # undetermined: no row
    "M": (1, 0, 0, 0),                      # no such root: no row
    "N": (3, 20 * TB, 5 * TB, 1),           # sizes wider than their columns
    "Z": (3, 3 * 1048576 + 12345, 1048576, 1),
}
STAND_INS = """rename info {}
rename diskfree {}
rename diskstat {}
proc fake {L} {
    switch -- $L {
%s
        default {return {1 0 0 0}}
    }
}
proc info {what L} {
    if {eq $what disktype} {return [lindex [fake $L] 0]}
    return [lindex [fake $L] 1]
}
proc diskfree {L} {return [lindex [fake $L] 2]}
proc diskstat {L} {return [lindex [fake $L] 3]}
""" % "\n".join("        %s {return {%d %d %d %d}}" % ((k,) + v) for k, v in sorted(FAKE.items()))

want = [HEADER, RULE]
colours = []
for letter, (kind, size, free, connected) in sorted(FAKE.items()):
    if kind <= 1:
        continue
    text, colour = expected_row(letter, kind, size, free, connected == 1)
    want.append(text)
    colours.append(colour)

with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "fake_drives.tcl")
    with open(path, "w", encoding="latin-1") as f:
        f.write(STAND_INS + script)
    rc, out = run(MOXEL, [path])
    check(rc == 0, "the script over stand-in drives exits 0: %d %r" % (rc, out))
    got = shown(out).split("\n")
    check(got[-1] == "", "ends with a line end")
    got = got[:-1]
    check(got == want, "rows over stand-in drives:\n%s\nexpected:\n%s" % ("\n".join(got), "\n".join(want)))

    data, status = run_on_pty(MOXEL, [path])
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "stand-in run on a terminal exits 0: %r" % status)
    screen = Screen()
    screen.feed(data)
    check(screen.lines() == want, "stand-in rows on a terminal: %r" % screen.lines())
    for index, colour in enumerate(colours):
        r = 2 + index
        line, attrs = screen.line(r), screen.attrs(r)
        glyph_colours = {attrs[c] for c in range(len(line)) if line[c] == GLYPH}
        if colour is None:
            check(GLYPH not in line and set(attrs) == {NORMAL}, "no bar in row %r" % line)
        else:
            check(glyph_colours == {colour}, "bar colour %d in row %r: %r" % (colour, line, glyph_colours))

# The one-character bar and the full one, by count.
rows_by_letter = {line[0]: line for line in want[2:]}
check(rows_by_letter["I"].count(GLYPH) == 1, "a nearly empty drive shows one bar character")
check(rows_by_letter["J"].count(GLYPH) == 41 - len(" 100.00% "), "a full drive: the bar under its percentage")
check(" 100.00% " in rows_by_letter["J"] and rows_by_letter["J"].index(" 100.00% ") == 54, "100 % from column 55")
check(rows_by_letter["G"].rstrip() == "G Disconnect         0.00         0.00", "disconnected: %r" % rows_by_letter["G"])

finish_checks()
