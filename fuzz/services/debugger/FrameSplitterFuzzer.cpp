// Bytes from a debugger cut into frames: byte 0 picks the sizes of the
// reads the rest arrives in. The frames must be those of one pass over the
// whole stream (the same lengths, the same bytes, the same failure at a
// length past the cap), however the reads fall; each frame is decoded as a
// message both ways, and a decoded message written again must give the
// bytes it was read from.

#include "services/debugger/protocol/DebuggerFrames.h"
#include "services/debugger/protocol/DebuggerMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace services::debugger;

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t loadLE32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The frames of the whole stream at once, and whether a length failed it.
std::vector<Bytes> oneRead(const uint8_t* data, size_t size, bool& failed)
{
    std::vector<Bytes> frames;
    failed = false;
    size_t at = 0;
    while (size - at >= 4) {
        const uint64_t length = loadLE32(data + at);
        if (length > kMaxFrameLength) {
            failed = true;
            break;
        }
        if (size - at < length + 8)
            break;
        frames.emplace_back(data + at + 4, data + at + 8 + length);
        at += size_t(length) + 8;
    }
    return frames;
}

void checkMessage(const Bytes& frame)
{
    for (Direction d : { Direction::ToPlayer, Direction::FromPlayer }) {
        for (LocationForm form : { LocationForm::Narrow, LocationForm::Wide }) {
            const auto message = decodeFrame(d, frame.data(), frame.size(), form);
            if (!message || message->shortPayload)
                continue;
            legacy::ByteBuffer again;
            if (!encodePayload(d, *message, form, again))
                std::abort();
            // What the decoder read is a prefix of the payload.
            if (again.length() > frame.size() - 4 || std::memcmp(again.data(), frame.data() + 4, size_t(again.length())) != 0)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t cut = data[0];
    ++data;
    --size;
    bool expectFailure = false;
    const std::vector<Bytes> expected = oneRead(data, size, expectFailure);

    FrameSplitter splitter;
    std::vector<Bytes> got;
    bool ok = true;
    size_t at = 0;
    for (size_t piece = 0; at < size; ++piece) {
        // Read sizes from 1 to 64 by the cut byte, varying along the stream.
        const size_t n = std::min(size - at, size_t(1 + ((cut + piece * 7) % 64)));
        ok = splitter.receive(data + at, n, [&](const uint8_t* f, size_t s) { got.emplace_back(f, f + s); }) && ok;
        at += n;
    }
    if (got != expected || ok == expectFailure || splitter.failed() != expectFailure)
        std::abort();
    if (splitter.buffered() > kMaxFrameLength + kFrameHeaderBytes)
        std::abort();
    for (const Bytes& frame : got)
        checkMessage(frame);
    return 0;
}
