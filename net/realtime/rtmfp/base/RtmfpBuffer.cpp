#include "net/realtime/rtmfp/base/RtmfpBuffer.h"

#include "base/FatalStop.h"
#include "base/text/strings/CStringUtils.h"
#include "gc/heap/LibMem.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"

#include <algorithm>
#include <cstring>

RtmfpBuffer::RtmfpBuffer(const void* bytes, uint32_t length, uint32_t initFlags)
{
    if (!init(bytes, length, initFlags))
        base::fatalStopWithMessage("RtmfpBuffer: the initial contents cannot be held");
}

RtmfpBuffer::~RtmfpBuffer()
{
    if (m_flags & kFlagOwned)
        libMemFree(m_data);
}

bool RtmfpBuffer::init(const void* bytes, uint32_t length, uint32_t initFlags)
{
    if (m_data || ((initFlags & kAdopt) && !bytes))
        return false;
    if ((initFlags & kAdopt) && bytes) {
        m_data = static_cast<uint8_t*>(const_cast<void*>(bytes));
        m_flags = 0;
    } else {
        auto* block = static_cast<uint8_t*>(libMemCalloc(std::max<uint32_t>(length, 1), 1));
        if (!block)
            return false;
        if (bytes && length)
            std::memcpy(block, bytes, length);
        m_data = block;
        m_flags = kFlagOwned | kFlagGrowable;
    }
    m_length = m_limit = length;
    if (initFlags & kOwned)
        m_flags |= kFlagOwned;
    if (initFlags & kGrowable)
        m_flags |= kFlagGrowable;
    if (initFlags & kLimited)
        m_flags |= kFlagLimited;
    return true;
}

bool RtmfpBuffer::setLength(uint32_t length)
{
    if (!m_data)
        return init(nullptr, length, 0);
    if ((m_flags & kFlagLimited) && length > m_limit)
        return false;
    if ((m_flags & kFlagGrowable) && m_length < length) {
        auto* block = static_cast<uint8_t*>(libMemRealloc(m_data, length));
        if (!block)
            return false;
        std::memset(block + m_length, 0, length - m_length);
        m_data = block;
    } else if (!(m_flags & kFlagGrowable) && length > m_limit) {
        return false;
    }
    m_length = length;
    return true;
}

bool RtmfpBuffer::grow(uint32_t n) { return n <= UINT32_MAX - m_length && setLength(m_length + n); }

bool RtmfpBuffer::append(const void* bytes, size_t n)
{
    if (n > UINT32_MAX - m_length)
        return false;
    const uint32_t at = m_length;
    if (!setLength(m_length + uint32_t(n)))
        return false;
    if (bytes && n)
        std::memcpy(m_data + at, bytes, n);
    return true;
}

bool RtmfpBuffer::append(const RtmfpBuffer* other) { return other && append(other->m_data, other->m_length); }

bool RtmfpBuffer::appendHexDecoded(const char* text)
{
    if (!text)
        return true;
    const size_t characters = std::strlen(text);
    if (characters % 2 || characters / 2 > UINT32_MAX)
        return false;
    const uint32_t before = m_length;
    if (!grow(uint32_t(characters / 2)))
        return false;
    for (size_t i = 0; i < characters; i += 2) {
        const int high = base::hexDigitValue(text[i]), low = base::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            m_length = before;
            return false;
        }
        m_data[before + i / 2] = uint8_t(high << 4 | low);
    }
    return true;
}

bool RtmfpBuffer::appendHex(const void* bytes, size_t n)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    if (n > (UINT32_MAX - m_length) / 2)
        return false;
    const uint32_t at = m_length;
    if (!grow(uint32_t(2 * n)))
        return false;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = p ? p[i] : 0;
        m_data[at + 2 * i] = uint8_t(kDigits[b >> 4]);
        m_data[at + 2 * i + 1] = uint8_t(kDigits[b & 0xF]);
    }
    return true;
}

bool RtmfpBuffer::appendHex(const RtmfpBuffer* other) { return other && appendHex(other->m_data, other->m_length); }

uint32_t RtmfpBuffer::hash() const { return hashBytes(m_data, m_length); }

int RtmfpBuffer::compare(const void* bytes, size_t n) const
{
    if (!bytes && n > 0)
        return 1;
    const size_t common = std::min<size_t>(m_length, n);
    if (common) {
        const int c = std::memcmp(m_data, bytes, common);
        if (c)
            return c < 0 ? -1 : 1;
    }
    if (m_length == n)
        return 0;
    return m_length < n ? -1 : 1;
}

int RtmfpBuffer::compare(const RtmfpBuffer* other) const { return other ? compare(other->m_data, other->m_length) : -1; }
