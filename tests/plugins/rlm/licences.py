#!/usr/bin/env python3
"""rlm on licence files written here, with every line form, expired and permanent licences; the
day counts are checked against GNU date, the month and year counts against the calendar.

    licences.py MOXEL
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def gnu_date(offset, fmt):
    return subprocess.run(["date", "-d", offset, "+" + fmt], capture_output=True, text=True, check=True).stdout.strip()


def days_until(iso, now):
    """(expiry at local midnight - now) / 86400 towards zero, by GNU date."""
    seconds = int(gnu_date(iso + " 00:00", "%s")) - now
    return int(seconds / 86400)


class Day:
    def __init__(self, offset):
        self.iso = gnu_date(offset, "%Y-%m-%d")
        y, m, d = (int(x) for x in self.iso.split("-"))
        self.y, self.m, self.d = y, m, d

    def form(self, kind):
        return {"mmm": "%02d-%s-%d" % (self.d, MONTHS[self.m - 1].lower(), self.y),
                "MMM": "%d-%s-%d" % (self.d, MONTHS[self.m - 1].upper(), self.y),
                "slash": "%02d/%02d/%d" % (self.d, self.m, self.y),
                "dash": "%02d-%02d-%d" % (self.d, self.m, self.y)}[kind]


def months_until(day):
    t = time.localtime()
    m = (day.y - t.tm_year) * 12 + (day.m - t.tm_mon)
    if m > 0 and day.d < t.tm_mday:
        m -= 1
    if m < 0 and day.d > t.tm_mday:
        m += 1
    return m


def lic(product, expiry, lead=""):
    return "%sLICENSE reprise %s 1.0 %s 10 share=h\n  hostid=ANY _ck=4a\n" % (lead, product, expiry)


def main():
    work = tempfile.mkdtemp()
    try:
        def write(name, text):
            path = os.path.join(work, name)
            with open(path, "w") as f:
                f.write(text)
            return path

        def rlm(*words):
            script = "lib moxel_rlm\nset e none\nset r -\nset c [catch {set r [rlm %s -err e]}]\nputs \"$c $e $r\"\n" % " ".join(
                "{%s}" % w for w in words)
            p = run_script(MOXEL, script, work, text=True)
            out = p.stdout.split()
            return out

        d10, d40, d400, past = Day("+10 days"), Day("+40 days"), Day("+400 days"), Day("-5 days")
        lines = (lic("alpha", d10.form("mmm")) + lic("ALPHA", d40.form("slash"), "\t  ") +
                 "# comment\n" + lic("beta", past.form("dash")) +
                 # A following line with _ck=0 rules its licence line out.
                 "LICENSE reprise alpha 1.0 %s 1\n hostid=ANY _ck=0\n" % Day("+1 days").form("mmm") +
                 # A field that is no date is not counted with the previous line's date.
                 "license reprise alpha 1.0 notadate! 1\n" +
                 "LICENSE reprise rp730 1.0 x 1\n  hostid=ANY OPTIONS=%s\n" % d400.form("MMM") +
                 "LICENSE reprise gamma 1.0 permanent 1\n" +
                 "LICENSE reprise delta 1.0 PERMANENT 1\n" +
                 "LICENSE reprise delta 1.0 %s 1\n" % d40.form("dash") +
                 "LICENSE reprise old 1.0 01-jan-30 1\n" +
                 # The file's last line is counted too.
                 "LICENSE reprise last 1.0 %s 1" % d400.form("mmm"))
        path = write("a.lic", lines)
        before = int(time.time())
        cases = [
            ((path, "alpha"), lambda n: [days_until(d10.iso, n)]),
            ((path, "alpha", "-max"), lambda n: [days_until(d40.iso, n)]),
            ((path, "alpha", "-avg"), lambda n: [int((days_until(d10.iso, n) + days_until(d40.iso, n)) / 2)]),
            ((path, "beta"), lambda n: [days_until(past.iso, n)]),
            ((path, "rp730"), lambda n: [days_until(d400.iso, n)]),
            ((path, "delta", "-max"), lambda n: [days_until(d40.iso, n)]),
            ((path, "last"), lambda n: [days_until(d400.iso, n)]),
        ]
        for words, want in cases:
            got = rlm("check", *words)
            now = int(time.time())
            ok = got[:2] == ["0", "0"] and len(got) == 3 and int(got[2]) in (want(before)[0], want(now)[0])
            check(ok, "%s: %r, want %r" % (words[1:], got, want(now)))
        check(rlm("check", path, "beta")[2].startswith("-"), "an expired licence counts negative days")

        got = rlm("check", path, "last", "-months")
        check(got == ["0", "0", str(months_until(d400))], "-months: %r want %d" % (got, months_until(d400)))
        got = rlm("check", path, "last", "-years")
        check(got == ["0", "0", str(int(months_until(d400) / 12))], "-years: %r" % got)

        failures = [((path, "gamma"), "1"),           # permanent only: never expires
                    ((path, "old"), "5"),             # a 2-digit year is refused
                    ((path, "nosuch"), "5"),
                    ((os.path.join(work, "none.lic"), "alpha"), "3"),
                    ((write("empty.lic", ""), "alpha"), "4")]
        for words, code in failures:
            got = rlm("check", *words)
            check(got == ["1", code, "-"], "%s: %r, want code %s" % (words[1], got, code))

        script = ("lib moxel_rlm\nputs [catch {rlm}]\nputs [catch {rlm frob a b}]\nputs [catch {rlm check a}]\n"
                  "puts [rlm check %s alpha]\n" % path)
        p = run_script(MOXEL, script, work, text=True)
        out = p.stdout.splitlines()
        check(out[0] == "rlm : Syntax is: rlm args..." and out[1:4] == ["1", "1", "1"], "usage: %r" % out)
        check(len(out) == 5 and out[4] == str(days_until(d10.iso, int(time.time()))) or
              out[4] == str(days_until(d10.iso, before)), "without -err: %r" % out)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish()


main()
