#pragma once
// What an instance of the peer-to-peer library asks of its host (the
// connection layer that owns it): the clock, the wake call, the events it
// posts, the sockets' writable requests and sends, and the finishing call
// once the instance has closed. The host calls the instance, and is called
// back, on one thread.

#include <cstddef>
#include <cstdint>

class RtmfpJob;
class RtmfpSocketAddress;

class RtmfpPlatform {
public:
    RtmfpPlatform() = default;
    virtual ~RtmfpPlatform() = default;
    RtmfpPlatform(const RtmfpPlatform&) = delete;
    RtmfpPlatform& operator=(const RtmfpPlatform&) = delete;

    // Milliseconds on a 32-bit clock that wraps; compare by signed
    // difference.
    virtual int32_t now() = 0;
    // The earliest timer moved earlier while the host sleeps.
    virtual void wake() = 0;
    // Queues (code, job) for a later completeJob on the same thread, in
    // posting order. The job, when given, stays valid while it is pending
    // on the instance; the host retains it if it keeps it longer.
    virtual void postEvent(int code, RtmfpJob* job) = 0;
    // Asks for onInterfaceWritable once the interface can send; the call
    // comes later, never from inside this one.
    virtual void requestWritable(int32_t interfaceId) = 0;
    // One datagram out on the interface the host gave this id.
    virtual bool sendDatagram(int32_t interfaceId, const RtmfpSocketAddress& to, const uint8_t* bytes, size_t length) = 0;
    // The instance has closed (completion of event 13).
    virtual void stopped() = 0;
};
