// The group's channel to the server (serverChannelEnabled): a group
// control flow ("GC") in the server's session, returning on the server's
// flow back, that tells the server the group's address: 0x01, then one
// option of type 0x15 holding the 32-byte address.

#include "net/realtime/rtmfp/engine/RtmfpGroup.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

namespace {

constexpr uint8_t kMetadataOption = 0;
constexpr uint8_t kChannelMessage = 0x01;
constexpr uint64_t kGroupAddressOption = 0x15;
// The flow's creation numbers: its send buffer and priority.
constexpr uint32_t kChannelBuffer = 65536;
constexpr int kChannelPriority = 3;

// The channel asks for nothing of its flow but to carry the one message.
RtmfpFlowListener& channelListener()
{
    static RtmfpFlowListener listener;
    return listener;
}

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
    RtmfpSession* session = back ? back->session() : nullptr;
    if (m_serverChannel || closed() || !m_engine->serverLink() || !session || session->state() != RtmfpSession::kOpen)
        return false;
    GroupBytes message;
    FlowSignature signature;
    auto* codec = new FlowSignatureCodec;
    codec->setGroupsEnabled(1);
    uint8_t* metadata = nullptr;
    size_t length = 0;
    const bool encoded = channelMessage(address, message) && signature.setKind(FlowSignature::kGroupControl) &&
                         codec->encode(&signature, &metadata, &length);
    auto* flow = new RtmfpSendFlow(m_core->instance(), kChannelBuffer, kChannelPriority);
    bool ok = encoded && flow->addOption(kMetadataOption, metadata, length);
    if (metadata)
        codec->freeMetadata(metadata);
    codec->release();
    if (ok) {
        flow->bindSession(session);
        ok = session->addFlow(flow) && flow->associateReturn(back->flowId()) && flow->setListener(&channelListener());
    }
    if (ok) {
        flow->setKind(kServerChannelKind);
        ok = flow->write(message.data(), message.size());
    }
    if (!ok) {
        flow->close();
        flow->release();
        return false;
    }
    m_serverChannel = flow;
    return true;
}

void RtmfpGroup::closeServerChannel()
{
    if (!m_serverChannel)
        return;
    RtmfpSendFlow* flow = m_serverChannel;
    m_serverChannel = nullptr;
    flow->close();
    flow->release();
}
