"""A whole opening between one instance (the driver, on its UDP socket on
127.0.0.1) and a peer written here from RFC 7016 and the profile's rules
(startup packets, IHello, RHello, IIKeying, RIKeying, static group-2 key
agreement and the session packet protection of rtmfp_keying): with the
peer as initiator and the instance as responder, then the other way round.
Each time both ends derive the same keys (the nonces cross), a Ping
sealed by the peer under the session keys comes back as a Ping Reply the
peer opens, and flows go both ways: the peer reads the instance's User
Data and acknowledges it in both forms until nothing is in flight, and
sends a flow of its own, which the instance acknowledges at once and, for
a later packet alone, after 200 ms."""

import os
import sys

import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers"))
from rtmfp_keying import (NEGOTIATION, RANDOMNESS, STATIC_KEY, StaticKeys, counted_field, option,  # noqa: E402
                          receive_protection, session_keys)
from rtmfp_packets import acknowledgements, chunk, chunks, counted, fragments, scramble, seal, startup, unseal, vlu  # noqa: E402
from instance_driver import Driver, check, finish  # noqa: E402

DRIVER = sys.argv[1]


def ping_round(driver, exchange, protection, far_id, mode, text):
    """A Ping from the peer under the keys; the Ping Reply it opens."""
    plain = bytes([0x08 | mode, 0, 0x10]) + bytes([0x01]) + len(text).to_bytes(2, "big") + text
    packet = protection.encrypt(plain)
    events, replies = exchange(scramble(far_id, packet) + packet)
    check(len(replies) == 1, f"a Ping gets one reply ({len(replies)})")
    if not replies:
        return
    body = protection.decrypt(replies[0][4:])
    check(body is not None, "the reply opens under the session keys")
    if body is None:
        return
    flags, found = chunks(body)
    check(flags & 3 == (3 - mode), f"the reply carries the instance's mode mark ({flags:#x})")
    check(found[:1] == [(0x41, text)], f"a Ping Reply with the Ping's body ({found[:1]})")


def flow_round(driver, exchange, protection, session_id, mode):
    """Flows both ways on the instance's session 'session_id'."""
    def send(*chunk_bytes):
        packet = protection.encrypt(bytes([0x08 | mode, 0, 0x20]) + b"".join(chunk_bytes))
        return exchange(scramble(session_id, packet) + packet)

    def opened(datagram):
        body = protection.decrypt(datagram[4:])
        check(body is not None, "the instance's packet opens under the session keys")
        return chunks(body)[1] if body is not None else []

    answer = driver.ask("send %d 3 500" % session_id)
    flow = int(answer.get("flow", "0"))
    got = []
    for _ in range(int(answer.get("sent", "0"))):
        got += fragments(opened(driver.udp.recvfrom(9000)[0]))
    check([(f[0], f[1]) for f in got] == [(flow, 1), (flow, 2), (flow, 3)], f"three fragments of the flow numbered from 1 ({got[:3]})")
    check([f[3] for f in got] == [bytes([k + 1]) * 500 for k in range(3)], "the messages' bytes")
    # Options ride on the flow's first chunk of each packet until the
    # first acknowledgement: not on the Next User Data behind it.
    check(len(got) > 1 and got[0][2] & 0x80 != 0 and got[1][2] & 0x80 == 0, "options on the flow's first chunk of a packet")
    # A bitmap acknowledges 1 and 3, then ranges 2 and 3.
    send(chunk(0x50, vlu(flow) + vlu(64) + vlu(1) + bytes([0x01])))
    state = driver.ask("flow %d" % session_id)
    check(state.get("inflight") == "1" and state.get("queued") == "1", f"the bitmap leaves fragment 2 ({state})")
    check(state.get("window") == str(64 * 1024), f"the window is 64 blocks ({state})")
    send(chunk(0x51, vlu(flow) + vlu(64) + vlu(0) + vlu(0) + vlu(1)))
    state = driver.ask("flow %d" % session_id)
    check(state.get("inflight") == "0" and state.get("queued") == "0", f"the ranges leave nothing in flight ({state})")

    # The peer's own flow 5: a new flow with metadata is acknowledged at once.
    taken = int(driver.ask("messages").get("count", "0"))
    metadata = vlu(3) + vlu(0) + b"py" + vlu(0)
    _, replies = send(chunk(0x10, bytes([0x80]) + vlu(5) + vlu(1) + vlu(1) + metadata + b"from the peer"))
    acks = [a for r in replies for a in acknowledgements(opened(r))]
    check(len(acks) == 1 and acks[0][0] == 5 and acks[0][2] == 1, f"the new flow acknowledged at once ({acks})")
    got = driver.ask("messages")
    check(got.get("count") == str(taken + 1) and got.get("last") == b"from the peer".hex(), f"the instance took the message ({got})")
    # A message in a User Data and a Next User Data chunk, alone: its
    # acknowledgement waits for the 200 ms timer.
    _, replies = send(chunk(0x10, bytes([0x10]) + vlu(5) + vlu(2) + vlu(2) + b"ab"), chunk(0x11, bytes([0x20]) + b"cd"))
    check(replies == [], f"a single data packet is not acknowledged at once ({len(replies)})")
    later = driver.ask("advance 250")
    replies = [driver.udp.recvfrom(9000)[0] for _ in range(int(later.get("sent", "0")))]
    acks = [a for r in replies for a in acknowledgements(opened(r))]
    check(len(acks) == 1 and acks[0][2] == 3, f"the timer's acknowledgement reaches 3 ({acks})")
    got = driver.ask("messages")
    check(got.get("count") == str(taken + 2) and got.get("last") == b"abcd".hex(), f"the two fragments make one message ({got})")


driver = Driver(DRIVER)
try:
    certificate, discriminator, udp = driver.certificate, driver.discriminator, driver.udp

    def exchange(datagram):
        answer, events, replies = driver.exchange(datagram)
        exchange.open = int(answer.get("open", "0"))
        return events, replies

    # 1. The peer opens; the instance responds.
    peer = StaticKeys()
    tag = os.urandom(16)
    events, replies = exchange(startup(0x30, counted(discriminator) + tag))
    check(len(replies) == 1, "an RHello for the IHello")
    _, body = unseal(replies[0])
    value = chunks(body)[1][0][1]
    echoed, at = counted_field(value, 0)
    cookie, at = counted_field(value, at)
    check(echoed == tag and value[at:] == certificate, "the RHello echoes the tag and carries the certificate")
    offer = option(STATIC_KEY, vlu(2)) + option(RANDOMNESS, os.urandom(64)) + NEGOTIATION
    initiator_id = 0x2345
    keying = initiator_id.to_bytes(4, "big") + counted(cookie) + counted(peer.certificate) + counted(offer) + b"\x58"
    events, replies = exchange(startup(0x38, keying))
    check(events == [3, 4, 5, 0, 6, 0], f"the IIKeying runs jobs 3 to 6 ({events})")
    check(len(replies) == 1 and exchange.open == 1, "one RIKeying, and the instance's session is open")
    session_id, body = unseal(replies[0])
    check(session_id == initiator_id, "the RIKeying goes to the peer's session id")
    flags, found = chunks(body)
    check(flags & 3 == 3 and [k for k, _ in found] == [0x78], "a startup packet with RIKeying")
    value = found[0][1]
    responder_id = int.from_bytes(value[:4], "big")
    answer, at = counted_field(value, 4)
    check(value[at:] == b"\x58", "the profile's signature ends it")
    keys = session_keys(peer.secret(certificate), offer, answer, True)
    state = driver.ask("session %d" % responder_id)
    check(state.get("id") == str(responder_id) and state.get("far") == str(initiator_id), "the ids are each other's")
    check(state.get("near") == keys[5].hex() and state.get("farnonce") == keys[4].hex(), "the nonces cross")
    protection = receive_protection(keys, answer)
    ping_round(driver, exchange, protection, responder_id, 1, b"from the initiator")
    flow_round(driver, exchange, protection, responder_id, 1)

    # 2. The instance opens to the peer.
    peer = StaticKeys()
    opened = driver.ask("open %d" % udp.getsockname()[1])
    check(opened.get("sent") == "1", "the instance sends an IHello")
    hello, source = udp.recvfrom(9000)
    session_id, body = unseal(hello)
    flags, found = chunks(body)
    check(session_id == 0 and [k for k, _ in found] == [0x30], "a startup IHello")
    wanted, at = counted_field(found[0][1], 0)
    tag = found[0][1][at:]
    check(wanted == b"" and len(tag) == 16, "no discriminator and a 16-byte tag")
    cookie = os.urandom(64)
    events, replies = exchange(startup(0x70, counted(tag) + counted(cookie) + peer.certificate))
    check(events == [1, 2, 0], f"the RHello runs jobs 1 and 2 ({events})")
    check(len(replies) == 1, "one IIKeying")
    session_id, body = unseal(replies[0])
    flags, found = chunks(body)
    check(session_id == 0 and [k for k, _ in found] == [0x38], "a startup IIKeying")
    value = found[0][1]
    initiator_id = int.from_bytes(value[:4], "big")
    echo, at = counted_field(value, 4)
    their_certificate, at = counted_field(value, at)
    offer, at = counted_field(value, at)
    check(echo == cookie and their_certificate == certificate and value[at:] == b"\x58", "the cookie echoed, the certificate, the signature")
    answer = NEGOTIATION + option(RANDOMNESS, os.urandom(64))
    responder_id = 0x3456
    rikeying = responder_id.to_bytes(4, "big") + counted(answer) + b"\x58"
    plain = bytes([0x0B, 0, 0, 0x78]) + len(rikeying).to_bytes(2, "big") + rikeying
    events, replies = exchange(seal(plain, initiator_id))
    check(events == [7, 8, 0] and exchange.open == 2, f"the RIKeying runs jobs 7 and 8 and the session opens ({events})")
    keys = session_keys(peer.secret(certificate), offer, answer, False)
    state = driver.ask("session %d" % initiator_id)
    check(state.get("far") == str(responder_id), "the instance's session takes the peer's id")
    check(state.get("near") == keys[5].hex() and state.get("farnonce") == keys[4].hex(), "the nonces cross")
    protection = receive_protection(keys, offer)
    ping_round(driver, exchange, protection, initiator_id, 2, b"from the responder")
    flow_round(driver, exchange, protection, initiator_id, 2)
    driver.p.stdin.write(b"quit\n")
    driver.p.stdin.flush()
finally:
    children.stop(driver.p)

finish("handshake")
