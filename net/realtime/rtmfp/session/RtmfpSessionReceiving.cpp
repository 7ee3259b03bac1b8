// A session's receiving side: User Data and Next User Data chunks into the
// receiving flows (a new flow id makes a flow, its options choose its
// listener), the acknowledgements they owe, at once or after 200 ms, and
// what the end of a packet does with its data and acknowledgements.

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMetadataCodec.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"
#include "net/realtime/rtmfp/session/RtmfpSessionTimer.h"

namespace {

constexpr uint64_t kOptionMetadata = 0;
constexpr uint64_t kOptionReturnFlow = 0x0a;
// Options a receiver must understand; one it does not rejects the flow.
constexpr uint64_t kLastMandatoryOption = 8191;

}

RtmfpRecvFlow* RtmfpSession::receivingFlow(uint64_t flowId) const
{
    return m_receivingFlows ? static_cast<RtmfpRecvFlow*>(m_receivingFlows->value(flowId)) : nullptr;
}

int32_t RtmfpSession::receivingFlowCount() const { return m_receivingFlows ? m_receivingFlows->count() : 0; }

bool RtmfpSession::owesAcknowledgement(const RtmfpRecvFlow* flow) const { return flow && m_owingAcks.find(flow) > 0; }

void RtmfpSession::scheduleAcknowledgement(RtmfpRecvFlow* flow)
{
    if (flow && m_owingAcks.find(flow) <= 0)
        m_owingAcks.append(flow);
    if (!m_owingAcks.count() || m_state != kOpen)
        return;
    if (m_flags & kFlagAckNow) {
        instance()->requestTurn(m_slot, this, kAckPriority);
    } else if (!m_ackTimer) {
        m_ackTimerBase = int32_t(uint32_t(instance()->now()) - 1);
        m_ackTimer = startTimer(RtmfpSessionTimer::kAck, kAckDelay, 0);
    }
}

void RtmfpSession::forgetReceivingFlow(RtmfpRecvFlow* flow)
{
    if (!flow || receivingFlow(flow->flowId()) != flow)
        return;
    m_owingAcks.remove(m_owingAcks.find(flow));
    flow->retain();
    m_receivingFlows->removeKey(flow->flowId());
    flow->release();
    letGo();
}

void RtmfpSession::receivingFlowsInto(RtmfpList& out) const
{
    if (m_receivingFlows)
        m_receivingFlows->forEachPair(
            [](const void*, RtmfpObject* flow, void* list) {
                static_cast<RtmfpList*>(list)->append(flow);
                return 1;
            },
            &out);
}

void RtmfpSession::closeReceivingFlows()
{
    if (!m_receivingFlows)
        return;
    RtmfpList taken;
    receivingFlowsInto(taken);
    rtmfpRelease(m_receivingFlows);
    m_receivingFlows = nullptr;
    for (int32_t h = taken.next(0); h > 0; h = taken.next(h)) {
        auto* flow = static_cast<RtmfpRecvFlow*>(taken.get(h));
        flow->close();
        flow->sessionEnded();
        letGo();
    }
}

RtmfpRecvFlow* RtmfpSession::makeReceivingFlow(const RtmfpUserDataHeader& header)
{
    const uint8_t* metadata = nullptr;
    size_t metadataLength = 0;
    bool hasMetadata = false;
    bool refused = false;
    bool returnNamed = false;
    RtmfpSendFlow* returnFlow = nullptr;
    if (header.flags & kDataOptions) {
        const uint8_t* at = header.options;
        const uint8_t* end = header.options + header.optionsLength;
        RtmfpOption option;
        while (at < end) {
            const size_t n = readOption(at, end, &option);
            if (!n)
                return nullptr;
            at += n;
            if (option.marker)
                break;
            if (option.type == kOptionMetadata) {
                metadata = option.value;
                metadataLength = option.length;
                hasMetadata = true;
            } else if (option.type == kOptionReturnFlow) {
                uint64_t id = 0;
                returnNamed = true;
                if (vluDecode(option.value, &id, option.value + option.length) > 0 && id <= UINT32_MAX)
                    returnFlow = sendingFlow(uint32_t(id));
            } else if (option.type >= 1 && option.type <= kLastMandatoryOption) {
                refused = true;
            }
        }
    }
    RtmfpFlowListener* listener = nullptr;
    bool decoded = false;
    if (hasMetadata && !refused) {
        RtmfpFlowMetadataCodec* codec = instance()->metadataCodec();
        void* context = nullptr;
        decoded = codec->checkOption(metadata, metadataLength, &context);
        int type = 0;
        // A flow of the groups engine goes to its listener, or is refused
        // while there is none.
        if (decoded && codec->typeOfMetadata(metadata, metadataLength, &type) && type) {
            listener = instance()->groupListener();
            refused = !listener;
        }
    }
    if (returnNamed && !listener) {
        if (returnFlow && returnFlow->isOpen())
            listener = returnFlow->listener();
        else
            refused = true;
    }
    if (!listener)
        listener = instance()->flowListener();
    if (!m_receivingFlows)
        m_receivingFlows = new RtmfpIntMap(instance()->seed() + m_id);
    auto* flow = new RtmfpRecvFlow(instance(), header.flowId);
    flow->bindSession(this);
    flow->setListener(listener);
    if (hasMetadata)
        flow->setMetadata(metadata, metadataLength);
    if (returnNamed && !refused)
        flow->setReturnFlow(returnFlow);
    const bool registered = m_receivingFlows->set(header.flowId, flow);
    flow->release();
    if (!registered)
        return nullptr;
    hold();
    stopTimer(m_idleTimer);
    m_flags |= kFlagAckNow;
    if (!hasMetadata || !decoded || refused)
        flow->reject();
    else {
        flow->retain();
        listener->onNewRecvFlow(flow);
        if (flow->awaitingAcceptance())
            flow->reject();
        flow->release();
    }
    return receivingFlow(header.flowId);
}

bool RtmfpSession::onUserData(const uint8_t* value, size_t length, bool next, PacketData& data)
{
    RtmfpUserDataHeader header;
    if (m_state != kOpen || !decodeUserData(value, length, next, &header))
        return false;
    uint64_t forward = 0;
    if (next) {
        if (!data.accepted || data.sequence == UINT64_MAX)
            return false;
        header.flowId = data.flowId;
        header.sequence = data.sequence + 1;
        forward = data.forward;
    } else {
        forward = header.sequence - header.forwardOffset;
    }
    RtmfpRecvFlow* flow = receivingFlow(header.flowId);
    if (!flow && !next && receivingFlowCount() >= kMaxReceivingFlows)
        return true;
    if (!flow && (next || !(flow = makeReceivingFlow(header))))
        return false;
    flow->retain();
    if (flow->take(header.flags, header.data, header.dataLength, header.sequence, forward))
        m_flags |= kFlagAckNow;
    scheduleAcknowledgement(flow);
    flow->release();
    data.accepted = true;
    data.flowId = header.flowId;
    data.sequence = header.sequence;
    data.forward = forward;
    return true;
}

void RtmfpSession::afterChunks(const PacketData& data, uint32_t bytesBefore)
{
    if (data.accepted) {
        // Every second data packet is acknowledged at once.
        if ((m_flags & kFlagAckOwed) && !(m_flags & kFlagAckNow) && m_owingAcks.count()) {
            m_flags |= kFlagAckNow;
            scheduleAcknowledgement(nullptr);
        }
        m_flags |= kFlagAckOwed;
    }
    if (data.acknowledged) {
        m_burst = 0;
        m_flags &= ~uint32_t(kFlagKeepaliveOutstanding);
        onAcknowledgementsProcessed(data.highestRound, bytesBefore);
        m_flags &= ~uint32_t(kFlagAwaitingProgress);
    }
}
