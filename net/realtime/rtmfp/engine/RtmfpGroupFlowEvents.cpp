/*
 * Sorts the flows a server opens towards the group by the kind read from their signature, then
 * routes their later messages and endings by that stored kind. A relay flow has two stages: it
 * waits in the pending list, which holds a reference, until its first message describes a stream;
 * once bound, its owner is a StreamServerBinding that takes the messages directly. The owner
 * pointer therefore tells the stages apart. Whatever takes a flow off the pending list must also
 * give back the list's reference.
 */
#include "net/realtime/rtmfp/engine/RtmfpGroupFlowEvents.h"

#include "net/realtime/rtmfp/engine/GroupServerFlows.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/engine/StreamRelayMessages.h"
#include "net/realtime/rtmfp/engine/StreamServerBinding.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"

#include <algorithm>

using namespace rtmfprelay;

namespace {

// A flow the group does not take: nothing of it comes here again.
void refuse(RtmfpRecvFlow* flow)
{
    groupflows::letGo(flow);
    flow->close();
}

} // namespace

RtmfpGroupFlowEvents::~RtmfpGroupFlowEvents() { close(); }

void RtmfpGroupFlowEvents::close()
{
    // The list is emptied before any flow is closed, so a callback that reaches forgetPending
    // during the loop finds nothing and cannot release the same reference twice. A second close,
    // as from the destructor, has nothing left to do.
    std::vector<RtmfpRecvFlow*> pending;
    pending.swap(m_pending);
    for (RtmfpRecvFlow* flow : pending) {
        refuse(flow);
        flow->release();
    }
}

bool RtmfpGroupFlowEvents::forgetPending(RtmfpRecvFlow* flow)
{
    auto it = std::find(m_pending.begin(), m_pending.end(), flow);
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    // This may be the last reference, so a caller that goes on using the flow needs one of its
    // own.
    flow->release();
    return true;
}

void RtmfpGroupFlowEvents::onNewRecvFlow(RtmfpRecvFlow* flow)
{
    const int32_t kind = m_group->closed() ? 0 : groupflows::signatureKind(flow);
    // Stored because onMessage and onRecvFlowEnded switch on it later. A closed group stores 0
    // without reading the signature.
    flow->setKind(uint32_t(kind));
    bool kept = false;
    if (kind == FlowSignature::kGroupControl)
        kept = m_group->keepServerReturnFlow(flow);
    else if (kind == FlowSignature::kRelayFlow) {
        flow->retain();
        m_pending.push_back(flow);
        kept = true;
    }
    // The flow is recorded before it is accepted, so it is already held when its first message can
    // arrive. If accept fails, the record is undone by the same call that handles the flow's end.
    if (kept && !flow->accept(kReceiveBuffer, nullptr, RtmfpRecvFlow::kInOrder)) {
        if (kind == FlowSignature::kGroupControl)
            m_group->serverReturnFlowEnded(flow);
        else
            forgetPending(flow);
        kept = false;
    }
    // Left unaccepted, the session refuses it.
    if (!kept)
        groupflows::letGo(flow);
}

void RtmfpGroupFlowEvents::onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t)
{
    if (m_group->closed())
        return;
    switch (flow->kind()) {
    case FlowSignature::kGroupControl:
        // Only the flow kept as the return flow may name members.
        if (flow == m_group->serverReturnFlow())
            channelMessage(bytes, length);
        return;
    case FlowSignature::kRelayFlow:
        // Without an owner the flow is not bound yet, and the message is taken as the description
        // of its stream.
        if (auto* binding = static_cast<StreamServerBinding*>(owner))
            binding->onRelayMessage(bytes, length, m_group->streams().ipMulticastStats(binding->stream()));
        else
            relayDescribed(flow, bytes, length);
        return;
    default:
        return;
    }
}

void RtmfpGroupFlowEvents::channelMessage(const uint8_t* bytes, size_t length)
{
    ServerChannelMessage message;
    // An unreadable message or a negative mode is ignored. What follows the mode is the member's
    // fingerprint, and the mode passes through as a MemberMode: 2 only records the member.
    if (!readServerChannelMessage(bytes, length, &message) || message.mode < 0)
        return;
    m_group->addMemberByPeerId(GroupBytes(message.rest, message.rest + message.length), message.mode);
}

void RtmfpGroupFlowEvents::relayDescribed(RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length)
{
    // Keeps the flow usable after forgetPending gives back the list's reference.
    flow->retain();
    if (forgetPending(flow)) {
        // Making the stream can run listeners that close the group, which is why closed() is
        // tested after this call and before binding.
        MulticastSwarm* stream = m_group->core() ? m_group->core()->streamFor(bytes, length) : nullptr;
        // A stream relayed already (or none) leaves this flow closed.
        if (!stream || m_group->closed() || !m_group->streams().bindRelay(stream, flow))
            refuse(flow);
    }
    flow->release();
}

void RtmfpGroupFlowEvents::onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject* owner, int)
{
    switch (flow->kind()) {
    case FlowSignature::kGroupControl:
        m_group->serverReturnFlowEnded(flow);
        return;
    case FlowSignature::kRelayFlow:
        // A bound flow is undone through its binding; one still waiting just leaves the list.
        if (auto* binding = static_cast<StreamServerBinding*>(owner))
            m_group->streams().unbind(binding);
        else
            forgetPending(flow);
        return;
    default:
        return;
    }
}

// Failures of other kinds of flow, or of a reply flow without an owner, are ignored.
void RtmfpGroupFlowEvents::onSendException(RtmfpSendFlow* flow, RtmfpObject* owner, uint32_t)
{
    // A reply flow that fails: the stream asks the server no more.
    if (flow->kind() == FlowSignature::kRelayReply && owner)
        static_cast<StreamServerBinding*>(owner)->stream()->setServerFallback(0);
}
