// A group handle's multicast streams: publishing one by name, playing a
// name, the stream parameters and the statistics of the stream in use.

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/engine/NetStreamMulticastInfo.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/engine/StreamServerBinding.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include <algorithm>

// Runs the multicast side of a handle, which holds at most one stream: one it publishes or one it
// plays, since publish and play each drop both before they begin. A playing handle waits by name
// in the group's RtmfpGroupStreams until attach accepts a stream; deliverStream then passes
// messages to the listener and restarts a quiet timer. When that timer fires the handle waits
// again but keeps its stream, so it can be attached and waiting at once. Each stream held is a
// counted reference, released when it is dropped. The parameter setters and the statistics work on
// the published stream first, else the attached one.
MulticastSwarm* RtmfpGroupHandle::streamInUse() const
{
    return m_publishedStream ? static_cast<MulticastSwarm*>(m_publishedStream) : m_attachedStream;
}

// The old stream or play is dropped before the checks, so a refused publish still leaves the
// handle with neither.
bool RtmfpGroupHandle::publish(const std::string& name)
{
    unpublish();
    play(nullptr);
    if (!(m_flags & kMayPublish) || !isOpen() || name.empty() || !core())
        return false;
    GroupMediaPublisher* stream = core()->createPublisherSwarm(GroupBytes(name.begin(), name.end()));
    if (!stream)
        return false;
    // The core's reference is the handle's.
    m_publishedStream = stream;
    if (m_hasPublishAuthorization)
        stream->addAuthorization(m_publishAuthorization);
    stream->setIdleTimeout(kPublishedIdleTimeout);
    stream->setHeartbeat(kPublishedKeepalive, true);
    applyParameters(stream);
    // Activation comes last, when the authorization, timeouts and parameters are already set on
    // the stream.
    stream->activate();
    return true;
}

void RtmfpGroupHandle::unpublish()
{
    if (!m_publishedStream)
        return;
    GroupMediaPublisher* stream = m_publishedStream;
    // Cleared before finish() so that the handle no longer shows this stream as its own while it
    // ends; the local pointer keeps the reference until the release.
    m_publishedStream = nullptr;
    // The end fragment goes; the core keeps relaying until the stream idles.
    stream->finish();
    stream->release();
}

// Starts from nothing on each call, even for the name already played. The result reflects whether
// the group has multicast and the handle is open, so a null name can return true as well.
bool RtmfpGroupHandle::play(const char* name)
{
    unpublish();
    rtmfpStopTimer(m_streamTimer);
    RtmfpGroupStreams& streams = m_group->streams();
    if (m_attachedStream) {
        // The handle leaves the stream's set before the release, which may drop the last
        // reference.
        streams.removeFromHandleSet(this, m_attachedStream);
        m_attachedStream->release();
        m_attachedStream = nullptr;
        m_flags |= kAttachToReport;
    }
    // Done outside the branch above because a handle can wait with or without an attached stream.
    streams.removeWaiting(this);
    m_wantsStream = false;
    m_wantedName.clear();
    if (!(m_group->flags() & RtmfpGroup::kMulticast) || !isOpen())
        return false;
    if (name) {
        m_wantsStream = true;
        m_wantedName.assign(name, name + std::char_traits<char>::length(name));
        if (!m_group->closed())
            streams.addWaiting(this);
    }
    return true;
}

// Only a result of exactly 1 from the publisher counts as sent; without a published stream the
// answer is false.
bool RtmfpGroupHandle::sendStreamData(const uint8_t* bytes, size_t length)
{
    return m_publishedStream && m_publishedStream->publish(bytes, length) == 1;
}

// Takes a reference but starts no timer: the quiet period is first armed by a delivered message.
bool RtmfpGroupHandle::attach(MulticastSwarm* stream)
{
    if (!m_wantsStream || !isOpen() || stream->streamName() != m_wantedName)
        return false;
    // A stream that resumes after a quiet period returns here with the report flag untouched, so
    // onStreamAttached is not repeated for it.
    if (stream == m_attachedStream)
        return true;
    if (m_attachedStream) {
        m_group->streams().removeFromHandleSet(this, m_attachedStream);
        m_attachedStream->release();
    }
    m_flags |= kAttachToReport;
    stream->retain();
    m_attachedStream = stream;
    const MulticastSwarm::Settings& s = stream->settings();
    // The fields are overwritten with the stream's own settings, replacing values set earlier.
    // They are assigned directly because the setters would write them back to the stream.
    multicastPushNeighborLimit = s.pushLimit;
    multicastWindowDuration = s.window;
    multicastRelayMarginDuration = s.relayMargin;
    multicastAvailabilityUpdatePeriod = s.availabilityPeriod;
    multicastFetchPeriod = s.fetchPeriod;
    multicastAvailabilitySendToAll = s.sendToAll;
    return true;
}

// The wanted name stays, so a later attach can still succeed; unlike play, this neither adds the
// handle to the waiting list nor removes it.
void RtmfpGroupHandle::detachStream()
{
    rtmfpStopTimer(m_streamTimer);
    if (!m_attachedStream)
        return;
    m_group->streams().removeFromHandleSet(this, m_attachedStream);
    m_flags |= kAttachToReport;
    m_attachedStream->release();
    m_attachedStream = nullptr;
}

void RtmfpGroupHandle::deliverStream(MulticastSwarm* stream, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count)
{
    if (!isOpen() || m_attachedStream != stream)
        return;
    if (m_flags & kAttachToReport) {
        // Cleared before the call, so a delivery made from inside onStreamAttached does not report
        // the attachment a second time.
        m_flags &= uint8_t(~kAttachToReport);
        m_listener->onStreamAttached(this, m_cookie);
        // The listener may have closed the handle or changed its stream, and then this message is
        // no longer for it. The same check after onStreamMessage keeps armStreamTimer from using a
        // null stream.
        if (!isOpen() || m_attachedStream != stream)
            return;
    }
    m_listener->onStreamMessage(this, m_cookie, bytes, length, first, count);
    if (isOpen() && m_attachedStream == stream)
        armStreamTimer();
}

void RtmfpGroupHandle::reportStreamStatus(MulticastSwarm* stream, int lost, int delivered)
{
    if (isOpen() && m_attachedStream == stream)
        m_listener->onStreamStatus(this, m_cookie, lost, delivered);
}

void RtmfpGroupHandle::armStreamTimer()
{
    rtmfpStopTimer(m_streamTimer);
    // With a window of 8000 the handle waits 13000 ms after the latest message. The sum is made in
    // 64 bits and capped, so a very large window cannot wrap into a negative delay. A changed
    // window counts from the next message.
    const int64_t delay = int64_t(m_attachedStream->settings().window) + kStreamQuietMargin;
    m_streamTimer = rtmfpScheduled(engine()->instance()->timers(), new RtmfpTimer(streamTimerFired, this, false),
                                   int32_t(std::min<int64_t>(delay, INT32_MAX)), 0);
}

void RtmfpGroupHandle::streamTimerFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<RtmfpGroupHandle*>(object);
    rtmfpStopTimer(self->m_streamTimer);
    if (!self->isOpen() || !self->m_attachedStream)
        return;
    // The stream stays recorded: its next message takes the handle back.
    self->m_group->streams().removeFromHandleSet(self, self->m_attachedStream);
    // A closed group takes no more waiting handles, but the handle still leaves the stream's set.
    if (!self->m_group->closed())
        self->m_group->streams().addWaiting(self);
}

// Copies the fields to the stream when publishing, the opposite direction to attach.
void RtmfpGroupHandle::applyParameters(MulticastSwarm* stream) const
{
    stream->setPushNeighborLimit(multicastPushNeighborLimit);
    stream->setWindowDuration(multicastWindowDuration);
    stream->setRelayMargin(multicastRelayMarginDuration);
    stream->setAvailabilityUpdatePeriod(multicastAvailabilityUpdatePeriod);
    stream->setFetchPeriod(multicastFetchPeriod);
    stream->setAvailabilitySendToAll(multicastAvailabilitySendToAll);
}

// Without a stream the value is only stored, and the next publish applies it; attaching to a
// stream replaces it. The setters below work the same way.
void RtmfpGroupHandle::setMulticastPushNeighborLimit(uint32_t n)
{
    multicastPushNeighborLimit = n;
    if (MulticastSwarm* s = streamInUse())
        s->setPushNeighborLimit(n);
}

void RtmfpGroupHandle::setMulticastWindowDuration(uint32_t ms)
{
    multicastWindowDuration = ms;
    if (MulticastSwarm* s = streamInUse())
        s->setWindowDuration(ms);
}

void RtmfpGroupHandle::setMulticastRelayMarginDuration(uint32_t ms)
{
    multicastRelayMarginDuration = ms;
    if (MulticastSwarm* s = streamInUse())
        s->setRelayMargin(ms);
}

void RtmfpGroupHandle::setMulticastAvailabilityUpdatePeriod(uint32_t ms)
{
    multicastAvailabilityUpdatePeriod = ms;
    if (MulticastSwarm* s = streamInUse())
        s->setAvailabilityUpdatePeriod(ms);
}

void RtmfpGroupHandle::setMulticastFetchPeriod(uint32_t ms)
{
    multicastFetchPeriod = ms;
    if (MulticastSwarm* s = streamInUse())
        s->setFetchPeriod(ms);
}

void RtmfpGroupHandle::setMulticastAvailabilitySendToAll(bool on)
{
    multicastAvailabilitySendToAll = on;
    if (MulticastSwarm* s = streamInUse())
        s->setAvailabilitySendToAll(on);
}

bool RtmfpGroupHandle::multicastInfo(NetStreamMulticastInfo& out) const
{
    MulticastSwarm* stream = streamInUse();
    if (!stream)
        return false;
    // Reset first, so the server and IP multicast figures do not keep the caller's old values when
    // those sources are absent.
    out = NetStreamMulticastInfo {};
    out.sendDataBytesPerSecond = stream->sendDataBytesPerSecond();
    out.sendControlBytesPerSecond = stream->sendControlBytesPerSecond();
    out.receiveDataBytesPerSecond = stream->receiveDataBytesPerSecond();
    out.receiveControlBytesPerSecond = stream->receiveControlBytesPerSecond();
    const MulticastSwarm::Counters& c = stream->counters();
    out.bytesPushedToPeers = c.bytesPushedToPeers;
    out.fragmentsPushedToPeers = c.fragmentsPushedToPeers;
    out.bytesRequestedByPeers = c.bytesRequestedByPeers;
    out.fragmentsRequestedByPeers = c.fragmentsRequestedByPeers;
    out.bytesPushedFromPeers = c.bytesPushedFromPeers;
    out.fragmentsPushedFromPeers = c.fragmentsPushedFromPeers;
    out.bytesRequestedFromPeers = c.bytesRequestedFromPeers;
    out.fragmentsRequestedFromPeers = c.fragmentsRequestedFromPeers;
    if (const StreamServerBinding* binding = m_group->streams().binding(stream)) {
        out.sendControlBytesPerSecondToServer = binding->replies()->replySendBytesPerSecond();
        out.receiveDataBytesPerSecondFromServer = binding->replies()->relayReceiveBytesPerSecond();
        out.bytesReceivedFromServer = binding->serverBytes;
        out.fragmentsReceivedFromServer = binding->serverFragments;
        // The server's share is added to the totals as well as reported apart: 2000 bytes per
        // second from the stream and 500 to the server give 2500.
        out.sendControlBytesPerSecond += out.sendControlBytesPerSecondToServer;
        out.receiveDataBytesPerSecond += out.receiveDataBytesPerSecondFromServer;
    }
    if (const StreamIpMulticastStats* stats = m_group->streams().ipMulticastStats(stream)) {
        out.receiveDataBytesPerSecondFromIPMulticast = stats->rate.bytesPerSecond(engine()->instance()->now());
        out.bytesReceivedFromIPMulticast = stats->bytes;
        out.fragmentsReceivedFromIPMulticast = stats->fragments;
        out.receiveDataBytesPerSecond += out.receiveDataBytesPerSecondFromIPMulticast;
    }
    return true;
}
