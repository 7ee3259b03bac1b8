/*
 * Trades postings with the peer of one member link. Queued postings go out through
 * announcePostings, either whole or as identifiers; identifiers heard from the peer are passed to
 * the group's postings. A fetch started by requestPosting lives as a Request until a refusal, its
 * timer, dropRequest or close ends it, and endRequest is the common way out. Outgoing flows are
 * opened by the first write that needs them, incoming ones are taken by adopt. Once m_closed is
 * set, nothing new is queued, requested or adopted.
 */
#include "net/realtime/rtmfp/group/GroupPostingLink.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupFlows.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <algorithm>
#include <cstring>

using namespace rtmfpgroup;

namespace {

// Equal to GroupMemberLink::kReceiveBuffer (0xFFFC00).
constexpr uint32_t kPostingReceiveBuffer = 16776192;
// The session's retransmission timeout when the flow has none yet.
constexpr uint32_t kDefaultTimeout = 3000;

uint32_t timeoutOf(const RtmfpSendFlow* flow)
{
    return flow && flow->session() ? flow->session()->rtt().erto : kDefaultTimeout;
}

uint32_t roundTripOf(const RtmfpSendFlow* flow) { return flow && flow->session() ? flow->session()->rtt().srtt : 0; }

} // namespace

bool rtmfpgroup::readPostingMessage(const uint8_t* bytes, size_t length, PostingMessage* out)
{
    out->ids.clear();
    if (!length)
        return false;
    out->type = bytes[0];
    PostingId id;
    switch (bytes[0]) {
    case kPostingHave:
        // Only whole identifiers are taken: a 20-byte message yields two (1 + 2 * 8 = 17) and its
        // last 3 bytes are ignored. A list with none is still valid and leaves 'ids' empty.
        for (size_t at = 1; at + id.size() <= length; at += id.size()) {
            std::memcpy(id.data(), bytes + at, id.size());
            out->ids.push_back(id);
        }
        return true;
    case kPostingRequest:
    case kPostingNotNow:
    case kPostingNotHeld:
        if (length < 1 + id.size())
            return false;
        std::memcpy(id.data(), bytes + 1, id.size());
        out->ids.push_back(id);
        return true;
    default:
        return false;
    }
}

// One fetch waiting on the peer, with its retry timer.
class GroupPostingLink::Request : public RtmfpObject {
public:
    // Not retained. The owner's m_requests holds the Request, and close ends those still pending.
    GroupPostingLink* owner = nullptr;
    // Holds a reference, taken in requestPosting and given back by the destructor.
    GroupPosting* posting = nullptr;
    RtmfpTimer* timer = nullptr;
    ~Request() override
    {
        rtmfpStopTimer(timer);
        rtmfpRelease(posting);
    }
};

GroupPostingLink::GroupPostingLink(GroupMemberLink* link) : m_link(link) {}

GroupPostingLink::~GroupPostingLink() { close(false); }

// Takes the caller's member by reference so that the opened flow stays there for later writes. The
// result may be null, which both callers report as not sent.
RtmfpSendFlow* GroupPostingLink::ensureFlow(RtmfpSendFlow*& flow, int type, uint32_t kind)
{
    if (!flow && !m_closed)
        flow = m_link->openReturnFlow(type, kind, kPriority);
    return flow;
}

bool GroupPostingLink::writeControl(const uint8_t* bytes, size_t length, int32_t startWithin)
{
    RtmfpSendFlow* flow = ensureFlow(m_controlOut, kTypePosting, kKindPosting);
    return flow && flow->write(bytes, length, startWithin, RtmfpMessageLimits::kNoLimit);
}

bool GroupPostingLink::sendMessage(const GroupBytes& message, int32_t startWithin)
{
    RtmfpSendFlow* flow = ensureFlow(m_dataOut, kTypePostingBack, kKindPostingBack);
    return flow && flow->write(message.data(), message.size(), startWithin, RtmfpMessageLimits::kNoLimit);
}

void GroupPostingLink::queueAnnouncement(GroupPosting* posting)
{
    if (m_closed)
        return;
    // This reference is given back by announcePostings or, if the posting is never offered, by
    // close.
    posting->retain();
    m_toAnnounce.push_back(posting);
}

bool GroupPostingLink::announcePostings()
{
    if (m_closed || m_toAnnounce.empty())
        return false;
    std::vector<GroupPosting*> queue;
    // The queue is emptied before anything is sent, so a posting queued meanwhile goes to the next
    // round and does not disturb the loop.
    queue.swap(m_toAnnounce);
    GroupBytes list { kPostingHave };
    size_t listed = 0;
    bool sent = false;
    for (GroupPosting* posting : queue) {
        // Checked now and not when queued, since the posting may have been removed, or the peer
        // may have turned out to hold it, in between.
        if (posting->known() && !posting->removed() && !posting->heldBy(m_link)) {
            // With 8-byte identifiers the bound is 16: a 16-byte message is pushed whole, a
            // 17-byte one is listed by its identifier.
            if (posting->message.size() > 2 * posting->id.size()) {
                list.insert(list.end(), posting->id.begin(), posting->id.end());
                ++listed;
            } else if (sendMessage(posting->message, RtmfpMessageLimits::kNoLimit)) {
                ++m_counters.messagesPushed;
                sent = true;
            }
        }
        posting->release();
    }
    if (listed && writeControl(list.data(), list.size(), RtmfpMessageLimits::kNoLimit)) {
        m_counters.idsAnnounced += listed;
        sent = true;
    }
    return sent;
}

bool GroupPostingLink::requestPosting(GroupPosting* posting)
{
    // askedLink is kept on the posting itself, so it has one fetch at a time across the links that
    // ask through here.
    if (m_closed || posting->askedLink)
        return false;
    uint8_t message[1 + sizeof(PostingId)] = { kPostingRequest };
    std::memcpy(message + 1, posting->id.data(), posting->id.size());
    // Nothing is recorded before the write succeeds; a failure leaves askedLink free for another
    // link.
    if (!writeControl(message, sizeof message, kPostingRequestStartWithin))
        return false;
    ++m_counters.requestsSent;
    auto* request = new Request;
    request->owner = this;
    request->posting = posting;
    posting->retain();
    posting->askedLink = m_link;
    // Without a session the delay is 3000 + 10000 = 13000 ms, well beyond the 5000 ms within which
    // the request must start.
    const int32_t delay = int32_t(timeoutOf(m_controlOut)) + kPostingRetryMargin;
    request->timer = rtmfpScheduled(m_link->group()->instance()->timers(), new RtmfpTimer(retryFired, request, false), delay, 0);
    m_requests.push_back(request);
    return true;
}

GroupPostingLink::Request* GroupPostingLink::requestFor(const GroupPosting* posting) const
{
    for (Request* request : m_requests)
        if (request->posting == posting)
            return request;
    return nullptr;
}

void GroupPostingLink::endRequest(Request* request, bool tellGroup)
{
    // Looks the request up first, so ending one that has already left the list does nothing.
    auto at = std::find(m_requests.begin(), m_requests.end(), request);
    if (at == m_requests.end())
        return;
    m_requests.erase(at);
    rtmfpStopTimer(request->timer);
    GroupPosting* posting = request->posting;
    // Releasing the request drops its reference to the posting, which is still needed below.
    posting->retain();
    request->release();
    // Cleared before the group is told, because requestPosting refuses a posting whose askedLink
    // is set and the group could not turn to another holder.
    if (posting->askedLink == m_link)
        posting->askedLink = nullptr;
    GroupPostings* postings = m_link->group()->postings();
    if (tellGroup && postings)
        postings->fetchEnded(posting, m_link);
    posting->release();
}

void GroupPostingLink::dropRequest(GroupPosting* posting)
{
    if (Request* request = requestFor(posting))
        endRequest(request, false);
}

void GroupPostingLink::retryFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* request = static_cast<Request*>(object);
    GroupPostingLink* self = request->owner;
    // fetchEnded runs group code that may let go of this link, so it is held until the call is
    // over.
    self->retain();
    self->endRequest(request, true);
    self->release();
}

bool GroupPostingLink::adopt(RtmfpRecvFlow* flow, uint32_t kind)
{
    RtmfpRecvFlow*& slot = kind == kKindPosting ? m_controlIn : m_dataIn;
    // One flow per kind: a second is refused until onFlowEnded has emptied the slot.
    if (m_closed || slot || !m_link->joined() || m_link->has(GroupMemberLink::kClosing))
        return false;
    // Control messages are taken in order, so a list and a later refusal keep their sequence;
    // whole messages are taken as each completes.
    const int mode = kind == kKindPosting ? RtmfpRecvFlow::kInOrder : RtmfpRecvFlow::kWhenComplete;
    if (!flow->accept(kPostingReceiveBuffer, m_link, mode))
        return false;
    flow->retain();
    slot = flow;
    return true;
}

void GroupPostingLink::onControlMessage(const uint8_t* bytes, size_t length)
{
    GroupPostings* postings = m_link->group()->postings();
    if (m_closed || !length || !postings || !m_link->joined())
        return;
    PostingMessage message;
    if (!readPostingMessage(bytes, length, &message))
        return;
    // The handlers call into the group, which may close or release this link. The reference keeps
    // it alive, and the list loop checks m_closed again before each identifier.
    retain();
    switch (message.type) {
    case kPostingHave:
        for (const PostingId& id : message.ids) {
            if (m_closed)
                break;
            ++m_counters.idsHeard;
            postings->heard(m_link, id);
        }
        break;
    case kPostingRequest:
        ++m_counters.requestsHeard;
        answerRequest(message.ids[0]);
        break;
    // Only the two refusals get here, as readPostingMessage rejects unknown types. It also
    // guarantees that ids[0] exists for requests and refusals.
    default:
        ++m_counters.refusalsHeard;
        onRefusal(message.ids[0], message.type == kPostingNotHeld);
        break;
    }
    release();
}

void GroupPostingLink::answerRequest(const PostingId& id)
{
    GroupPosting* posting = m_link->group()->postings()->find(id);
    // A posting that is found but not known() is refused just like one that is not found.
    if (posting && posting->known()) {
        // With a smoothed round trip of 80 ms the answer must start within 5080 ms; without a
        // session, within 5000.
        const int32_t within = int32_t(roundTripOf(m_dataOut ? m_dataOut : m_controlOut)) + kPostingAnswerMargin;
        if (sendMessage(posting->message, within)) {
            ++m_counters.messagesSent;
            return;
        }
    }
    uint8_t message[1 + sizeof(PostingId)] = { kPostingNotHeld };
    std::memcpy(message + 1, id.data(), id.size());
    if (writeControl(message, sizeof message, RtmfpMessageLimits::kNoLimit))
        ++m_counters.refusalsSent;
}

void GroupPostingLink::onRefusal(const PostingId& id, bool notHeld)
{
    GroupPosting* posting = m_link->group()->postings()->find(id);
    if (!posting)
        return;
    // The peer leaves the holders before the fetch ends, so that the group does not find it there
    // when told. A 0x39 leaves it listed.
    if (notHeld)
        posting->holders.erase(m_link->serial());
    // A refusal that comes after the fetch has ended finds no request and changes nothing more.
    if (Request* request = requestFor(posting))
        endRequest(request, true);
}

void GroupPostingLink::onDataMessage(const uint8_t* bytes, size_t length)
{
    GroupPostings* postings = m_link->group()->postings();
    if (m_closed || !postings || !m_link->joined())
        return;
    ++m_counters.messagesHeard;
    // Held for the same reason as in onControlMessage: post runs group code.
    retain();
    postings->post(bytes, length, m_link, false);
    release();
}

void GroupPostingLink::onFlowEnded(RtmfpRecvFlow* flow)
{
    RtmfpRecvFlow** slot = flow == m_controlIn ? &m_controlIn : flow == m_dataIn ? &m_dataIn : nullptr;
    if (!slot)
        return;
    *slot = nullptr;
    // Detached before the release, since others may still hold the flow and it must not keep this
    // side as its owner.
    flow->setOwner(nullptr);
    flow->release();
}

void GroupPostingLink::onSendFailed(RtmfpSendFlow* flow)
{
    // The next message opens the flow anew.
    if (flow == m_controlOut)
        groupCloseFlow(m_controlOut);
    else if (flow == m_dataOut)
        groupCloseFlow(m_dataOut);
}

void GroupPostingLink::close(bool tellGroup)
{
    if (m_closed)
        return;
    // Set before anything is torn down: the fetches ended below call the group, and requestPosting
    // and queueAnnouncement must already refuse if it comes back here.
    m_closed = true;
    retain();
    groupCloseFlow(m_controlOut);
    groupCloseFlow(m_dataOut);
    groupCloseFlow(m_controlIn);
    groupCloseFlow(m_dataIn);
    for (GroupPosting* posting : m_toAnnounce)
        posting->release();
    m_toAnnounce.clear();
    // The pending fetches end at once, so that another holder is asked.
    while (!m_requests.empty())
        endRequest(m_requests.front(), tellGroup);
    release();
}
