#pragma once
// Amf3ByteArray: a memory stream that is at once the byte-array value of
// marker 12, an Amf3Reader and an Amf3Writer (its values are written into
// and read out of its bytes through its context's tables).
//
// An owned stream grows on writing (to the larger of 2 x capacity + 2 and
// what the write needs); a borrowed one (a caller's bytes, written as a
// byte-array value without copying and never as a reference) takes no
// writes. Reads take what there is (a short read returns fewer bytes).

#include "services/telemetry/amf3/Amf3Counted.h"
#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Writer.h"

#include <cstdint>

namespace services::telemetry {

class Amf3ByteArray final : public Amf3Counted, public Amf3Reader, public Amf3Writer {
public:
    // Owned, empty, growable.
    explicit Amf3ByteArray(Amf3Context* context);
    // Borrowed: 'bytes' must outlive the stream.
    Amf3ByteArray(const uint8_t* bytes, uint32_t length);
    ~Amf3ByteArray() override { dropHeld(); }

    void write(const void* bytes, size_t length) override;
    size_t read(void* destination, size_t length) override;
    size_t available() const override { return m_size - m_readPos; }
    // A memory stream may still be written to: no announced size is beyond it.
    uint64_t limit() const override { return UINT64_MAX; }

    uint8_t marker() const override { return amf3::kByteArray; }
    bool noReference() const { return !m_owns; }
    void setReadPosition(uint32_t position) { m_readPos = position < m_size ? position : m_size; }
    uint32_t readPosition() const { return m_readPos; }
    uint32_t size() const { return m_size; }
    const uint8_t* data() const { return m_data; }
    // Size, positions and the count of values written back to 0.
    void clear();

private:
    void dropHeld() override;

    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    uint32_t m_readPos = 0;
    uint32_t m_writePos = 0;
    uint8_t* m_data = nullptr;
    bool m_owns = true;
};

} // namespace services::telemetry
