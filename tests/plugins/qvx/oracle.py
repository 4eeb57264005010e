#!/usr/bin/env python3
"""qvx against a scrambler written here from the container's description and the Windows run-time
generator: the stored bytes of every method, containers made here read back (method 2 included,
which the plug-in never writes), the key setting, and a wrong password that leaves no zero byte.

    oracle.py MOXEL
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile

MOXEL = os.path.abspath(sys.argv[1])
KEY, KEY2 = b"Vexor", b"2.31"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def key_sum(key):
    s = sum(i * (c - 256 if c > 127 else c) for i, c in enumerate(key))
    return s if s else (key[0] if key else 0)


def xor_scramble(data, seed, key):
    state = seed & 0xFFFFFFFF
    out = bytearray(data)
    for i in range(len(out)):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        r = ((state >> 16) & 0x7FFF) % 254 + 1
        at = len(key) % (i + 1)
        out[i] ^= (key[at] if at < len(key) else 0) ^ r
    return bytes(out)


def container(text, method, password=b"", key=KEY):
    header = (b"Moxel" + b"1.00 " + b"%02d" % method).ljust(20, b"\0")
    header = xor_scramble(header, key_sum(key) + len(text), key)
    body_key = {1: key.lower(), 2: KEY2.lower(), 7: password}[method]
    return header + xor_scramble(text, key_sum(body_key), key)


def moxel(tmp, body, env=None):
    script = os.path.join(tmp, "case.tcl")
    with open(script, "w") as f:
        f.write("lib moxel_qvx\ncd {%s}\n%s\n" % (tmp, body))
    run = subprocess.run([MOXEL, script], capture_output=True, timeout=60,
                         env=dict(os.environ, **(env or {})))
    return run.stdout.decode("latin-1")


def main():
    tmp = tempfile.mkdtemp(prefix="moxel-qvx-")
    try:
        texts = [b"", b"puts hi", b"set a {x y}\nputs \"$a [expr 6*7]\"\n" * 20]
        for text in texts:
            t = text.decode()
            for method, options in ((1, ""), (7, "-password pw1"), (7, "-password {long pass phrase}")):
                password = options.split(" ", 1)[1].strip("{}").encode() if options else b""
                want = container(text, method, password)
                got = moxel(tmp, "puts -nonewline [qvx encode {%s} %s]" % (t, options))
                check(base64.b64decode(got) == want, "encode %r %s" % (text[:10], options))
                # Made here, read there; and the raw and armoured files.
                armoured = base64.b64encode(want).decode()
                got = moxel(tmp, "puts -nonewline [qvx decode \"%s\" %s]" % (armoured, options))
                check(got == t, "decode %r %s: %r" % (text[:10], options, got[:40]))
                got = moxel(tmp, "puts \"[qvx writefile raw.qvx {%s} %s] [qvx writefile b64.qvx {%s} %s -64]\""
                            % (t, options, t, options))
                check(got.split() == [str(len(want))] * 2, "writefile answers %r" % got)
                check(open(os.path.join(tmp, "raw.qvx"), "rb").read() == want, "raw file %s" % options)
                check(open(os.path.join(tmp, "b64.qvx"), "rb").read() == armoured.encode(), "b64 file %s" % options)

        # Method 2 is read with the second key text; run evaluates it.
        two = base64.b64encode(container(b"puts [expr 40+2]", 2)).decode()
        check(moxel(tmp, "qvx run \"%s\"" % two) == "42\n", "method 2 run")

        # The key is a setting: another key makes other bytes, and the default's containers fail.
        got = moxel(tmp, "puts -nonewline [qvx encode {puts hi}]", {"MOXEL_QVX_KEY": "Other"})
        check(base64.b64decode(got) == container(b"puts hi", 1, key=b"Other"), "MOXEL_QVX_KEY encode")
        default = base64.b64encode(container(b"puts hi", 1)).decode()
        got = moxel(tmp, "puts \"[catch {qvx decode \"%s\"} m] $m\"" % default, {"MOXEL_QVX_KEY": "Other"})
        check("1 qvx decode: Unhandled error" in got, "other key reads no default container: %r" % got)

        # Wrong passwords that leave no zero byte would hand back noise; they fail like the rest,
        # and run runs nothing. The password never shows in what is printed.
        text = b"puts {the real script}; exit 3"
        box = container(text, 7, b"right")
        wrong = []
        for i in range(20000):
            p = b"w%d" % i
            body = xor_scramble(box[20:], key_sum(p), KEY)
            if b"\0" not in body:
                wrong.append(p)
            if len(wrong) == 3:
                break
        check(len(wrong) == 3, "found wrong passwords without zero bytes")
        armoured = base64.b64encode(box).decode()
        for p in wrong:
            got = moxel(tmp, "puts \"[catch {qvx decode \"%s\" -password %s} m] $m\"\nputs [catch {qvx run \"%s\" -password %s}]"
                        % (armoured, p.decode(), armoured, p.decode()))
            check(got == "1 qvx decode: Failed to decrypt QVX block\n1\n", "wrong password %s: %r" % (p, got))
        got = moxel(tmp, "qvx run \"%s\" -password right" % armoured)
        check(got == "the real script\n", "right password runs: %r" % got)
        got = moxel(tmp, "catch {qvx decode \"%s\"}\ncatch {qvx writefile /no/such/dir/f {x} -password s3cr3t}\n"
                    "catch {qvx bogus \"%s\" -password s3cr3t}" % (armoured, armoured))
        check("Bad password" in got and "s3cr3t" not in got, "messages hold no password: %r" % got)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
