/*
 * Keeps timed byte counts in a ring and derives bytes per second from the entries still held
 * there. add() and mark() stamp entries with the connection's player time for currentRate() and
 * maxRate(), while addPlayback() stores the caller's times for playbackRate(). Both ways of
 * filling share m_ring and m_entryCount but place entries differently, so using both between two
 * resets would mix their figures.
 */
#include "media/stream/core/ByteRateMeter.h"

#include "media/stream/core/StreamConnectionLink.h"

#include <algorithm>

namespace media::stream {

void ByteRateMeter::reset()
{
    m_entryCount = 0;
    m_totalBytes = 0;
    m_lowestTime = kNoTime;
    m_highestTime = 0;
    m_firstTime = kNoTime;
    m_cpuSum = 0;
    m_memorySum = 0;
    m_samples = 0;
    m_ring.fill(Entry {});
    m_lastType = 0;
}

uint32_t ByteRateMeter::now() const { return m_connection ? m_connection->playerTime() : 0; }

void ByteRateMeter::add(uint32_t bytes, uint8_t messageType)
{
    if (!m_connection)
        return;
    m_lastType = messageType;
    const uint32_t time = now();
    m_totalBytes += bytes;
    ++m_entryCount;
    m_ring[m_entryCount % kRingSize] = {time, bytes, 0};
}

void ByteRateMeter::mark(uint16_t kind)
{
    if (!m_connection)
        return;
    const uint32_t time = now();
    ++m_entryCount;
    // A gap start never takes the last slot: the one after it would
    // overwrite the oldest entry and leave the gap open.
    if (kind == kGapStart && m_entryCount % kRingSize == kRingSize - 1) {
        // A zero-byte entry fills the last slot, and the gap start then goes to slot 0.
        m_ring[kRingSize - 1] = {time, 0, 0};
        ++m_entryCount;
    }
    m_ring[m_entryCount % kRingSize] = {time, 0, kind};
}

void ByteRateMeter::addPlayback(uint32_t bytes, uint32_t time, uint8_t messageType)
{
    m_lastType = messageType;
    m_totalBytes += bytes;
    if (m_firstTime == kNoTime)
        m_firstTime = now();
    m_lowestTime = std::min(m_lowestTime, time);
    m_highestTime = std::max(m_highestTime, time);
    Entry& entry = m_ring[m_entryCount % kPlaybackRingSize];
    entry.time = time;
    entry.bytes = bytes;
    ++m_entryCount;
    double cpu = 0, memory = 0;
    if (m_connection)
        m_connection->processFigures(cpu, memory);
    m_cpuSum += cpu;
    m_memorySum += memory;
    ++m_samples;
}

double ByteRateMeter::currentRate() const
{
    const uint32_t at = now();
    double sum = 0;
    uint32_t lowest = kNoTime, highest = 0;
    for (const Entry& e : m_ring) {
        // The subtraction is unsigned, so an entry stamped later than now wraps to a huge age and
        // normally drops out with the old ones.
        if (e.kind == kGapStart || e.kind == kGapEnd || e.time == 0 || at - e.time >= kCurrentWindow)
            continue;
        sum += e.bytes;
        lowest = std::min(lowest, e.time);
        highest = std::max(highest, e.time);
    }
    if (sum == 0)
        return 0;
    // The span covers at least a second, so a short burst is not overstated: at 10000, 1000 bytes
    // since 9800 count from 9000 and give 1000 bytes per second, not 5000.
    const uint32_t from = at - lowest >= 1000 ? lowest : at - 1000;
    double span = double(std::max(highest, at)) - double(from);
    // Before player time 1000 the start computed above can wrap and make the span negative, and
    // this replaces it with one second.
    if (span < 1)
        span = 1000;
    return sum * 1000 / span;
}

double ByteRateMeter::maxRate() const
{
    double sum = 0, gaps = 0;
    uint32_t lowest = kNoTime, highest = 0;
    bool startOpen = false, endOpen = false;
    uint32_t start = 0, end = 0;
    for (const Entry& e : m_ring) {
        if (e.time == 0)
            continue;
        sum += e.bytes;
        lowest = std::min(lowest, e.time);
        highest = std::max(highest, e.time);
        // Slots are read in ring order, not time order, so a gap's end can turn up before its
        // start. Whichever half comes first is held until the other arrives: an end at 5000, then
        // a start at 4000, adds 1000 to the gaps.
        if (e.kind == kGapEnd) {
            if (startOpen && start <= e.time) {
                gaps += e.time - start;
                startOpen = false;
            } else {
                end = e.time;
                endOpen = true;
            }
        } else if (e.kind == kGapStart) {
            if (endOpen && end >= e.time) {
                gaps += end - e.time;
                endOpen = false;
            } else {
                start = e.time;
                startOpen = true;
            }
        }
    }
    if (sum == 0)
        return 0;
    const double span = double(highest) - double(lowest) - gaps;
    if (lowest == highest || span == 0)
        return currentRate();
    return sum * 1000 / span;
}

double ByteRateMeter::playbackRate() const
{
    // The count tells which slots are filled, so an entry at time 0 is valid here, whereas the
    // other two rates skip it.
    const uint32_t count = std::min(m_entryCount, kPlaybackRingSize);
    if (count == 0)
        return 0;
    double sum = 0;
    uint32_t lowest = kNoTime, highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sum += m_ring[i].bytes;
        lowest = std::min(lowest, m_ring[i].time);
        highest = std::max(highest, m_ring[i].time);
    }
    if (sum == 0)
        return 0;
    const double span = highest == lowest ? 1000 : double(highest) - double(lowest);
    return sum * 1000 / span;
}

} // namespace media::stream
