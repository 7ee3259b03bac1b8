// Random bytes and actions through the appended-bytes reader: appends of
// any length, both resets with a new base time, the end of the data, and
// (when the first byte's bit 0 asks) resets, appends and ends made from
// the seek points, as a script may. Every tag must keep its size within
// its buffer. Without actions at seek points, the same operations with
// every append cut into single bytes must give the same tags and seek
// points.
//
// The first byte chooses the mode; then each operation is a byte (its
// kind) and the bytes after it (its values); a short input simply ends.

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/play/AppendedBytesReader.h"
#include "media/stream/tags/KmxTag.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace media::stream;

namespace {

struct Output {
    std::vector<uint8_t> record;

    void tag(const KmxTag& t)
    {
        record.insert(record.end(), t.header(), t.header() + KmxTag::kHeaderSize);
        record.insert(record.end(), t.data(), t.data() + t.dataSize());
    }
    void point(double seconds, uint64_t position)
    {
        const uint64_t values[] = { uint64_t(seconds * 1000.0), position };
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(values);
        record.insert(record.end(), bytes, bytes + sizeof values);
    }
};

class Sink final : public AppendedTagSink {
public:
    void receiveAppendedTag(std::unique_ptr<KmxTag> tag) override
    {
        fuzz::fuzzCheck(tag->dataSize() <= tag->capacity());
        out.tag(*tag);
    }
    void seekPoint(double seconds, uint64_t position) override
    {
        fuzz::fuzzCheck(position >= lastPosition);
        lastPosition = position;
        out.point(seconds, position);
        if (!reader || actionAt >= actions.size())
            return;
        const uint8_t action = actions[actionAt++];
        switch (action % 4) {
        case 0: reader->reset(true, action * 100u); break;
        case 1: reader->reset(false, action); break;
        case 2: fuzz::fuzzCheck(reader->feed(&action, 1) == AppendedBytesReader::FeedResult::Busy || reader->failed()); break;
        default: reader->endSequence(); break;
        }
    }
    void endOfAppendedInput() override { ++ends; }
    uint32_t appendedStreamId() const override { return 3; }

    Output out;
    int ends = 0;
    uint64_t lastPosition = 0;
    AppendedBytesReader* reader = nullptr;
    std::vector<uint8_t> actions;
    size_t actionAt = 0;
};

struct Operation {
    uint8_t kind;
    uint32_t value;
    std::vector<uint8_t> bytes;
};

std::vector<Operation> parse(const uint8_t* data, size_t size, size_t& at)
{
    std::vector<Operation> ops;
    while (at < size) {
        Operation op { uint8_t(data[at++] % 4), 0, {} };
        if (op.kind == 0) {
            size_t length = at < size ? data[at++] : 0;
            if (length == 255 && at + 1 < size) {
                length = size_t(data[at]) << 8 | data[at + 1];
                at += 2;
            }
            if (length > size - at)
                length = size - at;
            op.bytes.assign(data + at, data + at + length);
            at += length;
        } else if (op.kind != 3) {
            for (int i = 0; i < 3 && at < size; ++i)
                op.value = op.value << 8 | data[at++];
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

Output run(const std::vector<Operation>& ops, bool singleBytes, bool actionsAtSeekPoints, const std::vector<uint8_t>& actions)
{
    Sink sink;
    AppendedBytesReader reader(sink);
    if (actionsAtSeekPoints) {
        sink.reader = &reader;
        sink.actions = actions;
    }
    for (const Operation& op : ops) {
        switch (op.kind) {
        case 0:
            if (!singleBytes || op.bytes.size() < 2) {
                reader.feed(op.bytes.data(), op.bytes.size());
            } else {
                for (uint8_t byte : op.bytes)
                    reader.feed(&byte, 1);
            }
            break;
        case 1:
        case 2:
            reader.reset(op.kind == 1, op.value);
            break;
        default:
            reader.endSequence();
            break;
        }
        fuzz::fuzzCheck(!reader.busy());
    }
    return sink.out;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool actionsAtSeekPoints = data[0] & 1;
    size_t at = 1;
    const std::vector<Operation> ops = parse(data, size, at);
    const std::vector<uint8_t> actions(data, data + size);
    const Output whole = run(ops, false, actionsAtSeekPoints, actions);
    if (!actionsAtSeekPoints)
        fuzz::fuzzCheck(run(ops, true, false, actions).record == whole.record);
    return 0;
}
