"""An RTMFP server for the tests, written from RFC 7016 and RFC 7425 and
the profile's rules: it answers IHellos whose endpoint discriminator
carries ancillary data (the connection URL) with an RHello and a
certificate that accepts ancillary data, and IHellos naming the peer ID
of a client it has a session with by a Redirect to that client's address
(the introduction), completes the keying as the
responder (rtmfp_keying), acknowledges the client's flows and reads their
messages (type, 32-bit timestamp, payload), and answers on a flow of its
own that returns on the client's: AMF0 commands (type 20, or 17 behind a 0
byte) get "_result" or "_error" replies.

  rtmfp_server.py --port-file F --log F [--reject] [--fail-flow]
                  [--keepalive SERVER,PEER] [--bound SECONDS]
                  [--introduce link|record] [--relay COUNT,MISSING]
                  [--second-relay] [--relay-from FILE] [--sessions N]

--reject answers connect with NetConnection.Connect.Rejected; --fail-flow
answers the client's first flow with a flow exception report instead of
reading it; --keepalive sends the set keepalive timers event after the
connect reply. The server ends at the bound, or once its clients have
closed every session, and at least N of them in all (--sessions, 1 by
default).

Groups: a client's group channel is a flow whose metadata is "GC" and
whose first message is 0x01 and an option of type 0x15 holding the
group's 32-byte address. The server's flows back on a channel return on
it: "GC" for the members it tells of (a VLU type, 0x0b a member to link
with or 0x1b one to record, then the member's 32-byte fingerprint) and
"FD" for a stream it relays (first the stream's description, then VLU
typed messages: 0x20 a fragment, 0x22 a fragment number it holds, 0x25
asking for a report). The client answers a relay on a "FC" flow returning
on it: 0x2b a fragment number it asks for, 0x2d the number of a fragment
it gave back, 0x25 a report (options whose values are VLUs).

--introduce tells each client whose channel names a group earlier
clients named of those clients (link: 0x0b, record: 0x1b). --relay
relays a stream named "live" to each client with a channel: its
description, fragments 1 to COUNT but MISSING (each the message
"fragment K"), a holding of MISSING, fragment 1 again; a fragment asked
for is sent; once MISSING has been asked for and sent, a report is asked
for. With --second-relay the answer to it makes the server describe the
stream again on a second relay flow, and once the client has closed that
flow (a flow exception), or at once without it, the stream ends (an end
fragment after COUNT). --relay-from relays, to each client with a
channel, the stream whose swarm id FILE holds (64 hex digits, read once
the file has them): its description, fragment 1, and a report asked for.

Log lines:
  hello ANCILLARY                      an IHello and the URL it asks for
  introduce PEERID                     an IHello for a client, redirected
  open ID                              a session opened (the client's id)
  flow ID METADATA-HEX                 a new flow of the client
  command NAME ID ARGS...              a command message (amf.describe of
                                       each value after the command object)
  setPeerInfo ADDRESS...               the addresses of a setPeerInfo
  message STREAM TYPE HEX              any other message
  close ID                             the client closed its session
  channel FLOW ADDRESS-HEX             a client's group channel
  introduced FINGERPRINT-HEX           a member told of on a channel
  relay FLOW                           a relay flow of ours opened
  fetch K                              the client asked for fragment K
  refused K                            the client gave fragment K back
  report TYPE=VALUE...                 a report, its options in order
  closed FLOW                          the client closed a flow of ours
  done
"""

import argparse
import hashlib
import os
import select
import socket
import sys
import time

import amf
from rtmfp_keying import NEGOTIATION, RANDOMNESS, StaticKeys, counted_field, option, options, receive_protection, session_keys
from rtmfp_packets import chunk, chunks, counted, read_vlu, scramble, seal, startup, unseal, user_data, vlu

ACCEPTS_ANCILLARY = 0x0A
ANCILLARY = 0x0A
FINGERPRINT = 0x0F
RETURN_FLOW = 0x0A

GROUP_CONTROL, RELAY_FLOW, RELAY_REPLY = b"GC", b"FD", b"FC"
GROUP_ADDRESS = 0x15
LINK_MEMBER, RECORD_MEMBER = 0x0B, 0x1B
FRAGMENT, HAS, REPORT, FETCH, REFUSED = 0x20, 0x22, 0x25, 0x2B, 0x2D
# A swarm fragment's flags: the first of its message (here each is whole),
# and the end of the stream.
FIRST, END = 0x20, 0x01


def signed_part(certificate):
    """A certificate's options up to its first marker (a zero length)."""
    at = 0
    while at < len(certificate):
        length, body = read_vlu(certificate, at, len(certificate))
        if length == 0:
            return certificate[:at]
        at = body + length
    return certificate


def destination(address):
    """An IPv4 address as a Redirect names it: flags (origin 1), the
    address, the port."""
    return bytes([0x01]) + socket.inet_aton(address[0]) + address[1].to_bytes(2, "big")


def stream_metadata(stream_id):
    return b"TC\x04" + vlu(stream_id)


def description(name=b"live", swarm_id=b"relayed-by-the-test-server"):
    """A multicast stream as a relay describes it: 0x21, then options 1
    the swarm id, 3 the window, 4 the idle timeout, 7 the fetch period (in
    ms) and 8 the name, then a zero length."""
    return (bytes([0x21]) + option(1, swarm_id) + option(3, vlu(8000)) + option(4, vlu(60000)) +
            option(7, vlu(500)) + option(8, name) + vlu(0))


def relayed(flags, index, payload=b""):
    """A relay flow's 0x20 message: the fragment's flags, its index, its
    bytes."""
    return vlu(FRAGMENT) + bytes([flags]) + vlu(index) + payload


def report_options(body):
    """A report's body as "TYPE=VALUE" texts, in order."""
    out, at = [], 0
    while at < len(body):
        length, at = read_vlu(body, at, len(body))
        end = at + length
        kind, at = read_vlu(body, at, end)
        value, at = read_vlu(body, at, end)
        if at != end:
            raise ValueError("an option's value is not one VLU")
        out.append("%d=%d" % (kind, value))
    return out


class Relay:
    """A stream relayed to one client on one flow of ours."""

    def __init__(self, channel, count, missing, first=None):
        self.channel, self.count, self.missing = channel, count, missing
        self.asked_report = False
        self.followed = False    # a second relay opened, or the end sent
        self.first = first       # for a second relay: the first one's flow


class ClientFlow:
    """One flow of the client: what arrived, in order, and the messages its
    fragments make (0x10 begins, 0x20 ends, 0x30 is in the middle, 0x00 is
    whole)."""

    def __init__(self, metadata):
        self.metadata = metadata
        self.stream_id = 0
        if metadata[:3] == b"TC\x04":
            self.stream_id = read_vlu(metadata, 3, len(metadata))[0]
        self.cumulative = 0
        self.waiting = {}
        self.parts = []
        self.failed = False
        self.returning = None    # the flow of ours this one returns on

    def take(self, sequence, flags, data):
        if sequence > self.cumulative:
            self.waiting[sequence] = (flags, data)
        out = []
        while self.cumulative + 1 in self.waiting:
            self.cumulative += 1
            flags, data = self.waiting.pop(self.cumulative)
            placement = flags & 0x30
            if placement in (0x00, 0x10):
                self.parts = []
            self.parts.append(data)
            if placement in (0x00, 0x20):
                out.append(b"".join(self.parts))
                self.parts = []
        return out


class Session:
    def __init__(self, sid, far_id, address, protection):
        self.sid, self.far_id, self.address, self.protection = sid, far_id, address, protection
        self.received = {}       # client flow id -> ClientFlow
        self.reply_flow = {}     # client flow id -> our flow id
        self.next_sequence = {}  # our flow id -> next sequence number
        self.opening = {}        # our flow id -> options of its first fragment
        self.next_flow = 1
        self.fingerprint = b""
        self.relays = {}         # our relay flow id -> Relay
        self.closed_flows = set()


class Server:
    def __init__(self, args, log):
        self.args, self.log = args, log
        self.keys = StaticKeys()
        self.certificate = self.keys.certificate + option(ACCEPTS_ANCILLARY)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sessions = {}
        self.next_sid = 0x100
        self.cookies = {}
        self.keyed = {}
        self.peers = {}          # peer ID (certificate fingerprint) -> address
        self.groups = {}         # group address -> sessions with a channel
        self.waiting_relays = [] # (session, channel) for --relay-from
        self.failed_once = False
        self.closed = 0

    # Startup packets.
    def on_startup(self, body, sender):
        _, found = chunks(body)
        for kind, value in found:
            if kind == 0x30:
                wanted, at = counted_field(value, 0)
                tag = value[at:]
                found = options(wanted)
                peer = self.peers.get(found.get(FINGERPRINT, b""))
                if peer is not None:
                    # A peer of ours: the initiator is sent on to its address.
                    self.log("introduce %s" % found[FINGERPRINT].hex())
                    self.sock.sendto(startup(0x71, counted(tag) + destination(peer)), sender)
                    continue
                url = found.get(ANCILLARY)
                if url is None:
                    continue
                self.log("hello %s" % url.decode("utf-8", "replace"))
                cookie = os.urandom(64)
                self.cookies[cookie] = True
                self.sock.sendto(startup(0x70, counted(tag) + counted(cookie) + self.certificate), sender)
            elif kind == 0x38:
                far_id = int.from_bytes(value[:4], "big")
                cookie, at = counted_field(value, 4)
                far_certificate, at = counted_field(value, at)
                offer, at = counted_field(value, at)
                if cookie not in self.cookies:
                    continue
                # A repeated keying of the same handshake (its cookie) gets
                # the same answer; a new client that happens to reuse an
                # earlier one's port and session id starts its own session.
                handshake = (sender, far_id, cookie)
                if handshake in self.keyed:
                    self.sock.sendto(self.keyed[handshake], sender)
                    continue
                answer = NEGOTIATION + option(RANDOMNESS, os.urandom(64))
                keys = session_keys(self.keys.secret(far_certificate), offer, answer, False)
                sid = self.next_sid
                self.next_sid += 1
                self.sessions[sid] = Session(sid, far_id, sender, receive_protection(keys, offer))
                rikeying = sid.to_bytes(4, "big") + counted(answer) + b"\x58"
                plain = bytes([0x0B, 0, 0, 0x78]) + len(rikeying).to_bytes(2, "big") + rikeying
                fingerprint = hashlib.sha256(signed_part(far_certificate)).digest()
                self.peers[fingerprint] = sender
                self.sessions[sid].fingerprint = fingerprint
                self.keyed[handshake] = seal(plain, far_id)
                self.sock.sendto(self.keyed[handshake], sender)
                self.log("open %d" % far_id)

    def send(self, session, *chunk_bytes):
        packet = session.protection.encrypt(bytes([0x08 | 2, 0, 0]) + b"".join(chunk_bytes))
        self.sock.sendto(scramble(session.far_id, packet) + packet, session.address)

    # Our flows back to the client.
    def new_flow(self, session, metadata, returning_on):
        """A flow of ours returning on the client's; its options go with its
        first fragment."""
        flow = session.next_flow
        session.next_flow += 1
        session.next_sequence[flow] = 1
        session.opening[flow] = option(0, metadata) + option(RETURN_FLOW, vlu(returning_on)) + vlu(0)
        return flow

    def write(self, session, flow, message):
        """One whole message on a flow of ours."""
        sequence = session.next_sequence[flow]
        session.next_sequence[flow] += 1
        opts = session.opening.pop(flow, None)
        head = bytes([0x80 if opts is not None else 0x00]) + vlu(flow) + vlu(sequence) + vlu(sequence) + (opts or b"")
        self.send(session, chunk(0x10, head + message))

    def reply(self, session, client_flow, message_type, payload, stream_id=0):
        flow = session.reply_flow.get(client_flow)
        if flow is None:
            flow = session.reply_flow[client_flow] = self.new_flow(session, stream_metadata(stream_id), client_flow)
        self.write(session, flow, bytes([message_type]) + bytes(4) + payload)

    # Groups.
    def on_channel(self, session, client_flow, message):
        if message[:1] != b"\x01":
            return
        address = options(message[1:]).get(GROUP_ADDRESS, b"")
        self.log("channel %d %s" % (client_flow, address.hex()))
        members = self.groups.setdefault(address, [])
        if self.args.introduce and members:
            back = self.new_flow(session, GROUP_CONTROL, client_flow)
            kind = LINK_MEMBER if self.args.introduce == "link" else RECORD_MEMBER
            for other in members:
                self.write(session, back, vlu(kind) + other.fingerprint)
                self.log("introduced %s" % other.fingerprint.hex())
        members.append(session)
        if self.args.relay_from:
            self.waiting_relays.append((session, client_flow))
        if self.args.relay:
            count, missing = (int(x) for x in self.args.relay.split(","))
            self.open_relay(session, Relay(client_flow, count, missing))

    def open_relay(self, session, relay):
        flow = self.new_flow(session, RELAY_FLOW, relay.channel)
        session.relays[flow] = relay
        self.log("relay %d" % flow)
        self.write(session, flow, description())
        if relay.first is not None:
            return flow
        for k in range(1, relay.count + 1):
            if k != relay.missing:
                self.write(session, flow, relayed(FIRST, k, b"fragment %d" % k))
        self.write(session, flow, vlu(HAS) + vlu(relay.missing))
        self.write(session, flow, relayed(FIRST, 1, b"fragment 1"))
        return flow

    def relay_named_stream(self):
        """--relay-from: once the file names a stream, it is relayed on a
        flow of ours to each client waiting for it, a report asked for
        at once (the stream never ends)."""
        if not self.waiting_relays:
            return
        try:
            with open(self.args.relay_from) as f:
                text = f.read().strip()
        except OSError:
            return
        if len(text) != 64:
            return
        for session, channel in self.waiting_relays:
            relay = Relay(channel, 1, 0)
            relay.asked_report = relay.followed = True
            flow = self.new_flow(session, RELAY_FLOW, channel)
            session.relays[flow] = relay
            self.log("relay %d" % flow)
            self.write(session, flow, description(swarm_id=bytes.fromhex(text)))
            self.write(session, flow, relayed(FIRST, 1, b"fragment 1"))
            self.write(session, flow, vlu(REPORT))
        self.waiting_relays = []

    def end_relay(self, session, flow):
        relay = session.relays[flow]
        self.write(session, flow, relayed(FIRST | END, relay.count + 1))

    def on_relay_reply(self, session, state, message):
        flow = state.returning
        relay = session.relays.get(flow)
        if relay is None or not message:
            return
        kind, at = read_vlu(message, 0, len(message))
        if kind in (FETCH, REFUSED):
            number, _ = read_vlu(message, at, len(message))
            self.log("%s %d" % ("fetch" if kind == FETCH else "refused", number))
            if kind == FETCH and 1 <= number <= relay.count:
                self.write(session, flow, relayed(FIRST, number, b"fragment %d" % number))
                if number == relay.missing and not relay.asked_report:
                    relay.asked_report = True
                    self.write(session, flow, vlu(REPORT))
        elif kind == REPORT:
            self.log("report %s" % " ".join(report_options(message[at:])))
            if relay.asked_report and not relay.followed and relay.first is None:
                relay.followed = True
                if self.args.second_relay:
                    self.open_relay(session, Relay(relay.channel, relay.count, relay.missing, first=flow))
                else:
                    self.end_relay(session, flow)

    def on_flow_closed(self, session, flow):
        """The client's exception report for a flow of ours, once."""
        if flow in session.closed_flows:
            return
        session.closed_flows.add(flow)
        self.log("closed %d" % flow)
        relay = session.relays.get(flow)
        # The second relay of a stream closed: the first one ends it.
        if relay is not None and relay.first is not None:
            self.end_relay(session, relay.first)

    def command(self, session, client_flow, name, transaction, *values):
        w = amf.Writer()
        for v in (name, float(transaction)) + values:
            w.write0(v)
        self.reply(session, client_flow, 20, bytes(w.out))

    def on_message(self, session, client_flow, stream_id, body):
        if len(body) < 5:
            return
        kind, payload = body[0], body[5:]
        if kind == 17 and payload[:1] == b"\x00":
            kind, payload = 20, payload[1:]
        if kind != 20:
            self.log("message %d %d %s" % (stream_id, kind, payload.hex()))
            return
        reader = amf.Reader(payload)
        values = []
        try:
            while reader.pos < len(payload):
                values.append(reader.read0())
        except (amf.AmfError, IndexError, ValueError):
            pass
        if len(values) < 2 or not isinstance(values[0], str):
            return
        name, transaction = values[0], int(values[1] or 0)
        if name == "setPeerInfo":
            self.log("setPeerInfo %s" % " ".join(v for v in values[3:] if isinstance(v, str)))
            return
        self.log("command %s %d %s" % (name, transaction, " ".join(amf.describe(v) for v in values[3:])))
        if name == "connect":
            if self.args.reject:
                info = {"level": "error", "code": "NetConnection.Connect.Rejected", "description": "refused by the test server"}
                self.command(session, client_flow, "_error", 1, None, amf.TypedObject("", info))
                return
            # The connection's own encoding (0 unless its object names one).
            asked = values[2].members if len(values) > 2 and isinstance(values[2], amf.TypedObject) else {}
            encoding = asked.get("objectEncoding", 0.0)
            info = {"level": "status", "code": "NetConnection.Connect.Success", "objectEncoding": float(encoding or 0)}
            self.command(session, client_flow, "_result", 1, amf.TypedObject("", {"capabilities": 31.0}), amf.TypedObject("", info))
            if self.args.keepalive:
                server, peer = (int(x) for x in self.args.keepalive.split(","))
                self.reply(session, client_flow, 4, b"\x00\x29" + server.to_bytes(4, "big") + peer.to_bytes(4, "big"))
        elif transaction:
            # A call: its arguments come back joined.
            self.command(session, client_flow, "_result", transaction, None, " ".join(amf.describe(v) for v in values[3:]))

    def on_user_data(self, session, found):
        acks = {}
        for flow, sequence, flags, found_options, data in user_data(found):
            metadata = found_options.get(0)
            state = session.received.get(flow)
            if state is None:
                state = session.received[flow] = ClientFlow(metadata or b"")
                if RETURN_FLOW in found_options:
                    state.returning = read_vlu(found_options[RETURN_FLOW], 0, len(found_options[RETURN_FLOW]))[0]
                self.log("flow %d %s" % (flow, state.metadata.hex()))
                state.failed = self.args.fail_flow and not self.failed_once
                self.failed_once = self.failed_once or state.failed
            if state.failed:
                self.send(session, chunk(0x5E, vlu(flow) + vlu(0)))
                continue
            for message in state.take(sequence, flags, data):
                if state.metadata == GROUP_CONTROL:
                    self.on_channel(session, flow, message)
                elif state.metadata == RELAY_REPLY:
                    self.on_relay_reply(session, state, message)
                else:
                    self.on_message(session, flow, state.stream_id, message)
            acks[flow] = state.cumulative
        for flow, cumulative in acks.items():
            self.send(session, chunk(0x51, vlu(flow) + vlu(0x3FFF) + vlu(cumulative)))

    def on_session(self, session, body):
        plain = session.protection.decrypt(body)
        if plain is None:
            return
        _, found = chunks(plain)
        for kind, value in found:
            if kind == 0x01:
                self.send(session, chunk(0x41, value))
            elif kind == 0x18:
                flow, _ = read_vlu(value, 0, len(value))
                cumulative = session.received.get(flow, [0])[0]
                self.send(session, chunk(0x51, vlu(flow) + vlu(0x3FFF) + vlu(cumulative)))
            elif kind == 0x5E:
                flow, _ = read_vlu(value, 0, len(value))
                self.on_flow_closed(session, flow)
            elif kind == 0x0C:
                self.send(session, chunk(0x4C, b""))
                self.log("close %d" % session.far_id)
                del self.sessions[session.sid]
                self.closed += 1
                return
        self.on_user_data(session, found)

    def run(self):
        deadline = time.monotonic() + self.args.bound
        # Until the bound, or the last session is closed by its client.
        while time.monotonic() < deadline and not (self.closed >= self.args.sessions and not self.sessions):
            if self.args.relay_from:
                self.relay_named_stream()
            ready, _, _ = select.select([self.sock], [], [], 0.05)
            if not ready:
                continue
            datagram, sender = self.sock.recvfrom(9000)
            if len(datagram) < 20:
                continue
            sid, plain = unseal(datagram)
            if sid == 0:
                if plain is not None:
                    self.on_startup(plain, sender)
                continue
            session = self.sessions.get(sid)
            if session is not None:
                session.address = sender
                self.on_session(session, datagram[4:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--reject", action="store_true")
    parser.add_argument("--fail-flow", action="store_true")
    parser.add_argument("--keepalive", default="")
    parser.add_argument("--bound", type=float, default=30)
    parser.add_argument("--introduce", choices=["link", "record"], default="")
    parser.add_argument("--relay", default="")
    parser.add_argument("--second-relay", action="store_true")
    parser.add_argument("--relay-from", default="")
    parser.add_argument("--sessions", type=int, default=1)
    args = parser.parse_args()
    out = open(args.log, "a", buffering=1)

    def log(line):
        out.write(line + "\n")

    server = Server(args, log)
    temporary = args.port_file + ".part"
    with open(temporary, "w") as f:
        f.write("%d\n" % server.sock.getsockname()[1])
    os.rename(temporary, args.port_file)
    try:
        server.run()
    finally:
        log("done")


if __name__ == "__main__":
    sys.exit(main())
