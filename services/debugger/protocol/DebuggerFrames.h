#pragma once
// The debugger connection's framing: a u32 payload length, a u32 message
// type, then the payload, little-endian in both directions.
//
// FrameSplitter cuts received bytes into frames. Bytes arrive split and
// coalesced in any way; a frame is handed on once all of it is there, as
// the type word and payload (length + 4 bytes). The length word is outside
// input: one above kMaxFrameLength (which covers every length with the top
// bit set) fails the splitter for good, before anything is allocated for
// it, and the connection is then closed by its owner.

#include "legacy/formats/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace services::debugger {

constexpr uint64_t kFrameHeaderBytes = 8;
constexpr uint64_t kMaxFrameLength = 16u << 20;   // payload bytes of one frame

// Appends one frame {length, type, payload} to 'out'.
void appendFrame(legacy::ByteBuffer& out, uint32_t type, const uint8_t* payload, size_t length);

class FrameSplitter {
public:
    // One whole frame: its type word and payload, 'size' = length + 4.
    using Sink = std::function<void(const uint8_t* frame, size_t size)>;

    // Appends the bytes and hands every frame they complete to 'sink', in
    // order. False once a length word is past the cap (or the buffer could
    // not grow): the splitter then keeps nothing and takes nothing more.
    bool receive(const uint8_t* bytes, size_t length, const Sink& sink);

    bool failed() const { return m_failed; }
    // Empty and usable again, for a new connection.
    void reset()
    {
        m_buffer.clear();
        m_failed = false;
    }
    // Bytes of incomplete frames held for the next call.
    uint64_t buffered() const { return m_buffer.length(); }

private:
    legacy::ByteBuffer m_buffer;
    bool m_failed = false;
};

} // namespace services::debugger
