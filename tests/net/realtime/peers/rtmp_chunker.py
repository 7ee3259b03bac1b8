"""An RTMP chunker and de-chunker written from the published RTMP text:
the handshake blocks, the basic header of one to three bytes, the message
headers of types 0 to 3 with the extended timestamp, and the protocol
control messages Set Chunk Size (1) and Abort (2) on chunk stream 2.

Messages travel in files of records: chunk stream id (32 bits), type id
(8), message stream id (32), timestamp (32) and length (32), big-endian,
then the payload.

  rtmp_chunker.py dechunk WIRE MESSAGES
      WIRE holds C0, C1, C2 and the chunks after them; MESSAGES gets every
      complete message of a chunk stream other than 2, in the order its last
      chunk arrived.
  rtmp_chunker.py chunk MESSAGES WIRE ORDER SEED
      WIRE gets S0, S1, S2 and the messages of MESSAGES as chunks. Between
      two messages of chunk stream 2 (Set Chunk Size, applied once written)
      the chunks of different chunk streams interleave at random (SEED);
      ORDER gets the index in MESSAGES of each message as it completes.
"""

import random
import struct
import sys

RECORD = struct.Struct(">IBIII")
HANDSHAKE = 1536
EXTENDED = 0xFFFFFF
MASK = 0xFFFFFFFF


def read_records(path):
    data = open(path, "rb").read()
    records, at = [], 0
    while at < len(data):
        csid, kind, msid, ts, length = RECORD.unpack_from(data, at)
        at += RECORD.size
        records.append((csid, kind, msid, ts, data[at:at + length]))
        at += length
    return records


def write_records(path, records):
    with open(path, "wb") as out:
        for csid, kind, msid, ts, payload in records:
            out.write(RECORD.pack(csid, kind, msid, ts, len(payload)))
            out.write(payload)


def basic_header(fmt, csid):
    if 2 <= csid <= 63:
        return bytes([fmt << 6 | csid])
    if 64 <= csid <= 319:
        return bytes([fmt << 6, csid - 64])
    rest = csid - 64
    return bytes([fmt << 6 | 1, rest & 0xFF, rest >> 8])


class Stream:
    """What one chunk stream remembers of its last header."""

    def __init__(self):
        self.field = 0      # the timestamp or delta last sent, in full
        self.length = None
        self.kind = None
        self.msid = None
        self.timestamp = 0  # absolute, of the last message
        self.extended = False


def dechunk(wire, keep_control=False, partial_ok=False):
    """The messages of WIRE; with KEEP_CONTROL also chunk stream 2's other
    than Set Chunk Size and Abort (User Control, Acknowledgement, ...).
    With PARTIAL_OK a wire that ends inside a chunk or a message gives the
    messages completed before it instead of an error."""
    done = []
    try:
        _dechunk(wire, keep_control, partial_ok, done)
    except IndexError:
        if not partial_ok:
            raise
    return done


def _dechunk(wire, keep_control, partial_ok, done):
    at = 1 + 2 * HANDSHAKE
    if wire[0] != 3:
        raise ValueError("version %d" % wire[0])
    chunk_size = 128
    streams, partial = {}, {}
    while at < len(wire):
        first = wire[at]
        fmt, low = first >> 6, first & 0x3F
        if low == 0:
            csid, at = wire[at + 1] + 64, at + 2
        elif low == 1:
            csid, at = wire[at + 1] + 256 * wire[at + 2] + 64, at + 3
        else:
            csid, at = low, at + 1
        s = streams.setdefault(csid, Stream())
        if fmt <= 2:
            field = int.from_bytes(wire[at:at + 3], "big")
            if fmt <= 1:
                s.length = int.from_bytes(wire[at + 3:at + 6], "big")
                s.kind = wire[at + 6]
            if fmt == 0:
                s.msid = int.from_bytes(wire[at + 7:at + 11], "little")
            at += (11, 7, 3)[fmt]
            s.extended = field == EXTENDED
            if s.extended:
                field = int.from_bytes(wire[at:at + 4], "big")
                at += 4
            s.field = field
        elif s.extended:
            # Type 3 chunks repeat the extended timestamp of their stream.
            at += 4
        if csid not in partial:
            # A new message: type 0 carries the time itself, the others a
            # delta (type 3 the last one again).
            s.timestamp = s.field if fmt == 0 else (s.timestamp + s.field) & MASK
            partial[csid] = bytearray()
        message = partial[csid]
        take = min(chunk_size, s.length - len(message))
        message += wire[at:at + take]
        at += take
        if len(message) < s.length:
            continue
        del partial[csid]
        if csid == 2 and s.kind == 1:
            chunk_size = int.from_bytes(message[:4], "big") & 0x7FFFFFFF
        elif csid == 2 and s.kind == 2:
            partial.pop(int.from_bytes(message[:4], "big"), None)
        elif csid != 2 or keep_control:
            done.append((csid, s.kind, s.msid, s.timestamp, bytes(message)))
    if partial and not partial_ok:
        raise ValueError("unfinished messages on %s" % sorted(partial))


class Chunker:
    def __init__(self):
        self.streams = {}
        self.chunk_size = 128
        self.out = bytearray()

    def header(self, csid, kind, msid, ts, length):
        """The header of a message's first chunk, the smallest the stream allows."""
        s = self.streams.get(csid)
        if s is None or s.msid != msid or ts < s.timestamp:
            s = self.streams[csid] = Stream()
            fmt, field = 0, ts
        else:
            delta = ts - s.timestamp
            if s.length == length and s.kind == kind:
                fmt = 3 if delta == s.field else 2
            else:
                fmt = 1
            field = delta
        s.msid, s.kind, s.length, s.timestamp = msid, kind, length, ts
        head = bytearray(basic_header(fmt, csid))
        if fmt != 3:
            s.field = field
            s.extended = field >= EXTENDED
            head += min(field, EXTENDED).to_bytes(3, "big")
            if fmt <= 1:
                head += length.to_bytes(3, "big") + bytes([kind])
            if fmt == 0:
                head += msid.to_bytes(4, "little")
        if s.extended:
            head += s.field.to_bytes(4, "big")
        return head

    def chunk(self, csid, state):
        """One chunk of the message in progress on 'csid'; True once whole."""
        kind, msid, ts, payload, sent = state
        if sent == 0:
            self.out += self.header(csid, kind, msid, ts, len(payload))
        else:
            self.out += basic_header(3, csid)
            if self.streams[csid].extended:
                self.out += self.streams[csid].field.to_bytes(4, "big")
        take = min(self.chunk_size, len(payload) - sent)
        self.out += payload[sent:sent + take]
        state[4] = sent + take
        return state[4] == len(payload)


def chunk(records, seed):
    rng = random.Random(seed)
    c = Chunker()
    c.out += bytes([3]) + bytes(HANDSHAKE) + bytes(HANDSHAKE)
    order = []
    index = 0
    while index < len(records):
        if records[index][0] == 2:
            csid, kind, msid, ts, payload = records[index]
            state = [kind, msid, ts & MASK, payload, 0]
            while not c.chunk(2, state):
                pass
            if kind == 1:
                c.chunk_size = int.from_bytes(payload[:4], "big")
            index += 1
            continue
        # Up to the next control message, each chunk stream in its order.
        queues = {}
        while index < len(records) and records[index][0] != 2:
            csid, kind, msid, ts, payload = records[index]
            queues.setdefault(csid, []).append((index, [kind, msid, ts, payload, 0]))
            index += 1
        while queues:
            csid = rng.choice(sorted(queues))
            position, state = queues[csid][0]
            if c.chunk(csid, state):
                order.append(position)
                queues[csid].pop(0)
                if not queues[csid]:
                    del queues[csid]
    return bytes(c.out), order


def main(argv):
    if argv[1] == "dechunk":
        write_records(argv[3], dechunk(open(argv[2], "rb").read()))
    elif argv[1] == "chunk":
        wire, order = chunk(read_records(argv[2]), int(argv[5]))
        open(argv[3], "wb").write(wire)
        open(argv[4], "w").write("\n".join(map(str, order)) + "\n")
    else:
        raise SystemExit("usage: see the module's text")


if __name__ == "__main__":
    main(sys.argv)
