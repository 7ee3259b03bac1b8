/*
 * Keeps the stream in memory as a row of equal chunks, each allocated when a write first reaches
 * it. One position serves reads and writes and never passes m_end, so the bytes below m_end have
 * all been written and their chunks exist; read relies on this and does not test for null.
 */
#include "media/stream/progressive/MemoryDataSource.h"

#include <algorithm>
#include <cstring>

namespace media::stream {

MemoryDataSource::MemoryDataSource(size_t chunkCount)
    : m_chunks(std::min(chunkCount, kChunkCount))
{
}

// Only sets the flag: bytes already held stay, and reading or writing does not ask for it.
bool MemoryDataSource::open()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_open = true;
    return true;
}

bool MemoryDataSource::seek(int64_t offset, int whence, int64_t& position)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int64_t base = whence == kFromCurrent ? int64_t(m_position) : whence == kFromStart ? 0 : int64_t(m_end);
    // An unknown origin ignores the offset and stays where it is. A target before the start fails
    // without moving.
    int64_t target = whence == kFromCurrent || whence == kFromStart || whence == kFromEnd ? base + offset
                                                                                          : int64_t(m_position);
    if (target < 0) {
        position = int64_t(m_position);
        return false;
    }
    // Going past the end succeeds but stops there: with 1000 bytes held, a seek to 1500 reports
    // 1000. Callers must compare the position, not just the result.
    m_position = std::min(uint64_t(target), m_end);
    position = int64_t(m_position);
    return true;
}

bool MemoryDataSource::read(void* destination, uint32_t length, uint32_t& count)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // At the end this gives a count of 0 and still returns true, so a short read shows only in the
    // count.
    uint64_t available = m_end > m_position ? m_end - m_position : 0;
    uint32_t copied = uint32_t(std::min<uint64_t>(length, available));
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t done = 0; done < copied;) {
        uint64_t at = m_position + done;
        uint64_t within = at & (kChunkSize - 1);
        // No piece crosses a chunk's edge: 100 bytes starting 30 before the edge are copied as 30
        // and then 70.
        uint32_t piece = uint32_t(std::min<uint64_t>(copied - done, kChunkSize - within));
        std::memcpy(out + done, m_chunks[at >> kChunkShift].get() + within, piece);
        done += piece;
    }
    m_position += copied;
    count = copied;
    return true;
}

bool MemoryDataSource::write(const void* source, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Tested before anything is copied, so a write that does not fit is refused whole.
    if (m_position + length > capacity())
        return false;
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t done = 0; done < length;) {
        uint64_t at = m_position + done;
        std::unique_ptr<uint8_t[]>& chunk = m_chunks[at >> kChunkShift];
        if (!chunk)
            chunk.reset(new (std::nothrow) uint8_t[kChunkSize]);
        // Position and end have not moved yet, so the bytes copied so far do not count as held.
        if (!chunk)
            return false;
        uint64_t within = at & (kChunkSize - 1);
        uint32_t piece = uint32_t(std::min<uint64_t>(length - done, kChunkSize - within));
        std::memcpy(chunk.get() + within, in + done, piece);
        done += piece;
    }
    m_position += length;
    // The end follows the write even when it moves back: with 500 bytes held, writing 50 at
    // position 200 leaves 250. Appending therefore needs the position at the end first.
    m_end = m_position;
    return true;
}

bool MemoryDataSource::tell(int64_t& position)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    position = int64_t(m_position);
    return position >= 0;
}

bool MemoryDataSource::length(int64_t& held)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    held = int64_t(m_end);
    return held >= 0;
}

bool MemoryDataSource::isOpen()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_open;
}

size_t MemoryDataSource::chunksHeld() const
{
    return size_t(std::count_if(m_chunks.begin(), m_chunks.end(), [](const auto& chunk) { return chunk != nullptr; }));
}

} // namespace media::stream
