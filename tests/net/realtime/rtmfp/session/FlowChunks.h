#pragma once
// The chunks a flow wrote into a packet being composed, and listeners that
// record what a receiving flow hands over (and accept it) and what a
// sending flow tells.

#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpPacket.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

#include <string>
#include <utility>
#include <vector>

struct WrittenChunk {
    uint8_t type;
    std::vector<uint8_t> value;
};

inline std::vector<WrittenChunk> writtenChunks(const RtmfpPacket& packet)
{
    std::vector<WrittenChunk> out;
    const uint8_t* at = packet.payload();
    const uint8_t* end = at + packet.payloadLength();
    while (end - at >= 3) {
        const size_t n = size_t(at[1] << 8 | at[2]);
        if (size_t(end - at - 3) < n)
            break;
        out.push_back({ at[0], std::vector<uint8_t>(at + 3, at + 3 + n) });
        at += 3 + n;
    }
    return out;
}

// The chunks of the flow's acknowledgement in a packet of 'limit' bytes;
// empty when it did not fit.
inline std::vector<WrittenChunk> acknowledgementOf(RtmfpRecvFlow* flow, uint32_t limit = RtmfpPacket::kMaxPayload)
{
    RtmfpPacket packet;
    packet.beginPacket(limit, false);
    if (!flow->writeAcknowledgement(packet))
        return {};
    return writtenChunks(packet);
}

struct RecordingListener : RtmfpFlowListener {
    struct Message {
        std::string bytes;
        uint64_t sequence;
        uint32_t fragments;
    };
    void onMessage(RtmfpRecvFlow*, RtmfpObject*, const uint8_t* bytes, size_t length, uint64_t sequence, uint32_t fragments) override
    {
        messages.push_back({ std::string(reinterpret_cast<const char*>(bytes), length), sequence, fragments });
    }
    void onRecvFlowEnded(RtmfpRecvFlow*, RtmfpObject*, int how) override { ended.push_back(how); }

    std::vector<Message> messages;
    std::vector<int> ended;
};

// Accepts every flow it is offered, in its mode and with its capacity.
struct AcceptingListener : RecordingListener {
    explicit AcceptingListener(int mode = RtmfpRecvFlow::kInOrder) : mode(mode) {}
    void onNewRecvFlow(RtmfpRecvFlow* flow) override
    {
        offered.push_back(flow);
        flow->accept(capacity, nullptr, mode);
    }
    void onRecvAddressChanged(RtmfpRecvFlow*, RtmfpObject*) override { ++moves; }
    int mode;
    uint32_t capacity = 1 << 20;
    std::vector<RtmfpRecvFlow*> offered;
    int moves = 0;
};

// A sending flow's exceptions and address changes.
struct SendNoticeListener : RtmfpFlowListener {
    void onSendException(RtmfpSendFlow*, RtmfpObject*, uint32_t reason) override { reasons.push_back(reason); }
    void onSendAddressChanged(RtmfpSendFlow*, RtmfpObject*) override { ++moves; }
    std::vector<uint32_t> reasons;
    int moves = 0;
};
