"""The instance driver (rtmfpinstancedriver) as the Python checks run it:
its three header lines, then one answer line for each command, each
awaited at most READ_BOUND seconds."""

import os
import select
import sys

import children


class Driver:
    READ_BOUND = 30 * children.SCALE

    def __init__(self, program):
        self.p = children.popen([program], stdin=children.subprocess.PIPE, stdout=children.subprocess.PIPE)
        self.pending = b""
        self.header = dict(self.read().split(" ", 1) for _ in range(3))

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

    def exchange(self, udp, target, datagram):
        """Sends the datagram to the driver's socket and has it taken:
        (the answer, the events posted, the datagrams it sent back)."""
        udp.sendto(datagram, target)
        answer = self.ask("recv")
        replies = [udp.recvfrom(9000)[0] for _ in range(int(answer.get("sent", "0")))]
        events = [int(e) for e in answer.get("events", "").split(",") if e]
        return answer, events, replies

    def ask(self, line):
        """The answer's key=value words."""
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()
        return dict(word.split("=", 1) for word in self.read().split()[1:])
