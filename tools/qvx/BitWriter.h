#pragma once
// Little-endian bytes and MSB-first bit fields, the encoding side of movie
// records. Kept apart from the player's reader so that tests which write with
// one and read with the other check both.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qvx {

class BitWriter {
public:
    void u8(uint32_t v) { flush(); m_bytes.push_back(uint8_t(v)); }
    void u16(uint32_t v);
    void u32(uint32_t v);
    void bytes(std::span<const uint8_t> data);
    // The characters and a terminating NUL.
    void string(std::string_view text);
    void encodedU32(uint32_t v);

    void ubits(uint32_t value, int n);
    void sbits(int32_t value, int n) { ubits(uint32_t(value), n); }
    // Pads the current byte with zero bits.
    void flush();

    const std::vector<uint8_t>& data() { flush(); return m_bytes; }
    std::vector<uint8_t> take() { flush(); return std::move(m_bytes); }

    // Bits of the narrowest signed field holding every value (at least 1).
    static int signedBits(std::initializer_list<int32_t> values);
    static int unsignedBits(uint32_t value);

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_pending = 0;
    int m_pendingBits = 0;
};

} // namespace qvx
