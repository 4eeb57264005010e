#!/usr/bin/env python3
"""bmp against tools no one here wrote: file, ImageMagick's identify -verbose and convert, and a
struct reader of the BMP header written from the format's table. The scrambled pixel area is
checked against a scrambler written here from the Windows run-time generator.

    tools.py MOXEL
"""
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
    script = "lib moxel_bmp\ncd {%s}\n%s\n" % (tmp, body)
    return run_script(MOXEL, script, tmp, timeout=120).stdout.decode("latin-1")


def header(path):
    b = open(path, "rb").read()
    fields = struct.unpack_from("<2sIIIIiiHHII", b, 0)
    names = "magic size reserved offset info width height planes bpp compression image_size".split()
    h = dict(zip(names, fields))
    h["palette"] = [struct.unpack_from("<BBBB", b, 54), struct.unpack_from("<BBBB", b, 58)]
    h["bytes"] = b
    return h


def scramble(data, length):
    """The stream scrambler seeded from the length's decimal text (the run-time LCG)."""
    key = str(length).encode()
    s = sum(i * (c - 256 if c > 127 else c) for i, c in enumerate(key)) & 0xFFFFFFFF
    state = s if s else key[0]
    out = bytearray(data)
    for i in range(len(out)):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        r = ((state >> 16) & 0x7FFF) % 254 + 1
        k = key[len(key) % (i + 1)] if len(key) % (i + 1) < len(key) else 0
        out[i] ^= k ^ r
    return bytes(out)


def main():
    tmp = tempfile.mkdtemp(prefix="moxel-bmp-")
    try:
        # Sizes: the table of widths and heights the builder must choose, each file read back by
        # file, identify and the struct reader.
        cases = [(3, 32, 1), (125, 32, 32), (128, 64, 16), (200, 64, 25), (5000, 224, 179)]
        for n, width, height in cases:
            # A NUL byte in each, so the value is binary and -binary takes its byte count.
            data = bytes(0 if i % 50 == 1 else (i * 7 + 3) & 0xFF for i in range(n))
            with open(os.path.join(tmp, "in%d.bin" % n), "wb") as f:
                f.write(data)
            out = moxel(tmp, "set h [open in%d.bin rb]; set d [read $h]; close $h\n"
                             "puts [bmp write s%d.bmp d -var -binary -fore 0x112233 -back 16777215]\n"
                             "puts [bmp write e%d.bmp d -var -binary -encrypt]\n"
                             "puts [bmp read e%d.bmp back]; puts [string equal $back $d]\n"
                             "puts [bmp info s%d.bmp]" % (n, n, n, n, n))
            lines = out.split("\n")
            check(lines[:4] == ["1", "1", "1", "1"], "%d bytes: write/read %s" % (n, lines[:4]))
            path = os.path.join(tmp, "s%d.bmp" % n)
            h = header(path)
            area = width * height // 8
            check((h["magic"], h["size"], h["offset"], h["info"], h["width"], h["height"], h["planes"], h["bpp"],
                   h["compression"], h["image_size"]) == (b"BM", area + 62, 62, 40, width, height, 1, 1, 0, n),
                  "%d bytes: header %s" % (n, {k: v for k, v in h.items() if k != "bytes"}))
            check(h["palette"] == [(255, 255, 255, 0), (0x33, 0x22, 0x11, 0)], "%d bytes: palette %s" % (n, h["palette"]))
            check(h["bytes"][62:62 + n] == data and h["bytes"][62 + n:] == bytes(area - n), "%d bytes: pixels" % n)
            check(lines[4] == "%d %d %d %d 2 1 0 %d" % (area + 62, n, width, height, n - area), "%d: info %s" % (n, lines[4]))
            e = header(os.path.join(tmp, "e%d.bmp" % n))
            check(e["compression"] == 23, "%d bytes: compression of -encrypt" % n)
            padded = data + bytes(area - n)
            check(e["bytes"][62:] == scramble(padded, n), "%d bytes: scrambled pixel area" % n)
            f = subprocess.run(["file", path], capture_output=True, text=True).stdout
            check("PC bitmap" in f and "%d x %d x 1" % (width, height) in f, "file: " + f)
            ident = subprocess.run(["identify", "-verbose", path], capture_output=True, text=True).stdout
            check("Geometry: %dx%d+0+0" % (width, height) in ident and "Colormap entries: 2" in ident
                  and "Class: PseudoClass" in ident,
                  "identify %d: %s" % (n, ident[:400]))

        # An image made by ImageMagick, drawn with graph: top row black left half, as identify shows it.
        img = os.path.join(tmp, "im.bmp")
        subprocess.run(["convert", "-size", "40x3", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 19,0",
                        "-monochrome", "BMP3:" + img], check=True)
        h = header(img)
        out = moxel(tmp, "bmp graph im.bmp -asterisk -r -crop")
        rows = out.split("\n")
        # 1 bits are the palette's second colour: black in ImageMagick's palette or white.
        one_is_black = h["palette"][1][:3] == (0, 0, 0)
        top = ("*" * 20 + " " * 20) if one_is_black else (" " * 20 + "*" * 20)
        rest = (" " if one_is_black else "*") * 40
        check(rows[:3] == [top, rest, rest], "graph of ImageMagick's image: %r" % rows[:3])

        # Pixels are read at the header's data offset: the same picture with 8 more header bytes.
        b = bytearray(open(os.path.join(tmp, "s3.bmp"), "rb").read())
        moved = b[:62] + b"\xee" * 8 + b[62:]
        struct.pack_into("<II", moved, 2, len(moved), 0)
        struct.pack_into("<I", moved, 10, 70)
        open(os.path.join(tmp, "moved.bmp"), "wb").write(moved)
        out = moxel(tmp, "bmp graph s3.bmp -asterisk -r -crop\nbmp graph moved.bmp -asterisk -r -crop\n"
                         "puts [bmp read moved.bmp m]; puts $m")
        rows = out.split("\n")
        bits = "".join(format(c, "08b") for c in b[62:66]).replace("1", "*").replace("0", " ")
        check(rows[0] == rows[1] == bits and rows[2] == "1", "graph at the data offset: %r" % rows[:3])

        # info prints 2^bpp in 64 bits; a header cut short or no file is the unknown error.
        b = bytearray(open(os.path.join(tmp, "s3.bmp"), "rb").read())
        for bpp, colours in [(32, 4294967296), (40, 1 << 40), (63, 1 << 63)]:
            struct.pack_into("<H", b, 28, bpp)
            open(os.path.join(tmp, "deep.bmp"), "wb").write(b)
            out = moxel(tmp, "puts [bmp info deep.bmp]\nputs [catch {bmp graph deep.bmp -asterisk} m]")
            check(out.split("\n")[0].split()[4] == str(colours), "info at %d bpp: %s" % (bpp, out))
            check("Invalid BMP metrics found width:32 height:1 length:3 bpp:%d" % bpp in out, "graph at %d bpp" % bpp)
        # The slack of the widest header values needs more than 64 bits: exact, not wrapped.
        struct.pack_into("<ii", b, 18, 0x7FFFFFFF, -0x80000000)
        struct.pack_into("<H", b, 28, 0xFFFF)
        struct.pack_into("<i", b, 34, 0x7FFFFFFF)
        open(os.path.join(tmp, "wide.bmp"), "wb").write(b)
        out = moxel(tmp, "puts [bmp info wide.bmp]")
        slack = 0x7FFFFFFF - 0xFFFF * 0x7FFFFFFF * -0x80000000 // 8  # exact: a multiple of 8
        want = "66 2147483647 2147483647 -2147483648 0 65535 8191 %d" % slack
        check(out.split("\n")[0] == want, "info of the widest header: %r" % out)
        open(os.path.join(tmp, "short.bmp"), "wb").write(b[:40])
        out = moxel(tmp, "puts \"[catch {bmp info short.bmp} m] $m\"\nputs \"[catch {bmp info none.bmp} m] $m\"\n"
                         "puts \"[catch {bmp read short.bmp v} m] $m\"")
        check(out.split("\n")[:3] == ["1 bmp: Unknown error"] * 2 + ["1 0"], "short and missing: %r" % out)
    finally:
        shutil.rmtree(tmp)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
