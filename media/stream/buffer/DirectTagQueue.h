#pragma once
// The unbuffered queue of a stream whose buffer time is 0 on a live
// connection: tags go straight from their producer to the feeder, one list
// per track (data messages on the data track), nothing waits for a buffer
// to fill. A tag older than the tail of its track means the source started
// again: that track is emptied first. The video track skips disposable
// inter frames when later frames are due as well.
//
// Producers push on their threads, the feeder pops; every call takes the
// queue's lock (recursive: the owner holds it around moves between this
// queue and the tag queue).

#include "media/stream/tags/TagList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace media::stream {

class DirectTagQueue {
public:
    static constexpr uint32_t kEverything = 0xFFFFFFFF;
    // The frame type of a disposable inter frame.
    static constexpr int kDisposableFrame = 3;

    // A video tag of a disposable inter frame.
    static bool isDisposable(const KmxTag& tag);

    std::recursive_mutex& lock() const { return m_lock; }

    // Appends 'tag' to its track at player time 'nowMs'.
    void push(std::unique_ptr<KmxTag> tag, int64_t nowMs);
    // The head of 'track' when it is stamped at or before 'until'. On the
    // video track disposable frames are passed over while a later head is
    // due too (deleted); one that is the last due is returned itself.
    std::unique_ptr<KmxTag> pop(int track, uint32_t until);
    const KmxTag* head(int track) const;
    // Deletes every tag; nothing counts as pushed.
    void clear();

    bool empty() const;
    size_t count(int track) const;
    // The largest tail time minus the smallest head time over the tracks
    // (1 when they are equal, 0 when every track is empty).
    uint32_t span() const;
    // A track's tail minus head time: 1 when equal or the head has no
    // time, 0 when empty.
    uint32_t trackSpan(int track) const;
    uint64_t trackBytes(int track) const;
    // 0 when nothing was pushed since the last clear.
    int64_t msSinceLastPush(int64_t nowMs) const;
    // The stream plays from this queue (direct mode); under the lock.
    bool directMode() const { return m_directMode; }
    void setDirectMode(bool on) { m_directMode = on; }

private:
    mutable std::recursive_mutex m_lock;
    std::array<TagList, KmxTag::kTrackCount> m_tracks;
    int64_t m_lastPushAt = 0;
    bool m_pushed = false;
    bool m_directMode = false;
};

}
