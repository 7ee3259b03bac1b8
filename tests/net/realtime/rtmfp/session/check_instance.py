"""An initiator written here from the protocol's published text (session id
scrambling, the default-key packet protection with its checksum, startup
packets, IHello, RHello, IIKeying and Cookie Change) against one instance
on its own UDP socket on 127.0.0.1, whose manual clock the driver moves:
an IHello gets an RHello with the tag echoed, a 64-byte cookie whose last
32 bytes stay the same, and the instance's certificate; an IIKeying that
echoes the cookie posts job 3; 150 s later the same echo gets a Cookie
Change (old and new cookie) and no job; another instance's cookie gets
nothing."""

import os
import sys

import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers"))
from rtmfp_packets import chunks, counted, read_vlu, startup, unseal, vlu  # noqa: E402
from instance_driver import Driver, check, finish  # noqa: E402

DRIVER = sys.argv[1]


driver = Driver(DRIVER)
try:
    certificate, discriminator = driver.certificate, driver.discriminator

    def exchange(datagram):
        answer, events, replies = driver.exchange(datagram)
        check(answer.get("pending") == "0", "no job is left pending")
        exchange.sessions = int(answer.get("sessions", "-1"))
        return events, replies

    def rhello(tag):
        events, replies = exchange(startup(0x30, counted(discriminator) + tag))
        check(len(replies) == 1 and not events, "one RHello and no event for an IHello")
        session_id, body = unseal(replies[0])
        check(session_id == 0 and body is not None, "the RHello is a startup packet under the default key")
        flags, found = chunks(body)
        check(flags == 0x0B and len(found) == 1 and found[0][0] == 0x70, "flags 0x0b and one RHello chunk")
        value = found[0][1]
        n, at = read_vlu(value, 0, len(value))
        echoed, at = value[at:at + n], at + n
        n, at = read_vlu(value, at, len(value))
        cookie, rest = value[at:at + n], value[at + n:]
        check(echoed == tag, "the tag is echoed")
        check(len(cookie) == 64, "a 64-byte cookie")
        check(rest == certificate, "the instance's certificate follows")
        return cookie

    first = rhello(os.urandom(16))
    second = rhello(os.urandom(16))
    check(first[32:] == second[32:], "the cookie's last 32 bytes stay the same")

    # An initiator certificate of our own (not the instance's) and a key
    # component the keying step will refuse: job 3 is posted all the same.
    own = counted(vlu(0x0A))
    def iikeying(cookie):
        return startup(0x38, (0x1234).to_bytes(4, "big") + counted(cookie) + counted(own) + counted(b"\x01\x02") + b"\x58")

    events, replies = exchange(iikeying(first))
    check(events[:1] == [3], f"an IIKeying echoing the cookie posts job 3 (events {events})")

    tick = driver.ask("advance 150000")
    check(tick["tick"] == "150", "150 seconds on the manual clock")
    events, replies = exchange(iikeying(first))
    check(3 not in events and len(replies) == 1, f"a stale echo posts nothing and is answered once (events {events})")
    check(exchange.sessions == 0, "a stale echo creates no session")
    if replies:
        session_id, body = unseal(replies[0])
        flags, found = chunks(body)
        check(session_id == 0x1234 and [k for k, _ in found] == [0x79], "the answer is a Cookie Change to the initiator's session")
        value = found[0][1]
        n, at = read_vlu(value, 0, len(value))
        check(value[at:at + n] == first, "the old cookie comes first")
        fresh = value[at + n:]
        check(len(fresh) == 64 and fresh[32:] == first[32:] and fresh != first, "then the current cookie")

    foreign = os.urandom(64)
    events, replies = exchange(iikeying(foreign))
    check(not events and not replies, "another instance's cookie gets nothing")
    driver.p.stdin.write(b"quit\n")
    driver.p.stdin.flush()
finally:
    children.stop(driver.p)

finish("initiator")
