#pragma once
// The flows of a stream the server relays to this member: the server's
// relay flow ("FD", held) and the member's reply flow ("FC"), opened in
// the relay's session on the first send, returning on the relay flow and
// with its listener. Fragments asked for go within 2 s or not at all.

#include "net/realtime/rtmfp/engine/StreamServerBinding.h"

class RtmfpObject;
class RtmfpRecvFlow;
class RtmfpSendFlow;

class StreamRelayFlows final : public StreamRelayReplies {
public:
    static constexpr uint32_t kReplyBuffer = 65536;
    static constexpr int kReplyPriority = 1;
    static constexpr int32_t kFetchWithin = 2000;

    explicit StreamRelayFlows(RtmfpRecvFlow* relay);
    // Both flows let go (closed unless closed already).
    ~StreamRelayFlows() override;
    StreamRelayFlows(const StreamRelayFlows&) = delete;
    StreamRelayFlows& operator=(const StreamRelayFlows&) = delete;

    // What the flows' events name (the binding).
    void setOwner(RtmfpObject* owner);
    RtmfpRecvFlow* relay() const { return m_relay; }
    RtmfpSendFlow* reply() const { return m_reply; }

    bool sendToServer(const GroupBytes& message) override;
    bool sendFetch(const GroupBytes& message) override;
    bool replying() const override { return m_reply != nullptr; }
    double replySendBytesPerSecond() const override;
    double relayReceiveBytesPerSecond() const override;
    void closeRelay() override;

private:
    // True when the reply flow is (or now is) open.
    bool openReply();
    bool write(const GroupBytes& message, int32_t startWithin, int32_t finishWithin);

    RtmfpRecvFlow* m_relay;
    RtmfpSendFlow* m_reply = nullptr;
    RtmfpObject* m_owner = nullptr;
    bool m_closed = false;
};
