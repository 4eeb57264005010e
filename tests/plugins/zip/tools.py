#!/usr/bin/env python3
"""zip against tools no one here wrote: unzip -t, zipinfo and python3's zipfile.

    tools.py MOXEL

Every archive the cases make must pass unzip -t (with -P for a password), zipfile.testzip() and
zipinfo, and each member's CRC must equal what moxel_crc's file_crc gives for its source file.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

MOXEL = os.path.abspath(sys.argv[1])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, failures, run_script  # noqa: E402

def moxel(tmp, body):
    script = "lib moxel_zip\nlib moxel_crc\ncd {%s}\n%s\n" % (os.path.join(tmp, "work"), body)
    return run_script(MOXEL, script, tmp, timeout=120, text=True).stdout


def zip_case(tmp, words):
    """Runs one zip command; its completion code, its result and what it printed."""
    # A slash before a star would open a comment in a script: the list reaches zip through $s.
    out = moxel(tmp, "set s /\nset rc [catch {zip %s} r]\nputs \"\\n=rc $rc\"\nputs \"=result $r\"" % words)
    rc = int(re.search(r"^=rc (\d+)$", out, re.M).group(1))
    result = re.search(r"^=result (.*)$", out, re.M).group(1)
    return rc, result, out


def crc_of(tmp, path):
    out = moxel(tmp, "puts [file_crc {%s}]" % path)
    return int(out.split()[-1])


def verify(tmp, archive, members, password=None):
    """Archive passes the three tools, holds exactly members (name: source) with their CRCs."""
    path = os.path.join(tmp, "work", archive)
    cmd = ["unzip", "-t"] + (["-P", password] if password else []) + [path]
    t = subprocess.run(cmd, capture_output=True, text=True)
    empty_ok = not members and "zipfile is empty" in t.stdout
    check((t.returncode == 0 and "No errors detected" in t.stdout) or empty_ok, "unzip -t %s: %s" % (archive, t.stdout[-500:]))
    info = subprocess.run(["zipinfo", path], capture_output=True, text=True)
    check(info.returncode == 0 or (not members and info.returncode == 1), "zipinfo %s: %d" % (archive, info.returncode))
    with zipfile.ZipFile(path) as z:
        if password:
            z.setpassword(password.encode())
        check(z.testzip() is None, "testzip " + archive)
        names = sorted(i.filename for i in z.infolist())
        check(names == sorted(members), "%s members %s, want %s" % (archive, names, sorted(members)))
        for i in z.infolist():
            check(i.compress_type == zipfile.ZIP_DEFLATED, "%s: %s not deflated" % (archive, i.filename))
            check(bool(i.flag_bits & 1) == bool(password), "%s: %s encryption flag" % (archive, i.filename))
            if i.filename in members:
                source = os.path.join(tmp, "work", members[i.filename])
                check(i.CRC == crc_of(tmp, source), "%s: CRC of %s" % (archive, i.filename))
                check(z.read(i) == open(source, "rb").read(), "%s: bytes of %s" % (archive, i.filename))


def put(tmp, name, data):
    path = os.path.join(tmp, "work", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    tmp = tempfile.mkdtemp(prefix="moxel-zip-")
    try:
        work = os.path.join(tmp, "work")
        os.makedirs(os.path.join(work, "inner"))
        put(tmp, "a.txt", b"alpha\n" * 300)
        put(tmp, "B.TXT", bytes(range(256)) * 20)
        put(tmp, "e.dat", b"")
        put(tmp, "sub/c.txt", b"c in sub")
        put(tmp, "sub/deep/d.txt", b"d in deep")
        put(tmp, "sub/deep/x.dat", b"not text")
        put(tmp, "outside.txt", b"one level up")

        rc, r, out = zip_case(tmp, "{a.txt e.dat} -name out")
        check(rc == 0 and r.startswith("out.zip ") and r.endswith(" 2 0"), "two files: %d %s" % (rc, r))
        check(int(r.split()[1]) == os.path.getsize(os.path.join(work, "out.zip")), "size in the answer: " + r)
        verify(tmp, "out.zip", {"a.txt": "a.txt", "e.dat": "e.dat"})

        # An existing archive stays; without -y that is a failure, with -y it is written anew.
        rc, r, out = zip_case(tmp, "{a.txt} -name out")
        check(rc == 1 and r == "out.zip 0 0 0" and "ERROR: Failed to create ZIP file out.zip" in out,
              "existing archive: %d %s %s" % (rc, r, out))
        rc, r, out = zip_case(tmp, "{a.txt} -NAME out -Y")
        check(rc == 0 and r.endswith(" 1 0"), "-y: %d %s" % (rc, r))
        verify(tmp, "out.zip", {"a.txt": "a.txt"})

        rc, r, out = zip_case(tmp, "{a.txt missing.txt} -name miss")
        check(rc == 0 and r.endswith(" 1 512"), "a missing file: " + r)
        check("Failed to ZIP [missing.txt]" in out and "(Error 0x200) Couldn't open the file" in out,
              "missing file messages: " + out)
        verify(tmp, "miss.zip", {"a.txt": "a.txt"})

        rc, r, out = zip_case(tmp, "{a.txt} -name {my files}")
        check(rc == 0 and r.startswith("{my files.zip} "), "blank in the name: " + r)
        verify(tmp, "my files.zip", {"a.txt": "a.txt"})

        # Wildcards ignore case, "*.*" takes every file (no folders), a folder part stays.
        rc, r, out = zip_case(tmp, "{*.*} -name all.bin")
        check(rc == 0, "*.*: " + r)
        verify(tmp, "all.bin", {n: n for n in ["a.txt", "B.TXT", "e.dat", "out.zip", "miss.zip", "my files.zip", "outside.txt"]})
        rc, r, out = zip_case(tmp, "{*.txt sub${s}*.TXT} -name case")
        verify(tmp, "case.zip", {"a.txt": "a.txt", "B.TXT": "B.TXT", "outside.txt": "outside.txt", "sub/c.txt": "sub/c.txt"})
        rc, r, out = zip_case(tmp, "{sub${s}*.txt} -name rec -r")
        verify(tmp, "rec.zip", {"sub/c.txt": "sub/c.txt", "sub/deep/d.txt": "sub/deep/d.txt"})

        # No member name climbs out: drives, "..", "." and leading separators go.
        os.chdir(work)
        absolute = os.path.join(work, "sub", "c.txt")
        # A second drive after the first ":" goes too.
        os.makedirs(os.path.join(work, "dd:C:"))
        with open(os.path.join(work, "dd:C:", "e.txt"), "w") as f:
            f.write("e")
        rc, r, out = zip_case(tmp, "{../work/a.txt ./sub/./deep/../deep/d.txt C:%s {%s} dd:C:/e.txt} -name safe"
                              % (absolute, absolute))
        check(rc == 0 and r.endswith(" 5 0"), "unsafe names: " + r)
        rel = absolute.lstrip("/")
        with zipfile.ZipFile(os.path.join(work, "safe.zip")) as z:
            names = [i.filename for i in z.infolist()]
        check(names == ["work/a.txt", "sub/deep/deep/d.txt", rel, rel, "e.txt"], "safe names: %s" % names)
        for n in names:
            check(not n.startswith("/") and ".." not in n.split("/") and ":" not in n, "unsafe member " + n)
        dest = os.path.join(work, "inner")
        t = subprocess.run(["unzip", "-o", "-q", os.path.join(work, "safe.zip"), "-d", dest], capture_output=True)
        check(t.returncode == 0 and os.path.exists(os.path.join(dest, "work", "a.txt")), "extract safe.zip")

        # A password: traditional encryption, never printed.
        rc, r, out = zip_case(tmp, "{a.txt B.TXT} -name locked -p {pw [x] $y} -verbose")
        check(rc == 0 and r.endswith(" 2 0"), "password: " + r)
        check("pw [x]" not in out and "Zipping 2 file(s) to \"locked.zip\"" in out and "Adding a.txt" in out,
              "verbose with a password: " + out)
        check(re.search(r"ZIP file is [\d,]+ bytes, 2 attachment\(s\)", out) is not None, "verbose size: " + out)
        verify(tmp, "locked.zip", {"a.txt": "a.txt", "B.TXT": "B.TXT"}, password="pw [x] $y")
        t = subprocess.run(["unzip", "-P", "wrong", "-t", os.path.join(work, "locked.zip")], capture_output=True)
        check(t.returncode != 0, "a wrong password passes unzip -t")

        # An empty list: an empty archive under a random name.
        rc, r, out = zip_case(tmp, "{}")
        check(rc == 0 and re.fullmatch(r"zip-[0-9a-f]{10}\.zip 22 0 0", r) is not None, "empty list: " + r)
        if rc == 0:
            verify(tmp, r.split()[0], {})

        # The list is substituted; the name is data; a failing substitution fails.
        out = moxel(tmp, "set f a.txt\nset rc [catch {zip {$f} -name {[exit 9]}} r]\nputs \"=$rc $r\"")
        check(re.search(r"^=0 \{\[exit 9\]\.zip\} \d+ 1 0$", out, re.M) is not None, "substitution and data: " + out)
        verify(tmp, "[exit 9].zip", {"a.txt": "a.txt"})
        out = moxel(tmp, "set rc [catch {zip {a.txt [error boom]} -name never} r]\nputs \"=$rc $r\"")
        check("=1 " in out and not os.path.exists(os.path.join(work, "never.zip")), "failed substitution: " + out)

        out = moxel(tmp, "set rc [catch {zip} r]\nputs \"=$rc\"")
        check("zip: Syntax is: zip {filespec list} ?-name filename??.zip?? ?-r? ?-p password? ?-verbose? " in out
              and "=1" in out, "syntax: " + out)
        out = moxel(tmp, "puts [lib moxel_zip -info]\nputs [lib moxel_zip -description]")
        check("1.11" in out and "20191201" in out and "ZIP Compression Plugin" in out, "identity: " + out)
    finally:
        os.chdir("/")
        shutil.rmtree(tmp)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
