#pragma once
// A multicast stream that the server relays to this member: the server's
// fragments and holdings go to the stream, its report requests are
// answered, fragments the stream misses are asked of it, and what the
// stream delivered and took from the server is counted for the reports.
// What goes back to the server goes through the binding's replies (the
// flow back to the server), which also tell the two flows' rates.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/engine/StreamRelayMessages.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MulticastSwarm;
struct StreamIpMulticastStats;

class StreamRelayReplies {
public:
    virtual ~StreamRelayReplies() = default;
    // False when it could not be sent (the reply flow did not open).
    virtual bool sendToServer(const GroupBytes& message) = 0;
    // A fragment asked for: it is of use only for a short while.
    virtual bool sendFetch(const GroupBytes& message) { return sendToServer(message); }
    // Whether anything went to the server yet (a last report goes only
    // then).
    virtual bool replying() const { return true; }
    virtual double replySendBytesPerSecond() const { return 0; }
    virtual double relayReceiveBytesPerSecond() const { return 0; }
    virtual void closeRelay() {}
};

class StreamServerBinding : public RtmfpObject {
public:
    static constexpr uint32_t kServerFallback = 2000;

    // Holds the stream; the replies are not owned and must outlive it.
    StreamServerBinding(MulticastSwarm* stream, StreamRelayReplies* replies);
    // Owning the replies.
    StreamServerBinding(MulticastSwarm* stream, std::unique_ptr<StreamRelayReplies> replies);
    ~StreamServerBinding() override;

    MulticastSwarm* stream() const { return m_stream; }
    StreamRelayReplies* replies() const { return m_replies; }

    // A message of the relay flow after its first; false when unreadable.
    bool onRelayMessage(const uint8_t* bytes, size_t length, const StreamIpMulticastStats* stats);
    // A message the stream delivered to the handles.
    void delivered(size_t length, uint64_t first, uint32_t count);
    // Asks the server for a fragment; a failed send stops asking.
    bool requestFragment(uint64_t index);
    bool sendReport(const StreamIpMulticastStats* stats);
    rtmfprelay::RelayReport report(const StreamIpMulticastStats* stats) const;
    // A last report (once something went to the server), then the relay
    // is closed.
    void close(const StreamIpMulticastStats* stats);
    bool closed() const { return m_closed; }

    uint64_t deliveredHighest = 0;
    uint64_t deliveredFragments = 0;
    uint64_t deliveredBytes = 0;
    uint64_t serverFragments = 0;
    uint64_t serverBytes = 0;

private:
    MulticastSwarm* m_stream;
    StreamRelayReplies* m_replies;
    std::unique_ptr<StreamRelayReplies> m_ownedReplies;
    bool m_closed = false;
};
