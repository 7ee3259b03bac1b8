"""AMF remoting envelopes written and read from the published AMF0 format,
with the values of amf.py:

  remoting_envelope.py write JSON OUT   JSON: {"version": n, "headers":
      [[name, mustUnderstand, value]], "bodies": [[target, response, value]],
      "cut": bytes to drop from the end, "count": a body count to write}; values in amf.py's JSON form
  remoting_envelope.py describe FILE    one line per part of a request
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "realtime", "peers"))
import amf  # noqa: E402


def text16(s):
    b = s.encode("utf-8")
    return struct.pack(">H", len(b)) + b


def value0(spec):
    writer = amf.Writer()
    writer.write0(amf.from_spec(spec, {}))
    return bytes(writer.out)


def write(spec, path):
    out = struct.pack(">HH", spec["version"], len(spec["headers"]))
    for name, must, value in spec["headers"]:
        data = value0(value)
        out += text16(name) + bytes([1 if must else 0]) + struct.pack(">I", len(data)) + data
    out += struct.pack(">H", spec.get("count", len(spec["bodies"])))
    for target, response, value in spec["bodies"]:
        data = value0(value)
        out += text16(target) + text16(response) + struct.pack(">I", len(data)) + data
    if spec.get("cut"):
        out = out[: -spec["cut"]]
    with open(path, "wb") as f:
        f.write(out)


def describe(path):
    with open(path, "rb") as f:
        reader = amf.Reader(f.read())
    print("version %d" % reader.u16())
    for _ in range(reader.u16()):
        name = reader.utf(reader.u16())
        must = reader.u8()
        length = reader.u32()
        print("header %s %d %d %s" % (name, must, length, amf.describe(reader.read0())))
    for _ in range(reader.u16()):
        target = reader.utf(reader.u16())
        response = reader.utf(reader.u16())
        length = reader.u32()
        print("body %s %s %d %s" % (target, response, length, amf.describe(reader.read0())))
    print("end" if reader.at_end() else "trailing bytes")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "write":
        write(json.loads(sys.argv[2]), sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "describe":
        describe(sys.argv[2])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
