// The back buffer of KmxTagQueue: played tags kept and trimmed, the
// in-buffer seek, frame steps and the server's cuts.

#include "media/stream/buffer/KmxTagQueue.h"

#include "media/stream/buffer/MetadataTag.h"
#include "media/stream/tags/KmxTagPayload.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace media::stream {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// 'later' is more than 'window' ms after 'earlier'.
bool olderThanWindow(uint32_t earlier, uint32_t later, uint32_t window) { return later > earlier && later - earlier > window; }

bool isEmptyAudio(const KmxTag& tag) { return isAudioTag(tag) && tag.dataSize() == 0; }

// A copy of 'source' (its whole payload and header) retimed to 'time', that
// remembers the time it was made from.
std::unique_ptr<KmxTag> retimedCopy(const KmxTag& source, uint32_t time)
{
    std::unique_ptr<KmxTag> copy = source.clone();
    copy->sourceTimestamp = source.timestamp();
    copy->setTimestamp(time);
    return copy;
}

}

// ---- Keeping played tags ----

void KmxTagQueue::keepPlayed(const KmxTag& tag)
{
    Guard guard(m_lock);
    const int track = tag.trackIndex();
    // 1. Stream-start and seek marker commands are not media.
    const int command = commandOf(tag);
    if (command == 2 || command == 3)
        return;
    // 2. The copies an in-buffer seek put in the queue.
    const bool rewritten = tag.sourceTimestamp != kNone;
    if (rewritten && tag.sourceTimestamp != tag.timestamp() && (isAvcSequenceHeader(tag) || track == KmxTag::kDataTrack))
        return;
    if (rewritten && isEmptyAudio(tag))
        return;
    TagList& back = m_back[track];
    // 3. Older than what is kept, or kept already.
    if (isDuplicate(tag, back))
        return;
    // 4. Around a seek or step, the tag at the server's cut is its resend,
    // unless a command 1 frame marks a new start there.
    if (m_state.seeking || m_state.stepping) {
        const KmxTag* after = tag.next ? tag.next : m_forward[track].head();
        if (tag.timestamp() == m_truncateTime && command != 1 && !(after && commandOf(*after) == 1))
            return;
    }
    // 5. The copy, at the time the tag had before any rewrite.
    auto copy = std::make_unique<KmxTag>(tag.dataSize());
    copy->setKind(tag.kind());
    (void)copy->resize(tag.dataSize());
    std::memcpy(copy->data(), tag.data(), tag.dataSize());
    copy->setStreamId(tag.streamId());
    copy->setTimestamp(rewritten ? tag.sourceTimestamp : tag.timestamp());
    copy->flags = tag.flags & KmxTag::kCarriedFlags;
    if (tag.savedCompositionTime != kNone)
        setCompositionOffset(*copy, tag.savedCompositionTime);
    if (isDuplicate(*copy, back))
        return;
    const KmxTag* videoTail = m_back[KmxTag::kVideoTrack].tail();
    const bool stale = videoTail && olderThanWindow(videoTail->timestamp(), copy->timestamp(), m_state.backBufferTime);
    KmxTag* kept = copy.get();
    back.pushBack(std::move(copy));
    // 6.
    trimBackBuffer(*kept, stale);
}

void KmxTagQueue::trimBackBuffer(const KmxTag& kept, bool stale)
{
    const uint32_t window = m_state.backBufferTime;
    const uint32_t playhead = m_state.playheadMs();
    const uint32_t reference = playhead == kNone ? kept.timestamp() : std::min(playhead, kept.timestamp());
    TagList& video = m_back[KmxTag::kVideoTrack];

    // Video: cut at the newest keyframe past the window, so the back buffer
    // always starts with a picture that decodes.
    // Deletes the video before 'keep' (null: all of it), saving the newest
    // AVC configuration among what goes.
    const auto dropVideoBefore = [&](const KmxTag* keep) {
        while (video.head() && video.head() != keep) {
            std::unique_ptr<KmxTag> gone = video.popFront();
            if (isAvcSequenceHeader(*gone))
                m_savedSequenceHeader = std::move(gone);
        }
    };
    KmxTag* cut = nullptr;
    if (stale) {
        // Video stopped for longer than the window: none of it is of use
        // (but the tag just kept, when it is video).
        dropVideoBefore(isVideoTag(kept) ? &kept : nullptr);
    } else if (isKeyframe(kept)) {
        KmxTag* lastKey = nullptr;
        for (KmxTag* t = video.head(); t && olderThanWindow(t->timestamp(), reference, window); t = t->next) {
            if (isKeyframe(*t))
                lastKey = t;
        }
        if (lastKey && lastKey != video.head()) {
            cut = lastKey;
            dropVideoBefore(cut);
        }
    }

    // Audio and data follow the video cut; without video they keep the
    // window themselves.
    if (cut) {
        const uint32_t cutTime = cut->timestamp();
        const auto beforeCut = [cutTime](const KmxTag& head) { return head.timestamp() < cutTime; };
        trimAudio(beforeCut);
        trimData(beforeCut);
    } else if (video.empty() && isAudioTag(kept)) {
        // The oldest goes while the one after it is still past the window
        // (of the playhead for audio, of the kept tag itself for data).
        const auto pastWindowOf = [window](uint32_t from) {
            return [from, window](const KmxTag& head) { return head.next && olderThanWindow(head.next->timestamp(), from, window); };
        };
        trimAudio(pastWindowOf(reference));
        trimData(pastWindowOf(kept.timestamp()));
    }
}

template<class Trim>
void KmxTagQueue::trimAudio(Trim trimHead)
{
    TagList& audio = m_back[KmxTag::kAudioTrack];
    std::unique_ptr<KmxTag> header;
    while (audio.head() && trimHead(*audio.head())) {
        std::unique_ptr<KmxTag> gone = audio.popFront();
        if (isAacSequenceHeader(*gone))
            header = std::move(gone);
    }
    keepAacHeaderOf(std::move(header));
}

// The newest AAC configuration trimmed away goes back in front of the
// oldest audio kept, when that is AAC too; else it is deleted.
void KmxTagQueue::keepAacHeaderOf(std::unique_ptr<KmxTag> header)
{
    TagList& audio = m_back[KmxTag::kAudioTrack];
    KmxTag* oldest = audio.head();
    if (!header || !oldest || oldest->codecId() != kSoundFormatAac)
        return;
    header->setTimestamp(oldest->timestamp());
    audio.pushFront(std::move(header));
}

template<class Trim>
void KmxTagQueue::trimData(Trim trimHead)
{
    TagList& data = m_back[KmxTag::kDataTrack];
    while (data.head() && trimHead(*data.head())) {
        std::unique_ptr<KmxTag> gone = data.popFront();
        if (isMetadataTag(*gone))
            m_savedMetadata = std::move(gone);
    }
}

// ---- Seeking in the buffer ----

bool KmxTagQueue::inRange(const TagList& back, const TagList& forward, uint32_t time)
{
    const KmxTag* first = back.head() ? back.head() : forward.head();
    const KmxTag* last = forward.tail() ? forward.tail() : back.tail();
    return first && first->timestamp() <= time && time <= last->timestamp();
}

bool KmxTagQueue::isBuffered(uint32_t time) const
{
    Guard guard(m_lock);
    return inRange(m_back[KmxTag::kVideoTrack], m_forward[KmxTag::kVideoTrack], time)
        || inRange(m_back[KmxTag::kAudioTrack], m_forward[KmxTag::kAudioTrack], time);
}

bool KmxTagQueue::seekInBuffer(uint32_t time)
{
    Guard guard(m_lock);
    // 1.
    if (!isBuffered(time))
        return false;
    // 2. to 5.
    seekVideo(time);
    m_state.streamTime = time / 1000.0;
    seekAudio(time);
    seekData(time);
    return true;
}

void KmxTagQueue::seekVideo(uint32_t time)
{
    TagList& queue = m_forward[KmxTag::kVideoTrack];
    TagList& back = m_back[KmxTag::kVideoTrack];
    queue.prependAll(back);
    KmxTag* key = nullptr;
    KmxTag* header = nullptr;
    KmxTag* stop = queue.head();
    while (stop && compositionTime(*stop) <= time) {
        KmxTag* next = stop->next;
        if (isCommandFrame(*stop)) {
            queue.unlink(stop);   // deleted: commands of the first pass
        } else {
            if (isKeyframe(*stop) && !isAvcConfiguration(*stop))
                key = stop;
            if (isAvcSequenceHeader(*stop))
                header = stop;
        }
        stop = next;
    }
    KmxTag* resume = key ? key : stop;
    if (!resume) {
        queue.moveFrontTo(nullptr, back);
        return;
    }
    KmxTag* first = resume;
    const KmxTag* applies = header ? header : m_savedSequenceHeader.get();
    if (applies && resume->prev == applies) {
        first = resume->prev;
    } else if (applies) {
        std::unique_ptr<KmxTag> copy = retimedCopy(*applies, resume->timestamp());
        setCompositionOffset(*copy, 0);
        first = copy.get();
        queue.insertBefore(resume, std::move(copy));
    }
    queue.moveFrontTo(first, back);
}

// The back buffer goes in front of the forward queue again, and what lies
// before 'time' back behind it; the newest configuration tag before 'time'
// ('fallback' when none) goes on forward as a copy retimed to 'time'.
void KmxTagQueue::resplitAt(int track, uint32_t time, bool (*isConfiguration)(const KmxTag&), const KmxTag* fallback)
{
    TagList& queue = m_forward[track];
    TagList& back = m_back[track];
    queue.prependAll(back);
    const KmxTag* configuration = nullptr;
    KmxTag* at = queue.head();
    for (; at && at->timestamp() < time; at = at->next) {
        if (isConfiguration(*at))
            configuration = at;
    }
    if (!configuration)
        configuration = fallback;
    KmxTag* first = at;
    if (configuration) {
        std::unique_ptr<KmxTag> copy = retimedCopy(*configuration, time);
        first = copy.get();
        queue.insertBefore(at, std::move(copy));
    }
    queue.moveFrontTo(first, back);
}

void KmxTagQueue::seekAudio(uint32_t time)
{
    resplitAt(KmxTag::kAudioTrack, time, isAacSequenceHeader, nullptr);
    if (!m_state.hasAudio)
        return;
    // An end-of-audio marker first: the audio decoder restarts at the target.
    TagList& queue = m_forward[KmxTag::kAudioTrack];
    const KmxTag* any = queue.head() ? queue.head() : m_back[KmxTag::kAudioTrack].head();
    auto marker = std::make_unique<KmxTag>(0);
    marker->setKind(KmxTag::kAudio);
    marker->setTimestamp(time);
    marker->setStreamId(any ? any->streamId() : 0);
    marker->sourceTimestamp = 0;
    queue.pushFront(std::move(marker));
}

void KmxTagQueue::seekData(uint32_t time) { resplitAt(KmxTag::kDataTrack, time, isMetadataTag, m_savedMetadata.get()); }

uint32_t KmxTagQueue::backBufferLength() const
{
    Guard guard(m_lock);
    uint32_t low = kNone, high = 0;
    bool any = false;
    for (int track : { KmxTag::kAudioTrack, KmxTag::kVideoTrack }) {
        const TagList& back = m_back[track];
        if (back.empty())
            continue;
        any = true;
        low = std::min(low, back.head()->timestamp());
        high = std::max(high, back.tail()->timestamp());
    }
    if (!any)
        return 0;
    const uint32_t playhead = m_state.playheadMs();
    const uint32_t end = playhead == kNone || playhead < low ? high : playhead;
    return low == kNone || low == end ? 1 : end - low;
}

size_t KmxTagQueue::maxBackCount() const
{
    Guard guard(m_lock);
    size_t most = 0;
    for (const TagList& back : m_back)
        most = std::max(most, back.count());
    return most;
}

const KmxTag* KmxTagQueue::firstBackTag() const
{
    Guard guard(m_lock);
    return m_state.inBufferSeekInEffect() ? m_back[KmxTag::kVideoTrack].head() : m_back[KmxTag::kAudioTrack].head();
}

// ---- Frame steps ----

// A position in one track's played-then-queued order: the back buffer
// oldest first, then the forward queue.
class KmxTagQueue::StepWalk {
public:
    StepWalk(const TagList& back, const TagList& forward, const KmxTag* at) : m_back(back), m_forward(forward), m_at(at) { }
    const KmxTag& tag() const { return *m_at; }
    bool older()
    {
        if (m_at->prev)
            m_at = m_at->prev;
        else if (!m_inBack && m_back.tail())
            m_at = m_back.tail(), m_inBack = true;
        else
            return false;
        return true;
    }
    bool newer()
    {
        if (m_at->next)
            m_at = m_at->next;
        else if (m_inBack && m_forward.head())
            m_at = m_forward.head(), m_inBack = false;
        else
            return false;
        return true;
    }

private:
    const TagList& m_back;
    const TagList& m_forward;
    const KmxTag* m_at;
    bool m_inBack = true;
};

uint32_t KmxTagQueue::stepTarget(int32_t frames) const
{
    Guard guard(m_lock);
    if (frames == 0)
        return kNone;
    const int track = m_state.hasVideoCodec ? KmxTag::kVideoTrack : KmxTag::kAudioTrack;
    const uint32_t current = m_state.lastFrameShown != kNone ? m_state.lastFrameShown : m_state.streamTimeMs();
    const bool forward = frames > 0;
    // 1. The newest played tag at or before what shows.
    const KmxTag* from = m_back[track].tail();
    while (from && compositionTime(*from) > current)
        from = from->prev;
    if (!from)
        return kNone;
    StepWalk walk(m_back[track], m_forward[track], from);
    // 2. A few tags back against the step: pictures in another composition
    // order than their decoding order.
    for (int i = 0; i < 5 && (forward ? walk.older() : walk.newer()); ++i) { }
    const auto advance = [&] { return forward ? walk.newer() : walk.older(); };
    const auto beyond = [&](const KmxTag& tag) {
        if (isAvcSequenceHeader(tag) || avcPacketType(tag) == kAvcEndOfSequence)
            return false;
        const uint32_t time = compositionTime(tag);
        return forward ? time > current : time < current;
    };
    // 3. Frames far off are counted off in decoding order.
    int64_t remaining = std::llabs(int64_t(frames));
    bool onTag = true;
    while (remaining > 5) {
        if (!onTag)
            return kNone;
        if (beyond(walk.tag()))
            --remaining;
        onTag = advance();
    }
    // 4. The last few in composition order.
    std::array<uint32_t, 10> times {};
    size_t count = 0;
    for (; onTag && count < times.size(); onTag = advance()) {
        if (beyond(walk.tag()))
            times[count++] = compositionTime(walk.tag());
    }
    if (forward)
        std::sort(times.begin(), times.begin() + std::ptrdiff_t(count));
    else
        std::sort(times.begin(), times.begin() + std::ptrdiff_t(count), std::greater<uint32_t>());
    // 5.
    return remaining <= int64_t(count) ? times[size_t(remaining - 1)] : kNone;
}

bool KmxTagQueue::step(int32_t frames, uint32_t* result)
{
    {
        Guard guard(m_lock);
        if (m_state.progressive || !m_state.serverInBufferSeek || m_bufferTime == 0 || m_state.stepping || m_state.seeking)
            return false;
        if (frames < 0 && int64_t(maxBackCount()) < std::llabs(int64_t(frames)))
            return false;
    }
    // The feeder takes this lock: it is stopped without it held.
    m_host.stopFeeder();
    bool stepped = false;
    const uint32_t target = stepTarget(frames);
    if (target != kNone) {
        m_state.seekTarget = target;
        if (result)
            *result = target;
        if (seekInBuffer(target)) {
            m_host.resetDecoderOutput(target);
            Guard guard(m_lock);
            m_state.requestClockResync(target);
            m_state.seeking = m_state.stepping = true;
            markStepNotify();
            stepped = true;
        }
    }
    m_host.startFeeder();
    return stepped;
}

// ---- The server's cuts ----

void KmxTagQueue::truncateAt(uint32_t time, bool endSequence)
{
    Guard guard(m_lock);
    m_state.switchPoint = kNone;
    if (m_state.progressive || m_bufferTime == 0)
        return;
    for (TagList& queue : m_forward) {
        KmxTag* at = queue.head();
        while (at && at->timestamp() < time)
            at = at->next;
        queue.eraseFrom(at);
    }
    m_dropAudioBefore = true;
    const KmxTag* tail = m_forward[KmxTag::kVideoTrack].tail();
    if (!endSequence || !tail || tail->codecId() != kCodecAvc)
        return;
    std::unique_ptr<KmxTag> end = makeAvcEndOfSequence(time, tail->streamId());
    end->flags |= KmxTag::kEngineEndOfSequence;
    m_forward[KmxTag::kVideoTrack].pushBack(std::move(end));
    m_lastVideoTime = kNone;
}

}
