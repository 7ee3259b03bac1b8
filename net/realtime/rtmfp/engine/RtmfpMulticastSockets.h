#pragma once
// The IP multicast sockets a connection gives its groups engine: one
// socket a group address (joined from any source, or from one source
// only), closed by its handle; and the sending of a datagram to a group
// address. Datagrams a socket receives go to
// RtmfpEngine::onMulticastDatagram with the index the socket was opened
// with. Called on the RTMFP thread.

#include <cstddef>
#include <cstdint>

class RtmfpEngine;
class RtmfpSocketAddress;

class RtmfpMulticastSockets {
public:
    virtual ~RtmfpMulticastSockets() = default;
    // A handle (0 or more), or -1 when no socket could be opened.
    virtual int32_t open(RtmfpEngine* engine, void* cookie, const RtmfpSocketAddress& group, const RtmfpSocketAddress* source, int32_t index) = 0;
    virtual void close(RtmfpEngine* engine, void* cookie, int32_t handle) = 0;
    virtual bool send(RtmfpEngine* engine, void* cookie, const uint8_t* bytes, size_t length, const RtmfpSocketAddress& group) = 0;
};
