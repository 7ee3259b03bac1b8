#include "net/bytestreams/ByteChunkStream.h"

#include "net/bytestreams/LargeBlockPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace qnet {

struct ByteChunkStream::Chunk {
    Chunk* next;
    uint32_t dataSize;
    // The allocation in units of kChunkAllocationUnit.
    uint32_t units;
    alignas(8) uint8_t data[1];
};

const size_t ByteChunkStream::kChunkHeaderBytes = offsetof(ByteChunkStream::Chunk, data);

namespace {

std::atomic<int64_t> s_chunkBytes { 0 };

// A pooled block up to this many times the chunk a growth plans is taken
// when none up to its size is kept.
constexpr size_t kPooledOversize = 4;

// A chunk of many megabytes (a large download held whole) is backed by
// huge pages where the system offers them on request: one fault per 2 MB
// instead of one per 4 KB page as the bytes are written.
void adviseHugePages(void* chunk, size_t size)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    constexpr size_t kPage = 4096;
    if (size < 2 * kHugePage)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(chunk) + kPage - 1) & ~uintptr_t(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(chunk) + size) & ~uintptr_t(kPage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

int64_t ByteChunkStream::chunkBytesInUse()
{
    return s_chunkBytes.load(std::memory_order_relaxed);
}

ByteChunkStream::~ByteChunkStream()
{
    freeAll();
}

void ByteChunkStream::freeAll()
{
    while (m_head) {
        Chunk* next = m_head->next;
        s_chunkBytes.fetch_sub(m_head->dataSize, std::memory_order_relaxed);
        LargeBlockPool::give({m_head, size_t(m_head->units) * kChunkAllocationUnit});
        m_head = next;
    }
    m_tail = nullptr;
    m_capacity = 0;
    m_readPosition = m_writePosition = 0;
}

uint32_t ByteChunkStream::chunkCount() const
{
    uint32_t count = 0;
    for (Chunk* c = m_head; c; c = c->next)
        ++count;
    return count;
}

void ByteChunkStream::setExpectedLength(uint32_t low, uint32_t high)
{
    m_growthLimit = (low == 0 && high == 0) ? -1 : int32_t(std::min<uint32_t>(low, INT32_MAX));
}

// target = needed + capacity (at least 8192); the new capacity is the larger
// of target and twice the capacity (or the growth limit when that is
// smaller); one chunk brings the difference, rounded up to whole units. A
// large chunk is a pooled block when there is one that takes the write:
// the largest up to that size, else the smallest up to kPooledOversize
// times it (a download whose blocks arrive cut differently grows by other
// steps than the one that left them).
bool ByteChunkStream::grow(uint32_t needed)
{
    uint64_t target = std::max<uint64_t>(uint64_t(needed) + m_capacity, kMinimumGrowth);
    uint64_t doubled = uint64_t(m_capacity) * 2;
    if (m_growthLimit >= 0)
        doubled = std::min<uint64_t>(doubled, uint64_t(m_growthLimit));
    uint64_t newCapacity = std::min<uint64_t>(std::max(target, doubled), UINT32_MAX);
    uint64_t allocation = newCapacity - m_capacity + kChunkHeaderBytes;
    allocation = (allocation + kChunkAllocationUnit - 1) / kChunkAllocationUnit * kChunkAllocationUnit;
    Chunk* chunk = nullptr;
    if (allocation >= LargeBlockPool::kMinimumBytes) {
        // At least what the write takes past the capacity.
        const uint64_t least = std::max<uint64_t>(uint64_t(m_writePosition) + needed, uint64_t(m_capacity) + 1)
                               - m_capacity + kChunkHeaderBytes;
        const LargeBlockPool::Block pooled
            = LargeBlockPool::take(size_t(least), size_t(allocation), size_t(allocation) * kPooledOversize);
        chunk = static_cast<Chunk*>(pooled.bytes);
        if (chunk)
            allocation = pooled.size;
    }
    if (!chunk) {
        chunk = static_cast<Chunk*>(std::malloc(size_t(allocation)));
        if (!chunk)
            return false;
        adviseHugePages(chunk, size_t(allocation));
    }
    const uint64_t dataSize = std::min<uint64_t>(allocation - kChunkHeaderBytes, UINT32_MAX - uint64_t(m_capacity));
    chunk->next = nullptr;
    chunk->dataSize = uint32_t(dataSize);
    chunk->units = uint32_t(allocation / kChunkAllocationUnit);
    if (m_tail)
        m_tail->next = chunk;
    else
        m_head = chunk;
    m_tail = chunk;
    m_capacity += uint32_t(dataSize);
    s_chunkBytes.fetch_add(int64_t(dataSize), std::memory_order_relaxed);
    return true;
}

bool ByteChunkStream::write(const void* bytes, uint32_t length)
{
    if (length == 0)
        return true;
    if (!bytes || uint64_t(m_writePosition) + length > UINT32_MAX)
        return false;
    if (uint64_t(m_writePosition) + length >= m_capacity && !grow(length))
        return false;
    if (uint64_t(m_writePosition) + length > m_capacity)
        return false;
    // The chunk holding the write position, then across chunks.
    Chunk* chunk = m_head;
    uint32_t offset = m_writePosition;
    while (offset >= chunk->dataSize) {
        offset -= chunk->dataSize;
        chunk = chunk->next;
    }
    const auto* from = static_cast<const uint8_t*>(bytes);
    uint32_t left = length;
    while (left > 0) {
        uint32_t n = std::min(left, chunk->dataSize - offset);
        std::memcpy(chunk->data + offset, from, n);
        from += n;
        left -= n;
        offset = 0;
        chunk = chunk->next;
    }
    m_writePosition += length;
    return true;
}

void ByteChunkStream::recycleHead()
{
    Chunk* head = m_head;
    m_readPosition -= head->dataSize;
    m_writePosition -= head->dataSize;
    if (head == m_tail)
        return;
    m_head = head->next;
    head->next = nullptr;
    m_tail->next = head;
    m_tail = head;
}

uint32_t ByteChunkStream::read(void* buffer, uint32_t length, bool peek)
{
    if (!buffer || length == 0)
        return 0;
    length = std::min(length, available());
    auto* to = static_cast<uint8_t*>(buffer);
    Chunk* chunk = m_head;
    uint32_t offset = m_readPosition;
    while (chunk && offset >= chunk->dataSize) {
        offset -= chunk->dataSize;
        chunk = chunk->next;
    }
    uint32_t left = length;
    while (left > 0) {
        uint32_t n = std::min(left, chunk->dataSize - offset);
        std::memcpy(to, chunk->data + offset, n);
        to += n;
        left -= n;
        offset = 0;
        chunk = chunk->next;
    }
    if (!peek) {
        m_readPosition += length;
        while (m_head && m_readPosition >= m_head->dataSize && m_writePosition >= m_head->dataSize)
            recycleHead();
    }
    return length;
}

uint32_t ByteChunkStream::contiguousReadable(const uint8_t** bytes) const
{
    *bytes = nullptr;
    Chunk* chunk = m_head;
    uint32_t offset = m_readPosition;
    while (chunk && offset >= chunk->dataSize) {
        offset -= chunk->dataSize;
        chunk = chunk->next;
    }
    if (!chunk || isEmpty())
        return 0;
    *bytes = chunk->data + offset;
    return std::min(available(), chunk->dataSize - offset);
}

bool ByteChunkStream::skip(uint32_t count)
{
    if (count > available())
        return false;
    if (count == available()) {
        reset();
        return true;
    }
    m_readPosition += count;
    while (m_head && m_readPosition >= m_head->dataSize)
        recycleHead();
    return true;
}

void ByteChunkStream::reset()
{
    m_readPosition = m_writePosition = 0;
    if (m_capacity > kMinimumGrowth)
        freeAll();
}

} // namespace qnet
