#!/usr/bin/env python3
"""cpu against what the kernel says of the same processor: /proc/cpuinfo and lscpu.

    oracle.py MOXEL

The brand and vendor texts, the long-mode and hypervisor flags, family, model and stepping from
EAX of leaf 1, feature flags from EDX of leaf 1, and the cores and threads of one package as
lscpu counts them from the kernel's topology.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = sys.argv[1]
OPTIONS = ["name", "vendor", "bitness", "cores", "hyperthreading", "hypervisor", "eax", "ebx", "ecx", "edx"]


def first_cpu():
    info = {}
    with open("/proc/cpuinfo") as f:
        for line in f:
            if not line.strip():
                break
            key, _, value = line.partition(":")
            info[key.strip()] = value.strip()
    return info


def lscpu():
    out = subprocess.run(["lscpu"], capture_output=True, text=True, env=dict(os.environ, LC_ALL="C")).stdout
    return {k.strip(): v.strip() for k, _, v in (line.partition(":") for line in out.splitlines())}


scratch = tempfile.mkdtemp(prefix="moxel-cpu-")
try:
    script = "lib moxel_cpu\n" + "".join(f'puts "{o}=[cpu {o}]"\n' for o in OPTIONS)
    p = run_script(MOXEL, script, scratch, text=True)
    check(p.returncode == 0, f"moxel failed: {p.stderr}")
    got = dict(line.split("=", 1) for line in p.stdout.splitlines() if "=" in line)
    info = first_cpu()
    flags = set(info.get("flags", "").split())

    # The kernel squeezes runs of blanks in the brand text and strips its ends.
    check(re.sub(" +", " ", got["name"]).strip() == info.get("model name", "Unknown"),
          f"name {got['name']!r} vs {info.get('model name')!r}")
    check(got["vendor"] == info["vendor_id"], f"vendor {got['vendor']} vs {info['vendor_id']}")
    check(got["bitness"] == ("64" if "lm" in flags else "32"), f"bitness {got['bitness']}")
    check(got["hypervisor"] == ("1" if "hypervisor" in flags else "0"), f"hypervisor {got['hypervisor']}")

    eax = int(got["eax"])
    family = (eax >> 8) & 0xF
    model = (eax >> 4) & 0xF
    if family in (6, 15):
        model += ((eax >> 16) & 0xF) << 4
    if family == 15:
        family += (eax >> 20) & 0xFF
    check(family == int(info["cpu family"]), f"family {family} vs {info['cpu family']}")
    check(model == int(info["model"]), f"model {model} vs {info['model']}")
    check((eax & 0xF) == int(info["stepping"]), f"stepping {eax & 0xF} vs {info['stepping']}")
    edx = int(got["edx"])
    for bit, flag in ((0, "fpu"), (4, "tsc"), (8, "cx8"), (15, "cmov"), (23, "mmx"), (25, "sse"), (26, "sse2")):
        check(bool(edx >> bit & 1) == (flag in flags), f"edx bit {bit} vs flag {flag}")
    ecx = int(got["ecx"])
    for bit, flag in ((0, "pni"), (9, "ssse3"), (19, "sse4_1"), (20, "sse4_2"), (28, "avx")):
        check(bool(ecx >> bit & 1) == (flag in flags), f"ecx bit {bit} vs flag {flag}")
    check(int(got["ebx"]) >= 0, "ebx is a number")

    top = lscpu()
    if "Core(s) per socket" in top and "Thread(s) per core" in top:
        check(got["cores"] == top["Core(s) per socket"], f"cores {got['cores']} vs lscpu {top['Core(s) per socket']}")
        check(got["hyperthreading"] == ("1" if int(top["Thread(s) per core"]) > 1 else "0"),
              f"hyperthreading {got['hyperthreading']} vs lscpu threads per core {top['Thread(s) per core']}")
    else:
        print("lscpu shows no topology: cores and hyperthreading not compared")
finally:
    shutil.rmtree(scratch, ignore_errors=True)
finish()
