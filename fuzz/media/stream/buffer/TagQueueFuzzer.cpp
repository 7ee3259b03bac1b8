// Random tags and operations through a stream's tag queue: intake (audio,
// video with AVC packet types and composition offsets, data with and
// without a metadata name, other kinds), the data path, the feeder's takes
// with the back buffer, seeks, steps, cuts, resets, underruns, settings
// and the notices. After every operation each list must link both ways
// and the live byte counter must equal the bytes the queue holds; once the
// queue is gone the counter is back at 0.
//
// Each operation is a byte (its kind) and the bytes after it (its values);
// a short input simply ends.

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/buffer/BufferNotices.h"
#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/StreamStatus.h"
#include "media/stream/tags/KmxTag.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace media::stream;

namespace {

// Turns the fuzz input into operation values. Reads past the end give 0 instead of failing, so an
// operation cut short still runs to completion with zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    bool more() const { return m_at < m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16()
    {
        // Read in its own statement because the operands of | have no fixed evaluation order.
        // Bytes 0x01, 0x2C give 300.
        const uint8_t high = byte();
        return uint16_t(high << 8 | byte());
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Its clock moves only in operation 13, so a given input replays identically.
class Host final : public StreamPlayHost, public StreamStatusTarget {
public:
    uint32_t playerTime() const override { return clock; }
    bool dispatchStatus(const StreamStatus& status) override { return !status.code.empty(); }
    uint32_t clock = 0;
};

// Adds capacities, not data sizes, since the result is compared with the live tag counter. The
// prev check at each node and the tail and count checks after the walk cover both link directions.
int64_t listBytes(const TagList& list)
{
    int64_t bytes = 0;
    size_t count = 0;
    const KmxTag* previous = nullptr;
    for (const KmxTag* tag = list.head(); tag; tag = tag->next) {
        fuzz::fuzzCheck(tag->prev == previous);
        fuzz::fuzzCheck(tag->dataSize() <= tag->capacity());
        bytes += tag->capacity();
        previous = tag;
        ++count;
    }
    fuzz::fuzzCheck(previous == list.tail());
    fuzz::fuzzCheck(count == list.count());
    return bytes;
}

// The saved sequence header and metadata are added on top of the lists, so the total matches only
// if they are tags of their own, not ones still linked in a track.
int64_t heldBytes(const KmxTagQueue& queue)
{
    int64_t bytes = 0;
    for (int track = 0; track < KmxTag::kTrackCount; ++track)
        bytes += listBytes(queue.forward(track)) + listBytes(queue.back(track));
    if (queue.savedSequenceHeader())
        bytes += queue.savedSequenceHeader()->capacity();
    if (queue.savedMetadata())
        bytes += queue.savedMetadata()->capacity();
    return bytes;
}

std::unique_ptr<KmxTag> makeTag(Input& in)
{
    static const uint8_t kKinds[] = { 8, 9, 18, 0x28, 0x29, 15, 23, 50 };
    const uint8_t kind = kKinds[in.byte() % sizeof kKinds];
    // Steps of 10 ms, up to 655350.
    const uint32_t time = uint32_t(in.u16()) * 10;
    const uint32_t size = in.byte() % 24;
    auto tag = std::make_unique<KmxTag>(size);
    tag->setKind(kind);
    fuzz::fuzzCheck(tag->resize(size));
    for (uint32_t i = 0; i < size; ++i)
        tag->data()[i] = in.byte();
    // Random bytes would hardly ever spell the name, so data tags with an odd first byte get it
    // written in: a string marker, the length 10 in two bytes, then ten letters. That is 13 bytes,
    // hence the size test before the copy.
    if (kind == KmxTag::kData && size >= 13 && (tag->data()[0] & 1)) {
        static const uint8_t kMetadata[] = { 2, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a' };
        std::memcpy(tag->data(), kMetadata, sizeof kMetadata);
    }
    tag->setTimestamp(time);
    tag->setStreamId(1);
    if (in.byte() % 8 == 0)
        tag->sourceTimestamp = time / 2;
    return tag;
}

// Runs one operation. Each kind consumes a different number of bytes, so changing one byte can
// shift the meaning of all that follow.
void runOne(Input& in, KmxTagQueue& queue, StreamPlayState& state, Host& host)
{
    switch (in.byte() % 16) {
    case 0:
    case 1:
    case 2: {
        // Built before the call because argument evaluation order is unspecified, and both
        // arguments would read from the input.
        std::unique_ptr<KmxTag> tag = makeTag(in);
        queue.intake(std::move(tag), in.byte() % 5 == 0);
        break;
    }
    case 3:
        queue.receiveData(makeTag(in), true);
        break;
    case 4:
    case 5:
        // Null when nothing is handed out. A taken tag is freed at the end of this statement, so
        // it has left the live counter before the caller compares. 2500 ms becomes 2.5 s.
        if (std::unique_ptr<KmxTag> tag = queue.takeForDecoder())
            state.streamTime = tag->timestamp() / 1000.0;
        break;
    case 6:
        // The tag is a temporary that dies with this statement, so whatever the queue keeps must
        // be its own.
        queue.keepPlayed(*makeTag(in));
        break;
    case 7:
        queue.seekInBuffer(uint32_t(in.u16()) * 10);
        break;
    case 8:
        queue.step(int8_t(in.byte()), nullptr);
        // Nothing else here finishes a seek or step, so flags left set would carry into every
        // later operation.
        state.seeking = state.stepping = false;
        break;
    case 9: {
        const uint32_t time = uint32_t(in.u16()) * 10;
        queue.truncateAt(time, in.byte() & 1);
        break;
    }
    case 10: {
        const uint8_t how = in.byte();
        queue.reset(how & 1, how & 2);
        break;
    }
    case 11:
        queue.startBuffering();
        break;
    case 12: {
        const uint8_t what = in.byte();
        const uint32_t ms = uint32_t(in.u16());
        // The low two bits pick the group, so the flags below start at bit 2. For example, 70
        // (64+4+2) picks the third group, sets both seek switches and selects version 14.
        if (what % 4 == 0) {
            state.bufferTime = ms;
            state.zeroBuffer = ms == 0;
            queue.setBufferTime(ms);
        } else if (what % 4 == 1) {
            state.backBufferTime = ms;
        } else if (what % 4 == 2) {
            state.inBufferSeekSwitch = state.serverInBufferSeek = what & 4;
            state.progressive = what & 8;
            state.pausedRetainingBuffer = what & 16;
            state.hasVideoCodec = what & 32;
            state.contentVersion = what & 64 ? 14 : 15;
        } else {
            // With ms 6, the last frame is 60 and a resync at 60 is requested; with 1, there is no
            // last frame and any pending resync is dropped.
            state.lastFrameShown = ms & 1 ? KmxTag::kNoTime : ms * 10;
            if (ms & 2)
                state.requestClockResync(ms * 10);
            else
                state.clockResyncPending = false;
        }
        break;
    }
    case 13:
        host.clock += in.byte();
        postPending(queue, state, host.clock, host);
        break;
    case 14: {
        // One byte can set several marks together, while the last two settings are written every
        // time, on or off.
        const uint8_t what = in.byte();
        if (what & 1)
            queue.markEndOfInput();
        if (what & 2)
            queue.markSeekNotify(in.u16());
        if (what & 4)
            queue.markPauseNotify();
        if (what & 8)
            queue.markUnpauseNotify();
        queue.setStopFollowsStart(what & 16);
        queue.setRecorded(what & 32);
        break;
    }
    default: {
        (void)queue.bufferLength(in.byte() & 1);
        (void)queue.backBufferLength();
        (void)queue.stepTarget(int8_t(in.byte()));
        const int track = in.byte() % KmxTag::kTrackCount;
        // Only an empty track has no length.
        fuzz::fuzzCheck((queue.trackLength(track) == 0) == queue.forward(track).empty());
        break;
    }
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    {
        // State and host are declared before the queue, so they outlive it.
        StreamPlayState state;
        state.bufferTime = 1000;
        Host host;
        KmxTagQueue queue(state, host);
        queue.setBufferTime(1000);
        for (int steps = 0; in.more() && steps < 4096; ++steps) {
            runOne(in, queue, state, host);
            // Compared after each operation, so a mismatch points at the one just run.
            fuzz::fuzzCheck(KmxTag::liveTagBytes() == heldBytes(queue));
        }
    }
    // The inner scope has destroyed the queue by now. The counter is shared between runs, so a
    // leftover would also upset the next input's comparisons.
    fuzz::fuzzCheck(KmxTag::liveTagBytes() == 0);
    return 0;
}
