"""Network namespaces a test makes for itself (root only), each with its own loopback and, when
asked, its own resolv.conf (`ip netns exec` mounts /etc/netns/NAME/resolv.conf over the system's)
and a dnsmasq answering on its 127.0.0.1. Everything made is removed by close().

    ns = Namespace("ping")            # raises Unavailable when it cannot be made
    ns.sysctl("net.ipv4.icmp_echo_ignore_all", "1")
    ns.dnsmasq(["--host-record=a.test,10.0.0.1"])
    p = ns.run([program, ...])
    ns.close()
"""
import os
import shutil
import subprocess
import time


class Unavailable(Exception):
    pass


class Namespace:
    def __init__(self, tag):
        if os.geteuid() != 0:
            raise Unavailable("not root: network namespaces need root")
        self.name = f"moxel-{tag}-{os.getpid()}"
        self.etc = os.path.join("/etc/netns", self.name)
        self.server = None
        made = subprocess.run(["ip", "netns", "add", self.name], capture_output=True, text=True)
        if made.returncode != 0:
            raise Unavailable("ip netns add failed: " + made.stderr.strip())
        self.run(["ip", "link", "set", "lo", "up"], check=True)

    def command(self, argv):
        return ["ip", "netns", "exec", self.name] + list(argv)

    def run(self, argv, **options):
        options.setdefault("capture_output", True)
        options.setdefault("timeout", 60)
        return subprocess.run(self.command(argv), **options)

    def sysctl(self, key, value):
        self.run(["sysctl", "-q", "-w", f"{key}={value}"], check=True)

    def resolver(self, text):
        os.makedirs(self.etc, exist_ok=True)
        with open(os.path.join(self.etc, "resolv.conf"), "w") as f:
            f.write(text)

    def dnsmasq(self, records):
        """Starts dnsmasq on this namespace's 127.0.0.1:53 with only the given records, and points
        the namespace's resolver at it; waits until it answers."""
        self.resolver("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")
        argv = ["dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                "--no-poll", "--listen-address=127.0.0.1", "--bind-interfaces", "--pid-file=", "--user=root",
                "--local=/invalid/", "--local=/test/"] + records
        self.server = subprocess.Popen(self.command(argv), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(50):
            probe = self.run(["dig", "+short", "+time=1", "+tries=1", "@127.0.0.1", "localhost.test"])
            if probe.returncode == 0:
                return
            if self.server.poll() is not None:
                raise Unavailable("dnsmasq ended: " + self.server.stderr.read().decode(errors="replace"))
            time.sleep(0.1)
        raise Unavailable("dnsmasq does not answer")

    def close(self):
        if self.server:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        shutil.rmtree(self.etc, ignore_errors=True)
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True)
