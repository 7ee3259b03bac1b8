"""A stream's messages written and read from the published AMF0 format,
with the values of amf.py:

  stream_messages.py write JSON      the AMF0 bytes of the JSON list of
                                     values (amf.py's JSON form), as hex
  stream_messages.py describe FILE   FILE: lines "kind msid hex"; prints
                                     "kind msid: value value ..." (kinds 17
                                     and 15 lose their leading 0 byte first;
                                     kind 4 is printed as its hex)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "net", "realtime", "peers"))
import amf  # noqa: E402
from rtmp_server import describe_command  # noqa: E402


def write(spec):
    writer = amf.Writer()
    made = {}
    for value in json.loads(spec):
        writer.write0(amf.from_spec(value, made))
    print(bytes(writer.out).hex())


def describe_payload(kind, payload):
    if kind in (17, 15):
        if not payload or payload[0] != 0:
            return "not AMF3-wrapped"
        payload = payload[1:]
    return describe_command(payload)


def describe(path):
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            kind, msid = int(parts[0]), int(parts[1])
            payload = bytes.fromhex(parts[2]) if len(parts) > 2 else b""
            text = payload.hex() if kind == 4 else describe_payload(kind, payload)
            print("%d %d: %s" % (kind, msid, text))


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        write(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "describe":
        describe(argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
