#pragma once
// The events of a group's flows with its server. The server's flows come
// back on the group's channel: its own group control flow ("GC", kept
// as the channel's return flow, only the first), whose messages name
// members to link with or only to record; and stream relay flows ("FD"),
// each kept until its first message describes the stream it relays,
// which then binds that stream to the flow (a stream relayed already
// closes the flow). The member's reply flows ("FC") on a relay come here
// too: when one fails, the stream stops asking the server.

#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RtmfpGroup;

class RtmfpGroupFlowEvents final : public RtmfpFlowListener {
public:
    static constexpr uint32_t kReceiveBuffer = 130048;

    explicit RtmfpGroupFlowEvents(RtmfpGroup* group) : m_group(group) {}
    ~RtmfpGroupFlowEvents() override;

    void onNewRecvFlow(RtmfpRecvFlow* flow) override;
    void onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t) override;
    void onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject* owner, int) override;
    void onSendException(RtmfpSendFlow* flow, RtmfpObject* owner, uint32_t) override;

    // Relay flows not yet bound to a stream.
    size_t pendingCount() const { return m_pending.size(); }
    // The group closed: the pending flows are closed.
    void close();

private:
    void channelMessage(const uint8_t* bytes, size_t length);
    void relayDescribed(RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length);
    // False when it was not pending.
    bool forgetPending(RtmfpRecvFlow* flow);

    RtmfpGroup* m_group;
    // Each held.
    std::vector<RtmfpRecvFlow*> m_pending;
};
