#pragma once
// The base of the sending and the receiving flow: the instance and, once
// known, the session that carries the flow (held with a reference), the
// owner's kind tag, the owner and the listener (never null), the flow's
// rate meter and delivery ratio, and the few session properties a player
// shows (round-trip time, timeout, nonces, far address), each 0 or empty
// while no session is bound.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMeters.h"

#include <cstddef>
#include <cstdint>

class RtmfpFlowListener;
class RtmfpInstance;
class RtmfpSession;
class RtmfpSocketAddress;
class RtmfpTimer;

class RtmfpFlow : public RtmfpObject {
public:
    explicit RtmfpFlow(RtmfpInstance* instance);
    ~RtmfpFlow() override;

    virtual bool isOpen() const { return false; }
    virtual void close() {}
    // The delivery ratio while nothing is known.
    virtual double defaultDeliveryRatio() const { return 1.0; }
    // The session's far address has changed.
    virtual void onAddressChanged() = 0;
    // A step the flow posted to the host (RtmfpFlowJob) is completed.
    virtual void onJob(int type) {}

    RtmfpInstance* instance() const { return m_instance; }
    RtmfpSession* session() const { return m_session; }
    // Holds the session (null lets it go).
    void bindSession(RtmfpSession* session);
    bool sessionOpen() const;

    uint32_t kind() const { return m_kind; }
    void setKind(uint32_t kind) { m_kind = kind; }
    RtmfpObject* owner() const { return m_owner; }
    void setOwner(RtmfpObject* owner) { m_owner = owner; }
    RtmfpFlowListener* listener() const { return m_listener; }
    // False, and nothing changes, for a null listener.
    bool setListener(RtmfpFlowListener* listener);

    double bytesPerSecond() const;
    double deliveryRatio() const;
    // 0 becomes 1.
    void setMeterWindow(uint32_t ms) { m_meters.rate().setWindow(ms); }
    void recordTransfer(uint64_t bytes, uint32_t delivered, uint32_t lost);
    uint64_t totalBytes() const { return m_meters.totalBytes(); }

    // The far socket address into 'out'; false without a session.
    bool farAddress(RtmfpSocketAddress* out) const;
    // The session keying's 32-byte nonces copied into 'out' (at most
    // 'capacity' bytes) and their count returned; 32 without a buffer.
    size_t nearNonce(uint8_t* out, size_t capacity) const;
    size_t farNonce(uint8_t* out, size_t capacity) const;
    uint32_t sessionSrtt() const;
    uint32_t sessionRto() const;
    // The session's retransmission limit and keepalive interval (the
    // keepalive timer looks at once); nothing without a session.
    void setSessionTimeout(int32_t ms);
    void setSessionKeepalive(int32_t ms);

protected:
    int32_t now() const;
    // A timer of the instance whose callback gets this flow (not held: the
    // flow stops its timers before it goes).
    RtmfpTimer* startTimer(void (*callback)(RtmfpTimer*, int32_t, RtmfpObject*), int32_t delay, int32_t period);
    static void stopTimer(RtmfpTimer*& timer);
    // Posts the flow's own step with that event code.
    void postJob(int type);
    const RtmfpFlowMeters& meters() const { return m_meters; }

private:
    RtmfpInstance* m_instance;
    RtmfpSession* m_session = nullptr;
    uint32_t m_kind = 0;
    RtmfpObject* m_owner = nullptr;
    RtmfpFlowListener* m_listener;
    RtmfpFlowMeters m_meters;
};
