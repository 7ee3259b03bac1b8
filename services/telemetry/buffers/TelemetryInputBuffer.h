#pragma once
// The reader of a telemetry connection: a ring of received bytes from
// which whole top-level values are parsed one at a time. Before each value
// the reader tables are checkpointed; a value that has only partly arrived
// is rolled back (tables and positions) and read again from its first byte
// when more has come. Every top-level value starts with an empty object
// table.
//
// The ring starts at 1024 bytes and doubles while a single value does not
// fit, up to kMaxRingLength: a value that would need more, an announced
// size beyond it, bad data or an allocation failure mark the input broken
// for good (no request is read any more; records are still written).
// Received bytes that do not fit even after the listener has read what it
// can also break it.

#include "services/telemetry/amf3/Amf3Reader.h"

#include <cstddef>
#include <cstdint>

namespace services::telemetry {

class Amf3Object;

class TelemetryInputListener {
public:
    virtual ~TelemetryInputListener() = default;
    // The ring is full and more bytes wait: read the commands there are.
    virtual void onInputAvailable() = 0;
};

class TelemetryInputBuffer final : public Amf3Reader {
public:
    static constexpr uint32_t kInitialLength = 1024;
    static constexpr uint32_t kMaxRingLength = 16u << 20;

    TelemetryInputBuffer(Amf3Context* context, TelemetryInputListener* listener, uint32_t length = kInitialLength);
    ~TelemetryInputBuffer() override;

    void append(const uint8_t* bytes, size_t length);
    // All of 'length' bytes, or none.
    size_t read(void* destination, size_t length) override;
    size_t available() const override { return m_available; }
    uint64_t limit() const override { return kMaxRingLength; }

    // The next whole top-level object, retained for the caller (who
    // releases it); values of other kinds are read and dropped. False when
    // no object was completed.
    bool readCommand(Amf3Object*& out);

    bool isBroken() const { return m_broken; }
    uint32_t capacity() const { return m_capacity; }

private:
    void grow();

    uint32_t m_capacity;
    uint32_t m_readPos = 0;
    uint32_t m_writePos = 0;
    uint8_t* m_buffer;
    uint32_t m_available = 0;
    TelemetryInputListener* m_listener;
    uint32_t m_savedReadPos = 0;
    uint32_t m_savedAvailable = 0;
    bool m_broken = false;
};

} // namespace services::telemetry
