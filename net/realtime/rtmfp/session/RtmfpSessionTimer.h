#pragma once
// The timers a session starts on the instance's timer list: each names its
// session (not held: the session cancels its timers before it goes) and
// what it is for; an IHello timer also carries its target address, an
// IIKeying timer the body it resends, and both count their attempts.

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"

class RtmfpSession;

class RtmfpSessionTimer final : public RtmfpTimerBase {
public:
    enum Kind : int {
        kRetransmit,
        kKeepalive,
        kIdle,
        kNearClose,
        kClose,
        kOpening,
        kCriticalSend,
        kCriticalReceive,
        kHello,
        kKeying,
        kAck,
    };

    RtmfpSessionTimer(RtmfpSession* session, int kind) : session(session), kind(kind) {}
    void onFire(int32_t now) override;

    RtmfpSession* session;
    int kind;
    int32_t attempts = 0;
    RtmfpSocketAddress target;
    RtmfpBuffer body;
};
