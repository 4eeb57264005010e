#!/usr/bin/env python3
"""json_to_list against python3's json module.

    oracle.py MOXEL

python3's json writes objects of strings, numbers, true, false and null, in every layout it has
(compact, spaced, indented, with tabs) and with comments between the pairs; json_to_list turns
each into its list, and moxel walks the list with lindex, one pair a line. Each key and value
must come back as the text json wrote for it: a string without its quotes and with its escapes as
written, a number as written.

The rewriter keeps strings as they are written, so the list reader must read them back: the
texts hold no double quote (the list reader has no escape for it) and no unbalanced brace.
"""
import json
import os
import random
import subprocess
import sys
import tempfile

ALPHABET = "abcXYZ019 ,:;[]()<>!?#$%&*+-=/|~^'@_.\\\t\n\x01\x7f" + "é漢€"


def text(rng):
    s = "".join(rng.choice(ALPHABET) for _ in range(rng.randrange(0, 12)))
    if rng.random() < 0.15:
        s += rng.choice(["*/", "/*", "{}", "{x{y}}", " */ ", "//"])
    return s


def scalar(rng):
    pick = rng.randrange(7)
    if pick == 0:
        return rng.randrange(-10**18, 10**18)
    if pick == 1:
        return rng.choice([0.5, -1.25e-7, 3.14159, 1e100, -0.0, 6.02e23])
    if pick == 2:
        return rng.choice([True, False, None])
    return text(rng)


def document(rng):
    obj = {}
    for _ in range(rng.randrange(1, 8)):
        obj[text(rng) or "k"] = scalar(rng)
    style = rng.randrange(5)
    kwargs = [dict(), dict(separators=(",", ":")), dict(indent=2), dict(indent="\t"), dict(indent=1)][style]
    ascii_only = rng.random() < 0.5
    doc = json.dumps(obj, ensure_ascii=ascii_only, **kwargs)
    if rng.random() < 0.3:
        # Comments between the pairs (the rewriter drops them).
        pairs = [json.dumps(k, ensure_ascii=ascii_only) + ": " + json.dumps(v, ensure_ascii=ascii_only)
                 for k, v in obj.items()]
        doc = "/* a comment: {not, data} */ {" + ",\r\n /* a \"lone quote */ ".join(pairs) + "}"
    want = ["%s\x01%s" % (written(k, ascii_only), written(v, ascii_only)) for k, v in obj.items()]
    return doc, want


def written(value, ascii_only):
    """The text json wrote for a value, as the list gives it back: a string without its quotes."""
    t = json.dumps(value, ensure_ascii=ascii_only)
    return t[1:-1] if isinstance(value, str) else t


def main():
    moxel = sys.argv[1]
    rng = random.Random(20191201)
    docs = [document(rng) for _ in range(400)]
    with tempfile.TemporaryDirectory(prefix="moxel-json-") as tmp:
        for i, (doc, _) in enumerate(docs):
            with open(os.path.join(tmp, "%d.json" % i), "w", encoding="utf-8") as f:
                f.write(doc)
        script = os.path.join(tmp, "oracle.tcl")
        with open(script, "w") as f:
            f.write("""option escape off
lib moxel_json
cd $argv(1)
for {set i 0} {< $i %d} {incr i} {
    set h [open ${i}.json rb]
    set doc [read $h]
    close $h
    foreach pair [lindex [json_to_list doc -var] 0] {
        puts "[lindex $pair 0][format %%c 1][lindex $pair 1]"
    }
    puts "--"
}
""" % len(docs))
        run = subprocess.run([moxel, script, tmp], capture_output=True, timeout=240)
    if run.returncode != 0:
        print("moxel failed (%d):\n%s%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
        return 1
    out = run.stdout.decode("utf-8", "surrogateescape").split("--\n")
    failures = checks = 0
    for (doc, want), got in zip(docs, out):
        lines = got.splitlines()
        checks += 1
        if lines != want:
            failures += 1
            print("document %r\n  got  %r\n  want %r" % (doc, lines, want))
    if len(out) != len(docs) + 1:
        failures += 1
        print("got %d documents back, want %d" % (len(out) - 1, len(docs)))
    print("%d passed, %d failed" % (checks - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
