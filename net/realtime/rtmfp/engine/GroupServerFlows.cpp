/*
 * Opens and identifies the flows between a group and its server by the signature in their
 * metadata. signatureKind() decodes it on a received flow, and openReturning() encodes one for a
 * new flow that answers a received one. Both use a short-lived codec with groups enabled, released
 * before they return. letGo() cuts a flow off from its listener and owner, both for callers and
 * when opening fails.
 */
#include "net/realtime/rtmfp/engine/GroupServerFlows.h"

#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

namespace groupflows {

namespace {

constexpr uint8_t kMetadataOption = 0;

// Returns a new codec whose reference belongs to the caller, who has to release it.
FlowSignatureCodec* groupCodec()
{
    auto* codec = new FlowSignatureCodec;
    codec->setGroupsEnabled(1);
    return codec;
}

// Takes no event.
RtmfpFlowListener& inert()
{
    static RtmfpFlowListener listener;
    return listener;
}

} // namespace

int32_t signatureKind(const RtmfpRecvFlow* flow)
{
    if (!flow || !flow->hasMetadata())
        return 0;
    FlowSignatureCodec* codec = groupCodec();
    FlowSignature* signature = nullptr;
    int32_t kind = 0;
    // The signature is the codec's to release, so that happens before the codec itself is let go.
    // Metadata that does not decode leaves the kind at 0, the same as no metadata.
    if (codec->decode(flow->metadata().data(), flow->metadata().length(), &signature)) {
        kind = signature->kind();
        codec->releaseSignature(signature);
    }
    codec->release();
    return kind;
}

RtmfpSendFlow* openReturning(RtmfpInstance* instance, RtmfpRecvFlow* back, int32_t kind, uint32_t bufferCapacity, int priority,
                             RtmfpFlowListener* listener, RtmfpObject* owner)
{
    RtmfpSession* session = back ? back->session() : nullptr;
    if (!instance || !session || session->state() != RtmfpSession::kOpen || !listener)
        return nullptr;
    FlowSignature signature;
    FlowSignatureCodec* codec = groupCodec();
    uint8_t* metadata = nullptr;
    size_t length = 0;
    const bool encoded = signature.setKind(kind) && codec->encode(&signature, &metadata, &length);
    // The flow is made even when encoding failed; 'ok' is then false and the shared cleanup below
    // disposes of it.
    auto* flow = new RtmfpSendFlow(instance, bufferCapacity, priority);
    bool ok = encoded && flow->addOption(kMetadataOption, metadata, length);
    if (metadata)
        codec->freeMetadata(metadata);
    codec->release();
    if (ok) {
        flow->bindSession(session);
        // The steps stop at the first failure. The listener comes last, after the flow has joined
        // the session and been tied to the flow it answers.
        ok = session->addFlow(flow) && flow->associateReturn(back->flowId()) && flow->setListener(listener);
    }
    if (!ok) {
        // The listener is replaced before close(), so events raised by closing do not reach a
        // caller who is about to get null.
        letGo(flow);
        flow->close();
        flow->release();
        return nullptr;
    }
    flow->setOwner(owner);
    flow->setKind(uint32_t(kind));
    return flow;
}

// Only detaches the flow: it is neither closed nor released, and the caller's reference remains.
void letGo(RtmfpFlow* flow)
{
    if (!flow)
        return;
    flow->setListener(&inert());
    flow->setOwner(nullptr);
}

} // namespace groupflows
