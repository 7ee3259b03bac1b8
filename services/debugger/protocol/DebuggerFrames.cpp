/*
 * Writes frames into a byte buffer and cuts a received stream back into them. receive adds new
 * bytes to those held, hands out complete frames in place, then drops them together; a refused
 * length latches the failure until reset.
 */
#include "services/debugger/protocol/DebuggerFrames.h"

namespace services::debugger {

namespace {

uint32_t loadLE32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

} // namespace

void appendFrame(legacy::ByteBuffer& out, uint32_t type, const uint8_t* payload, size_t length)
{
    out.writeU32LE(uint32_t(length));
    out.writeU32LE(type);
    out.writeBytes(payload, length);
}

bool FrameSplitter::receive(const uint8_t* bytes, size_t length, const Sink& sink)
{
    if (m_failed)
        return false;
    m_buffer.writeBytes(bytes, length);
    if (m_buffer.failed()) {
        m_failed = true;
        m_buffer.clear();
        return false;
    }
    const uint8_t* data = m_buffer.data();
    const uint64_t held = m_buffer.length();
    uint64_t at = 0;
    // 64-bit sums: a length word near 2^32 cannot wrap the "whole frame
    // held" test.
    while (held - at >= 4) {
        const uint64_t payload = loadLE32(data + at);
        if (payload > kMaxFrameLength) {
            m_failed = true;
            m_buffer.clear();
            return false;
        }
        // With 12 bytes held and a length word of 5, the frame needs 13, so it waits for the next
        // call.
        if (held - at < payload + kFrameHeaderBytes)
            break;
        sink(data + at + 4, size_t(payload + 4));
        at += payload + kFrameHeaderBytes;
    }
    // Frames given to the sink point into m_buffer, so nothing is dropped until the loop is over.
    m_buffer.consume(at);
    return true;
}

} // namespace services::debugger
