// Outside bytes as what an RTMP peer sends: the reading half parses them in
// pieces of a size the input chooses, its events drive a writing half whose
// control messages are written out, and whatever it returns is a whole
// message within the limits. Nothing the peer sends may make it hold more
// than its budget of unfinished messages, and once the reader is cleared
// every message made is gone.
//
// Input: a byte of piece size (0: all there is), a byte of flags (bit 0: a
// well-formed S0, S1 and S2 come first), then the peer's bytes.

#include "base/Clock.h"
#include "fuzz/support/FuzzCheck.h"
#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpEngineEvents.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class Input final : public qnet::RtmpByteInput {
public:
    Input(std::vector<uint8_t> bytes, size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) { }
    size_t read(uint8_t* destination, size_t n, bool& more) override
    {
        size_t count = std::min(n, m_bytes.size() - m_at);
        if (m_piece)
            count = std::min(count, m_piece);
        if (count)
            std::memcpy(destination, m_bytes.data() + m_at, count);
        m_at += count;
        more = m_at < m_bytes.size();
        return count;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_piece;
    size_t m_at = 0;
};

class Discard final : public qnet::RtmpByteOutput {
public:
    size_t write(const uint8_t*, size_t n) override { return n; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int64_t liveBefore = media::stream::KmxTag::liveTagBytes();
    std::vector<uint8_t> bytes;
    if (data[1] & 1) {
        bytes.assign(1 + 2 * 1536, 0);
        bytes[0] = 3;
    }
    bytes.insert(bytes.end(), data + 2, data + size);
    {
        base::ManualClock clock;
        Input input(std::move(bytes), data[0]);
        Discard output;
        auto engine = std::make_unique<qnet::RtmpProtocolEngine>(clock, output);
        qnet::RtmpEngineEvents events(*engine);
        auto reader = std::make_unique<qnet::RtmpReaderState>(clock, input, events);
        const uint64_t budget = qnet::RtmpReaderSettings {}.unfinishedMessageBudget;
        for (int batch = 0; batch < 1000000; ++batch) {
            bool more = false;
            std::unique_ptr<media::stream::KmxTag> message(reader->readerLoop(more));
            fuzz::fuzzCheck(reader->unfinishedBytes() <= budget);
            if (message)
                fuzz::fuzzCheck(message->dataSize() <= qnet::RtmpReaderState::kMaxMessageBytes);
            reader->acknowledgeIfDue(1);
            clock.advanceMillis(1);
            // The writer sends what the events queued (a bounded number of passes).
            bool progress = true;
            for (int pass = 0; progress && pass < 64; ++pass)
                delete engine->writeChunks(progress);
            if (!message && (!more || reader->stopped()))
                break;
        }
        reader->clearChunkStreams();
        fuzz::fuzzCheck(reader->unfinishedBytes() == 0);
    }
    fuzz::fuzzCheck(media::stream::KmxTag::liveTagBytes() == liveBefore);
    return 0;
}
