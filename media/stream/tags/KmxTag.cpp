/*
 * Manages a tag's payload buffer and the process-wide byte count. append goes through resize, and
 * resize through grow; the constructor, grow and the destructor keep the count in step with the
 * capacity.
 */
#include "media/stream/tags/KmxTag.h"

#include <algorithm>
#include <cstring>

namespace media::stream {

std::atomic<int64_t> KmxTag::s_liveTagBytes { 0 };

std::unique_ptr<uint8_t[]> KmxTag::allocatePayload(uint32_t capacity)
{
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(capacity) + 4]);
    std::memset(buffer.get() + capacity, 0, 4);
    return buffer;
}

KmxTag::KmxTag(uint32_t capacity) : m_capacity(capacity), m_data(allocatePayload(capacity))
{
    s_liveTagBytes.fetch_add(capacity, std::memory_order_relaxed);
}

KmxTag::~KmxTag() { s_liveTagBytes.fetch_sub(m_capacity, std::memory_order_relaxed); }

KmxTag* KmxTag::cloneInto(KmxTag* target) const
{
    if (!target)
        target = new KmxTag(m_capacity);
    else if (target->m_capacity < m_capacity)
        target->grow(m_capacity);
    std::memcpy(target->m_data.get(), m_data.get(), m_capacity);
    std::memcpy(target->m_header, m_header, kHeaderSize);
    return target;
}

// The new buffer is allocated first, so a failed allocation throws with the tag unchanged.
// Pointers taken from data() are invalid afterwards. The signed difference also covers shrinking:
// 100 to 40 adds -60.
bool KmxTag::grow(uint32_t newCapacity)
{
    std::unique_ptr<uint8_t[]> buffer = allocatePayload(newCapacity);
    std::memcpy(buffer.get(), m_data.get(), std::min(m_capacity, newCapacity));
    m_data = std::move(buffer);
    s_liveTagBytes.fetch_add(int64_t(newCapacity) - int64_t(m_capacity), std::memory_order_relaxed);
    m_capacity = newCapacity;
    if (dataSize() > newCapacity)
        setDataSize(newCapacity);
    return true;
}

bool KmxTag::resize(uint32_t size)
{
    if (size > kMaxDataSize)
        return false;
    if (m_capacity < size && !grow(size))
        return false;
    setDataSize(size);
    return true;
}

bool KmxTag::append(const uint8_t* bytes, uint32_t length)
{
    const uint32_t used = dataSize();
    // Subtracting avoids a 32-bit wrap: with 16777200 bytes used, 15 more fit and 16 are refused.
    // 'bytes' must not point into this payload, which resize may free.
    if (length > kMaxDataSize - used || !resize(used + length))
        return false;
    if (length)
        std::memcpy(m_data.get() + used, bytes, length);
    return true;
}

int KmxTag::trackIndex() const
{
    const uint8_t base = kind() & ~kMarkerBit;
    if (base == kVideo)
        return kVideoTrack;
    if (base == kAudio)
        return kAudioTrack;
    // The fourth track is compared with the marker bit left in, so 0x37 counts as data.
    return kind() == kFourthTrack ? kOtherTrack : kDataTrack;
}

int KmxTag::codecId() const
{
    if (dataSize() == 0)
        return -1;
    const uint8_t base = kind() & ~kMarkerBit;
    if (base == kAudio)
        return m_data[0] >> 4;
    if (base == kVideo)
        return m_data[0] & 0x0F;
    return -1;
}

bool KmxTag::sameMessage(const KmxTag& other) const
{
    // Bytes 0 to 7 hold kind, size and timestamp. They are compared first, so that dataSize() is
    // valid for both payloads.
    return std::memcmp(m_header, other.m_header, 8) == 0 && std::memcmp(m_data.get(), other.m_data.get(), dataSize()) == 0;
}

void deleteTagChain(KmxTag* head)
{
    while (head) {
        KmxTag* next = head->next;
        delete head;
        head = next;
    }
}

}
