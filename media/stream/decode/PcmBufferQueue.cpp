/*
 * Passes decoded audio from a producer to a reader through a fixed set of buffers, in order, as
 * data, gaps of silence and format changes. The producer calls acquire, fills the memory and then
 * makes one commit; read drains the front entry and returns spent buffers to the free list. Each
 * buffer is in just one place: the free list, the filled queue or m_acquiredBuffer. m_readOffset
 * counts the bytes already taken from the front entry, and m_lock guards all of this state between
 * threads.
 */
#include "media/stream/decode/PcmBufferQueue.h"

#include "media/stream/decode/MediaEventSink.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace media::stream {

PcmBufferQueue::PcmBufferQueue(MediaEventSink* owner, uint32_t bufferSize, uint32_t bufferCount)
    : m_owner(owner)
{
    int64_t total = 0;
    for (uint32_t i = 0; i < bufferCount; ++i) {
        auto* buffer = new Buffer;
        buffer->data = new (std::nothrow) uint8_t[bufferSize];
        buffer->capacity = buffer->data ? bufferSize : 0;
        total += buffer->capacity;
        m_free.push_back(buffer);
    }
    // One buffer's size is left out of the count, as acquire does not hand out the last free one:
    // four buffers of 1000 bytes give 3000.
    m_freeBytes = total - bufferSize;
}

PcmBufferQueue::~PcmBufferQueue()
{
    for (Buffer* buffer : m_free) {
        delete[] buffer->data;
        delete buffer;
    }
    for (Buffer* buffer : m_filled) {
        delete[] buffer->data;
        delete buffer;
    }
    if (m_acquiredBuffer) {
        delete[] m_acquiredBuffer->data;
        delete m_acquiredBuffer;
    }
}

// The caller must hold m_lock, which is not taken here.
void PcmBufferQueue::toFreeList(Buffer* buffer)
{
    buffer->used = 0;
    m_free.push_back(buffer);
    m_freeBytes += buffer->capacity;
}

uint32_t PcmBufferQueue::acquire(uint8_t** out)
{
    std::lock_guard<std::mutex> held(m_lock);
    if (!m_acquired) {
        if (!m_acquiredBuffer && m_free.size() > 1) {
            m_acquiredBuffer = m_free.back();
            m_free.pop_back();
        }
        if (m_acquiredBuffer) {
            *out = m_acquiredBuffer->data + m_acquiredBuffer->used;
            m_acquired = true;
            return m_acquiredBuffer->capacity - m_acquiredBuffer->used;
        }
    }
    *out = nullptr;
    return 0;
}

void PcmBufferQueue::commitData(int32_t time, uint32_t bytes)
{
    std::lock_guard<std::mutex> held(m_lock);
    if (!m_acquired || !m_acquiredBuffer || bytes > m_acquiredBuffer->capacity - m_acquiredBuffer->used)
        return;
    if (bytes != 0) {
        Buffer* buffer = m_acquiredBuffer;
        buffer->used = bytes;
        buffer->kind = kData;
        buffer->time = time;
        // The whole capacity is charged, but just the written bytes count as queued: 600 bytes in
        // a buffer of 1000 move the two totals by 1000 and 600.
        m_freeBytes -= buffer->capacity;
        m_queuedBytes += int32_t(bytes);
        m_filled.push_back(buffer);
        m_acquiredBuffer = nullptr;
    }
    m_acquired = false;
}

void PcmBufferQueue::commitGap(int32_t time)
{
    std::lock_guard<std::mutex> held(m_lock);
    if (!m_acquiredBuffer)
        return;
    m_acquiredBuffer->kind = kGap;
    m_acquiredBuffer->time = time;
    m_filled.push_back(m_acquiredBuffer);
    m_freeBytes -= m_acquiredBuffer->capacity;
    m_acquiredBuffer = nullptr;
    m_acquired = false;
}

void PcmBufferQueue::commitFormat(int32_t time, const PcmFormat& format)
{
    std::lock_guard<std::mutex> held(m_lock);
    if (!m_acquiredBuffer || m_acquiredBuffer->capacity < sizeof(PcmFormat))
        return;
    m_acquiredBuffer->kind = kFormat;
    m_acquiredBuffer->time = time;
    std::memcpy(m_acquiredBuffer->data, &format, sizeof format);
    m_acquiredBuffer->used = sizeof format;
    m_filled.push_back(m_acquiredBuffer);
    m_freeBytes -= m_acquiredBuffer->capacity;
    m_acquiredBuffer = nullptr;
    m_acquired = false;
}

uint32_t PcmBufferQueue::readGap(Buffer& gap, uint8_t* destination, uint32_t length, int32_t* time, bool* usedUp)
{
    // The gap ends where the next entry starts; until one is queued it has
    // no length yet. The bytes are counted in 64 bits: minutes of silence
    // times the byte rate pass 32.
    const bool hasNext = m_filled.size() > 1;
    const int64_t end = hasNext ? m_filled[1]->time : 0;
    // From 1000 ms to 1500 ms at 8000 bytes a second this is 500 * 8000 / 1000 = 4000 bytes. It is
    // worked out anew at each use because gap.time can move inside the loop.
    const auto gapBytes = [&] { return hasNext && end > gap.time ? (end - gap.time) * m_bytesPerSecond / 1000 : int64_t(0); };
    uint32_t produced = 0;
    while (produced < length) {
        const int64_t remaining = gapBytes() - m_readOffset;
        if (remaining <= 0)
            break;
        const uint32_t n = uint32_t(std::min<int64_t>(remaining, length - produced));
        std::memset(destination + produced, 0, n);
        if (produced == 0)
            *time = int32_t(m_readOffset * 1000 / m_bytesPerSecond + gap.time);
        produced += n;
        m_readOffset += n;
        // The offset stays within a second: the gap's start moves on instead.
        if (m_readOffset > m_bytesPerSecond) {
            // Both steps stand for the same second, so the position and the remaining length do
            // not change: at rate 8000, offset 10000 from 1000 ms is 2250 ms, and so is offset
            // 2000 from 2000 ms.
            m_readOffset -= m_bytesPerSecond;
            gap.time += 1000;
        }
    }
    *usedUp = hasNext && m_readOffset >= gapBytes();
    if (*usedUp)
        gap.time = int32_t(end);
    return produced;
}

uint32_t PcmBufferQueue::readData(Buffer& data, uint8_t* destination, uint32_t length, int32_t* time, bool* usedUp)
{
    const uint32_t n = uint32_t(std::min<int64_t>(int64_t(data.used) - m_readOffset, length));
    std::memcpy(destination, data.data + m_readOffset, n);
    *time = int32_t(m_readOffset * 1000 / m_bytesPerSecond + data.time);
    m_queuedBytes -= int32_t(n);
    m_readOffset += n;
    *usedUp = m_readOffset >= data.used;
    return n;
}

uint32_t PcmBufferQueue::read(uint8_t* destination, uint32_t length, int32_t* time)
{
    std::lock_guard<std::mutex> held(m_lock);
    if (!destination || m_filled.empty())
        return 0;
    Buffer* first = m_filled.front();
    // A format change takes a read of its own and yields 0 bytes, so a result of 0 does not prove
    // that the queue is empty.
    if (first->kind == kFormat) {
        PcmFormat format;
        std::memcpy(&format, first->data, sizeof format);
        // The sink is called with m_lock held, so it must not call back into this queue. Two
        // channels of 2 bytes a sample are passed as 2 | 2 << 8 = 514.
        if (m_owner)
            m_owner->audioFormatChanged(int32_t(format.sampleRate), int32_t(format.channels) | int32_t(format.bytesPerSample) << 8, first->time);
        m_filled.erase(m_filled.begin());
        toFreeList(first);
        // A format that gives no bytes per second keeps the rate it had.
        const int64_t rate = format.bytesPerSecond();
        if (rate > 0 && rate <= INT32_MAX)
            m_bytesPerSecond = int32_t(rate);
        return 0;
    }
    uint32_t produced = 0;
    bool firstCopy = true;
    while (produced < length && !m_filled.empty()) {
        Buffer* entry = m_filled.front();
        // Stopping here keeps the bytes of one read in one format; the next read reports the
        // change.
        if (entry->kind == kFormat)
            break;
        int32_t entryTime = 0;
        bool usedUp = false;
        const uint32_t n = entry->kind == kGap ? readGap(*entry, destination + produced, length - produced, &entryTime, &usedUp)
                                               : readData(*entry, destination + produced, length - produced, &entryTime, &usedUp);
        // The caller gets the time of the first byte produced; a read of 0 bytes leaves its
        // variable untouched.
        if (n > 0 && firstCopy) {
            *time = entryTime;
            firstCopy = false;
        }
        produced += n;
        if (!usedUp)
            break;
        // The offset belongs to the entry being removed; if it were kept, the start of the next
        // entry would be skipped.
        m_readOffset = 0;
        m_filled.erase(m_filled.begin());
        toFreeList(entry);
    }
    return produced;
}

void PcmBufferQueue::flush()
{
    std::lock_guard<std::mutex> held(m_lock);
    m_acquired = false;
    m_readOffset = 0;
    if (m_acquiredBuffer) {
        // Only a commit subtracts a buffer's capacity from m_freeBytes, so this one goes back
        // without toFreeList, which would add a capacity that was not taken off.
        m_freeBytes += m_acquiredBuffer->used;
        m_acquiredBuffer->used = 0;
        m_free.push_back(m_acquiredBuffer);
        m_acquiredBuffer = nullptr;
    }
    // The newest format change must survive, since the reader has not been told of it and data
    // committed after the flush relies on it: format A, data, format B, data leaves just format B.
    Buffer* newestFormat = nullptr;
    for (auto it = m_filled.rbegin(); it != m_filled.rend(); ++it)
        if ((*it)->kind == kFormat) {
            newestFormat = *it;
            break;
        }
    for (Buffer* entry : m_filled)
        if (entry != newestFormat)
            toFreeList(entry);
    m_filled.clear();
    if (newestFormat)
        m_filled.push_back(newestFormat);
    m_queuedBytes = 0;
}

void PcmBufferQueue::setBytesPerSecond(int32_t rate)
{
    std::lock_guard<std::mutex> held(m_lock);
    // readGap and readData divide by this rate, so 0 must not get in.
    if (rate > 0)
        m_bytesPerSecond = rate;
}

int32_t PcmBufferQueue::bytesPerSecond() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_bytesPerSecond;
}

int32_t PcmBufferQueue::queuedBytes() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_queuedBytes;
}

uint32_t PcmBufferQueue::freeBuffers() const
{
    std::lock_guard<std::mutex> held(m_lock);
    // This includes the buffer that acquire holds back, so at 1 no further buffer can be taken
    // from the list.
    return uint32_t(m_free.size());
}

uint32_t PcmBufferQueue::filledEntries() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return uint32_t(m_filled.size());
}

}
