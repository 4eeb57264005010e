#!/usr/bin/env python3
"""integer_to_words and words_to_integer against num2words (Debian's python3-num2words).

    oracle.py MOXEL

English words of num2words, with its commas dropped, are what integer_to_words -hyphen gives;
without -hyphen the hyphens are blanks. words_to_integer reads num2words' words back to the
number. The table holds 0, negative numbers, every size up to the largest 64-bit integers, and
numbers drawn at random.
"""
import os
import random
import subprocess
import sys
import tempfile

try:
    from num2words import num2words
except ImportError:
    # Debian's package lives with Debian's python3; another python3 may come first on the path.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("oracle.py: num2words is not installed (Debian package python3-num2words)")

INT64_MAX = 2**63 - 1


def numbers():
    rng = random.Random(20220219)
    table = [0, 1, 7, 10, 11, 19, 20, 21, 99, 100, 101, 110, 999, 1000, 1001, 1005, 1010, 1100, 1234, 101000,
             1000020, 1000100, 10001000, INT64_MAX, INT64_MAX - 1, -INT64_MAX, -1, -12, -1000005]
    table += [10**k for k in range(19)] + [10**k + 1 for k in range(19)] + [-(10**k) for k in range(19)]
    for digits in range(1, 20):
        for _ in range(25):
            n = rng.randrange(10 ** (digits - 1), 10**digits)
            if n <= INT64_MAX:
                table.append(n if rng.random() < 0.7 else -n)
    return table


def main():
    moxel = sys.argv[1]
    table = numbers()
    words = [num2words(n).replace(",", "") for n in table]
    with tempfile.TemporaryDirectory(prefix="moxel-numword-") as tmp:
        data = os.path.join(tmp, "words.txt")
        with open(data, "w") as f:
            for n, w in zip(table, words):
                f.write("%d\t%s\n" % (n, w))
        script = os.path.join(tmp, "oracle.tcl")
        with open(script, "w") as f:
            f.write("""lib moxel_numword
set h [open $argv(1) r]
while {>= [gets $h line] 0} {
    set parts [split $line "\\t"]
    set n [lindex $parts 0]
    puts "[integer_to_words $n -hyphen]|[integer_to_words $n]|[words_to_integer [lindex $parts 1]]"
}
close $h
puts "most negative: [integer_to_words -9223372036854775808] [integer_to_words 9223372036854775808]"
""")
        run = subprocess.run([moxel, script, data], capture_output=True, text=True, timeout=120)
    lines = run.stdout.splitlines()
    failures = 0
    if run.returncode != 0 or len(lines) != len(table) + 1:
        print("moxel failed (%d):\n%s%s" % (run.returncode, run.stdout[-2000:], run.stderr[-2000:]))
        return 1
    for n, w, line in zip(table, words, lines):
        hyphen, blanks, back = line.split("|")
        want = [w, w.replace("-", " "), str(n)]
        for got, expect, what in zip([hyphen, blanks, back], want, ["-hyphen", "plain", "words_to_integer"]):
            if got != expect:
                failures += 1
                print("%d %s: got '%s', num2words gives '%s'" % (n, what, got, expect))
    if lines[-1] != "most negative: overflow overflow":
        failures += 1
        print("past the 64-bit range: " + lines[-1])
    print("%d passed, %d failed" % (len(table) * 3 + 1 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
