#!/usr/bin/env python3
"""ini against python3's configparser (strict off, no interpolation).

    oracle.py MOXEL

- Keys written by ini write (set, replaced in another case, deleted, whole sections deleted,
  booleans, arrays) read back unchanged through configparser and through ini read, and the file
  keeps its CR LF line ends.
- Files written by configparser (without blanks around "=") read through ini read, keys asked for
  in any case.
- A write that fails (a file-size limit stops the new file half way; a read-only file) leaves the
  old file as it was, and no temporary file beside it.
"""
import configparser
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile

SECTIONS = ["Main", "Net Work", "x.y", "S3", "Paths"]
KEYS = ["name", "Path", "a b", "x.y", "k1", "k2", "k3", "Key_4", "URL", "empty?"]
CHARS = "abcXYZ019 =#[]%$\\/.,:!?&*()+-@^~|<>'\"{}`"


def value(rng):
    v = "".join(rng.choice(CHARS) for _ in range(rng.randrange(1, 20))).strip()
    return v or "v"


def case(rng, word):
    return "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in word)


def run_moxel(moxel, script, *args):
    return subprocess.run([moxel, script, *args], capture_output=True, timeout=120,
                          preexec_fn=None)


SCRIPT = """option escape off
lib moxel_ini
set file $argv(1)
set h [open $argv(2) r]
while {>= [gets $h op] 0} {
    gets $h section
    gets $h key
    gets $h value
    switch -- $op {
        write { puts "write [ini write $file $section $key $value]" }
        bool { puts "bool [ini write bool $file $section $key $value]" }
        read { puts "read [ini read $file $section $key]" }
        readbool { puts "readbool [ini read bool $file $section $key]" }
        element { set arr($section) $value }
        arraywrite { puts "arraywrite [ini array write $file $section $key arr]" }
        arrayread {
            puts "arrayread [ini array read $file $section $key got]"
            foreach i [lsort -integer [array names got]] { puts "element $got($i)" }
        }
    }
}
close $h
"""


def main():
    moxel = sys.argv[1]
    rng = random.Random(20191201)
    failures = checks = 0

    def check(ok, message):
        nonlocal failures, checks
        checks += 1
        if not ok:
            failures += 1
            print(message)

    with tempfile.TemporaryDirectory(prefix="moxel-ini-") as tmp:
        script = os.path.join(tmp, "oracle.tcl")
        with open(script, "w") as f:
            f.write(SCRIPT)

        def run_ops(ini, ops):
            path = os.path.join(tmp, "ops.txt")
            with open(path, "w", newline="") as f:
                for op in ops:
                    f.write("\n".join(op) + "\n")
            run = run_moxel(moxel, script, ini, path)
            if run.returncode != 0:
                print("moxel failed (%d):\n%s\n%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
                sys.exit(1)
            return run.stdout.decode("utf-8", "surrogateescape").splitlines()

        # ---- ini write, read back by configparser and by ini read --------------------------------
        for round_ in range(8):
            ini = os.path.join(tmp, "w%d.ini" % round_)
            with open(ini, "wb") as f:
                f.write(b"; written by hand\r\n")
            model = {}  # section lower -> [spelling, {key lower: [spelling, value]}]
            ops = []
            for _ in range(120):
                sec = rng.choice(SECTIONS)
                spelled = case(rng, sec)
                key = rng.choice(KEYS)
                pick = rng.random()
                if pick < 0.65:
                    v = value(rng)
                    ops.append(("write", spelled, case(rng, key), v))
                    entry = model.setdefault(sec.lower(), [spelled, {}])
                    k = entry[1].setdefault(key.lower(), [case(rng, key), None])
                    k[1] = v
                elif pick < 0.75:
                    v = rng.choice(["yes", "No", "TRUE", "1", "0", "maybe"])
                    ops.append(("bool", spelled, key, v))
                    entry = model.setdefault(sec.lower(), [spelled, {}])
                    entry[1].setdefault(key.lower(), [key, None])[1] = "True" if v.lower() in ("yes", "true", "1") else "False"
                elif pick < 0.92:
                    ops.append(("write", spelled, key, ""))
                    if sec.lower() in model:
                        model[sec.lower()][1].pop(key.lower(), None)
                else:
                    ops.append(("write", spelled, "", ""))
                    model.pop(sec.lower(), None)
            for sec_lower, (spelled, keys) in model.items():
                for key_lower in keys:
                    ops.append(("read", case(rng, spelled), case(rng, key_lower), ""))
            out = run_ops(ini, ops)
            writes = [line for line in out if not line.startswith("read")]
            check(all(line.endswith(" 1") for line in writes), "round %d: a write failed: %s" % (round_, writes))
            reads = [line[5:] for line in out if line.startswith("read ")]
            want = [v for _, (_, keys) in model.items() for _, (_, v) in keys.items()]
            check(reads == want, "round %d: ini read gave %s, want %s" % (round_, reads, want))

            raw = open(ini, "rb").read()
            check(raw.count(b"\n") == raw.count(b"\r\n"), "round %d: a line end lost its CR: %r" % (round_, raw))
            check(raw.startswith(b"; written by hand\r\n"), "round %d: the comment went: %r" % (round_, raw[:40]))
            parser = configparser.ConfigParser(strict=False, interpolation=None)
            parser.read(ini, encoding="utf-8")
            got = {s: dict(parser[s]) for s in parser.sections()}
            want = {spelled: {k: v for k, (_, v) in keys.items()} for spelled, keys in model.values() if keys}
            # A section whose keys were all deleted stays as an empty section line.
            got = {s: d for s, d in got.items() if d}
            check(got == want, "round %d: configparser reads\n  %s\nwant\n  %s" % (round_, got, want))

        # ---- arrays ---------------------------------------------------------------------------------
        ini = os.path.join(tmp, "arrays.ini")
        values = [value(rng) for _ in range(40)]
        ops = [("element", str(i + 1), "", v) for i, v in enumerate(values)]
        out = run_ops(ini, ops + [("arraywrite", "List", "item", ""), ("arrayread", "list", "ITEM", "")])
        check(out == ["arraywrite 1", "arrayread 40"] + ["element " + v for v in values], "arrays: %s" % out)
        parser = configparser.ConfigParser(strict=False, interpolation=None)
        parser.read(ini, encoding="utf-8")
        check(dict(parser["List"]) == {"item%d" % (i + 1): v for i, v in enumerate(values)},
              "arrays: configparser reads %s" % dict(parser["List"]))

        # ---- files configparser wrote, read by ini read ------------------------------------------
        for round_ in range(5):
            parser = configparser.ConfigParser(strict=False, interpolation=None)
            for s in SECTIONS:
                if rng.random() < 0.8:
                    parser[s] = {k: value(rng) + (" ; a comment" if rng.random() < 0.2 else "")
                                 for k in rng.sample(KEYS, 5)}
            ini = os.path.join(tmp, "c%d.ini" % round_)
            with open(ini, "w") as f:
                parser.write(f, space_around_delimiters=False)
            ops, want = [], []
            for s in parser.sections():
                for k, v in parser[s].items():
                    ops.append(("read", case(rng, s), case(rng, k), ""))
                    want.append("read " + v.split(";")[0].strip())
            ops.append(("read", "Nowhere", "name", ""))
            want.append("read ")
            out = run_ops(ini, ops)
            check(out == want, "configparser file %d: got %s, want %s" % (round_, out, want))

        # ---- a failed write keeps the file -------------------------------------------------------
        ini = os.path.join(tmp, "big.ini")
        body = b"[Big]\r\n" + b"".join(b"key%d=%s\r\n" % (i, b"x" * 50) for i in range(2000))
        with open(ini, "wb") as f:
            f.write(body)
        ops = os.path.join(tmp, "ops.txt")
        with open(ops, "w") as f:
            f.write("write\nBig\nnew\nvalue\n")

        def limited():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))

        run = subprocess.run([moxel, script, ini, ops], capture_output=True, timeout=60, preexec_fn=limited)
        check(run.stdout.decode().splitlines() == ["write 0"], "size limit: %r %r" % (run.stdout, run.stderr))
        check(open(ini, "rb").read() == body, "size limit: the old file changed")
        check(sorted(os.listdir(tmp)).count("big.ini") == 1 and not any(n.startswith(".big.ini") for n in os.listdir(tmp)),
              "size limit: a temporary file was left: %s" % os.listdir(tmp))
        os.chmod(ini, 0o444)
        out = run_ops(ini, [("write", "Big", "new", "value"), ("write", "Big", "key1", ""), ("write", "Big", "", "")])
        check(out == ["write 0"] * 3, "read-only: %s" % out)
        check(open(ini, "rb").read() == body, "read-only: the file changed")
        os.chmod(ini, 0o644)

    print("%d passed, %d failed" % (checks - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
