#!/usr/bin/env python3
"""highlight's HTML read back by python3's html.parser, its RTF by unrtf --text.

    oracle.py MOXEL

Every language and a set of hostile lines (tags, entities, quotes, comments, unclosed strings and
block comments), line by line as a caller feeds them: the HTML must hold only balanced font tags
and give back each line exactly once unescaped; the RTF (of rtf_escape'd lines, inside a document
with a colour table) must give back the words of every line through unrtf.
"""
import html.parser
import os
import random
import subprocess
import sys
import tempfile

LINES = [
    'set x [expr {$a(1) + 2}] ;# a comment with "quotes" <b>',
    'puts "<script>alert(1)</script> & &amp; &lt;"',
    '<!-- note --><p class="x">a &amp; b</p><br/>',
    'ECHO off & REM done <i>',
    'MOV ax, 5 ; comment & <tag>',
    'a /* block <u> */ b /* open & ',
    'still in the block */ "string & < > open',
    'closed" after $var(x) ${braced} $::g',
    'proc p {a b} { return [string map {& <} $a] }',
    '>>> <<< &&& "" \\\\ \\" done',
    '(obj).member 0x1F 12.5 .5 x1 _2',
]


class Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.depth = 0
        self.bad = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag != "font" or len(attrs) != 1 or attrs[0][0] != "color":
            self.bad.append("start %s %r" % (tag, attrs))
        self.depth += 1

    def handle_endtag(self, tag):
        if tag != "font" or self.depth == 0:
            self.bad.append("end %s at depth %d" % (tag, self.depth))
        self.depth -= 1

    def handle_startendtag(self, tag, attrs):
        self.bad.append("empty tag %s" % tag)

    def handle_data(self, data):
        self.text.append(data)

    def handle_comment(self, data):
        self.bad.append("comment %r" % data)


def run(moxel, body):
    with tempfile.TemporaryDirectory(prefix="moxel-highlight-") as tmp:
        data = os.path.join(tmp, "lines.txt")
        with open(data, "w") as f:
            f.write("\n".join(LINES))
        script = os.path.join(tmp, "h.tcl")
        with open(script, "w") as f:
            f.write("lib moxel_highlight\nset lines [split [readfile %s] \"\\n\"]\n" % data)
            f.write(body)
        return subprocess.run([moxel, script], capture_output=True, timeout=60)


def main():
    moxel = sys.argv[1]
    faults = []
    # tohex keeps puts from reading backslashes in the output as escapes.
    for language in ("tcl", "asm", "bat", "html"):
        r = run(moxel, "highlight x -reset\nforeach l $lines { puts [tohex [highlight $l -f %s]] }\n" % language)
        got = [bytes.fromhex(x.decode()).decode("latin-1") for x in r.stdout.split()]
        if r.returncode != 0 or len(got) != len(LINES):
            faults.append("%s: exit %d, %d lines %r" % (language, r.returncode, len(got), r.stderr[:200]))
            continue
        for line, out in zip(LINES, got):
            c = Checker()
            c.feed(out)
            c.close()
            if c.bad or c.depth != 0:
                faults.append("%s %r: markup %s depth %d in %r" % (language, line, c.bad, c.depth, out))
            text = "".join(c.text)
            # bat and asm write keywords as the list spells them.
            if (text.lower() if language in ("bat", "asm", "html") else text) != (line.lower() if language in ("bat", "asm", "html") else line):
                faults.append("%s %r: text %r" % (language, line, text))

    colours = "".join("\\red%d\\green%d\\blue%d;" % (i * 15, 255 - i * 15, i * 7) for i in range(17))
    r = run(moxel, "set out {}\nforeach l $lines { append out [highlight [rtf_escape $l] -rtf] {\\par } }\n"
                   "puts [tohex $out]\n")
    if r.returncode != 0:
        faults.append("rtf: exit %d %r" % (r.returncode, r.stderr[:200]))
    else:
        body = bytes.fromhex(r.stdout.split()[0].decode()).decode("latin-1")
        doc = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;%s}\n%s}" % (colours, body)
        with tempfile.NamedTemporaryFile("w", suffix=".rtf", delete=False, encoding="latin-1") as f:
            f.write(doc)
        text = subprocess.run(["unrtf", "--text", f.name], capture_output=True, text=True).stdout
        os.unlink(f.name)
        flat = " ".join(l for l in text.splitlines() if not l.startswith("###")).split()
        joined = " ".join(flat)
        for line in LINES:
            for word in line.replace("\\\\", "\\").split():
                # rtf_escape leaves a backslash before a quote as it is: RTF reads the pair as a
                # control symbol (the Part's rule), so that word is not looked for.
                if '\\"' not in word and word not in joined:
                    faults.append("rtf: %r of %r missing from unrtf's text" % (word, line))
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
