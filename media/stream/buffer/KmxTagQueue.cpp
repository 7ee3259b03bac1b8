/*
 * Filters the tags producers offer, queues them per track and decides when enough is queued to
 * play. A tag runs from receiveTag through intake onto a forward list; checkBufferFull then
 * measures the span and may end buffering, and takeForDecoder removes the earliest head.
 * Notifications are only noted in flags and times until takePending hands them out together.
 * Delivered times, seek and pause state are shared through StreamPlayState. Locking methods may
 * call each other because the mutex is recursive, while bufferLength, trackLength, trackBytes and
 * newestQueuedTime leave locking to their caller.
 */
#include "media/stream/buffer/KmxTagQueue.h"

#include "media/stream/tags/KmxTagPayload.h"

#include <algorithm>
#include <utility>

namespace media::stream {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

bool isEmptyAudio(const KmxTag& tag) { return isAudioTag(tag) && tag.dataSize() == 0; }

}

// The sound format is the high four bits of the byte: 0xAF is format 10 and passes, while 0x90 to
// 0x9F (format 9) and everything from 0xC0 up are refused.
bool isDecodableSoundByte(uint8_t first) { return first <= 0x8F || (first >= 0xA0 && first <= 0xBF); }

// Both arguments are kept by reference and must outlive the queue.
KmxTagQueue::KmxTagQueue(StreamPlayState& state, StreamPlayHost& host) : m_state(state), m_host(host)
{
    m_state.stopAudioClock();
}

KmxTagQueue::~KmxTagQueue() = default;

// ---- Intake ----

bool KmxTagQueue::accepts(const KmxTag& tag, bool force) const
{
    if (force)
        return true;
    // The buffer time starts at 0, so until setBufferTime is called only forced tags get in.
    if (m_bufferTime == 0)
        return false;
    if (!m_state.pausedRetainingBuffer)
        return true;
    // Paused with the buffer kept: only the frame the pause showed comes in
    // again (the server resends it).
    return !m_state.progressive && m_lastVideoTime != kNone && tag.timestamp() == m_lastVideoTime;
}

bool KmxTagQueue::isDuplicate(const KmxTag& tag, const TagList& list) const
{
    // Lists run oldest first, so comparing with the tail is enough. A tag with the tail's own time
    // still passes unless it is the same message.
    const KmxTag* tail = list.tail();
    return tail && (tag.timestamp() < tail->timestamp() || tag.sameMessage(*tail));
}

// Has a side effect: the first keyframe with a payload ends the wait that reset began. Until then
// empty video tags and command frames pass, and other frames are refused.
bool KmxTagQueue::passesKindRules(const KmxTag& tag)
{
    if (isAudioTag(tag)) {
        if (m_state.audioOutputFailed)
            return false;
        return tag.dataSize() == 0 || isDecodableSoundByte(tag.data()[0]);
    }
    if (isVideoTag(tag)) {
        if (tag.dataSize() == 0 || !m_waitForKeyframe)
            return true;
        if (isKeyframe(tag)) {
            m_waitForKeyframe = false;
            return true;
        }
        return frameType(tag) == kFrameCommand;
    }
    return true;
}

void KmxTagQueue::intake(std::unique_ptr<KmxTag> tag, bool force)
{
    Guard guard(m_lock);
    tag->next = tag->prev = nullptr;
    // 1. Acceptance.
    if (!accepts(*tag, force))
        return;
    const uint32_t time = tag->timestamp();
    // 2. After a truncation, audio the decoder already has is dropped (but
    // an AAC configuration) until the first tag at or after it.
    if (m_dropAudioBefore && isAudioTag(*tag)) {
        // With audio delivered up to 5000, a tag at 4900 is dropped, and one at 5000 ends the
        // dropping for all that follow.
        if (time < m_state.deliveredAudioTime) {
            if (!isAacSequenceHeader(*tag))
                return;
        } else {
            m_dropAudioBefore = false;
        }
    }
    TagList& queue = m_forward[tag->trackIndex()];
    // 3. What the server resends around an in-buffer seek.
    if (m_state.inBufferSeekInEffect() && isDuplicate(*tag, queue))
        return;
    // 4. The times taken in.
    if (!force && !m_state.progressive) {
        // Noted before the per-kind rules, so a frame refused while waiting for a keyframe still
        // moves these times. Audio and data move the taken time only as long as no video time is
        // known.
        if (isVideoTag(*tag) && !isTimestampOneCommand(*tag)) {
            m_lastTakenTime = time;
            m_lastVideoTime = time;
        } else if (!isVideoTag(*tag) && m_lastVideoTime == kNone) {
            m_lastTakenTime = time;
        }
    }
    // 5. Per kind.
    if (!passesKindRules(*tag))
        return;
    // 6. Queued.
    KmxTag* kept = tag.get();
    queue.pushBack(std::move(tag));
    // Runs after the push so that the new tag counts in the length. The raw pointer stays valid
    // because the lock is still held and no other thread can pop the tag.
    checkBufferFull(*kept);
}

bool KmxTagQueue::appendData(std::unique_ptr<KmxTag> tag)
{
    if (tag->kind() != KmxTag::kData)
        return false;   // deleted here: only AMF0 data is dispatched from the queue
    Guard guard(m_lock);
    tag->next = tag->prev = nullptr;
    // Data skips the fullness check, so it does not end buffering by itself, although bufferLength
    // does count the data track.
    m_forward[KmxTag::kDataTrack].pushBack(std::move(tag));
    return true;
}

void KmxTagQueue::receiveTag(std::unique_ptr<KmxTag> tag, bool signal)
{
    intake(std::move(tag), false);
    // The feeder is woken even when the tag was refused, and after intake has given up its own
    // hold on the lock.
    if (signal)
        m_host.wakeFeeder();
}

bool KmxTagQueue::receiveData(std::unique_ptr<KmxTag> tag, bool signal)
{
    const bool kept = appendData(std::move(tag));
    if (signal)
        m_host.wakeFeeder();
    return kept;
}

// ---- Taking ----

std::unique_ptr<KmxTag> KmxTagQueue::popNextLocked(int track)
{
    Guard guard(m_lock);
    return popNext(track);
}

int KmxTagQueue::trimVideoToKeyframe(bool toAudio)
{
    Guard guard(m_lock);
    TagList& video = m_forward[KmxTag::kVideoTrack];
    int deleted = 0;
    // Without any keyframe the whole video track goes, and the head tests below then find nothing
    // to retime.
    while (video.head() && !isKeyframe(*video.head())) {
        video.popFront();
        ++deleted;
    }
    const KmxTag* audio = m_forward[KmxTag::kAudioTrack].head();
    if (toAudio && audio && video.head())
        video.head()->setTimestamp(audio->timestamp());
    return deleted;
}

int KmxTagQueue::earliestTrack() const
{
    Guard guard(m_lock);
    int earliest = -1;
    for (int track = 0; track < KmxTag::kTrackCount; ++track) {
        const KmxTag* head = m_forward[track].head();
        // Strictly earlier, so on equal times the lower track index wins.
        if (head && (earliest < 0 || head->timestamp() < m_forward[earliest].head()->timestamp()))
            earliest = track;
    }
    return earliest;
}

std::unique_ptr<KmxTag> KmxTagQueue::takeForDecoder()
{
    Guard guard(m_lock);
    const int earliest = earliestTrack();
    if (earliest < 0)
        return nullptr;
    std::unique_ptr<KmxTag> tag = popNext(earliest);
    if (earliest == KmxTag::kAudioTrack) {
        m_state.deliveredAudioTime = tag->timestamp();
        m_state.hasAudio = true;
    } else if (earliest == KmxTag::kVideoTrack) {
        m_state.deliveredVideoTime = tag->timestamp();
        // An empty tag or a command frame does not prove there is a picture. stepTarget picks the
        // video track by this flag.
        if (tag->dataSize() > 0 && frameType(*tag) != kFrameCommand)
            m_state.hasVideoCodec = true;
    }
    // Done after the pop, so the forward head that keepPlayed looks at is the tag following this
    // one.
    if (m_state.inBufferSeekInEffect())
        keepPlayed(*tag);
    return tag;
}

// ---- Lengths ----

uint32_t KmxTagQueue::bufferLength(bool relativeToPlayhead) const
{
    // 1. The queued span.
    uint32_t low = kNone, high = 0;
    bool any = false;
    for (const TagList& queue : m_forward) {
        if (queue.empty())
            continue;
        any = true;
        low = std::min(low, queue.head()->timestamp());
        high = std::max(high, queue.tail()->timestamp());
    }
    // 2. The whole queue.
    if (!relativeToPlayhead || m_endOfInput || m_state.endOfData) {
        if (!any)
            return 0;
        return high == low ? 1 : high - low;
    }
    // 3. From the playhead to the newest queued or delivered tag.
    const uint32_t delivered = std::max(m_state.deliveredAudioTime, m_state.deliveredVideoTime);
    // With tags queued from 1000 to 3400, playhead 900 and delivered 1100, the length is 3400 -
    // 900 = 2500. With nothing queued it is 1100 - 900 = 200: media handed to the decoder but not
    // yet played.
    low = std::min(low, m_state.playheadMs());
    uint32_t end;
    if (any && high >= delivered)
        end = high;
    else if (!any && low >= delivered)
        return 0;
    else
        end = delivered;
    if (end < low)
        return 0;
    if (end == low || low == kNone)
        return 1;
    return end - low;
}

uint32_t KmxTagQueue::bufferLengthLocked(bool relativeToPlayhead)
{
    Guard guard(m_lock);
    return bufferLength(relativeToPlayhead);
}

uint32_t KmxTagQueue::trackLength(int track) const
{
    const TagList& queue = m_forward[track];
    if (queue.empty())
        return 0;
    const KmxTag* head = queue.head();
    // Such a command's time is no media time and would stretch the span: with one at 1 and frames
    // from 5000 to 5400 the result is 400, not 5399.
    if (track == KmxTag::kVideoTrack && isTimestampOneCommand(*head)) {
        head = head->next;
        if (!head)
            return 1;
    }
    const uint32_t span = queue.tail()->timestamp() - head->timestamp();
    return span == 0 ? 1 : span;
}

uint64_t KmxTagQueue::trackBytes(int track) const
{
    uint64_t bytes = 0;
    for (const KmxTag* tag = m_forward[track].head(); tag; tag = tag->next)
        bytes += tag->dataSize();
    return bytes;
}

// The data track is left out; 0 when neither audio nor video is queued.
uint32_t KmxTagQueue::newestQueuedTime() const
{
    const KmxTag* audio = m_forward[KmxTag::kAudioTrack].tail();
    const KmxTag* video = m_forward[KmxTag::kVideoTrack].tail();
    return std::max(audio ? audio->timestamp() : 0, video ? video->timestamp() : 0);
}

// ---- Buffering ----

bool KmxTagQueue::isBufferFull(const KmxTag& tag) const
{
    if (!m_buffering)
        return false;
    // Nothing more will come to fill the buffer, so any length is enough.
    if (m_endOfInput)
        return true;
    const uint32_t length = bufferLength(true);
    if (length >= m_bufferTime)
        return true;
    // A live stream whose audio ended will not fill any further.
    return isEmptyAudio(tag) && length >= kLiveAudioEndLength && !m_recorded;
}

void KmxTagQueue::checkBufferFull(const KmxTag& tag)
{
    Guard guard(m_lock);
    if (!isBufferFull(tag))
        return;
    // isBufferFull now answers false until startBuffering or reset sets this again, so one
    // buffering period raises one full notice.
    m_buffering = false;
    m_fullRaisedAt = m_host.playerTime();
    m_host.resumeStreamChannels();
}

void KmxTagQueue::startBuffering()
{
    Guard guard(m_lock);
    // 1. A buffer time of 0 stays 0.
    if (m_buffering || m_state.zeroBuffer || m_bufferTime == 0)
        return;
    // 2. Each underrun asks for more buffer.
    ++m_state.underrunCount;
    const uint32_t figure = m_state.underrunCount == 1 ? StreamPlayState::kFirstUnderrunBufferTime
                                                       : StreamPlayState::kLaterUnderrunBufferTime;
    m_state.recordedBufferTime = figure;
    // The buffer time is only ever raised here; a larger one already in force stays, though the
    // recorded figure is replaced either way.
    if (figure > m_state.bufferTime) {
        m_state.bufferTime = figure;
        setBufferTime(figure);
        m_host.bufferTimeChanged(figure);
    }
    // 3. Buffer.Empty only after a Buffer.Full.
    if (m_fullPosted)
        m_emptyRaisedAt = m_host.playerTime();
    // 4. Without audio the clock stops where the stream stands.
    if (!m_state.hasAudio) {
        m_state.stopAudioClock();
        m_state.requestClockResync(m_state.streamTimeMs());
    }
    // 5.
    m_buffering = true;
}

void KmxTagQueue::setBufferTime(uint32_t ms)
{
    Guard guard(m_lock);
    m_bufferTime = ms;
}

void KmxTagQueue::markEndOfInput()
{
    Guard guard(m_lock);
    // Only the first mark asks for a flush; repeated ones do nothing until clearEndOfInput or
    // reset reopens the input.
    if (!m_endOfInput)
        m_flushPending = true;
    m_endOfInput = true;
}

void KmxTagQueue::clearEndOfInput()
{
    Guard guard(m_lock);
    m_endOfInput = false;
}

void KmxTagQueue::setRecorded(bool recorded)
{
    Guard guard(m_lock);
    m_recorded = recorded;
}

void KmxTagQueue::reset(bool flag, bool keepQueues)
{
    Guard guard(m_lock);
    // Cleared on both paths: startBuffering raises no empty notice until takePending has handed
    // out a new full one.
    m_fullPosted = false;
    m_dropAudioBefore = false;
    m_state.stopAudioClock();
    if (keepQueues) {
        if (flag) {
            m_flushPending = true;
            return;
        }
        // Buffering had already ended, so no later tag would raise the full notice; it is raised
        // again here unless playback is paused.
        if (!m_buffering) {
            m_emptyRaisedAt = kNone;
            if (!m_state.paused)
                m_fullRaisedAt = m_host.playerTime();
        }
        if (m_state.inBufferSeekInEffect() && m_state.paused)
            m_flushPending = true;
        return;
    }
    m_lastVideoTime = kNone;
    m_waitForKeyframe = true;
    m_state.pausedRetainingBuffer = flag;
    m_emptyRaisedAt = m_fullRaisedAt = kNone;
    m_buffering = true;
    m_endOfInput = false;
    m_flushPending = false;
    m_state.clockResyncPending = true;
    for (int track = 0; track < KmxTag::kTrackCount; ++track) {
        TagList& queue = m_forward[track];
        // Popped one by one rather than cleared, because for content versions below 15 each AVC
        // configuration is handed over to the host. The other tags are deleted as the loop goes.
        while (std::unique_ptr<KmxTag> tag = queue.popFront()) {
            if (track == KmxTag::kVideoTrack && m_state.contentVersion < 15 && isAvcSequenceHeader(*tag))
                m_host.adoptVideoConfiguration(std::move(tag));
        }
        m_back[track].clear();
    }
    // The saved tags belong to the media just discarded; an in-buffer seek would otherwise fall
    // back on them.
    m_savedSequenceHeader.reset();
    m_savedMetadata.reset();
}

// ---- Pending notifications ----

void KmxTagQueue::markPauseNotify()
{
    Guard guard(m_lock);
    m_pauseNotify = true;
}

void KmxTagQueue::markUnpauseNotify()
{
    Guard guard(m_lock);
    m_unpauseNotify = true;
    m_startNotify = true;
}

void KmxTagQueue::markSeekNotify(uint32_t time)
{
    Guard guard(m_lock);
    m_seekNotify = true;
    m_startNotify = true;
    m_seekNotifyTime = time;
}

void KmxTagQueue::markStepNotify()
{
    Guard guard(m_lock);
    m_stepNotify = true;
    m_startNotify = true;
}

void KmxTagQueue::setStopFollowsStart(bool stop)
{
    Guard guard(m_lock);
    // This is a lasting setting, not a one-time mark: takePending reads it without clearing it, so
    // every start taken meanwhile carries a stop.
    m_stopFollowsStart = stop;
}

bool KmxTagQueue::takePending(uint32_t now, PendingNotices& out)
{
    Guard guard(m_lock);
    // After a run at 1000, a call at 1099 is refused and one at 1100 goes through. A refused call
    // leaves all marks pending for the next.
    if (now - 100 < m_lastNotifyAt)
        return false;
    m_lastNotifyAt = now;
    out = PendingNotices();
    out.pause = std::exchange(m_pauseNotify, false);
    out.unpause = std::exchange(m_unpauseNotify, false);
    out.seek = std::exchange(m_seekNotify, false);
    out.seekTime = m_seekNotifyTime;
    out.step = std::exchange(m_stepNotify, false);
    out.start = std::exchange(m_startNotify, false);
    out.stop = out.start && m_stopFollowsStart;
    // Only the latest time of each kind is kept, so several underruns between two runs give one
    // empty notice.
    const uint32_t emptyAt = std::exchange(m_emptyRaisedAt, kNone);
    const uint32_t fullAt = std::exchange(m_fullRaisedAt, kNone);
    out.empty = emptyAt != kNone;
    out.full = fullAt != kNone;
    if (out.full)
        m_fullPosted = true;
    // Empty at 2000 and full at 2300 gives true: the underrun came first and the buffer has filled
    // again since.
    out.emptyFirst = emptyAt < fullAt;
    // The exchange must stay on the left of ||: behind out.stop it would be skipped when a stop is
    // due, and the flush would be posted a second time in the next run.
    out.flush = std::exchange(m_flushPending, false) || out.stop;
    return true;
}

}
