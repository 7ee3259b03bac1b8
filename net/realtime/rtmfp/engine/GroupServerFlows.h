#pragma once
// The flows a group keeps with its server. Each says what it is for by
// its flow signature ("GC" the group's channel, "FD" a stream the server
// relays, "FC" the member's replies on such a stream) and the member's
// own go back on a flow the server opened.

#include <cstdint>

class RtmfpFlow;
class RtmfpFlowListener;
class RtmfpInstance;
class RtmfpObject;
class RtmfpRecvFlow;
class RtmfpSendFlow;

namespace groupflows {

// The signature kind a receiving flow's metadata names; 0 without one.
int32_t signatureKind(const RtmfpRecvFlow* flow);

// A new sending flow (the caller's reference) of that signature kind in
// the session of 'back', returning on it, with the listener and owner and
// the kind recorded on it; null when the session is not open or a step
// fails, leaving nothing behind.
RtmfpSendFlow* openReturning(RtmfpInstance* instance, RtmfpRecvFlow* back, int32_t kind, uint32_t bufferCapacity, int priority,
                             RtmfpFlowListener* listener, RtmfpObject* owner);

// The flow's events go nowhere from now on (a group's flows can outlast
// the group in their session).
void letGo(RtmfpFlow* flow);

} // namespace groupflows
