"""Network namespaces a test makes for itself (root only), each with its own loopback and, when
asked, its own resolv.conf (`ip netns exec` mounts /etc/netns/NAME/resolv.conf over the system's)
and a dnsmasq answering on its 127.0.0.1. Everything made is removed by close().

    ns = Namespace("ping")            # raises Unavailable when it cannot be made
    ns.sysctl("net.ipv4.icmp_echo_ignore_all", "1")
    ns.dnsmasq(["--host-record=a.test,10.0.0.1"])
    ns.hostile_dns("tc:silent")       # or a hostile DNS server instead (serve_hostile_dns)
    p = ns.run([program, ...])
    ns.close()
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

import peers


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

    def hostile_dns(self, shape, options="timeout:2 attempts:2"):
        """Starts serve_hostile_dns(shape) on this namespace's 127.0.0.1:53 and points the
        namespace's resolver at it, with the options given; waits until it listens."""
        self.resolver(f"nameserver 127.0.0.1\noptions {options}\n")
        self.server = subprocess.Popen(self.command([sys.executable, os.path.abspath(__file__), "--hostile-dns", shape]),
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if self.server.stdout.readline() != b"ready\n":
            raise Unavailable("hostile DNS server: " + self.server.stderr.read().decode(errors="replace"))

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


def dns_reply(query, flags=0x8180, answers=True):
    """An answer to the query (its id and question kept): one A record 10.0.0.1, or none."""
    qid = query[:2]
    end = 12
    while end < len(query) and query[end]:
        end += query[end] + 1
    question = query[12:end + 5]
    rr = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + bytes([10, 0, 0, 1]) if answers else b""
    return qid + struct.pack(">HHHHH", flags, 1, 1 if answers else 0, 0, 0) + question + rr


def serve_hostile_dns(shape):
    """A hostile DNS server on 127.0.0.1:53 (of the namespace it runs in): over
    UDP silent, garbage after the query's id, a flood of datagrams that answer no query, an
    answer cut in half, or truncated (TC) with a TCP server on port 53 that shows the shape after
    the TC."""
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("127.0.0.1", 53))
    kind, _, tcp_shape = shape.partition(":")
    tcp = None
    if kind == "tc":
        def tcp_act(conn):
            msg = dns_reply(conn.recv(65536)[2:])
            framed = struct.pack(">H", len(msg)) + msg
            peers.shapes(framed, framed)[tcp_shape](conn)
        tcp = peers.Server(tcp_act, port=53)
    print("ready", flush=True)
    end = time.monotonic() + 60
    while time.monotonic() < end:
        udp.settimeout(1)
        try:
            query, peer = udp.recvfrom(4096)
        except socket.timeout:
            continue
        if kind == "silent":
            continue
        if kind == "garbage":
            udp.sendto(query[:2] + peers.GARBAGE[:400], peer)
        elif kind == "flood":
            def flood(peer=peer, qid=query[:2]):
                stop = time.monotonic() + 8
                wrong = bytes([qid[0] ^ 0xFF, qid[1]])
                while time.monotonic() < stop:
                    udp.sendto(wrong + peers.GARBAGE[:200], peer)
            threading.Thread(target=flood, daemon=True).start()
        elif kind == "half":
            whole = dns_reply(query)
            udp.sendto(whole[:len(whole) // 2], peer)
        elif kind == "tc":
            udp.sendto(dns_reply(query, flags=0x8380, answers=False), peer)
    if tcp:
        tcp.stop()


if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "--hostile-dns":
    serve_hostile_dns(sys.argv[2])
