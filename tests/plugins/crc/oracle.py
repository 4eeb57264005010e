#!/usr/bin/env python3
"""crc, file_crc and the core's file crc against python3's zlib.crc32.

    oracle.py MOXEL

Texts (whole values with NUL bytes too, through crc -var), empty and binary files, files of one
block exactly and around it, and files of several megabytes; file_crc -seed n starts the register
at n, which zlib.crc32 expresses as the starting value n ^ 0xFFFFFFFF.
"""
import os
import random
import subprocess
import sys
import tempfile
import zlib

SEEDS = [1, 12345, -1, -2, 2**31 - 1, -(2**31), 4294967295, 0xDEADBEEF]


def main():
    moxel = sys.argv[1]
    rng = random.Random(20220122)
    blobs = {
        "empty": b"",
        "abc": b"abc",
        "nul_bytes": b"a\0b\0\0c\0",
        "all_bytes": bytes(range(256)) * 3,
        "one_block": rng.randbytes(1048576),
        "block_less_one": rng.randbytes(1048575),
        "block_and_one": rng.randbytes(1048577),
        "two_blocks": rng.randbytes(2 * 1048576),
        "several_mb": rng.randbytes(5 * 1048576 + 12345),
        "zeros": bytes(3 * 1048576),
    }
    for i in range(20):
        blobs["random_%d" % i] = rng.randbytes(rng.randrange(1, 5000))
    failures = checks = 0
    with tempfile.TemporaryDirectory(prefix="moxel-crc-") as tmp:
        for name, data in blobs.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        script = os.path.join(tmp, "oracle.tcl")
        with open(script, "w") as f:
            f.write("lib moxel_crc\ncd {%s}\n" % tmp)
            for name in blobs:
                f.write("puts \"%s file [file_crc %s] [file crc %s] [file_crc %s -hex -noprefix]\"\n" % ((name,) * 4))
                for seed in SEEDS:
                    f.write("puts \"%s seed%d [file_crc %s -seed %d]\"\n" % (name, seed, name, seed))
                if 0 < len(blobs[name]) < 100000:
                    f.write("binary readfile %s v\nputs \"%s text [crc v -var]\"\n" % (name, name))
            # Words without NUL bytes, as words.
            words = ["abc", "hello world", "x" * 1000, "punctuation,.;:!?"]
            for i, w in enumerate(words):
                f.write("puts \"word%d text [crc {%s}]\"\n" % (i, w))
        run = subprocess.run([moxel, script], capture_output=True, text=True, timeout=240)
        if run.returncode != 0:
            print("moxel failed (%d):\n%s%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
            return 1
    texts = dict(blobs)
    for i, w in enumerate(words):
        texts["word%d" % i] = w.encode()
    seen = 0
    for line in run.stdout.splitlines():
        name, what, *values = line.split(" ")
        data = texts[name]
        seen += 1
        if what == "file":
            want = [str(zlib.crc32(data))] * 2 + ["%x" % zlib.crc32(data)]
        elif what == "text":
            want = [str(zlib.crc32(data))]
        else:
            seed = int(what[4:]) & 0xFFFFFFFF
            want = [str(zlib.crc32(data, seed ^ 0xFFFFFFFF) if seed else zlib.crc32(data))]
        checks += 1
        if values != want:
            failures += 1
            print("%s %s: got %s, zlib gives %s" % (name, what, values, want))
    expected_lines = len(blobs) * (1 + len(SEEDS)) + sum(1 for d in blobs.values() if 0 < len(d) < 100000) + len(words)
    if seen != expected_lines:
        failures += 1
        print("got %d lines, want %d:\n%s" % (seen, expected_lines, run.stdout[-2000:]))
    print("%d passed, %d failed" % (checks - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
