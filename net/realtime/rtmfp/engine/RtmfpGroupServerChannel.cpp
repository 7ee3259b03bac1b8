// The group's channel to the server (serverChannelEnabled): a group
// control flow ("GC") in the server's session, returning on the server's
// flow back, that tells the server the group's address: 0x01, then one
// option of type 0x15 holding the 32-byte address. The server's flows
// back on the channel (its own "GC" flow with members to link or record,
// and its stream relays) reach the group's flow events.

#include "net/realtime/rtmfp/engine/RtmfpGroup.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/engine/GroupServerFlows.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupFlowEvents.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"

namespace {

constexpr uint8_t kChannelMessage = 0x01;
constexpr uint64_t kGroupAddressOption = 0x15;
// The flow's creation numbers: its send buffer and priority.
constexpr uint32_t kChannelBuffer = 65536;
constexpr int kChannelPriority = 3;

} // namespace

bool RtmfpGroup::channelMessage(const uint8_t address[32], GroupBytes& out)
{
    RtmfpBuffer buffer;
    if (!buffer.append(&kChannelMessage, 1) || !appendOption(kGroupAddressOption, address, 32, &buffer))
        return false;
    out.assign(buffer.data(), buffer.data() + buffer.length());
    return true;
}

bool RtmfpGroup::openServerChannel(const uint8_t address[32])
{
    RtmfpRecvFlow* back = m_engine->serverReturnFlow();
    GroupBytes message;
    if (m_serverChannel || closed() || !m_engine->serverLink() || !channelMessage(address, message))
        return false;
    // What the server opens back on the channel comes to the group's flow
    // events.
    RtmfpSendFlow* flow = groupflows::openReturning(m_core->instance(), back, FlowSignature::kGroupControl, kChannelBuffer,
                                                    kChannelPriority, m_flowEvents.get(), nullptr);
    if (!flow)
        return false;
    if (!flow->write(message.data(), message.size())) {
        groupflows::letGo(flow);
        flow->close();
        flow->release();
        return false;
    }
    m_serverChannel = flow;
    return true;
}

void RtmfpGroup::closeServerChannel()
{
    RtmfpSendFlow* flow = m_serverChannel;
    RtmfpRecvFlow* back = m_serverReturnFlow;
    m_serverChannel = nullptr;
    m_serverReturnFlow = nullptr;
    for (RtmfpFlow* f : { static_cast<RtmfpFlow*>(flow), static_cast<RtmfpFlow*>(back) }) {
        if (!f)
            continue;
        groupflows::letGo(f);
        f->close();
        f->release();
    }
}

bool RtmfpGroup::keepServerReturnFlow(RtmfpRecvFlow* flow)
{
    if (m_serverReturnFlow || closed())
        return false;
    flow->retain();
    m_serverReturnFlow = flow;
    return true;
}

void RtmfpGroup::serverReturnFlowEnded(RtmfpRecvFlow* flow)
{
    if (flow != m_serverReturnFlow)
        return;
    m_serverReturnFlow = nullptr;
    groupflows::letGo(flow);
    flow->release();
}
