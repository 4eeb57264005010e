#!/usr/bin/env python3
"""line (count, n, -var, -array) and wordcount (-chars, -var) against wc and sed -n on files.

    oracle.py MOXEL

The files have CR LF line ends, with and without a final one, and empty lines. line counts CR LF
pairs plus a last line without an end, which is what wc -l counts once a final line end is added;
an empty file fails read and is taken as empty; line n ... count gives what sed -n 'N,Mp' prints, without the CRs. wordcount -chars counts what
tr -cd keeps of the printable ASCII bytes and tabs; wordcount counts words as wc -w does on text
whose words are letters and digits between blanks. Deliberate differences: a lone LF ends no line
for line (tested in the script tests), and "well-known" is one word for both.
"""
import os
import random
import subprocess
import sys
import tempfile


def sh(command, path):
    return subprocess.run(command + [path], capture_output=True, check=True).stdout


def texts():
    rng = random.Random(20191201)
    words = ["alpha", "b2", "C", "delta42", "x", "yy", "well-known", "zz9"]
    out = ["", "\r\n", "one", "one\r\n", "a\r\n\r\n\r\nb", "\r\n\r\n"]
    for _ in range(40):
        lines = []
        for _ in range(rng.randint(1, 12)):
            lines.append(" ".join(rng.choice(words) for _ in range(rng.randint(0, 6))))
        text = "\r\n".join(lines)
        if rng.random() < 0.5:
            text += "\r\n"
        out.append(text)
    return out


def main():
    moxel = sys.argv[1]
    faults = []
    with tempfile.TemporaryDirectory(prefix="moxel-line-") as tmp:
        cases = texts()
        files = []
        for i, text in enumerate(cases):
            path = os.path.join(tmp, "t%02d.txt" % i)
            with open(path, "wb") as f:
                f.write(text.encode())
            files.append(path)
        script = os.path.join(tmp, "line.tcl")
        expected = []
        with open(script, "w") as f:
            f.write("lib moxel_line\nlib moxel_wordcount\n")
            for n, (path, text) in enumerate(zip(files, cases)):
                ended = text if text.endswith("\r\n") or not text else text + "\r\n"
                with open(path + ".ended", "wb") as g:
                    g.write(ended.encode())
                count = int(sh(["wc", "-l"], path + ".ended").split()[0])
                words = int(sh(["wc", "-w"], path).split()[0])
                chars = len(subprocess.run(["tr", "-cd", "\\t\\040-\\177"], input=text.encode(),
                                           capture_output=True, check=True).stdout)
                # An empty file fails read; its text stays empty.
                f.write("set h [open %s rb]; set text {}; catch {set text [read $h]}; close $h\n" % path)
                f.write('puts "[line count $text] [line count text -var] [wordcount $text] [wordcount text -var -chars]"\n')
                expected.append(("%s" % os.path.basename(path), "%d %d %d %d" % (count, count, words, chars)))
                for i in range(1, count + 1):
                    sed = sh(["sed", "-n", "%d,%dp" % (i, i + 2)], path + ".ended").decode()
                    parts = [p.rstrip("\r") for p in sed.split("\n")[:-1]]
                    name = "got%d_%d" % (n, i)
                    f.write("puts [line %d $text 3 -array %s]\n" % (i, name))
                    for j in range(len(parts)):
                        f.write("puts <$%s(%d)>\n" % (name, j))
                    expected.append(("%s line %d" % (os.path.basename(path), i), str(len(parts))))
                    expected += [("%s line %d" % (os.path.basename(path), i + j), "<%s>" % p) for j, p in enumerate(parts)]
        run = subprocess.run([moxel, script], capture_output=True, timeout=120)
        if run.returncode != 0:
            print("exit %d: %r" % (run.returncode, run.stderr[:300]))
            return 1
        # The report of read on the empty file comes on standard output too.
        lines = [l for l in run.stdout.decode().split("\n") if not l.startswith("read: Error reading file")]
        for at, (where, want) in enumerate(expected):
            got = lines[at] if at < len(lines) else None
            if got != want:
                faults.append("%s: %r, wc/sed give %r" % (where, got, want))
    for fault in faults[:20]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
