#pragma once
// The transport of one real-time media connection, as far as it is built:
// its byte channel (a CFStreamSocket, opened by whoever routes the
// connection) and its handling of a change of network. The RTMP engine
// (RtmpReaderState, RtmpProtocolEngine, RtmpMessageQueue) runs on byte
// functions beside it; the connection owning it, the route with its tunnels
// and proxies, and the reader and writer threads come with the rest of the
// real-time protocols; until then every connection is a plain one.
//
// 'closed' goes from 0 to 1 once and never back; isOpen is true until then.
// Player thread only, but for the channel, which is safe to close from
// anywhere.

#include "net/sockets/CFStreamSocket.h"

#include <atomic>

namespace qnet {

class NetworkMonitor;

// What the transport tells its connection (the script's NetConnection):
// status codes, queued for the script side.
class RtmpConnectionOwner {
public:
    virtual void postStatus(const char* code, const char* level) = 0;

protected:
    ~RtmpConnectionOwner() = default;
};

class RtmpConnection {
public:
    static constexpr const char* kNetworkChange = "NetConnection.Connect.NetworkChange";

    explicit RtmpConnection(RtmpConnectionOwner* owner) : m_owner(owner) { }
    RtmpConnection(const RtmpConnection&) = delete;
    RtmpConnection& operator=(const RtmpConnection&) = delete;

    CFStreamSocket& channel() { return m_channel; }
    bool isOpen() const { return !m_closed.load(std::memory_order_acquire); }
    // The owner goes first: nothing is told afterwards.
    void detachOwner() { m_owner = nullptr; }

    // The platform reported a change of network: the owner hears
    // "NetConnection.Connect.NetworkChange", and an open connection whose
    // local address 'monitor' does not know (or that has none) is closed.
    void onNetworkChange(const NetworkMonitor* monitor);

private:
    RtmpConnectionOwner* m_owner;
    CFStreamSocket m_channel;
    std::atomic<bool> m_closed { false };
};

} // namespace qnet
