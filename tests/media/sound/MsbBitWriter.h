#pragma once
// Writes values most significant bit first, appending bytes as needed.

#include <cstdint>
#include <vector>

namespace media::test {

class MsbBitWriter {
public:
    MsbBitWriter() = default;
    // Appends to 'out' (which must outlive the writer) instead.
    explicit MsbBitWriter(std::vector<uint8_t>& out)
        : m_target(&out)
    {
    }

    void put(uint32_t value, int32_t bits)
    {
        std::vector<uint8_t>& bytes = m_target ? *m_target : m_bytes;
        for (int32_t i = bits - 1; i >= 0; --i) {
            if (m_used == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= uint8_t(0x80 >> m_used);
            m_used = (m_used + 1) & 7;
        }
    }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t>* m_target = nullptr;
    std::vector<uint8_t> m_bytes;
    int32_t m_used = 0;
};

} // namespace media::test
