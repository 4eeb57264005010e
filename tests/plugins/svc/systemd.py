#!/usr/bin/env python3
"""service against systemctl is-active for a few real units, as root and (when root) as an
unprivileged user: reading a state needs no rights. Skipped (exit 77) when systemd does not run.

    systemd.py MOXEL
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pylib"))
from moxeltest import check, finish, run_script  # noqa: E402

MOXEL = os.path.abspath(sys.argv[1])
if not os.path.isdir("/run/systemd/system"):
    print("skipped: systemd does not run on this machine")
    sys.exit(77)

WORDS = {"active": "Running", "reloading": "Running", "inactive": "Stopped", "failed": "Stopped",
         "deactivating": "Stopping"}
units = subprocess.run(["systemctl", "list-units", "--type=service", "--all", "--no-legend", "--plain"],
                       capture_output=True, text=True, timeout=30).stdout.split("\n")
units = [u.split()[0] for u in units if u.strip()][:6]
scratch = tempfile.mkdtemp(prefix="moxel-svc-")
os.chmod(scratch, 0o755)
try:
    script = "lib moxel_svc\n" + "".join(f'puts "{u} [service {u} -verbose]"\n' for u in units)
    runs = [("as this user", MOXEL, None)]
    if os.geteuid() == 0:
        # The checkout may lie in a folder nobody cannot enter: nobody runs copies of the program
        # and the plug-in from the scratch folder (lib looks beside the program first).
        for src in (MOXEL, os.path.join(os.path.dirname(MOXEL), "plugins", "moxel_svc.so")):
            shutil.copy(src, os.path.join(scratch, os.path.basename(src)))
            os.chmod(os.path.join(scratch, os.path.basename(src)), 0o755)
        runs.append(("as nobody", os.path.join(scratch, os.path.basename(MOXEL)),
                     lambda: (os.setgid(65534), os.setuid(65534))))
    for what, program, switch in runs:
        p = run_script(program, script, scratch, text=True, preexec_fn=switch)
        got = dict(line.split(" ", 1) for line in p.stdout.splitlines() if " " in line)
        for u in units:
            state = subprocess.run(["systemctl", "is-active", u], capture_output=True, text=True,
                                   timeout=30).stdout.strip()
            check(got.get(u) == WORDS.get(state, "Unknown error"), f"{what}: {u} is {state}, service says {got.get(u)}")
finally:
    shutil.rmtree(scratch, ignore_errors=True)
finish()
