"""The demo played by qvxrun with a telemetry configuration naming the tool
(tools/telemetry/tlmtool.py, listening on a free loopback port): the tool
hears the preamble, the player's description, per-frame spans and memory
figures, and answers to the requests it sent; and the tool's own decoder is
held to hand-made bytes of the format.

  check_telemetry_run.py QVXRUN DEMO.qvx TLMTOOL"""

import os
import sys

import telemetry_run

QVXRUN, DEMO, TLMTOOL = sys.argv[1:4]
sys.path.insert(0, os.path.dirname(TLMTOOL))
import tlmtool  # noqa: E402


def check_decoder():
    """The tool's decoder on bytes written by hand from the format text."""
    cases = [
        (bytes.fromhex("04 7F".replace(" ", "")), 127),
        (bytes.fromhex("04 FF FF FF FE".replace(" ", "")), -2),
        (bytes.fromhex("04 80 80 80 00".replace(" ", "")), 0),
        (bytes.fromhex("05 3FF8000000000000"), 1.5),
        (bytes.fromhex("06 07 616263"), "abc"),
        (bytes.fromhex("09 05 01 04 01 04 02"), [1, 2]),
        # A traited object, then the same traits by reference and a string reference.
        (bytes.fromhex("0A 13 03 78 03 6B 06 03 61"), {"class": "x", "k": "a"}),
    ]
    for data, want in cases:
        got = tlmtool.Decoder().feed(data)
        assert got == [want], (data.hex(), got, want)
    decoder = tlmtool.Decoder()
    stream = bytes.fromhex("0A 13 03 78 03 6B 06 03 61") + bytes.fromhex("0A 01 06 04")
    assert decoder.feed(stream[:5]) == []
    assert decoder.feed(stream[5:]) == [{"class": "x", "k": "a"}, {"class": "x", "k": "a"}]
    # The request the tool sends reads back as it was meant.
    sent = tlmtool.Decoder().feed(tlmtool.parse_request('.metric.isEnabled="a.b"@5'))
    assert sent == [{"class": ".request", "method": ".metric.isEnabled", "params": ["a.b"], "id": 5}], sent


def main():
    check_decoder()
    records = telemetry_run.run_records(QVXRUN, DEMO, TLMTOOL, ["CPUCapture=true"], 30, [
        '.metric.isEnabled="a.b"@5', ".no.such.method@7", ".bufferLength.get"])

    names = [r.get("name") for r in records]
    assert names[:3] == [".tlm.version", ".tlm.meta", ".tlm.date"], names[:5]
    assert records[0]["value"] == "3,2" and records[0]["class"] == ".value", records[0]
    values = {r["name"]: r["value"] for r in records if r["class"] == ".value"}
    assert values[".player.version"] == "21,0,0,157", values
    assert values[".player.type"] == "Qri"
    assert values[".tlm.category.unavailable"] == "sampler"
    assert values[".tlm.category.start"] == "cpu"
    assert isinstance(values[".player.scriptplayerversion"], int)
    assert values[".platform.capabilities"].startswith("&M="), values[".platform.capabilities"]
    for name in (".mem.total", ".mem.used", ".mem.managed", ".mem.managed.used", ".mem.telemetry.overhead"):
        assert isinstance(values.get(name), int) and values[name] > 0, (name, values.get(name))
    # Every figure goes out only when it changed: no two equal values in a row.
    last = {}
    for r in records:
        if r["class"] == ".value" and r["name"].startswith(".mem."):
            assert last.get(r["name"]) != r["value"], r
            last[r["name"]] = r["value"]
    frames = [r for r in records if r["class"] == ".span" and r["name"] == ".player.enterframe"]
    assert len(frames) >= 25, len(frames)
    for r in records:
        if r["class"] in (".span", ".spanValue"):
            assert r["span"] >= 5 or r["name"] == ".tlm.commandtime" and r["span"] >= 0, r
    answers = [r for r in records if r["class"] == ".response"]
    assert {"class": ".response", "result": True, "error": None, "id": 5} in answers, answers
    assert {"class": ".response", "result": None, "id": 7,
            "error": {"class": ".error", "code": -2, "message": "Invalid method", "data": None}} in answers, answers
    assert len(answers) == 2, answers
    print("telemetry run: %d records, %d frame spans" % (len(records), len(frames)))


if __name__ == "__main__":
    main()
