#!/usr/bin/env python3
"""The keyboard and dialog commands as a person uses them on a terminal: keys without Enter,
arrows as two codes, a line edited with Backspace, a masked password, Esc; an input box answered
and cancelled, a message box, the file and folder dialogs; the terminal's settings given back
after each word, after Ctrl+C and after SIGTERM. Then the same words with standard input from a
pipe and from /dev/null: they answer at once and say on standard error what they took."""
import fcntl
import os
import re
import signal
import subprocess
import sys
import tempfile
import termios
import time

from ptytest import ENV, check, finish_checks, read_until

MOXEL = sys.argv[1]
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[78]")


def plain(data):
    return ANSI.sub(b"", data).replace(b"\r\n", b"\n")


def signal_blocked(pid, thread, sig):
    with open("/proc/%d/task/%s/status" % (pid, thread)) as f:
        for line in f:
            if line.startswith("SigBlk:"):
                return bool(int(line.split()[1], 16) >> (sig - 1) & 1)
    return False


class Session:
    """moxel on a pseudo-terminal whose slave side this process keeps open too, so that the
    terminal's settings can be read while and after the program runs."""

    def __init__(self, args):
        self.master, self.slave = os.openpty()
        self.pid = os.fork()
        if self.pid == 0:
            os.setsid()
            fcntl.ioctl(self.slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(self.slave, fd)
            os.execve(MOXEL, [MOXEL] + args, ENV)
        self.seen = b""
        self.found = 0  # where the next wait_for starts looking, in the plain output
        self.status = None

    def wait_for(self, needle, timeout=20.0):
        """True once needle shows in the output after what earlier waits found."""
        end = time.time() + timeout
        while True:
            at = plain(self.seen).find(needle, self.found)
            if at >= 0:
                self.found = at + len(needle)
                return True
            if time.time() >= end:
                return False
            self.seen += read_until(self.master, needle, min(0.2, max(0.0, end - time.time())), ignore=ANSI)

    def type(self, keys, pause=0.3):
        time.sleep(pause)  # the word drops keys typed before it started
        os.write(self.master, keys)

    def settings(self):
        return termios.tcgetattr(self.slave)[3]  # local flags

    def line_mode(self):
        flags = self.settings()
        return bool(flags & termios.ICANON) and bool(flags & termios.ECHO)

    def finish(self, timeout=5.0):
        end = time.time() + timeout
        while time.time() < end:
            self.seen += read_until(self.master, b"\0never", timeout=0.2)
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = status
                break
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status = os.waitpid(self.pid, 0)
            check(False, "moxel did not end: %r" % plain(self.seen))
        self.seen += read_until(self.master, b"\0never", timeout=0.3)
        return plain(self.seen)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


KEYS = """puts ready
set a [getkey -integer]
set b [getkey -integer]
puts "arrow $a $b"
puts "inkey [inkey]"
puts "edit:"
set t [input 10 hello -var k]
puts ""
puts "got '$t' $k"
set t [input 10 -password -var k -crlf]
puts "pw '$t' $k"
set t [input 10 keep -var k]
puts ""
puts "esc '$t' $k"
puts "wait [waitkey 3000]"
puts "alt [getkey -integer] [getkey -integer]"
sleep 1500
puts end
"""

DIALOGS = """set dir $argv(1)
set r [inputbox "Your name:" Greeting guest]
puts "name '$r'"
set r [inputbox "Again:" Greeting x]
puts "cancel '$r'"
set r [inputbox "Secret:" Greeting {} -password]
puts "secret '$r'"
set r [msgbox "Save changes?" Editor 3]
puts "msg $r"
set f [get_fileopen "*.txt" "Open it" $dir]
puts "file '$f'"
set f [get_filesave - - $dir - fallback.txt]
puts "save '$f'"
set d [get_folder -initdir $dir]
puts "folder '$d'"
puts end
"""

WAIT = """puts waiting
getkey
puts never
"""

with tempfile.TemporaryDirectory() as folder:
    keys_script = os.path.join(folder, "keys.tcl")
    dialogs_script = os.path.join(folder, "dialogs.tcl")
    wait_script = os.path.join(folder, "wait.tcl")
    for path, text in ((keys_script, KEYS), (dialogs_script, DIALOGS), (wait_script, WAIT)):
        with open(path, "w") as f:
            f.write(text)
    open(os.path.join(folder, "a.txt"), "w").close()

    # Keys, the line editor and waits.
    s = Session([keys_script])
    check(s.wait_for(b"ready"), "keys script starts")
    time.sleep(0.3)
    check(not (s.settings() & (termios.ICANON | termios.ECHO)), "key mode while getkey waits")
    s.type(b"\x1b[A", pause=0)
    check(s.wait_for(b"arrow 224 72"), "an arrow reads as 224 72: %r" % plain(s.seen))
    check(s.wait_for(b"inkey 0"), "inkey answers 0 at once")
    check(s.wait_for(b"hello"), "input shows its default text")
    s.type(b"\x7f\x7f\x1b[Dp!\r")
    check(s.wait_for(b"got 'help!' 13"), "Backspace edits, the arrow is ignored: %r" % plain(s.seen))
    s.type(b"secret\r")
    check(s.wait_for(b"pw 'secret' 13"), "password read: %r" % plain(s.seen))
    typed_part = plain(s.seen).split(b"got 'help!' 13")[1]
    check(b"******" in typed_part and b"secret" not in typed_part.split(b"pw '")[0],
          "the password shows as masks: %r" % typed_part)
    check(s.wait_for(b"keep"), "third input shows its default")
    s.type(b"abc")
    s.type(b"\x1b")
    check(s.wait_for(b"esc '' 27"), "Esc leaves no text and the code 27: %r" % plain(s.seen))
    s.type(b"z")
    check(s.wait_for(b"wait 122"), "waitkey reads a key")
    s.type(b"\x1bx")
    check(s.wait_for(b"alt 0 45"), "Alt+X as 0 45: %r" % plain(s.seen))
    time.sleep(0.3)
    check(s.line_mode(), "line mode again while the script sleeps")
    out = s.finish()
    check(b"end" in out, "keys script ends: %r" % out)
    check(os.WIFEXITED(s.status) and os.WEXITSTATUS(s.status) == 0, "keys script exits 0")
    check(s.line_mode(), "line mode after the script")
    s.close()

    # The dialogs.
    s = Session([dialogs_script, folder])
    check(s.wait_for(b"Your name:"), "input box prompt shown: %r" % plain(s.seen))
    check(b"Greeting" in plain(s.seen), "input box title shown")
    s.type(b"!\r")
    check(s.wait_for(b"name 'guest!'"), "input box answered: %r" % plain(s.seen))
    check(s.wait_for(b"Again:"), "second box")
    s.type(b"\t\t\r")
    check(s.wait_for(b"cancel ''"), "Tab, Tab, Enter is Cancel: %r" % plain(s.seen))
    check(s.wait_for(b"Secret:"), "third box")
    s.type(b"hush\r")
    check(s.wait_for(b"secret 'hush'"), "password box answered")
    check(b"hush" not in plain(s.seen).split(b"Secret:")[1].split(b"secret '")[0], "box password masked")
    check(s.wait_for(b"Save changes?"), "message box shown")
    # The buttons come after the text; wait for them rather than for one read.
    check(s.wait_for(b"Yes"), "message box buttons shown: %r" % plain(s.seen))
    s.type(b"n")
    check(s.wait_for(b"msg 7"), "message box answered No: %r" % plain(s.seen))
    check(s.wait_for(b"Open it"), "open dialog shown")
    s.type(b"a.t\t")
    s.type(b"\r")
    want = ("file '%s'" % os.path.join(folder, "a.txt")).encode()
    check(s.wait_for(want), "open dialog answered with completion: %r" % plain(s.seen))
    check(s.wait_for(b"Select File"), "save dialog shown")
    s.type(b"\x1b")
    check(s.wait_for(b"save 'fallback.txt'"), "save dialog cancelled gives the default name")
    check(s.wait_for(b"Browse To Select a Folder"), "folder dialog shown")
    s.type(b"\r")
    check(s.wait_for(("folder '%s'" % folder).encode()), "folder dialog answered: %r" % plain(s.seen))
    out = s.finish()
    check(b"end" in out and os.WIFEXITED(s.status) and os.WEXITSTATUS(s.status) == 0, "dialogs script ends")
    check(s.line_mode(), "line mode after the dialogs")
    s.close()

    # Ctrl+C and SIGTERM while a key is awaited: the terminal gets its settings back.
    for how in ("ctrl-c", "sigterm"):
        s = Session([wait_script])
        check(s.wait_for(b"waiting"), "wait script starts")
        time.sleep(0.3)
        check(not s.line_mode(), "key mode while waiting (%s)" % how)
        # A handler run on a thread other than the script's raced with the script putting the
        # terminal back into key mode: one thread only may take the signal.
        takers = [t for t in os.listdir("/proc/%d/task" % s.pid) if not signal_blocked(s.pid, t, signal.SIGINT)]
        check(len(takers) == 1, "one thread takes Ctrl+C (%s): %r" % (how, takers))
        if how == "ctrl-c":
            os.write(s.master, b"\x03")
        else:
            os.kill(s.pid, signal.SIGTERM)
        out = s.finish()
        check(b"never" not in out, "the wait ended the script (%s)" % how)
        check(os.WIFSIGNALED(s.status), "ended by the signal (%s): %r" % (how, s.status))
        check(s.line_mode(), "line mode after %s" % how)
        s.close()

    # Standard input from a pipe and from /dev/null: answers at once, nothing hangs.
    env = dict(ENV)
    for name, stdin, data in (("pipe", subprocess.PIPE, b"x\x1b[Aline\n"), ("null", subprocess.DEVNULL, None)):
        run = subprocess.run([MOXEL, keys_script], env=env, input=data if stdin == subprocess.PIPE else None,
                             stdin=None if stdin == subprocess.PIPE else stdin, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=30)
        check(run.returncode == 0, "keys script with %s input exits 0: %r" % (name, run.stderr))
        check(b"\x1b" not in run.stdout, "no escape sequence with %s input" % name)
        if name == "pipe":
            check(b"arrow 120 27" in run.stdout and b"inkey 91" in run.stdout and b"got 'Aline' 13" in run.stdout,
                  "keys and a line from a pipe: %r" % run.stdout)
        else:
            check(b"arrow 27 27" in run.stdout and b"got '' 27" in run.stdout and b"wait 27" in run.stdout,
                  "Esc at the end of input: %r" % run.stdout)
        start = time.time()
        run = subprocess.run([MOXEL, dialogs_script, folder], env=env,
                             stdin=subprocess.DEVNULL if name == "null" else None,
                             input=b"typed\r\n" if name == "pipe" else None, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=30)
        check(time.time() - start < 10, "dialogs without a terminal do not wait (%s)" % name)
        check(b"name ''" in run.stdout and b"msg 2" in run.stdout and b"save 'fallback.txt'" in run.stdout
              and b"folder ''" in run.stdout, "cancel answers (%s): %r" % (name, run.stdout))
        check(b"no terminal to answer on" in run.stderr and b"answered Cancel" in run.stderr,
              "said on standard error (%s): %r" % (name, run.stderr))

finish_checks()
