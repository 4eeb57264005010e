"""What the terminal checks share: the environment they run programs in, the failure list, and
reading a pseudo-terminal until a text appears."""
import os
import select
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
import moxeltest  # noqa: E402
from moxeltest import check, failures  # noqa: E402,F401

# No colour switches from the caller, and a UTF-8 terminal.
ENV = {k: v for k, v in moxeltest.ENV.items() if k not in ("LC_ALL", "LC_CTYPE")}
ENV["LANG"] = "C.UTF-8"


def read_until(fd, needle, timeout=5.0, ignore=None):
    """Output read from fd until needle appears (in the output with the ignore pattern removed,
    when one is given), the output ends or timeout seconds pass."""
    data = b""
    end = time.time() + timeout
    while needle not in (ignore.sub(b"", data) if ignore else data) and time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
    return data


def finish_checks():
    print("failures:", len(failures))
    sys.exit(1 if failures else 0)
