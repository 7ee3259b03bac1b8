#pragma once
// A bit array, least significant bit first in each byte; the bits past the
// count in the last byte are always zero.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstdint>

class RtmfpBitSet : public RtmfpObject {
public:
    // Both stop the program when the bits cannot be held.
    explicit RtmfpBitSet(uint32_t bits = 0);
    RtmfpBitSet(const uint8_t* bytes, uint32_t byteCount);
    ~RtmfpBitSet() override;

    bool assign(const uint8_t* bytes, uint32_t byteCount);
    bool resize(uint32_t bits);

    uint32_t byteLength() const { return (m_bits + 7) / 8; }
    uint32_t bitCount() const { return m_bits; }
    const uint8_t* data() const { return m_data; }

    bool set(bool value, uint32_t index);
    bool test(uint32_t index) const;

private:
    uint8_t* m_data = nullptr;
    uint32_t m_bits = 0;
};
