#pragma once
// The pictures a decoder host's video thread has decoded and the player has
// not yet taken, in ascending time, with the rule that says when the first
// one is due and the dropping of frames whose successor is already due.
//
// Records are made at construction and recycled through a free list: no
// allocation while media flows. Frames handed back to their releaser are
// released outside the queue's lock.

#include "media/stream/decode/MediaFormat.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace media::stream {

// Gives a queued frame's resources back (the host: to the decoder that made it).
class FrameReleaser {
public:
    virtual ~FrameReleaser() = default;
    virtual void releaseQueuedFrame(DecodedFrame& frame) = 0;
};

class DecodedFrameQueue {
public:
    static constexpr int32_t kTakeFirst = 0x7FFFFFFF;

    // 'capacity' records; none without a releaser.
    DecodedFrameQueue(FrameReleaser* releaser, uint32_t capacity);
    // Every queued frame is handed to the releaser first.
    ~DecodedFrameQueue();
    DecodedFrameQueue(const DecodedFrameQueue&) = delete;
    DecodedFrameQueue& operator=(const DecodedFrameQueue&) = delete;

    // Queues 'frame' at its time, first dropping every queued frame at or
    // after that time. False when the queue is full (no free record; the
    // frame stays the caller's).
    bool insert(const DecodedFrame& frame, int32_t now);
    // Copies out the first frame when it is due at 'now' (or 'force', or
    // now is kTakeFirst); true when one was.
    bool takeDue(int32_t now, DecodedFrame* out, bool force = false);
    // Releases every queued frame; the last delivered time goes back to 0.
    void clear();

    bool hasFreeRecord() const;
    uint32_t queued() const;
    int32_t droppedCount() const;

private:
    // Drops every first frame whose successor is due; the lock is held.
    void dropLate(std::unique_lock<std::recursive_mutex>& held, int32_t now);
    void recycle(DecodedFrame* record);
    // Removes the first frame and hands it to the releaser outside the lock.
    void releaseFirst(std::unique_lock<std::recursive_mutex>& held);

    std::vector<DecodedFrame*> m_frames;
    std::vector<DecodedFrame*> m_free;
    mutable std::recursive_mutex m_lock;
    FrameReleaser* m_releaser;
    int32_t m_lastDelivered = 0;
    int32_t m_dropped = 0;
};

}
