/*
 * Hands out tags by due time, with no test of how much is queued. push empties a track whose
 * source has restarted, so times never run backwards inside a track, and pop and span rely on that
 * by looking only at list ends. The methods that touch the tracks lock for themselves; a caller
 * that needs two calls to agree holds lock() around both, which the recursive mutex permits.
 */
#include "media/stream/buffer/DirectTagQueue.h"

#include "media/stream/tags/KmxTagPayload.h"

#include <algorithm>

namespace media::stream {

using Guard = std::lock_guard<std::recursive_mutex>;

bool DirectTagQueue::isDisposable(const KmxTag& tag) { return frameType(tag) == kDisposableFrame; }

void DirectTagQueue::push(std::unique_ptr<KmxTag> tag, int64_t nowMs)
{
    if (!tag)
        return;
    Guard guard(m_lock);
    m_lastPushAt = nowMs;
    m_pushed = true;
    tag->next = tag->prev = nullptr;
    TagList& track = m_tracks[size_t(tag->trackIndex())];
    // An older tag than the track's newest: its source restarted.
    if (track.tail() && tag->timestamp() < track.tail()->timestamp())
        track.clear();
    track.pushBack(std::move(tag));
}

std::unique_ptr<KmxTag> DirectTagQueue::pop(int track, uint32_t until)
{
    Guard guard(m_lock);
    TagList& list = m_tracks[size_t(track)];
    const auto due = [until](const KmxTag* tag) { return tag && (until == kEverything || tag->timestamp() <= until); };
    if (!due(list.head()))
        return nullptr;
    if (track != KmxTag::kVideoTrack)
        return list.popFront();
    for (;;) {
        // The list cannot be empty here, because its head was found due just before. With
        // disposable frames at 10 and 20, a keyframe at 30 and 'until' 25, the frame at 10 is
        // deleted and the one at 20 returned, since 30 is not due yet.
        std::unique_ptr<KmxTag> tag = list.popFront();
        if (!isDisposable(*tag) || !due(list.head()))
            return tag;
    }
}

const KmxTag* DirectTagQueue::head(int track) const
{
    Guard guard(m_lock);
    return m_tracks[size_t(track)].head();
}

void DirectTagQueue::clear()
{
    Guard guard(m_lock);
    for (TagList& list : m_tracks)
        list.clear();
    m_lastPushAt = 0;
    m_pushed = false;
}

bool DirectTagQueue::empty() const
{
    Guard guard(m_lock);
    return std::all_of(m_tracks.begin(), m_tracks.end(), [](const TagList& list) { return list.empty(); });
}

size_t DirectTagQueue::count(int track) const
{
    Guard guard(m_lock);
    return m_tracks[size_t(track)].count();
}

uint32_t DirectTagQueue::span() const
{
    Guard guard(m_lock);
    bool any = false;
    uint32_t first = 0, last = 0;
    for (const TagList& list : m_tracks) {
        if (list.empty())
            continue;
        // The first track with tags seeds both ends; otherwise the initial 0 would win the
        // minimum.
        first = any ? std::min(first, list.head()->timestamp()) : list.head()->timestamp();
        last = any ? std::max(last, list.tail()->timestamp()) : list.tail()->timestamp();
        any = true;
    }
    if (!any)
        return 0;
    return last > first ? last - first : 1;
}

uint32_t DirectTagQueue::trackSpan(int track) const
{
    Guard guard(m_lock);
    return tagListSpan(m_tracks[size_t(track)]);
}

uint64_t DirectTagQueue::trackBytes(int track) const
{
    Guard guard(m_lock);
    return tagListBytes(m_tracks[size_t(track)]);
}

int64_t DirectTagQueue::msSinceLastPush(int64_t nowMs) const
{
    Guard guard(m_lock);
    // The flag, not the time, tells whether anything was pushed, since 0 is a valid player time.
    return m_pushed ? nowMs - m_lastPushAt : 0;
}

}
