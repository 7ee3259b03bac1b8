"""The instance driver (rtmfpinstancedriver) as the Python checks run it:
its three header lines (port, certificate, discriminator), then one answer
line for each command, each awaited at most READ_BOUND seconds; and the
peer's own UDP socket on 127.0.0.1 that talks to it."""

import os
import select
import socket
import sys

import children


class Driver:
    READ_BOUND = 30 * children.SCALE

    def __init__(self, program):
        self.p = children.popen([program], stdin=children.subprocess.PIPE, stdout=children.subprocess.PIPE)
        self.pending = b""
        self.header = dict(self.read().split(" ", 1) for _ in range(3))
        self.port = int(self.header["port"])
        self.certificate = bytes.fromhex(self.header["certificate"])
        self.discriminator = bytes.fromhex(self.header["discriminator"])
        self.target = ("127.0.0.1", self.port)
        # The peer's own socket on 127.0.0.1.
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind(("127.0.0.1", 0))
        self.udp.settimeout(5 * children.SCALE)

    def read(self):
        while b"\n" not in self.pending:
            ready, _, _ = select.select([self.p.stdout], [], [], self.READ_BOUND)
            chunk = os.read(self.p.stdout.fileno(), 4096) if ready else b""
            if not chunk:
                children.stop(self.p)
                sys.exit("the driver ended or gave no answer within %g s" % self.READ_BOUND)
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode().strip()

    def exchange(self, datagram):
        """Sends the datagram from the peer's socket to the driver's and has
        it taken: (the answer, the events posted, the datagrams it sent
        back)."""
        self.udp.sendto(datagram, self.target)
        answer = self.ask("recv")
        replies = [self.udp.recvfrom(9000)[0] for _ in range(int(answer.get("sent", "0")))]
        events = [int(e) for e in answer.get("events", "").split(",") if e]
        return answer, events, replies

    def ask(self, line):
        """The answer's key=value words."""
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()
        return dict(word.split("=", 1) for word in self.read().split()[1:])


failures = []


def check(condition, what):
    """Notes a failed check and goes on."""
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def finish(name):
    """Ends the check: status 1 when any failed."""
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print(f"{name}: all checks passed")
