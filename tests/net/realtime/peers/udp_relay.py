"""A UDP relay on 127.0.0.1 between two peers, for sessions under loss,
reordering and a changed source port. It binds two sockets: what peer A
sends to the first goes to B from the second, what B sends to the second
goes to A from the first. It prints "ports A-SIDE B-SIDE" and then answers
each line of standard input with "ok":

  loss P       drops each datagram with probability P (seeded)
  reorder P    holds a datagram back, with probability P, until the next
               one in the same direction has gone
  drop-next [N] drops the next datagram from A (longer than N bytes, when
               N is given), whatever the odds
  mute-b       drops what B sends (A hears nothing; B still hears A)
  pass         neither drops nor reorders any more
  rebind       replaces the B-side socket: B sees a new source port, and
               what B sends to the old one is lost
  count        answers "ok forwarded=N dropped=N"

It ends at the end of its input, or after --bound seconds."""

import argparse
import random
import select
import socket
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--seed", type=int, default=1)
parser.add_argument("--a", type=int, required=True, help="peer A's port")
parser.add_argument("--b", type=int, required=True, help="peer B's port")
parser.add_argument("--bound", type=float, default=120)
args = parser.parse_args()

rng = random.Random(args.seed)
peer_a, peer_b = ("127.0.0.1", args.a), ("127.0.0.1", args.b)


def bound_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    return s


side_a, side_b = bound_socket(), bound_socket()
loss = reorder = 0.0
mute_b = False
drop_next = None
held = {}
forwarded = dropped = 0
print("ports %d %d" % (side_a.getsockname()[1], side_b.getsockname()[1]), flush=True)


def forward(datagram, out, to, direction, muted):
    global forwarded, dropped, drop_next
    if direction == "ab" and drop_next is not None and len(datagram) > drop_next:
        drop_next = None
        muted = True
    if muted or rng.random() < loss:
        dropped += 1
        return
    if direction not in held and rng.random() < reorder:
        held[direction] = datagram
        return
    out.sendto(datagram, to)
    forwarded += 1
    if direction in held:
        out.sendto(held.pop(direction), to)
        forwarded += 1


end = time.monotonic() + args.bound
while time.monotonic() < end:
    ready, _, _ = select.select([sys.stdin, side_a, side_b], [], [], 0.5)
    for r in ready:
        if r is sys.stdin:
            line = sys.stdin.readline()
            if not line:
                sys.exit(0)
            words = line.split()
            if words[:1] == ["loss"]:
                loss = float(words[1])
            elif words[:1] == ["reorder"]:
                reorder = float(words[1])
            elif words[:1] == ["drop-next"]:
                drop_next = int(words[1]) if len(words) > 1 else -1
            elif words[:1] == ["mute-b"]:
                mute_b = True
            elif words[:1] == ["pass"]:
                loss = reorder = 0.0
                mute_b = False
            elif words[:1] == ["rebind"]:
                side_b.close()
                side_b = bound_socket()
            if words[:1] == ["count"]:
                print("ok forwarded=%d dropped=%d" % (forwarded, dropped), flush=True)
            else:
                print("ok", flush=True)
            # A rebind may have closed a socket of this round: select again.
            break
        if r is side_a:
            datagram, _ = side_a.recvfrom(9000)
            forward(datagram, side_b, peer_b, "ab", False)
        else:
            datagram, _ = side_b.recvfrom(9000)
            forward(datagram, side_a, peer_a, "ba", mute_b)
