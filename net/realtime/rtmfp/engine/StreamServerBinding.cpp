#include "net/realtime/rtmfp/engine/StreamServerBinding.h"

#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"

using namespace rtmfprelay;

StreamServerBinding::StreamServerBinding(MulticastSwarm* stream, StreamRelayReplies* replies) : m_stream(stream), m_replies(replies)
{
    m_stream->retain();
}

StreamServerBinding::StreamServerBinding(MulticastSwarm* stream, std::unique_ptr<StreamRelayReplies> replies)
    : StreamServerBinding(stream, replies.get())
{
    m_ownedReplies = std::move(replies);
}

StreamServerBinding::~StreamServerBinding() { m_stream->release(); }

bool StreamServerBinding::onRelayMessage(const uint8_t* bytes, size_t length, const StreamIpMulticastStats* stats)
{
    ServerRelayMessage message;
    if (m_closed || !readServerRelayMessage(bytes, length, &message))
        return false;
    switch (message.type) {
    case kRelayFragment: {
        uint64_t number = 0;
        // Taking it may end the stream and close this binding.
        retain();
        const int taken = m_stream->receiveFragment(message.bytes, message.length, &number);
        if (taken == 1 && !m_closed) {
            GroupBytes refused;
            writeRelayNumber(kRelayRefused, number, refused);
            m_replies->sendToServer(refused);
        } else if (taken == 0) {
            ++serverFragments;
            serverBytes += message.length;
        }
        release();
        return true;
    }
    case kRelayHas: {
        RtmfpRangeSet one;
        one.add(message.number);
        m_stream->serverHas(one);
        return true;
    }
    case kRelayReport:
        sendReport(stats);
        return true;
    default:
        return true;
    }
}

void StreamServerBinding::delivered(size_t length, uint64_t first, uint32_t count)
{
    if (!count)
        return;
    deliveredFragments += count;
    deliveredBytes += length;
    const uint64_t last = first + count - 1;
    if (last > deliveredHighest)
        deliveredHighest = last;
}

bool StreamServerBinding::requestFragment(uint64_t index)
{
    GroupBytes message;
    writeRelayNumber(kRelayFetch, index, message);
    if (!m_closed && m_replies->sendFetch(message))
        return true;
    m_stream->setServerFallback(0);
    return false;
}

RelayReport StreamServerBinding::report(const StreamIpMulticastStats* stats) const
{
    RelayReport r;
    if (stats) {
        r.hasIpMulticast = true;
        r.ipMulticastFragments = stats->fragments;
        r.ipMulticastBytes = stats->bytes;
    }
    r.deliveredHighest = deliveredHighest;
    r.deliveredFragments = deliveredFragments;
    r.deliveredBytes = deliveredBytes;
    r.serverFragments = serverFragments;
    r.serverBytes = serverBytes;
    r.peers = m_stream->counters();
    return r;
}

bool StreamServerBinding::sendReport(const StreamIpMulticastStats* stats)
{
    GroupBytes message;
    writeRelayReport(report(stats), message);
    return m_replies->sendToServer(message);
}

void StreamServerBinding::close(const StreamIpMulticastStats* stats)
{
    if (m_closed)
        return;
    if (m_replies->replying())
        sendReport(stats);
    m_closed = true;
    m_replies->closeRelay();
}
