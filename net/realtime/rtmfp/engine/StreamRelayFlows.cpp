#include "net/realtime/rtmfp/engine/StreamRelayFlows.h"

#include "net/realtime/rtmfp/engine/GroupServerFlows.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"

StreamRelayFlows::StreamRelayFlows(RtmfpRecvFlow* relay) : m_relay(relay) { m_relay->retain(); }

StreamRelayFlows::~StreamRelayFlows()
{
    closeRelay();
    m_relay->release();
    rtmfpRelease(m_reply);
}

void StreamRelayFlows::setOwner(RtmfpObject* owner)
{
    m_owner = owner;
    m_relay->setOwner(owner);
    if (m_reply)
        m_reply->setOwner(owner);
}

bool StreamRelayFlows::openReply()
{
    if (m_reply)
        return m_reply->isOpen();
    if (m_closed || !m_relay->isOpen())
        return false;
    m_reply = groupflows::openReturning(m_relay->instance(), m_relay, FlowSignature::kRelayReply, kReplyBuffer, kReplyPriority,
                                        m_relay->listener(), m_owner);
    return m_reply != nullptr;
}

bool StreamRelayFlows::write(const GroupBytes& message, int32_t startWithin, int32_t finishWithin)
{
    return openReply() && m_reply->write(message.data(), message.size(), startWithin, finishWithin);
}

bool StreamRelayFlows::sendToServer(const GroupBytes& message)
{
    return write(message, RtmfpMessageLimits::kNoLimit, RtmfpMessageLimits::kNoLimit);
}

bool StreamRelayFlows::sendFetch(const GroupBytes& message) { return write(message, kFetchWithin, kFetchWithin); }

double StreamRelayFlows::replySendBytesPerSecond() const { return m_reply ? m_reply->bytesPerSecond() : 0; }

double StreamRelayFlows::relayReceiveBytesPerSecond() const { return m_relay->bytesPerSecond(); }

void StreamRelayFlows::closeRelay()
{
    if (m_closed)
        return;
    m_closed = true;
    groupflows::letGo(m_relay);
    m_relay->close();
    if (RtmfpSendFlow* reply = m_reply) {
        groupflows::letGo(reply);
        reply->close();
    }
}
