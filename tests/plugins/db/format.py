#!/usr/bin/env python3
"""db's files against a struct reader written from the DBX1 tables, the layout examples against
files built here (compared with cmp), hostile files that must be refused, and the files closed at
unload.

    format.py MOXEL
"""
import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile

MOXEL = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, failures, run_script  # noqa: E402

def moxel(tmp, body):
    script = "lib moxel_db\ncd {%s}\n%s\n" % (tmp, body)
    return run_script(MOXEL, script, tmp, timeout=60).stdout.decode("latin-1")


def prolog(b):
    tag, version, plen = struct.unpack_from("<4sii", b, 0)
    tm = struct.unpack_from("<9i", b, 12)
    count, highest, rlen, hlen, nfields = struct.unpack_from("<5i", b, 48)
    comment = b[68:268]
    return dict(tag=tag, version=version, plen=plen, tm=tm, count=count, highest=highest, rlen=rlen,
                hlen=hlen, nfields=nfields, comment=comment, tail=b[268:272])


def build(sizes, names, comment, tm, count=0, highest=0, records=b""):
    """A DBX1 file from the tables, with the time fields given."""
    rlen = sum(sizes)
    out = struct.pack("<4sii", b"DBX1", 100, 272) + struct.pack("<9i", *tm)
    out += struct.pack("<5i", count, highest, rlen, 272 + 88 * len(sizes), len(sizes))
    out += comment.ljust(200, b"\0") + b"\0\0\0\0"
    for size, name in zip(sizes, names):
        out += struct.pack("<i", size) + name.ljust(80, b"\0") + b"\0" * 4
    return out + records


def cmp(a, b):
    return subprocess.run(["cmp", a, b], capture_output=True).returncode == 0


def main():
    tmp = tempfile.mkdtemp(prefix="moxel-db-")
    atexit.register(shutil.rmtree, tmp, True)
    path = lambda n: os.path.join(tmp, n)

    # Layout example: sizes 10 and 20, an unnamed second field, then record 5 and record 2.
    moxel(tmp, "set h [db create a.db {{first 10} {{} 20}} {a comment}]\ndb close $h")
    a = open(path("a.db"), "rb").read()
    p = prolog(a)
    check(len(a) == 448 and p["rlen"] == 30 and p["hlen"] == 448 and p["count"] == 0, "created header %r" % p)
    lt = p["tm"]
    check(0 <= lt[0] <= 60 and 0 <= lt[4] <= 11 and lt[5] > 100 and 1 <= lt[3] <= 31, "time fields %r" % (lt,))
    with open(path("a.expected"), "wb") as f:
        f.write(build([10, 20], [b"first", b"Field_2"], b"a comment", lt))
    check(cmp(path("a.db"), path("a.expected")), "created file differs from the tables")

    out = moxel(tmp, "set h [db open a.db]\ndb set $h 0 abcdefghijKL\ndb set $h 1 xy\n"
                     "puts [db put $h 5][db put $h 2]\ndb close $h")
    b = open(path("a.db"), "rb").read()
    p = prolog(b)
    rec = b"abcdefghij" + b"xy".ljust(20, b"\0")
    records = b"\0" * 30 + rec + b"\0" * 60 + rec
    with open(path("b.expected"), "wb") as f:
        f.write(build([10, 20], [b"first", b"Field_2"], b"a comment", p["tm"], 5, 5, records))
    check(out.strip() == "11" and cmp(path("a.db"), path("b.expected")),
          "record 5 then 2: %r count %d highest %d size %d" % (out, p["count"], p["highest"], len(b)))

    # Field of size 4: "ab" leaves two NUL bytes; an empty comment is 200 blanks.
    moxel(tmp, "set h [db create c.db {{f 4}} x -y]\ndb set $h 0 ab\ndb put $h 1\ndb comment $h {}\n"
               "puts [db info $h -list]\ndb info $h\ndb close $h")
    c = open(path("c.db"), "rb").read()
    check(c[360:364] == b"ab\0\0", "short text padding %r" % c[360:364])
    check(prolog(c)["comment"] == b" " * 200 and prolog(c)["tail"] == b"\0" * 4, "blank comment")
    out = moxel(tmp, "set h [db open c.db]\ndb info $h\nputs [db time $h]")
    t = prolog(c)["tm"]
    stamp = "%04d-%02d-%02d %02d:%02d:%02d" % (t[5] + 1900, t[4] + 1, t[3], t[2], t[1], t[0])
    want = ("ID Tag:\t\tDBX1\nDB version:\t1.00\nProlog length:\t272\nLast write:\t%s\nRecord count:\t1\n"
            "Highest write:\t1\nRecord length:\t4\nHeader length:\t360\nField count:\t1\nComment:\t%s\n%s\n"
            % (stamp, " " * 200, stamp))
    check(out == want, "printed info %r" % out)

    # Hostile files: each refused on open with a failing code, none read past its record.
    good = build([4, 6], [b"a", b"b"], b"", (0,) * 9, 1, 1, b"abcdEFGHIJ")
    hostile = {
        "tag": (b"DBXX" + good[4:], "Unsupported DB version"),
        "short prolog": (good[:100], "Unsupported DB version"),
        "zero size": (good[:272] + struct.pack("<i", 0) + good[276:], "Bad field length"),
        "negative size": (good[:272] + struct.pack("<i", -4) + good[276:], "Bad field length"),
        "sizes above length": (good[:272] + struct.pack("<i", 400) + good[276:], "Bad record length"),
        "sizes below length": (good[:56] + struct.pack("<i", 11) + good[60:], "Bad record length"),
        "short descriptors": (good[:272 + 88 + 40], "Memory allocation"),
        "huge field count": (good[:64] + struct.pack("<i", 0x7FFFFFFF) + good[68:], "Memory allocation"),
        "zero fields": (good[:64] + struct.pack("<i", 0) + good[68:], "Bad field count"),
        # Records or the prolog over the descriptors: a write would overwrite them.
        "header over descriptors": (good[:60] + struct.pack("<i", 272) + good[64:], "Bad header length"),
        "prolog over descriptors": (good[:8] + struct.pack("<i", 100) + good[12:], "Bad header length"),
    }
    for name, (data, text) in hostile.items():
        with open(path("h.db"), "wb") as f:
            f.write(data)
        out = moxel(tmp, "puts [catch {db open h.db} m]\nputs [db error]")
        check(out.endswith("1\n%s\n" % text), "%s: %r" % (name, out))

    # A record cut short by the end of the file is refused and leaves the buffer as it was.
    with open(path("s.db"), "wb") as f:
        f.write(good + b"xy")
    out = moxel(tmp, "set h [db open s.db]\nputs [db get $h 1][db field $h 1][db get $h 2][db field $h 1]")
    check(out == "1EFGHIJ0EFGHIJ\n", "short record %r" % out)

    # Unload closes the open databases: their descriptors go with the library.
    out = moxel(tmp, "set h [db create u.db {{f 4}} -y]\nset n [llength [glob -directory /proc/self/fd *]]\n"
                     "lib moxel_db -unload\nset m [llength [glob -directory /proc/self/fd *]]\nputs [expr {$n - $m}]")
    check(out.strip().endswith("1"), "unload closes %r" % out)

    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
