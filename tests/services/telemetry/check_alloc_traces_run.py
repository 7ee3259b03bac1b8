"""Allocation traces of alloc-traces.qvx (examples/movies: at every frame
onFrame makes Objects through make from viaLeft twice and viaRight twice,
then internalBlocks takes a 984-byte and a 4096-byte collector block)
played by qvxrun, as the test tool hears them: stacks and method names sent
once each, allocations outside script on stack 0, the internal-block
threshold; and none of it when only all-allocation tracing is offered.

  check_alloc_traces_run.py QVXRUN ALLOC-TRACES.qvx TLMTOOL"""

import sys

import telemetry_run

QVXRUN, MOVIE, TLMTOOL = sys.argv[1:4]
FRAMES = 12
TRUNCATED = 0xFFFFFFFF


def values(records, name):
    return [r["value"] for r in records if r["class"] == ".value" and r["name"] == name]


def method_names(records):
    """Index (from 1) to name, over every name map in order."""
    names = []
    for chunk in values(records, ".sampler.methodNameMap"):
        data = bytes.fromhex(chunk["bytes"])
        assert data.endswith(b"\0"), data
        names += [n.decode("utf-8") for n in data[:-1].split(b"\0")]
    return names


def stacks(records):
    """Stack id (from 1) to its method indices, innermost first."""
    words = [w for chunk in values(records, ".memory.stackIdMap") for w in chunk]
    found, at = [], 0
    while at < len(words):
        count = words[at]
        assert 0 < count <= 128, (at, count)
        found.append(tuple(words[at + 1:at + 1 + count]))
        at += 1 + count
    assert at == len(words), "a stack cut off"
    return found


def check_traced():
    records = telemetry_run.run_records(QVXRUN, MOVIE, TLMTOOL, [
        "ScriptObjectAllocationTraces=true", "AllGCAllocationTraces=true", "GCAllocationTracesThreshold=1024"], FRAMES)
    names = method_names(records)
    all_stacks = stacks(records)
    # Each method and each stack is sent once.
    assert len(set(names)) == len(names), names
    assert len(set(all_stacks)) == len(all_stacks), all_stacks
    for stack in all_stacks:
        assert all(1 <= i <= len(names) or i == TRUNCATED for i in stack), stack
    named = [[names[i - 1] for i in stack] for stack in all_stacks]

    def stack_id(*innermost):
        ids = [n + 1 for n, stack in enumerate(named) if tuple(stack[:len(innermost)]) == innermost]
        assert len(ids) == 1, (innermost, named)
        return ids[0]

    left = stack_id("AllocTraces/make", "AllocTraces/viaLeft", "AllocTraces/onFrame")
    right = stack_id("AllocTraces/make", "AllocTraces/viaRight", "AllocTraces/onFrame")
    blocks = stack_id("AllocTraces/internalBlocks", "AllocTraces/onFrame")
    # make is reached by both, and named once (checked above).
    assert names.count("AllocTraces/make") == 1

    news = values(records, ".memory.newObject")
    for new in news:
        assert new["class"] == ".memory.objectAllocation", new
        assert new["stackid"] <= len(all_stacks), new
    by_stack = lambda sid, kind: [n for n in news if n["stackid"] == sid and n["type"] == kind]  # noqa: E731
    traced_frames = len(by_stack(blocks, "[Internal Object]"))
    assert traced_frames >= FRAMES // 2, traced_frames
    # Two Objects a frame from each call site, each under its one stack id.
    assert len(by_stack(left, "[object Object]")) == 2 * traced_frames, news
    assert len(by_stack(right, "[object Object]")) == 2 * traced_frames, news
    # The threshold: no internal block under 1024 bytes anywhere; of the two
    # blocks a frame only the 4096-byte one (in its 8 KiB class).
    internal = [n for n in news if n["type"] == "[Internal Object]"]
    assert internal and all(n["size"] >= 1024 for n in internal), internal
    assert all(n["size"] >= 4096 for n in by_stack(blocks, "[Internal Object]"))
    # The document object is made by the player, outside script: stack 0.
    roots = [n for n in news if n["type"] == "[object AllocTraces]"]
    assert len(roots) == 1 and roots[0]["stackid"] == 0, roots
    for free in values(records, ".memory.deleteObject"):
        assert free["class"] == ".memory.deallocation" and isinstance(free["id"], float), free
    return len(news)


def check_all_allocations_alone():
    records = telemetry_run.run_records(QVXRUN, MOVIE, TLMTOOL, ["AllGCAllocationTraces=true"], 4)
    started = values(records, ".tlm.category.start")
    assert "allalloctraces" in started and "alloctraces" not in started, started
    memory = [r for r in records if r.get("name", "").startswith((".memory.", ".sampler."))]
    assert memory == [], memory[:3]


def main():
    traced = check_traced()
    check_all_allocations_alone()
    print("allocation traces: %d allocations" % traced)


if __name__ == "__main__":
    main()
