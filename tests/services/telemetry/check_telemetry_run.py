"""The demo played by qvxrun with a telemetry configuration naming the tool
(tools/telemetry/tlmtool.py, listening on a free loopback port): the tool
hears the preamble, the player's description, per-frame spans and memory
figures, and answers to the requests it sent; and the tool's own decoder is
held to hand-made bytes of the format. A small movie that asks for detailed
metrics, with display-object capture configured, reports the region of
every object the renderer draws. The bytes the demo sent, read again with
the connection's own AMF3 reader (CAPTUREJSON), give the records the tool
decoded, kind for kind.

  check_telemetry_run.py QVXRUN DEMO.qvx TLMTOOL REGIONS.qvx CAPTUREJSON"""

import json
import os
import sys
import tempfile

import children
import telemetry_run

QVXRUN, DEMO, TLMTOOL, REGIONS, CAPTUREJSON = sys.argv[1:6]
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


def same(a, b):
    """Equal values of the same JSON kinds (an integer is not a double)."""
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def check_capture(records, received):
    """The player's bytes read by the connection's reader: the same values,
    in the same order, as the tool's own decoder made of them."""
    with tempfile.TemporaryDirectory() as folder:
        capture = os.path.join(folder, "received.bin")
        with open(capture, "wb") as f:
            f.write(received)
        run = children.run([CAPTUREJSON, capture], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    ours = [json.loads(line) for line in run.stdout.splitlines()]
    assert len(ours) == len(records), (len(ours), len(records))
    for index, (got, heard) in enumerate(zip(ours, records)):
        assert same(got, heard), (index, got, heard)
    kinds = {type(r.get("value")).__name__ for r in records}
    assert {"int", "float", "str", "bool"} <= kinds, kinds


def region(record):
    value = record["value"]
    return value["name"], (value["xmin"], value["xmax"], value["ymin"], value["ymax"]), value["modified"]


def check_regions():
    """Every drawn object's region, in stage pixels, with whether it changed
    since it was last reported; a container after its children is a zero
    region; nothing goes out before the movie asks for detailed metrics."""
    records = telemetry_run.run_records(QVXRUN, REGIONS, TLMTOOL, ["DisplayObjectCapture=1"], 2)
    values = [(r["name"], r["value"]) for r in records if r["class"] == ".value" and r["name"].startswith(".tlm.")]
    assert (".tlm.category.enable", "displayobjects") in values, values
    started = values.index((".tlm.category.start", "displayobjects"))
    assert values[started - 1] == (".tlm.category.start", "customMetrics"), values
    assert values[started + 1] == (".tlm.detailedMetrics.start", True), values
    spans = [r for r in records if r["class"] == ".spanValue" and r["name"].startswith(".rend.update")]
    assert spans and all(r["value"]["class"] == ".region" for r in spans), spans
    # The first frame draws everything, each changed; the stage last.
    first_end = next(i for i, r in enumerate(spans) if r["value"]["symbolname"] == "Stage")
    first = {(r["name"], r["value"]["name"]): region(r)[1:] for r in spans[:first_end]}
    assert all(modified for _, modified in first.values()), first
    # Shapes in pixels of the 20-twip stage: the floor at the origin, the
    # square at (20, 10), the clip layer's window and the bar it clips.
    assert first[(".rend.update.object", "floor")][0] == (0, 200, 0, 100), first
    assert first[(".rend.update.object", "square")][0] == (20, 70, 10, 60), first
    assert first[(".rend.update.object", "bar")][0] == (230, 280, 130, 180), first
    assert first[(".rend.update.object.clipbracket", "window")][0] == (220, 250, 120, 150), first
    # The cached sprite's child is drawn into its surface, the surface's
    # pixels then onto the stage (the surface takes whole pixels around it).
    held = first[(".rend.update.cached.surface", "held")][0]
    assert held[0] <= 220 and held[2] <= 20 and 250 <= held[1] <= 252 and 50 <= held[3] <= 52, held
    assert (".rend.update.surface", "held") in first, first
    # Containers draw nothing themselves: a zero region after their children.
    assert first[(".rend.update.object", "root1")][0] == (0, 0, 0, 0), first
    names = [r["value"]["name"] for r in spans[:first_end]]
    assert names.index("bar") < names.index("window") < names.index("root1"), names
    symbols = {r["value"]["name"]: r["value"]["symbolname"] for r in spans}
    assert symbols["floor"] == "Shape" and symbols["root1"] == "MovieClip", symbols
    # The second frame moves the square: it is drawn changed at its new
    # place, the floor under it drawn again unchanged.
    later = [region(r) for r in spans[first_end + 1:] if r["name"] == ".rend.update.object"]
    assert ("square", (70, 120, 30, 80), True) in later, later
    assert ("floor", (0, 200, 0, 100), False) in later, later
    assert all(name != "square" or modified for name, _, modified in later), later
    print("regions run: %d regions" % len(spans))


def check_asked_once():
    """A looping root reads its first frame again: its EnableTelemetry asks
    for detailed metrics once all the same. The movie's size, read with its
    header before the connection starts, still goes out, before the
    request's answers."""
    records = telemetry_run.run_records(QVXRUN, REGIONS, TLMTOOL, [], 8)
    with open(REGIONS, "rb") as f:
        header = f.read(8)
    sizes = [i for i, r in enumerate(records) if r.get("name") == ".qvx.size"]
    assert len(sizes) == 1 and records[sizes[0]]["value"] == int.from_bytes(header[4:8], "little"), sizes
    custom = next(i for i, r in enumerate(records) if r.get("value") == "customMetrics")
    assert sizes[0] < custom, (sizes, custom)
    starts = [r for r in records if r.get("name") == ".tlm.detailedMetrics.start"]
    customs = [r for r in records if r.get("name") == ".tlm.category.start" and r["value"] == "customMetrics"]
    assert len(starts) == 1 and len(customs) == 1, (len(starts), len(customs))


def main():
    check_decoder()
    check_regions()
    check_asked_once()
    records, received = telemetry_run.run_records(QVXRUN, DEMO, TLMTOOL, ["CPUCapture=true"], 30, [
        '.metric.isEnabled="a.b"@5', ".no.such.method@7", ".bufferLength.get"], raw=True)
    check_capture(records, received)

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
    # The demo's emblem is a decoded bitmap character: bitmap memory, of the
    # image kind, counted in the totals.
    assert 0 < values.get(".mem.bitmap.image", 0) <= values.get(".mem.bitmap", 0) < values[".mem.used"], values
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
    # The demo asks for no detailed metrics: the renderer reports no regions.
    assert not [r for r in records if r.get("name", "").startswith(".rend.update")], "regions before detailed metrics"
    print("telemetry run: %d records, %d frame spans" % (len(records), len(frames)))


if __name__ == "__main__":
    main()
