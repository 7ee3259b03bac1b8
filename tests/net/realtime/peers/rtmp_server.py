"""A small RTMP server for the transport's tests, on the test peers' chunker:
it answers the handshake, sends the messages of a records file once the
client's C2 is in, and when the client goes (or at its bound) logs what the
client sent, one line each. In front of it, optionally, an HTTP CONNECT
proxy's reply.

  rtmp_server.py --port-file F --log F [--send RECORDS] [--accepts N]
                 [--proxy-reply STATUS] [--stall] [--s0 VERSION] [--bound SECONDS]
                 [--commands JSON] [--stream-messages JSON] [--describe]
                 [--until-commands N] [--replies JSON]

--commands JSON sends, after the records, one AMF0 command (kind 20,
chunk stream 3, message stream 0) for each list of values in the JSON list,
the values in amf.py's spec form ({"t": "object", "m": {...}} and the rest),
written by amf.py. --until-commands N ends the connection once the client
has sent N AMF0 commands. --describe logs each AMF0 command the client sent as
"command" and amf.py's text of each value, separated by spaces, and each
AMF0 command or data message (kind 18) the client sent on a stream other
than 0 as "stream MSID KIND" and the same text.

--stream-messages JSON sends, after the commands, one AMF0 message per entry
[kind, message stream id, [values]] of the JSON list (chunk stream 4).

--relay-port-file F makes the server a relay between its RTMP client and
a test on a second loopback port (written to F before the port file): the
test connects there first, then the client connects. The server answers
the client's "connect" with "_result" and NetConnection.Connect.Success
announcing the connect object's objectEncoding (0 without one); every
shared-object message (kinds 16 and 19) the client sends goes to the test
as a frame (its kind, a big-endian u32 length, the body), and a "barrier"
command the client sends as a frame of kind 0 with no body; every frame
the test sends becomes one message of the frame's kind on stream 0 (chunk
stream 3). The test's close ends the RTMP connection, and the client's
close ends the test's.

--replies JSON answers the client's AMF0 commands as they come: for a
command whose name is a key of the JSON object, one AMF0 message per entry
[kind, [values]] of its list, on the message stream the command came on,
or [kind, message stream id, [values]] (chunk stream 5); a value "$tx"
stands for the command's transaction number. An entry [kind, message
stream id or null (the command's), timestamp, HEX] sends the payload HEX
as it is (media; a protocol control kind 1 to 6, such as a user control
event, goes on chunk stream 2). Each command is answered once.

--together serves up to --accepts clients at once, each on its own thread
(with the records, commands and replies above). When a client closes its
connection the server logs "closed APP" (the "app" of that client's connect
command) and sends every other client still connected the AMF0 command
["peerClosed", 0, null, APP] on stream 0, so a test can tell that one
connection ended while another stayed.

--stall reads nothing after the handshake (a peer that has stopped), with
a small receive buffer, until the client goes or the bound passes.

Log lines:
  accept
  request LINE            the first line of a CONNECT request (proxy mode)
  handshake VERSION       the client's C0
  message CSID KIND MSID TIMESTAMP HEX
  unfinished              the client's bytes ended inside a message

--proxy-reply STATUS answers the request with "HTTP/1.1 STATUS" in two
segments; with 200 the blank line and S0 and S1 go in one segment, so a
client reading past the blank line loses the server's first bytes.
"""

import argparse
import os
import json
import select
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rtmp_chunker  # noqa: E402
import amf  # noqa: E402

HANDSHAKE = rtmp_chunker.HANDSHAKE


def read_exactly(conn, n, deadline):
    data = bytearray()
    while len(data) < n:
        conn.settimeout(max(0.01, deadline - time.monotonic()))
        piece = conn.recv(n - len(data))
        if not piece:
            raise EOFError
        data += piece
    return bytes(data)


def read_request(conn, deadline):
    data = bytearray()
    while not data.endswith(b"\r\n\r\n"):
        data += read_exactly(conn, 1, deadline)
        if len(data) > 8192:
            raise EOFError
    return bytes(data)


def commands_in(wire):
    try:
        messages = rtmp_chunker.dechunk(wire, keep_control=True)
    except (ValueError, IndexError):
        return 0
    return sum(1 for m in messages if m[1] == 20)


def describe_command(payload):
    reader = amf.Reader(payload)
    texts = []
    try:
        while not reader.at_end():
            texts.append(amf.describe(reader.read0()))
    except (amf.AmfError, IndexError, struct.error) as error:
        texts.append("error(%s)" % error)
    return " ".join(texts)


def command_name(kind, payload):
    """The name of an AMF0 (20) or AMF3 (17) command, else None."""
    if kind == 17 and payload[:1] == b"\x00":
        payload = payload[1:]
    elif kind != 20:
        return None
    try:
        name = amf.Reader(payload).read0()
    except (amf.AmfError, IndexError, struct.error):
        return None
    return name if isinstance(name, str) else None


def connect_reply(payload):
    """The "_result" of a connect command: Success with its encoding."""
    if payload[:1] == b"\x00":
        payload = payload[1:]
    encoding = 0
    try:
        reader = amf.Reader(payload)
        reader.read0()
        reader.read0()
        command = reader.read0()
        if isinstance(command, amf.TypedObject):
            encoding = int(command.members.get("objectEncoding", 0) or 0)
    except (amf.AmfError, IndexError, struct.error, TypeError, ValueError):
        pass
    writer = amf.Writer()
    for value in ("_result", 1.0, amf.TypedObject("", {"fmsVer": "relay", "capabilities": 31.0}),
                  amf.TypedObject("", {"level": "status", "code": "NetConnection.Connect.Success",
                                       "objectEncoding": float(encoding)})):
        writer.write0(value)
    return bytes(writer.out)


def send_message(conn, chunker, kind, payload):
    chunker.out = bytearray()
    state = [kind, 0, 0, payload, 0]
    while not chunker.chunk(3, state):
        pass
    conn.sendall(bytes(chunker.out))


def relay(conn, control, wire, log, deadline):
    """Relays between the client and the test until either goes."""
    chunker = rtmp_chunker.Chunker()
    handled = 0
    frames = bytearray()
    while time.monotonic() < deadline:
        ready, _, _ = select.select([conn, control], [], [], 0.1)
        if conn in ready:
            piece = conn.recv(65536)
            if not piece:
                break
            wire += piece
            messages = rtmp_chunker.dechunk(bytes(wire), keep_control=True, partial_ok=True)
            for csid, kind, msid, ts, payload in messages[handled:]:
                name = command_name(kind, payload) if msid == 0 else None
                if name == "connect":
                    send_message(conn, chunker, 20, connect_reply(payload))
                elif name == "barrier":
                    control.sendall(bytes([0]) + struct.pack(">I", 0))
                elif kind in (16, 19) and msid == 0:
                    control.sendall(bytes([kind]) + struct.pack(">I", len(payload)) + payload)
            handled = len(messages)
        if control in ready:
            piece = control.recv(65536)
            if not piece:
                log("test gone")
                break
            frames += piece
            while len(frames) >= 5 and len(frames) - 5 >= struct.unpack_from(">I", frames, 1)[0]:
                length = struct.unpack_from(">I", frames, 1)[0]
                send_message(conn, chunker, frames[0], bytes(frames[5:5 + length]))
                del frames[:5 + length]


def write_values(values, transaction):
    writer = amf.Writer()
    made = {}
    for value in values:
        writer.write0(transaction if value == "$tx" else amf.from_spec(value, made))
    return bytes(writer.out)


def answer(conn, chunker, wire, replies, answered):
    """Sends the replies to the commands of WIRE after the first ANSWERED;
    the number of commands seen."""
    try:
        messages = rtmp_chunker.dechunk(wire, keep_control=True)
    except (ValueError, IndexError):
        return answered
    commands = [m for m in messages if m[1] == 20]
    start = len(chunker.out)
    for _, _, msid, _, payload in commands[answered:]:
        reader = amf.Reader(payload)
        try:
            name, transaction = reader.read0(), reader.read0()
        except (amf.AmfError, IndexError, struct.error):
            continue
        for entry in replies.get(name, []) if isinstance(name, str) else []:
            if len(entry) == 4:
                kind, on, ts, payload = entry[0], msid if entry[1] is None else entry[1], entry[2], bytes.fromhex(entry[3])
            else:
                kind, on, values = entry if len(entry) == 3 else (entry[0], msid, entry[1])
                ts, payload = 0, write_values(values, transaction)
            state = [kind, on, ts, payload, 0]
            while not chunker.chunk(2 if kind <= 6 else 5, state):
                pass
    if len(chunker.out) > start:
        conn.sendall(bytes(chunker.out[start:]))
    return len(commands)


def connect_app(wire):
    """The "app" of the first connect command in WIRE, or "?"."""
    try:
        messages = rtmp_chunker.dechunk(bytes(wire), keep_control=True, partial_ok=True)
    except (ValueError, IndexError):
        return "?"
    for _, kind, msid, _, payload in messages:
        if msid != 0 or command_name(kind, payload) != "connect":
            continue
        try:
            reader = amf.Reader(payload)
            reader.read0()
            reader.read0()
            command = reader.read0()
        except (amf.AmfError, IndexError, struct.error):
            return "?"
        if isinstance(command, amf.TypedObject) and isinstance(command.members.get("app"), str):
            return command.members["app"]
        return "?"
    return "?"


class Together:
    """The clients of --together: who is still connected, and the
    "peerClosed" call the others get when one closes."""

    def __init__(self, log):
        self.lock = threading.Lock()
        self.open = []
        self.log = log

    def opened(self, conn):
        with self.lock:
            self.open.append(conn)

    def ended(self, conn, wire, closed_by_client):
        app = connect_app(wire)
        with self.lock:
            if conn in self.open:
                self.open.remove(conn)
            others = list(self.open)
        if not closed_by_client:
            return
        self.log("closed " + app)
        writer = amf.Writer()
        for value in ("peerClosed", 0.0, None, app):
            writer.write0(value)
        for other in others:
            try:
                send_message(other, rtmp_chunker.Chunker(), 20, bytes(writer.out))
            except OSError:
                pass


def serve(conn, args, log, deadline, control=None, together=None):
    wire = bytearray()
    closed_by_client = False
    s1 = bytes(8) + os.urandom(HANDSHAKE - 8)
    if args.proxy_reply:
        request = read_request(conn, deadline)
        log("request " + request.split(b"\r\n")[0].decode("latin-1"))
        conn.sendall(b"HTTP/1.1 %d Reply\r\n" % args.proxy_reply)
        time.sleep(0.05)
        if args.proxy_reply != 200:
            conn.sendall(b"Proxy-Authenticate: Basic realm=\"test\"\r\n\r\n")
            return
        conn.sendall(b"Via: test\r\n\r\n" + bytes([args.s0]) + s1)
    try:
        c0c1 = read_exactly(conn, 1 + HANDSHAKE, deadline)
    except (EOFError, OSError):
        return
    wire += c0c1
    log("handshake %d" % c0c1[0])
    if not args.proxy_reply:
        conn.sendall(bytes([args.s0]) + s1)
    conn.sendall(c0c1[1:])
    try:
        wire += read_exactly(conn, HANDSHAKE, deadline)
        c = rtmp_chunker.Chunker()
        replies = json.loads(args.replies) if args.replies else {}
        answered = 0
        if control is not None:
            relay(conn, control, wire, log, deadline)
        elif args.send or args.commands or args.stream_messages:
            records = rtmp_chunker.read_records(args.send) if args.send else []
            for values in json.loads(args.commands) if args.commands else []:
                writer = amf.Writer()
                made = {}
                for value in values:
                    writer.write0(amf.from_spec(value, made))
                records.append((3, 20, 0, 0, bytes(writer.out)))
            for kind, msid, values in json.loads(args.stream_messages) if args.stream_messages else []:
                writer = amf.Writer()
                made = {}
                for value in values:
                    writer.write0(amf.from_spec(value, made))
                records.append((4, kind, msid, 0, bytes(writer.out)))
            for csid, kind, msid, ts, payload in records:
                state = [kind, msid, ts, payload, 0]
                while not c.chunk(csid, state):
                    pass
            conn.sendall(bytes(c.out))
        if control is None and args.stall:
            conn.setblocking(True)
            while time.monotonic() < deadline:
                ready = select.select([], [], [conn], 0.1)
                if ready[2]:
                    break
                time.sleep(0.1)
            return
        while control is None and time.monotonic() < deadline:
            conn.settimeout(max(0.01, deadline - time.monotonic()))
            piece = conn.recv(65536)
            if not piece:
                closed_by_client = True
                break
            wire += piece
            if replies:
                answered = answer(conn, c, bytes(wire), replies, answered)
            if args.until_commands and commands_in(bytes(wire)) >= args.until_commands:
                break
    except (EOFError, OSError):
        closed_by_client = True
    if together is not None:
        together.ended(conn, wire, closed_by_client)
    try:
        messages = rtmp_chunker.dechunk(bytes(wire), keep_control=True)
    except (ValueError, IndexError):
        messages = None
    for csid, kind, msid, ts, payload in messages or []:
        log("message %d %d %d %d %s" % (csid, kind, msid, ts, payload.hex()))
        if args.describe and kind == 20:
            log("command " + describe_command(payload))
        if args.describe and kind in (18, 20) and msid != 0:
            log("stream %d %d %s" % (msid, kind, describe_command(payload)))
    if messages is None:
        log("unfinished")


def relay_all(listener, relay_listener, args, log, deadline):
    """Up to --accepts pairs, each the test's connection and then a client's,
    relayed at the same time (one thread a pair)."""
    threads = []
    for _ in range(args.accepts):
        try:
            relay_listener.settimeout(max(0.01, deadline - time.monotonic()))
            control, _ = relay_listener.accept()
            listener.settimeout(max(0.01, deadline - time.monotonic()))
            conn, _ = listener.accept()
        except OSError:
            break
        log("accept")
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

        def run(conn=conn, control=control):
            try:
                serve(conn, args, log, deadline, control)
            except (EOFError, OSError):
                log("gone")
            finally:
                conn.close()
                control.close()

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join(max(0.01, deadline - time.monotonic()))


def accept_client(listener, log, deadline):
    """The next client, or None once the bound has passed."""
    listener.settimeout(max(0.01, deadline - time.monotonic()))
    try:
        conn, _ = listener.accept()
    except OSError:
        return None
    log("accept")
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return conn


def serve_together(listener, args, log, deadline):
    together = Together(log)
    threads = []
    for _ in range(args.accepts):
        conn = accept_client(listener, log, deadline)
        if conn is None:
            break
        together.opened(conn)

        def run(conn=conn):
            try:
                serve(conn, args, log, deadline, together=together)
            except (EOFError, OSError):
                log("gone")
            finally:
                conn.close()

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        threads.append(thread)
    for thread in threads:
        thread.join(max(0.01, deadline - time.monotonic()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--send")
    parser.add_argument("--accepts", type=int, default=1)
    parser.add_argument("--proxy-reply", type=int, default=0)
    parser.add_argument("--stall", action="store_true")
    parser.add_argument("--s0", type=int, default=3)
    parser.add_argument("--bound", type=float, default=30)
    parser.add_argument("--commands")
    parser.add_argument("--stream-messages")
    parser.add_argument("--describe", action="store_true")
    parser.add_argument("--until-commands", type=int, default=0)
    parser.add_argument("--relay-port-file")
    parser.add_argument("--replies")
    parser.add_argument("--together", action="store_true")
    args = parser.parse_args()
    deadline = time.monotonic() + args.bound
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if args.stall:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    out = open(args.log, "a", buffering=1)

    def log(line):
        out.write(line + "\n")

    relay_listener = None
    if args.relay_port_file:
        relay_listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        relay_listener.bind(("127.0.0.1", 0))
        relay_listener.listen(1)
        with open(args.relay_port_file + ".part", "w") as f:
            f.write("%d\n" % relay_listener.getsockname()[1])
        os.rename(args.relay_port_file + ".part", args.relay_port_file)
    temporary = args.port_file + ".part"
    with open(temporary, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.rename(temporary, args.port_file)
    if relay_listener is not None:
        relay_all(listener, relay_listener, args, log, deadline)
    elif args.together:
        serve_together(listener, args, log, deadline)
    for _ in range(0 if relay_listener is not None or args.together else args.accepts):
        conn = accept_client(listener, log, deadline)
        if conn is None:
            break
        try:
            serve(conn, args, log, deadline)
        except (EOFError, OSError):
            # The client went in the middle (a connect and close cycle).
            log("gone")
        finally:
            conn.close()
    log("done")


if __name__ == "__main__":
    main()
