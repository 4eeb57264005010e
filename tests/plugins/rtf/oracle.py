#!/usr/bin/env python3
"""rtf write against unrtf (Debian's unrtf).

    oracle.py MOXEL

Texts written by rtf write come back from `unrtf --text`: every printable ASCII character (the
RTF specials backslash and braces included), paragraphs at each CR LF, fonts whose names hold
RTF specials. Texts with characters past ASCII (UTF-8, written as \\uN) come back from
`unrtf --html`, which knows Unicode. unrtf joins runs of blanks, and so does the comparison.
The texts hold no "<": in the script's input "<CRLF>" stands for a line break.
"""
import html
import os
import random
import re
import subprocess
import sys
import tempfile

SCRIPT = """option escape off
lib moxel_rtf
cd $argv(1)
set h [open texts.txt rb]
set n 0
while {>= [gets $h line] 0} {
    set text [string map [list <CRLF> [format %c%c 13 10]] $line]
    incr n
    if {eq [string range $line 0 5] <FONT>} {
        rtf write ${n}.rtf x -font [string range $line 6 end] -font Courier
    } else {
        rtf write ${n}.rtf text -var
    }
}
close $h
"""

PRINTABLE = "".join(chr(c) for c in range(0x20, 0x7F))
WIDE = "éüñßØ€漢字ÆœΩЖ"


def blanks(s):
    return re.sub(r"[ \t]+", " ", s).strip()


def unrtf(mode, path):
    run = subprocess.run(["unrtf", mode, path], capture_output=True, timeout=60)
    return run.returncode, run.stdout.decode("utf-8", "replace")


def text_body(out):
    # After the banner lines and the rule under them.
    return out.split("-----------------\n", 1)[1] if "-----------------\n" in out else ""


def html_body(out):
    m = re.search(r"<body>(.*)</body>", out, re.S)
    body = m.group(1) if m else ""
    body = body.replace("\n", "").replace("<br>", "\n")
    body = re.sub(r"<[^>]*>", "", body)
    # unrtf writes each half of a surrogate pair as an entity of its own.
    units = re.sub(r"&#(\d+);", lambda m: chr(int(m.group(1))), body)
    units = units.encode("utf-16", "surrogatepass").decode("utf-16")
    return html.unescape(units)


def main():
    moxel = sys.argv[1]
    rng = random.Random(20191201)
    cases = []
    for i in range(60):
        wide = i % 3 == 2
        alphabet = PRINTABLE + (WIDE * 3 if wide else "") + "{}\\\\\\"
        lines = ["".join(rng.choice(alphabet) for _ in range(rng.randrange(1, 60))) for _ in range(rng.randrange(1, 5))]
        # unrtf takes an escaped backslash just before a line break for the start of a "\par" of
        # its own (the RTF is sound: "\\" ends at its second character); such lines end in "/".
        lines = [l.replace("<", "(") + ("/" if l.endswith("\\") else "") for l in lines]
        cases.append(("html" if wide else "text", lines))
    fonts = ["Odd;Name", "Brace}{Font", "Back\\slash", "Wide é"]
    failures = checks = 0
    with tempfile.TemporaryDirectory(prefix="moxel-rtf-") as tmp:
        with open(os.path.join(tmp, "texts.txt"), "wb") as f:
            for _, lines in cases:
                f.write("<CRLF>".join(lines).encode() + b"\n")
            for font in fonts:
                f.write(b"<FONT>" + font.encode() + b"\n")
        script = os.path.join(tmp, "oracle.tcl")
        with open(script, "w") as f:
            f.write(SCRIPT)
        run = subprocess.run([moxel, script, tmp], capture_output=True, timeout=120)
        if run.returncode != 0:
            print("moxel failed (%d):\n%s%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
            return 1
        for n, (mode, lines) in enumerate(cases, 1):
            path = os.path.join(tmp, "%d.rtf" % n)
            code, out = unrtf("--" + mode, path)
            got = text_body(out) if mode == "text" else html_body(out)
            got_lines = [blanks(l) for l in got.rstrip("\n").split("\n")]
            want = [blanks(l) for l in lines]
            checks += 1
            if code != 0 or got_lines != want:
                failures += 1
                print("case %d (%s): unrtf gives\n  %r\nwant\n  %r" % (n, mode, got_lines, want))
        for k, font in enumerate(fonts):
            path = os.path.join(tmp, "%d.rtf" % (len(cases) + k + 1))
            code, out = unrtf("--text", path)
            checks += 1
            if code != 0 or "font table contains 2 fonts total" not in out or text_body(out).strip() != "x":
                failures += 1
                print("font %r: unrtf gives %r" % (font, out))
    print("%d passed, %d failed" % (checks - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
