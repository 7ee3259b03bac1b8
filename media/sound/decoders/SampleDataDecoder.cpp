/*
 * Passes script-made frames from a pushing thread to a draining one through a ring guarded by a
 * single mutex. pushBlock() queues a block behind the frames already waiting and moves what fits
 * into the ring; decode() tops the ring up from the queue before it reads. The helpers whose names
 * end in Locked expect m_lock to be held, and as the mutex is not recursive, code holding it must
 * use them and not the public methods.
 */
#include "media/sound/decoders/SampleDataDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

SampleDataDecoder::SampleDataDecoder() : m_ring(std::make_unique<int16_t[]>(size_t(kRingFrames) * 2)) { }

int32_t SampleDataDecoder::bufferedLocked() const
{
    if (m_capacity == kUnsized)
        return 0;
    // The write index may have wrapped: with capacity 1000, write 10 and read 990, -980 + 1000
    // gives 20.
    int32_t n = m_writeIndex - m_readIndex;
    return n < 0 ? n + m_capacity : n;
}

int32_t SampleDataDecoder::buffered() const
{
    std::lock_guard hold(m_lock);
    return bufferedLocked();
}

int32_t SampleDataDecoder::capacity() const
{
    std::lock_guard hold(m_lock);
    return m_capacity;
}

int32_t SampleDataDecoder::maxBlock() const
{
    std::lock_guard hold(m_lock);
    return m_maxBlock;
}

int32_t SampleDataDecoder::waiting() const
{
    std::lock_guard hold(m_lock);
    return int32_t(m_waiting.size() / 2);
}

int32_t SampleDataDecoder::status() const
{
    std::lock_guard hold(m_lock);
    return m_ended && bufferedLocked() == 0 && m_waiting.empty() ? 1 : 0;
}

bool SampleDataDecoder::ended() const
{
    std::lock_guard hold(m_lock);
    return m_ended;
}

void SampleDataDecoder::setEnded()
{
    std::lock_guard hold(m_lock);
    m_ended = true;
}

void SampleDataDecoder::reset(const SoundDef* def, int32_t)
{
    std::lock_guard hold(m_lock);
    m_consumed = 0;
    // Frames still held survive a restart; counting them as pending makes position() read 0 right
    // after it.
    m_pending = bufferedLocked() + int64_t(m_waiting.size() / 2);
    if (def)
        m_ended = false;
}

int64_t SampleDataDecoder::position() const
{
    std::lock_guard hold(m_lock);
    return m_consumed + bufferedLocked() + int64_t(m_waiting.size() / 2) - std::max<int64_t>(m_pending, 0);
}

void SampleDataDecoder::writeLocked(const int16_t* stereo, int32_t frames)
{
    // There is no check for room here: the caller must pass no more frames than are free, or the
    // write index would overrun the read index.
    for (int32_t i = 0; i < frames; ++i) {
        // Grow while the buffered frames lie in one run ahead of the write index.
        if (m_wantedCapacity > m_capacity && m_readIndex <= m_writeIndex)
            m_capacity = m_wantedCapacity;
        m_ring[size_t(m_writeIndex) * 2] = stereo[2 * i];
        m_ring[size_t(m_writeIndex) * 2 + 1] = stereo[2 * i + 1];
        m_writeIndex = m_writeIndex + 1 == m_capacity ? 0 : m_writeIndex + 1;
        --m_pending;
    }
}

void SampleDataDecoder::flushWaiting()
{
    std::lock_guard hold(m_lock);
    flushWaitingLocked();
}

void SampleDataDecoder::flushWaitingLocked()
{
    if (m_waiting.empty() || m_capacity == kUnsized)
        return;
    // Room: the larger capacity counts once the frames allow the growth.
    const int32_t room = std::max(m_capacity - 1 - bufferedLocked(), 0);
    // With capacity 5120 and 4096 frames buffered, room is 1023: of 2048 waiting frames the oldest
    // 1023 go in and 1025 stay.
    const int32_t n = std::min<int32_t>(room, int32_t(m_waiting.size() / 2));
    writeLocked(m_waiting.data(), n);
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + ptrdiff_t(n) * 2);
}

void SampleDataDecoder::pushBlock(const int16_t* stereo, int32_t frames, int32_t mixerBuffering)
{
    if (frames <= 0)
        return;
    {
        std::lock_guard hold(m_lock);
        m_maxBlock = std::max(m_maxBlock, frames);
        // The mixer's own buffering comes on top: its first fill takes that
        // many frames at once, and the ring must still hold a block after it.
        int64_t target = std::lrint(std::pow(double(std::max(m_maxBlock - 2048, 0)), 1.1727)) + 2 * int64_t(m_maxBlock);
        // Blocks up to 2048 frames get only the doubled part: 2048 frames with 1024 of mixer
        // buffering give 4096 + 1024 = 5120. The upper limit is the number of frames allocated for
        // the ring.
        target = std::clamp<int64_t>(target + std::max(mixerBuffering, 0), 0, kRingFrames);
        if (m_capacity == kUnsized) {
            m_capacity = int32_t(target);
            m_readIndex = m_writeIndex = 0;
        } else if (target > m_capacity) {
            m_wantedCapacity = std::max(m_wantedCapacity, int32_t(target));
        }
        if (m_wantedCapacity > m_capacity && m_readIndex <= m_writeIndex)
            m_capacity = m_wantedCapacity;
        // Queued even when the ring has room, so that a new block cannot overtake older waiting
        // frames.
        m_waiting.insert(m_waiting.end(), stereo, stereo + size_t(frames) * 2);
        flushWaitingLocked();
    }
}

int32_t SampleDataDecoder::decode(int16_t* out, int32_t frames, int32_t)
{
    int32_t n = std::max(frames, 0);
    std::lock_guard hold(m_lock);
    flushWaitingLocked();
    const int32_t have = bufferedLocked();
    if (m_ended && have == 0 && m_waiting.empty())
        return 0;
    // Skipping only moves the count on; the frames in the ring stay for the next call that has a
    // buffer.
    if (!out) {
        m_consumed += n;
        return n;
    }
    if (have >= 1) {
        n = std::min(n, have);
        // The run may cross the end of the ring: with capacity 1000, read index 990 and 20 frames,
        // 10 come from the end and 10 from the start.
        const int32_t first = std::min(n, m_capacity - m_readIndex);
        std::memcpy(out, m_ring.get() + size_t(m_readIndex) * 2, size_t(first) * 4);
        if (n > first)
            std::memcpy(out + size_t(first) * 2, m_ring.get(), size_t(n - first) * 4);
        m_readIndex = (m_readIndex + n) % m_capacity;
        // Drained up to the write index: the ring may now take a larger capacity.
        if (m_wantedCapacity > m_capacity && m_readIndex <= m_writeIndex)
            m_capacity = m_wantedCapacity;
    } else {
        // An underrun answers the full request with silence, and those frames count as consumed
        // too.
        std::memset(out, 0, size_t(n) * 4);
    }
    m_consumed += n;
    return n;
}

} // namespace media
