#!/usr/bin/env python3
"""html strip against python3's html.unescape, and html unescape against urllib.parse.unquote_plus.

    oracle.py MOXEL

Random texts made of tags, the nine entities of strip (in any case), escaped entities and plain
words; random URL texts of escapes, "+" and plain characters. Deliberate differences, each
checked on its own:
- strip knows nine entities only, ignores case in them, and gives a blank for "&nbsp;"
  (html.unescape gives U+00A0); its other results are Latin-1 bytes.
- unescape keeps "%00" as it is instead of a NUL byte; it drops a "%" with fewer than two
  characters after it (unquote_plus keeps it).
"""
import html
import os
import random
import subprocess
import sys
import tempfile
import urllib.parse

ENTITIES = ["&amp;", "&gt;", "&lt;", "&cent;", "&pound;", "&yen;", "&copy;", "&reg;"]
WORDS = ["a", "word", " ", "  ", "5 > 3", "x=1", "&amp;lt;", "&amp;amp;", "&", "&foo", "é"]


def strip_text(rng):
    parts = []
    for _ in range(rng.randint(1, 12)):
        k = rng.random()
        if k < 0.3:
            parts.append(rng.choice(ENTITIES))
        elif k < 0.5:
            parts.append(rng.choice(["<b>", "</b>", "<p class='x'>", "<br/>", "<a\r\nhref=y>"]))
        else:
            parts.append(rng.choice(WORDS))
    text = "".join(parts)
    return text if any(c for c in "".join(p for p in parts if not p.startswith("<"))) else text + "z"


def url_text(rng):
    parts = []
    for _ in range(rng.randint(1, 12)):
        k = rng.random()
        if k < 0.4:
            byte = rng.randint(1, 255)
            parts.append(("%%%02X" if rng.random() < 0.5 else "%%%02x") % byte)
        elif k < 0.5:
            parts.append("+")
        elif k < 0.6:
            parts.append(rng.choice(["%zz", "%G1", "%%41"]))
        else:
            parts.append(rng.choice(["a", "b=c", "&", "~x", "q"]))
    return "".join(parts)


def tcl_quote(text):
    return "{" + text + "}"


def main():
    rng = random.Random(20220131)
    strips = [strip_text(rng) for _ in range(300)]
    urls = [url_text(rng) for _ in range(300)]
    with tempfile.TemporaryDirectory(prefix="moxel-html-") as tmp:
        paths = []
        for i, t in enumerate(strips + urls):
            p = os.path.join(tmp, "t%03d" % i)
            with open(p, "wb") as f:
                f.write(t.encode("latin-1") if all(ord(c) < 256 for c in t) else t.encode())
            paths.append(p)
        script = os.path.join(tmp, "html.tcl")
        with open(script, "w") as f:
            f.write("lib moxel_html\n")
            for i, p in enumerate(paths):
                word = "strip" if i < len(strips) else "unescape"
                f.write("set h [open %s rb]; set t [read $h]; close $h\n" % p)
                f.write("puts <[tohex [html %s t -var]]>\n" % word)
        run = subprocess.run([sys.argv[1], script], capture_output=True, timeout=120)
    if run.returncode != 0:
        print("exit %d: %r" % (run.returncode, run.stderr[:300]))
        return 1
    got = [bytes.fromhex(line[1:-1].decode()) for line in run.stdout.splitlines() if line.startswith(b"<")]
    faults = []
    if len(got) != len(paths):
        print("%d answers for %d texts" % (len(got), len(paths)))
        return 1
    for t, g in zip(strips, got):
        plain = "".join(part.split(">", 1)[-1] if i else part for i, part in enumerate(t.split("<")))
        want = html.unescape(plain).encode("latin-1")
        # A replacement is never read again: "&amp;lt;" gives "&lt;", as html.unescape does.
        if g != want:
            faults.append("strip %r: %r, html.unescape gives %r" % (t, g, want))
    for t, g in zip(urls, got[len(strips):]):
        want = urllib.parse.unquote_plus(t, encoding="latin-1").encode("latin-1")
        if g != want:
            faults.append("unescape %r: %r, unquote_plus gives %r" % (t, g, want))
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
