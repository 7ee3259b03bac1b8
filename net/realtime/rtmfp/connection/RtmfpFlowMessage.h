#pragma once
// What a message on a stream flow is: the body (type, 32-bit big-endian
// timestamp, payload) read into an RTMP-style message, and the two
// user-control events the adapter takes itself (set keepalive timers and
// stream sync) told apart from what goes on to the connection.

#include "net/realtime/rtmfp/connection/RtmfpStreamMessage.h"
#include "net/realtime/rtmfp/streamflows/RtmfpStreamFlowRules.h"

#include <cstddef>
#include <cstdint>

class FlowSignatureCodec;
class RtmfpRecvFlow;

namespace rtmfpstream {

enum class FlowMessage : int {
    kDropped = 0,     // shorter than 5 bytes
    kKeepalive = 1,   // set keepalive timers (consumed; 'keepalive' filled when it has its 10 bytes)
    kSync = 2,        // stream sync (consumed; 'syncId' and 'syncCount' filled when it has its 10 bytes)
    kDispatch = 3,    // everything else: for the connection
};

struct FlowMessageFacts {
    bool keepaliveRead = false;
    KeepaliveTimers keepalive {};
    bool syncRead = false;
    uint32_t syncId = 0;
    uint32_t syncCount = 0;
};

FlowMessage readFlowMessage(const uint8_t* bytes, size_t length, RtmfpStreamMessage* out, FlowMessageFacts* facts);

// The body a message travels as: type, timestamp less 'baseTime', payload.
void writeFlowMessage(const RtmfpStreamMessage& message, uint32_t baseTime, std::vector<uint8_t>* body);

// The stream signature ("TC") of a receiving flow's metadata: its stream id
// and flag; false for another kind, or metadata that is no signature.
bool readStreamSignature(FlowSignatureCodec* codec, const RtmfpRecvFlow* flow, uint32_t* streamId, bool* flag);
// The delivery mode a stream flow's signature asks for: as each message
// is complete when its flag is set, else in order.
int deliveryModeOf(bool flag);

} // namespace rtmfpstream
