#pragma once
// A peer of a connection under test: the owner of an adapter of its own,
// connected to the same RTMFP server, whose stream sends one data message
// toward the connection's peer ID.

#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "tools/netprobe/RtmfpCommandBytes.h"

#include <atomic>
#include <mutex>

namespace connectiontest {

using namespace coreplayer;

// The other side of a peer's stream: an adapter of its own, connected to
// the same server, whose stream names the connection's peer ID.
struct PeerOwner : RtmfpConnectionOwner {
    void onStatus(const char*, const char*) override {}
    void onConnectionEvent(int) override {}
    void onSessionUpdate() override {}
    bool takeOutgoing(RtmfpStreamRecord* record, RtmfpStreamMessage& out) override
    {
        std::lock_guard<std::mutex> hold(lock);
        RtmfpStreamMessage& next = record ? data : connect;
        if (next.payload.empty())
            return false;
        out = next;
        next.payload.clear();
        return true;
    }
    void dispatchIncoming(const RtmfpStreamMessage& message) override
    {
        if (!message.record && rtmfpcommand::readReply(message).id == 1)
            connected = true;
    }
    std::mutex lock;
    RtmfpStreamMessage connect;
    // The stream's one message: the flow reaches the far peer with it.
    RtmfpStreamMessage data {.type = 18, .timestamp = 0, .streamId = 0, .payload = {2, 0, 1, 'x'}, .record = nullptr};
    std::atomic<bool> connected {false};
};

} // namespace connectiontest
