/*
 * Tracks which elements of a buffer still await upload and the range of index values stored. The
 * two are separate: storing indices does not mark them uploaded.
 */
#include "render/3d/core/BufferCores3D.h"

#include <algorithm>

namespace render {

void PendingUploads::init(uint32_t total)
{
    m_total = total;
    m_ranges.clear();
    // An empty buffer has no ranges and so counts as fully uploaded at once.
    if (total != 0)
        m_ranges.push_back({ 0, total });
}

bool PendingUploads::markUploaded(uint32_t start, uint32_t count)
{
    // Added in 64 bits because a 32-bit sum can wrap: start 5 with count 4294967295 would give 4
    // and pass the check.
    const uint64_t end64 = uint64_t(start) + count;
    if (start > m_total || end64 > m_total)
        return false;
    if (count == 0)
        return true;
    const uint32_t end = uint32_t(end64);
    std::vector<Range> kept;
    kept.reserve(m_ranges.size() + 1);
    for (const Range& r : m_ranges) {
        if (r.end <= start || r.start >= end) {
            kept.push_back(r);
            continue;
        }
        // The parts of r outside [start, end) stay pending.
        if (r.start < start)
            kept.push_back({ r.start, start });
        // Uploading 4 elements from 3 out of [0, 10) leaves [0, 3) and [7, 10), still in ascending
        // order.
        if (r.end > end)
            kept.push_back({ end, r.end });
    }
    m_ranges = std::move(kept);
    return true;
}

template <class T>
bool IndexBufferCore3D::store(const T* source, uint16_t* destination, uint32_t count)
{
    // The sign is tested first, as -1 cast to unsigned would admit any count.
    if (m_indexCount < 0 || count > uint32_t(m_indexCount))
        return false;
    // A partial store can only widen the bounds: overwriting index 900 with 5 leaves the largest
    // at 900 until a whole store.
    if (count == uint32_t(m_indexCount)) {
        m_smallestIndex = 65535;
        m_largestIndex = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t value = uint16_t(source[i]);
        m_smallestIndex = std::min(m_smallestIndex, value);
        m_largestIndex = std::max(m_largestIndex, value);
        if (destination)
            destination[i] = value;
    }
    return true;
}

bool IndexBufferCore3D::storeIndices16(const uint16_t* source, uint16_t* destination, uint32_t count)
{
    return store(source, destination, count);
}

bool IndexBufferCore3D::storeIndices32(const uint32_t* source, uint16_t* destination, uint32_t count)
{
    return store(source, destination, count);
}

} // namespace render
