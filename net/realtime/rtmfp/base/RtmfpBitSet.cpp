#include "net/realtime/rtmfp/base/RtmfpBitSet.h"

#include "base/FatalStop.h"
#include "gc/heap/LibMem.h"

#include <cstring>

RtmfpBitSet::RtmfpBitSet(uint32_t bits)
{
    if (!resize(bits))
        base::fatalStopWithMessage("RtmfpBitSet: the bits cannot be held");
}

RtmfpBitSet::RtmfpBitSet(const uint8_t* bytes, uint32_t byteCount)
{
    if (!assign(bytes, byteCount))
        base::fatalStopWithMessage("RtmfpBitSet: the bits cannot be held");
}

RtmfpBitSet::~RtmfpBitSet() { libMemFree(m_data); }

bool RtmfpBitSet::assign(const uint8_t* bytes, uint32_t byteCount)
{
    if ((!bytes && byteCount) || byteCount > UINT32_MAX / 8 || !resize(byteCount * 8))
        return false;
    if (byteCount)
        std::memcpy(m_data, bytes, byteCount);
    return true;
}

bool RtmfpBitSet::resize(uint32_t bits)
{
    if (bits == m_bits)
        return true;
    const uint32_t oldBytes = byteLength();
    const uint32_t newBytes = uint32_t((uint64_t(bits) + 7) / 8);
    if (newBytes != oldBytes) {
        uint8_t* block = nullptr;
        if (newBytes) {
            block = static_cast<uint8_t*>(m_data ? libMemRealloc(m_data, newBytes) : libMemCalloc(newBytes, 1));
            if (!block)
                return false;
        } else {
            libMemFree(m_data);
        }
        m_data = block;
        if (newBytes > oldBytes)
            std::memset(m_data + oldBytes, 0, newBytes - oldBytes);
    }
    if (bits % 8 && newBytes <= oldBytes) {
        static constexpr uint8_t kMasks[8] = { 0xff, 0x01, 0x03, 0x07, 0x0f, 0x1f, 0x3f, 0x7f };
        m_data[newBytes - 1] &= kMasks[bits % 8];
    }
    m_bits = bits;
    return true;
}

bool RtmfpBitSet::set(bool value, uint32_t index)
{
    if (index >= m_bits)
        return false;
    if (value)
        m_data[index / 8] |= uint8_t(1u << (index % 8));
    else
        m_data[index / 8] &= uint8_t(~(1u << (index % 8)));
    return true;
}

bool RtmfpBitSet::test(uint32_t index) const { return index < m_bits && (m_data[index / 8] >> (index % 8) & 1); }
