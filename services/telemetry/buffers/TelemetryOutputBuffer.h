#pragma once
// The writer of a telemetry connection: records are encoded straight into
// one block, which goes to the sink only when a write does not fit, when
// the owner flushes it, or at once for a write larger than the block.
// Bytes leave in the order they were written. Each top-level value ends
// with the writer's object table cleared (strings and traits stay).
//
// The block is 1024 bytes at the start; setLength clamps to 256 ...
// 1,048,576 and sends the held bytes first when a shrink leaves no room
// for them.

#include "services/telemetry/amf3/Amf3Writer.h"

#include <cstddef>
#include <cstdint>

namespace services::telemetry {

class TelemetryOutputSink {
public:
    virtual ~TelemetryOutputSink() = default;
    virtual void sendBytes(const uint8_t* bytes, size_t length) = 0;
};

class TelemetryOutputBuffer final : public Amf3Writer {
public:
    static constexpr uint32_t kInitialLength = 1024;
    static constexpr uint32_t kMinLength = 256;
    static constexpr uint32_t kMaxLength = 1048576;

    TelemetryOutputBuffer(Amf3Context* context, TelemetryOutputSink* sink, uint32_t length = kInitialLength);
    ~TelemetryOutputBuffer() override;

    void write(const void* bytes, size_t length) override;
    void onValueEnd() override;
    // The length the tool asked for (kept unclamped) and the resize.
    void setLength(uint32_t length);
    // Sends the held bytes.
    void flush();

    uint32_t capacity() const { return m_capacity; }
    uint32_t used() const { return m_used; }
    uint32_t requestedLength() const { return m_requestedLength; }

private:
    void resize(uint32_t length);
    void send(const uint8_t* bytes, size_t length);

    uint32_t m_capacity;
    uint32_t m_used = 0;
    uint8_t* m_buffer;
    TelemetryOutputSink* m_sink;
    uint32_t m_requestedLength;
};

} // namespace services::telemetry
