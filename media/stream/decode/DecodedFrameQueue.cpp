#include "media/stream/decode/DecodedFrameQueue.h"

#include <array>

namespace media::stream {

DecodedFrameQueue::DecodedFrameQueue(FrameReleaser* releaser, uint32_t capacity)
    : m_releaser(releaser)
{
    m_frames.reserve(8);
    m_free.reserve(8);
    if (!releaser)
        return;
    for (uint32_t i = 0; i < capacity; ++i)
        m_free.push_back(new DecodedFrame);
}

DecodedFrameQueue::~DecodedFrameQueue()
{
    // Free records hold nothing (recycle clears them).
    for (DecodedFrame* record : m_free)
        delete record;
    for (DecodedFrame* record : m_frames) {
        m_releaser->releaseQueuedFrame(*record);
        delete record;
    }
}

void DecodedFrameQueue::recycle(DecodedFrame* record)
{
    record->clear();
    m_free.push_back(record);
}

bool DecodedFrameQueue::insert(const DecodedFrame& frame, int32_t now)
{
    std::unique_lock<std::recursive_mutex> held(m_lock);
    // 1. A frame earlier than queued ones (a seek, a decoder change) replaces
    // them. They go to the releaser outside the lock, as in releaseFirst, a
    // few at a time so that no list is allocated.
    const auto replacesLast = [&] { return !m_frames.empty() && m_frames.back()->timestamp >= frame.timestamp; };
    while (replacesLast()) {
        std::array<DecodedFrame*, 8> replaced;
        size_t count = 0;
        while (count < replaced.size() && replacesLast()) {
            replaced[count++] = m_frames.back();
            m_frames.pop_back();
        }
        held.unlock();
        for (size_t i = 0; i < count; ++i)
            m_releaser->releaseQueuedFrame(*replaced[i]);
        held.lock();
        for (size_t i = 0; i < count; ++i)
            recycle(replaced[i]);
    }
    // 2. and 3. Room and a record (queued and free records make the capacity).
    if (m_free.empty())
        return false;
    DecodedFrame* record = m_free.back();
    m_free.pop_back();
    *record = frame;
    m_frames.push_back(record);
    // 4.
    dropLate(held, now);
    return true;
}

void DecodedFrameQueue::releaseFirst(std::unique_lock<std::recursive_mutex>& held)
{
    DecodedFrame* first = m_frames.front();
    m_frames.erase(m_frames.begin());
    // The releaser may take other locks (the host's decoder lock): never
    // hold ours while it runs.
    held.unlock();
    m_releaser->releaseQueuedFrame(*first);
    held.lock();
    recycle(first);
}

void DecodedFrameQueue::dropLate(std::unique_lock<std::recursive_mutex>& held, int32_t now)
{
    while (m_frames.size() >= 2 && m_frames[1]->timestamp <= now) {
        releaseFirst(held);
        ++m_dropped;
    }
}

bool DecodedFrameQueue::takeDue(int32_t now, DecodedFrame* out, bool force)
{
    std::unique_lock<std::recursive_mutex> held(m_lock);
    if (m_frames.empty())
        return false;
    if (now != kTakeFirst) {
        dropLate(held, now);
        if (m_frames.empty())
            return false;
        // Due half way between the last delivered frame and this one
        // (rounded toward minus infinity; the sum is formed in 64 bits).
        const int64_t sum = int64_t(m_lastDelivered) + m_frames.front()->timestamp;
        const int64_t dueFrom = sum >= 0 ? sum / 2 : -((-sum + 1) / 2);
        if (now < dueFrom && !force)
            return false;
    }
    DecodedFrame* first = m_frames.front();
    m_frames.erase(m_frames.begin());
    *out = *first;
    m_lastDelivered = first->timestamp;
    recycle(first);
    return true;
}

void DecodedFrameQueue::clear()
{
    std::unique_lock<std::recursive_mutex> held(m_lock);
    m_lastDelivered = 0;
    while (!m_frames.empty())
        releaseFirst(held);
}

bool DecodedFrameQueue::hasFreeRecord() const
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    return !m_free.empty();
}

uint32_t DecodedFrameQueue::queued() const
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    return uint32_t(m_frames.size());
}

int32_t DecodedFrameQueue::droppedCount() const
{
    std::lock_guard<std::recursive_mutex> held(m_lock);
    return m_dropped;
}

}
