/*
 * Converts between the bytes of a flow message and RtmfpStreamMessage, and reads the stream
 * signature in a receiving flow's metadata. It keeps no state: results go to the caller's out
 * parameters.
 */
#include "net/realtime/rtmfp/connection/RtmfpFlowMessage.h"

#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignature.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"
#include "net/realtime/rtmfp/signature/StreamSync.h"

namespace rtmfpstream {

namespace {

constexpr uint8_t kUserControl = 4;
constexpr uint8_t kSetKeepaliveEvent = 0x29;

// The casts come before the shifts so that a first byte of 0x80 or more doesn't overflow a signed
// int. 00 00 07 D0 reads as 2000.
uint32_t readU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

FlowMessage readFlowMessage(const uint8_t* bytes, size_t length, RtmfpStreamMessage* out, FlowMessageFacts* facts)
{
    // Five bytes are the type and timestamp alone, which is valid and gives an empty payload.
    if (!bytes || length < 5)
        return FlowMessage::kDropped;
    out->type = bytes[0];
    out->timestamp = readU32(bytes + 1);
    out->payload.assign(bytes + 5, bytes + length);
    const uint8_t* payload = bytes + 5;
    const size_t payloadLength = length - 5;
    // The event number is 16-bit big-endian, so a high byte of 0 is required. A matching event is
    // consumed even when its fields are too short to read; only the facts' flags tell.
    if (out->type == kUserControl && payloadLength >= 2 && payload[0] == 0) {
        if (payload[1] == kSetKeepaliveEvent) {
            facts->keepaliveRead = readKeepaliveEvent(payload, payloadLength, &facts->keepalive);
            return FlowMessage::kKeepalive;
        }
        if (payload[1] == (kStreamSyncEvent & 0xFF)) {
            facts->syncRead = readStreamSync(payload, payloadLength, &facts->syncId, &facts->syncCount);
            return FlowMessage::kSync;
        }
    }
    return FlowMessage::kDispatch;
}

void writeFlowMessage(const RtmfpStreamMessage& message, uint32_t baseTime, std::vector<uint8_t>* body)
{
    // Unsigned, so it wraps modulo 2^32. Timestamp 5000 with base 3000 travels as 2000.
    const uint32_t timestamp = message.timestamp - baseTime;
    body->resize(5 + message.payload.size());
    (*body)[0] = message.type;
    for (int i = 0; i < 4; ++i)
        (*body)[1 + i] = uint8_t(timestamp >> (24 - 8 * i));
    std::copy(message.payload.begin(), message.payload.end(), body->begin() + 5);
}

bool readStreamSignature(FlowSignatureCodec* codec, const RtmfpRecvFlow* flow, uint32_t* streamId, bool* flag)
{
    FlowSignature* signature = nullptr;
    if (!flow->hasMetadata() || !codec->decode(flow->metadata().data(), flow->metadata().length(), &signature))
        return false;
    // Taken before the signature is released, as are the id and flag.
    const bool stream = signature->kind() == FlowSignature::kStream;
    uint32_t id = 0;
    signature->value(&id);
    *streamId = id;
    *flag = signature->flag();
    codec->releaseSignature(signature);
    return stream;
}

int deliveryModeOf(bool flag) { return flag ? RtmfpRecvFlow::kWhenComplete : RtmfpRecvFlow::kInOrder; }

} // namespace rtmfpstream
