"""What the Python test drivers share: the environment they run programs in, the list of failures,
whole-file reads and writes, and a script run through a program.

A driver finds this module with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib"))
"""
import os
import subprocess
import sys

# The caller's colour switches would change what the programs write.
ENV = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "CLICOLOR_FORCE")}
failures = []


def check(condition, what):
    """Records and prints a failure when the condition does not hold."""
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def finish():
    """Ends the driver: exit code 1 after any failure, else 0 with "ok"."""
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("ok")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_script(program, script, workdir, name="case.tcl", timeout=30, env=None, **options):
    """Writes the script text (LF line ends) as workdir/name and runs the program on it in workdir,
    with nothing on standard input, in ENV unless env is given. Returns the finished process, its
    output captured (bytes, unless options ask for text)."""
    path = os.path.join(workdir, name)
    with open(path, "w", newline="\n") as f:
        f.write(script)
    # A relative program path names a file from the caller's folder, not from workdir.
    if os.sep in program:
        program = os.path.abspath(program)
    return subprocess.run([program, path], cwd=workdir, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout, env=ENV if env is None else env, **options)
