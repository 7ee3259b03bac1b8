#pragma once
// QTF containers written for tests and fuzz corpora: the short or extended
// header and raw level records, sub-block by sub-block.

#include <cstdint>
#include <vector>

namespace coreplayer::test {

class QtfWriter {
public:
    // version < 0: the short header; otherwise the extended one with it.
    QtfWriter(uint8_t format, uint8_t log2Width, uint8_t log2Height, uint8_t levels, int version = -1)
        : m_version(version)
    {
        m_bytes = { 'Q', 'T', 'F' };
        if (version < 0) {
            m_lengthAt = 3;
            m_bytes.insert(m_bytes.end(), { 0, 0, 0 });
        } else {
            m_bytes.insert(m_bytes.end(), { 0, 0, 0, 255, uint8_t(version) });
            m_lengthAt = m_bytes.size();
            m_bytes.insert(m_bytes.end(), { 0, 0, 0, 0 });
        }
        m_bodyStart = m_bytes.size();
        m_bytes.insert(m_bytes.end(), { format, log2Width, log2Height, levels });
    }

    // One sub-block: its length (24 or 32 bits), then the bytes.
    QtfWriter& subBlock(const std::vector<uint8_t>& data)
    {
        put(uint32_t(data.size()), m_version < 0 ? 3 : 4);
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }

    // The file; a trailing byte keeps the last field readable (the field
    // readers want more than the field's bytes left).
    std::vector<uint8_t> finish()
    {
        std::vector<uint8_t> out = m_bytes;
        out.push_back(0);
        uint32_t body = uint32_t(out.size() - m_bodyStart);
        int width = m_version < 0 ? 3 : 4;
        for (int i = 0; i < width; ++i)
            out[m_lengthAt + size_t(i)] = uint8_t(body >> (8 * (width - 1 - i)));
        return out;
    }

private:
    void put(uint32_t v, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
    }

    int m_version;
    size_t m_lengthAt = 0;
    size_t m_bodyStart = 0;
    std::vector<uint8_t> m_bytes;
};

} // namespace coreplayer::test
