#!/usr/bin/env python3
"""Checks the date and clock commands against python3's time/datetime and GNU date.

Usage: dates.py MOXEL

Every case runs in two zones given as POSIX TZ rules (no tzdata needed): UTC, and Central
European time with its daylight saving. Each zone's cases go into one script whose lines print
one result each; the lines must equal what the oracles compute for the same zone.
"""
import calendar
import datetime
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
from moxeltest import ENV, run_script  # noqa: E402

ZONES = ["UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"]
EPOCH = datetime.date(1899, 12, 30)


def local_unix(zone, y, mo, d, h=0, mi=0, s=0):
    os.environ["TZ"] = zone
    time.tzset()
    return int(time.mktime((y, mo, d, h, mi, s, 0, 0, -1)))


def wall_of(zone, unix):
    os.environ["TZ"] = zone
    time.tzset()
    t = time.localtime(unix)
    return calendar.timegm(t)


def day_number(y, mo, d, h=0, mi=0, s=0):
    whole = (datetime.date(y, mo, d) - EPOCH).days
    return whole, (h * 3600 + mi * 60 + s) / 86400.0


def gnu_date(zone, args):
    env = dict(os.environ, TZ=zone)
    return subprocess.run(["date"] + args, env=env, capture_output=True, text=True, check=True).stdout.strip()


def cases(zone, rng):
    """(moxel command, expected text) pairs."""
    out = []
    # Whole dates and times, away from the hours daylight saving skips or repeats.
    stamps = [(2020, 5, 17, 12, 0, 0), (1970, 1, 2, 0, 0, 0), (2038, 1, 19, 3, 14, 8), (2099, 12, 31, 23, 59, 59),
              (2024, 2, 29, 6, 7, 8), (2021, 3, 27, 22, 0, 0), (2021, 10, 31, 4, 0, 0), (3000, 7, 4, 0, 0, 1)]
    for _ in range(24):
        stamps.append((rng.randint(1971, 2200), rng.randint(1, 12), rng.randint(1, 28), rng.randint(4, 23),
                       rng.randint(0, 59), rng.randint(0, 59)))
    for y, mo, d, h, mi, s in stamps:
        unix = local_unix(zone, y, mo, d, h, mi, s)
        mon = calendar.month_abbr[mo]
        hms = "%02d:%02d:%02d" % (h, mi, s)
        # clock scan of several spellings, checked against GNU date reading the same text.
        for text in ["%d %s %d %s" % (d, mon, y, hms), "%s %d, %d %s" % (mon, d, y, hms),
                     "%d/%d/%d %s" % (mo, d, y, hms)]:
            want = gnu_date(zone, ["-d", text, "+%s"])
            assert int(want) == unix, (zone, text, want, unix)
            out.append(("clock scan {%s}" % text, str(unix)))
        # clock format, and the round trip through scan.
        fmt = "%Y-%m-%d %H:%M:%S %a %b %j %U %W %w %y %p %I"
        out.append(("clock format %d -format {%s}" % (unix, fmt), gnu_date(zone, ["-d", "@%d" % unix, "+" + fmt])))
        out.append(("clock format %d" % unix, gnu_date(zone, ["-d", "@%d" % unix, "+%a %b %d %H:%M:%S %Y"])))
        out.append(("clock scan [clock format %d -format {%%d %%b %%Y %%H:%%M:%%S}]" % unix, str(unix)))
        # Day numbers and Unix times.
        whole, frac = day_number(y, mo, d, h, mi, s)
        out.append(("dateserial %d %d %d %d %d %d" % (y, mo, d, h, mi, s), "%.10f" % (whole + frac)))
        out.append(("date_to_ctime %d %d %d %d %d %d" % (y, mo, d, h, mi, s), str(unix)))
        out.append(("date_to_ctime %d %s %d %d %d %d" % (y, calendar.month_name[mo], d, h, mi, s), str(unix)))
        out.append(("double_to_ctime [dateserial %d %d %d %d %d %d]" % (y, mo, d, h, mi, s), str(unix)))
        out.append(("date %04d/%02d/%02d %s -ctime" % (y, mo, d, hms), str(unix)))
        out.append(("date [dateserial %d %d %d %d %d %d]" % (y, mo, d, h, mi, s),
                    "%04d/%02d/%02d %s" % (y, mo, d, hms)))
        out.append(("date [dateserial %d %d %d %d %d %d] -format {Y-m-d H:i:s D}" % (y, mo, d, h, mi, s),
                    "%04d-%02d-%02d %s %s" % (y, mo, d, hms, calendar.day_abbr[datetime.date(y, mo, d).weekday()])))
        wall = wall_of(zone, unix)
        days, secs = divmod(wall, 86400)
        out.append(("ctime_to_double %d" % unix, "%.15f" % ((days + 25569) + secs / 86400.0)))
        out.append(("time [ctime_to_double %d] -ctime" % unix, str(unix)))
    # Weekdays, leap years and day numbers of dates across the Gregorian range.
    for _ in range(60):
        y, mo = rng.randint(1600, 4099), rng.randint(1, 12)
        d = rng.randint(1, calendar.monthrange(y, mo)[1])
        out.append(("day_of_week %d %d %d" % (d, mo, y), str((datetime.date(y, mo, d).weekday() + 1) % 7)))
        out.append(("is_leapyear %d" % y, "1" if calendar.isleap(y) else "0"))
        whole, _ = day_number(y, mo, d)
        out.append(("date %04d/%02d/%02d" % (y, mo, d), str(whole)))
        out.append(("date %02d-%s-%04d" % (d, calendar.month_abbr[mo], y), str(whole)))
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    moxel = sys.argv[1]
    if not shutil.which("date"):
        print("GNU date not found")
        return 2
    rng = random.Random(2020)
    failed = 0
    scratch = tempfile.mkdtemp(prefix="moxel-dates-")
    try:
        for zone in ZONES:
            pairs = cases(zone, rng)
            script = "".join("puts [%s]\n" % command for command, _ in pairs)
            run = run_script(moxel, script, scratch, "dates.tcl", timeout=120, env=dict(ENV, TZ=zone), text=True)
            got = run.stdout.splitlines()
            if run.returncode != 0:
                print("zone %s: moxel exited with %d: %s" % (zone, run.returncode, run.stderr.strip()))
                failed += 1
            for i, (command, want) in enumerate(pairs):
                have = got[i] if i < len(got) else "<missing>"
                if have != want:
                    failed += 1
                    print("zone %s: %s\n  moxel: %s\n  want:  %s" % (zone, command, have, want))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        print("%d mismatches" % failed)
        return 1
    print("all cases agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
