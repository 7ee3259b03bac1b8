/*
 * Holds tags in one list per track between push and the engine's calls of nextMessage. push
 * compares the queued time span with the buffer time and drops media before it adds the new tag;
 * pull stamps the stream id as a tag leaves. Both only mark when a full or empty state arose, and
 * postPending later turns the marks into status events.
 */
#include "media/stream/publish/PublishQueue.h"

#include "media/stream/tags/KmxTagPayload.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"

#include <algorithm>

namespace media::stream {

namespace {

constexpr int kFrameDisposable = 3;

}

PublishQueue::PublishQueue(Host& host) : m_host(host), m_lastNotifyAt(host.nowMillis()) {}

// The records point back to this queue, so they are closed before the lists go.
PublishQueue::~PublishQueue()
{
    unregister();
    m_audio.clear();
    m_video.clear();
}

// Runs without the queue's lock: the writer takes that lock inside the engine's, and holding it
// around engine calls would reverse the order.
void PublishQueue::unregister()
{
    if (m_engine) {
        for (qnet::RtmpChunkStream*& record : m_records) {
            m_engine->closeChunkStream(record);
            record = nullptr;
        }
    }
    m_engine = nullptr;
}

// A record is released to the engine only once accepted; a refused one is deleted here. If video
// is refused, audio is closed again. m_engine is set last, so unregister finds either both records
// or none.
bool PublishQueue::registerWith(qnet::RtmpProtocolEngine& engine)
{
    if (m_engine)
        return false;
    auto audio = std::make_unique<qnet::RtmpChunkStream>(this);
    auto video = std::make_unique<qnet::RtmpChunkStream>(this);
    if (!engine.addChunkStream(audio.get(), kAudioWeight, KmxTag::kAudioTrack))
        return false;
    m_records[0] = audio.release();
    if (!engine.addChunkStream(video.get(), kVideoWeight, KmxTag::kVideoTrack)) {
        engine.closeChunkStream(m_records[0]);
        m_records[0] = nullptr;
        return false;
    }
    m_records[1] = video.release();
    m_engine = &engine;
    return true;
}

// Ownership of the returned tag passes to the caller.
KmxTag* PublishQueue::nextMessage(uint32_t ownerTag, uint32_t& messageStreamId, uint32_t& timestamp)
{
    std::unique_ptr<KmxTag> tag = pull(ownerTag == uint32_t(KmxTag::kAudioTrack) ? KmxTag::kAudioTrack : KmxTag::kVideoTrack);
    if (!tag)
        return nullptr;
    messageStreamId = tag->streamId();
    timestamp = tag->timestamp();
    return tag.release();
}

void PublishQueue::setBufferTime(uint32_t ms)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_bufferTime = ms == 0 ? 0 : std::max(ms, kMinBufferTime);
}

uint32_t PublishQueue::bufferTime() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_bufferTime;
}

void PublishQueue::setStreamId(uint32_t id)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_streamId = id;
}

void PublishQueue::push(std::unique_ptr<KmxTag> tag)
{
    if (!tag)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_bufferTime == 0 || m_streamId == 0)
        return;
    const uint32_t span = spanLocked();
    bool refuseDisposable = false;
    // The span is taken before the new tag counts. With a buffer time of 1000, a span above 1000
    // refuses disposable frames, above 1500 clears video, and above 2000 clears audio too. Once
    // video is cleared, later inter frames lack the pictures they build on, hence the wait for a
    // key frame.
    if (span > 2 * m_bufferTime) {
        m_audio.clear();
        m_video.clear();
        m_waitForKeyframe = true;
        m_fullRaisedAt = m_host.nowMillis();
    } else if (span > m_bufferTime + m_bufferTime / 2) {
        m_video.clear();
        m_waitForKeyframe = true;
        m_fullRaisedAt = m_host.nowMillis();
    } else if (span > m_bufferTime) {
        m_fullRaisedAt = m_host.nowMillis();
        refuseDisposable = true;
    }
    const bool video = isVideoTag(*tag);
    if (video) {
        const int type = frameType(*tag);
        if (type == kFrameDisposable && refuseDisposable)
            return;
        if (m_waitForKeyframe) {
            if (type != kFrameKey)
                return;
            m_waitForKeyframe = false;
        }
    }
    listOf(video ? KmxTag::kVideoTrack : KmxTag::kAudioTrack).pushBack(std::move(tag));
    // Called with the lock held, so the host must not wait here for a thread that needs the queue.
    m_host.wakeWriter();
}

std::unique_ptr<KmxTag> PublishQueue::pull(int track)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_bufferTime == 0 || m_streamId == 0)
        return nullptr;
    std::unique_ptr<KmxTag> tag = listOf(track).popFront();
    if (!tag)
        return nullptr;
    tag->setStreamId(m_streamId);
    // Marked only by the pull that takes the last tag; a pull that finds nothing marks nothing.
    if (m_audio.empty() && m_video.empty())
        m_emptyRaisedAt = m_host.nowMillis();
    return tag;
}

void PublishQueue::reset()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_emptyRaisedAt = m_fullRaisedAt = kNotPending;
    m_waitForKeyframe = true;
    m_audio.clear();
    m_video.clear();
}

// The caller holds the lock. Audio from 1000 to 1400 and video from 1200 to 1700 give 700; the
// ends stand for the whole list only while its timestamps rise.
uint32_t PublishQueue::spanLocked() const
{
    bool any = false;
    uint32_t first = 0, last = 0;
    for (const TagList* list : { &m_audio, &m_video }) {
        if (list->empty())
            continue;
        first = any ? std::min(first, list->head()->timestamp()) : list->head()->timestamp();
        last = any ? std::max(last, list->tail()->timestamp()) : list->tail()->timestamp();
        any = true;
    }
    if (!any)
        return 0;
    return last > first ? last - first : 1;
}

uint32_t PublishQueue::span() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return spanLocked();
}

uint32_t PublishQueue::trackBytes(int track) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return uint32_t(tagListBytes(listOf(track)));
}

uint32_t PublishQueue::trackSpan(int track) const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return tagListSpan(listOf(track));
}

bool PublishQueue::waitingForKeyframe() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_waitForKeyframe;
}

void PublishQueue::postPending(const StatusPost& post)
{
    const uint32_t now = m_host.nowMillis();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (now - kPostInterval < m_lastNotifyAt)
        return;
    m_lastNotifyAt = now;
    auto postEmpty = [&] {
        if (m_emptyRaisedAt != kNotPending) {
            // Cleared before the call, so that a mark set again from within the callback survives
            // for a later run.
            m_emptyRaisedAt = kNotPending;
            post("NetStream.Buffer.Empty", "status");
        }
    };
    auto postFull = [&] {
        if (m_fullRaisedAt != kNotPending) {
            m_fullRaisedAt = kNotPending;
            post("NetStream.Buffer.Full", "status");
        }
    };
    // The older mark is posted first: empty at 2000 and full at 2400 post Empty, then Full.
    // kNotPending is the largest value, so an unset mark sorts last.
    if (m_emptyRaisedAt < m_fullRaisedAt) {
        postEmpty();
        postFull();
    } else {
        postFull();
        postEmpty();
    }
}

}
