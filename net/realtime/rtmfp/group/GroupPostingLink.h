#pragma once
// One member link's side of posting: its two outgoing posting flows (the
// control flow for identifier lists and requests, the data flow for whole
// messages), the two incoming ones, the postings waiting to be offered to
// the peer and the fetches waiting on the peer.
//
// Control messages: 0x30 a list of 8-byte identifiers the sender holds;
// 0x3a a request for one; 0x39 the sender cannot supply it now; 0x3e the
// sender cannot supply it and does not hold it. A whole message travels
// alone on the data flow. Messages of at most twice the identifier's size
// are pushed whole rather than announced.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/group/GroupPostings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GroupMemberLink;
class RtmfpRecvFlow;
class RtmfpSendFlow;
class RtmfpTimer;

namespace rtmfpgroup {
constexpr uint8_t kPostingHave = 0x30;
constexpr uint8_t kPostingRequest = 0x3a;
constexpr uint8_t kPostingNotNow = 0x39;
constexpr uint8_t kPostingNotHeld = 0x3e;
constexpr int32_t kPostingRequestStartWithin = 5000;
constexpr int32_t kPostingRetryMargin = 10000;
constexpr int32_t kPostingAnswerMargin = 5000;

// One control message: its type and the identifiers it names (every
// complete one of a 0x30 list, the single one of the others). False for an
// empty message, an unknown type, or a request or refusal without a whole
// identifier.
struct PostingMessage {
    uint8_t type = 0;
    std::vector<PostingId> ids;
};
bool readPostingMessage(const uint8_t* bytes, size_t length, PostingMessage* out);
} // namespace rtmfpgroup

class GroupPostingLink : public RtmfpObject {
public:
    static constexpr int kPriority = 1;

    explicit GroupPostingLink(GroupMemberLink* link);
    ~GroupPostingLink() override;

    GroupMemberLink* link() const { return m_link; }
    void queueAnnouncement(GroupPosting* posting);
    // Offers the queued postings; true when anything was sent.
    bool announcePostings();
    // 0x3a on the control flow and a retry timer; false when not sent.
    bool requestPosting(GroupPosting* posting);
    // Forgets the fetch of 'posting' without telling the group.
    void dropRequest(GroupPosting* posting);

    // The incoming flows of kind 0x170 and 0x180 (one each).
    bool adopt(RtmfpRecvFlow* flow, uint32_t kind);
    void onControlMessage(const uint8_t* bytes, size_t length);
    void onDataMessage(const uint8_t* bytes, size_t length);
    void onFlowEnded(RtmfpRecvFlow* flow);
    void onSendFailed(RtmfpSendFlow* flow);
    // A control message as the link would write it.
    bool writeControl(const uint8_t* bytes, size_t length, int32_t startWithin);
    // Closes the flows; with 'tellGroup' the pending fetches go back to the
    // group, which asks other holders.
    void close(bool tellGroup = true);

    RtmfpSendFlow* controlFlow() const { return m_controlOut; }
    RtmfpSendFlow* dataFlow() const { return m_dataOut; }
    RtmfpRecvFlow* incomingControlFlow() const { return m_controlIn; }
    RtmfpRecvFlow* incomingDataFlow() const { return m_dataIn; }
    size_t pendingRequests() const { return m_requests.size(); }

    // What went out and came in on this link.
    struct Counters {
        uint64_t idsAnnounced = 0;
        uint64_t messagesPushed = 0;
        uint64_t requestsSent = 0;
        uint64_t messagesSent = 0;
        uint64_t refusalsSent = 0;
        uint64_t idsHeard = 0;
        uint64_t requestsHeard = 0;
        uint64_t messagesHeard = 0;
        uint64_t refusalsHeard = 0;
    };
    const Counters& counters() const { return m_counters; }

private:
    class Request;
    RtmfpSendFlow* ensureFlow(RtmfpSendFlow*& flow, int type, uint32_t kind);
    bool sendMessage(const GroupBytes& message, int32_t startWithin);
    void answerRequest(const PostingId& id);
    void onRefusal(const PostingId& id, bool notHeld);
    Request* requestFor(const GroupPosting* posting) const;
    void endRequest(Request* request, bool tellGroup);
    static void retryFired(RtmfpTimer* timer, int32_t now, RtmfpObject* request);

    GroupMemberLink* m_link;
    RtmfpSendFlow* m_controlOut = nullptr;
    RtmfpSendFlow* m_dataOut = nullptr;
    RtmfpRecvFlow* m_controlIn = nullptr;
    RtmfpRecvFlow* m_dataIn = nullptr;
    // Held.
    std::vector<GroupPosting*> m_toAnnounce;
    std::vector<Request*> m_requests;
    Counters m_counters;
    bool m_closed = false;
};
