/*
 * Turns NetGroup commands into calls on the adapter's RTMFP thread, and the engine's group
 * callbacks into script events on the player thread. A join stores the engine's handle under the
 * NetGroupCore pointer and gives the engine that same pointer as its cookie, so a callback's
 * cookie leads back to its group. Commands that need the engine find the handle and cross threads
 * through onHandle. Callbacks copy their data into an Event, which service later pops and gives to
 * deliver. m_handles decides both which commands run and which waiting events are still heard, so
 * a group that has left is silent even while its events are queued.
 */
#include "net/script/connections/RtmfpGroupSession.h"

#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupPostings.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/script/connections/NetConnectionCore.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetGroupCore.h"
#include "net/script/connections/PeerSessionTransport.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

using namespace qorex;

namespace coreplayer {

namespace {

// The library's routing results as the script reads them.
std::string sendResult(int result)
{
    // Both 0 and 1 read as "sent" and -1 as "no route"; any other value, 2 for example, reads as
    // "error".
    if (result == 0 || result == 1)
        return "sent";
    return result == -1 ? "no route" : "error";
}

// -1 for a text outside the vocabulary.
int directionOf(const OptionalText& mode)
{
    // A missing mode and an unknown one both give -1, which sendToNeighbor takes as "do not call".
    // The comparison is exact, so "AllNeighbors" is unknown too.
    if (!mode)
        return -1;
    if (*mode == "nextIncreasing")
        return RtmfpGroupHandle::kNextIncreasing;
    if (*mode == "nextDecreasing")
        return RtmfpGroupHandle::kNextDecreasing;
    return *mode == "allNeighbors" ? RtmfpGroupHandle::kAllNeighbors : -1;
}

// The two strategy numbers exchanged with the engine's replication object. They are not
// consecutive: a strategy of 1 has no name here, and replicationStrategy reads it as "error".
constexpr int kLowestFirst = 0;
constexpr int kRarestFirst = 2;

} // namespace

RtmfpGroupSession::RtmfpGroupSession(PeerSessionTransport& transport) : m_transport(transport) { }

RtmfpGroupSession::~RtmfpGroupSession()
{
    if (m_handles.empty())
        return;
    // The handles are gathered on the player thread, which owns m_handles, so the adapter's thread
    // sees only this local list. The lambda holds the list by reference and therefore relies on
    // callOnRtmfpThread not returning while the call could still run.
    std::vector<RtmfpGroupHandle*> handles;
    for (auto& [core, handle] : m_handles)
        handles.push_back(handle);
    m_handles.clear();
    // When the adapter no longer runs its engine has closed them: what is
    // left is its memory, which goes with it.
    m_transport.adapter().callOnRtmfpThread([&handles] {
        for (RtmfpGroupHandle* handle : handles) {
            handle->close();
            handle->release();
        }
    });
}

// The common path of the commands below. The map is searched on the player thread and only the
// handle pointer crosses over. Callers pass lambdas that write into their own locals by reference
// and read them once this returns, so the call has to be finished by then. The result tells only
// whether the call ran; what the engine answered is in the caller's local, which keeps its initial
// value when nothing ran.
template <typename Call>
bool RtmfpGroupSession::onHandle(NetGroupCore* core, Call call)
{
    auto it = m_handles.find(core);
    if (it == m_handles.end())
        return false;
    RtmfpGroupHandle* handle = it->second;
    return m_transport.adapter().callOnRtmfpThread([&] { call(handle); }) == RtmfpCallQueue::Result::Ran;
}

// Ready groups alone are not enough: the transport must be open as well. joinGroup asks this
// before it crosses to the adapter's thread.
bool RtmfpGroupSession::isGroupReady() { return m_transport.groupsReady() && m_transport.isOpen(); }

bool RtmfpGroupSession::joinGroup(const std::string& specifier, NetGroupCore* core)
{
    // The handle stays null when the core has already joined, when groups are not ready, when the
    // adapter has no engine, or when the engine gives none; each of these ends in the same
    // "NetGroup.Connect.Failed". A second join of a core leaves its first handle in place.
    RtmfpGroupHandle* handle = nullptr;
    if (!m_handles.count(core) && isGroupReady()) {
        RtmfpConnection& adapter = m_transport.adapter();
        adapter.callOnRtmfpThread([&] {
            // The engine is looked at only here, on its own thread. 'core' becomes the cookie of
            // the callbacks and 'this' their listener.
            if (adapter.engine())
                handle = adapter.engine()->joinGroup(specifier, core, this);
        });
    }
    // Callbacks may already have queued events for this group. They are not lost, because service
    // runs on this same thread and so looks in m_handles only after the entry is there.
    if (handle)
        m_handles[core] = handle;
    // The outcome is posted on the connection, not on the group, with the group's id to tell which
    // join it answers. A core without a connection gets only the return value.
    if (NetConnectionCore* connection = core->connection())
        connection->postStatus(handle ? "NetGroup.Connect.Success" : "NetGroup.Connect.Failed", handle ? "status" : "error", core->groupId());
    return handle != nullptr;
}

void RtmfpGroupSession::leaveGroup(NetGroupCore* core)
{
    auto it = m_handles.find(core);
    if (it == m_handles.end())
        return;
    // The entry goes first, so no later command finds a handle that is about to be released. The
    // lambda takes the pointer by value because the iterator is dead by then.
    RtmfpGroupHandle* handle = it->second;
    m_handles.erase(it);
    m_transport.adapter().callOnRtmfpThread([handle] {
        handle->close();
        handle->release();
    });
    // The sweep follows the close, so events queued while the group was closing are covered too.
    // Checking m_handles in service would not be enough: a new NetGroupCore may be allocated at
    // the old address and join, and it would then hear the old group's events. The entries stay in
    // the queue with a null core, and service drops them.
    std::lock_guard<std::mutex> hold(m_lock);
    for (Event& event : m_events)
        if (event.core == core)
            event.core = nullptr;
}

// False covers a group that is not joined, a call that did not run and a posting the engine turned
// down.
bool RtmfpGroupSession::post(NetGroupCore* core, const uint8_t* bytes, size_t count)
{
    bool posted = false;
    onHandle(core, [&](RtmfpGroupHandle* h) { posted = h->post(bytes, count); });
    return posted;
}

// An empty answer means that the call did not run; otherwise it is one of sendResult's words. The
// optional texts cross as pointers into the caller's strings, absent ones as null, so those
// strings must live until the call is over.
std::string RtmfpGroupSession::sendToNearest(NetGroupCore* core, const uint8_t* bytes, size_t count, const OptionalText& groupAddress,
                                             const OptionalText& second, const OptionalText& third)
{
    int result = RtmfpGroupHandle::kRefused;
    if (!onHandle(core, [&](RtmfpGroupHandle* h) {
            result = h->sendToNearest(bytes, count, groupAddress ? groupAddress->c_str() : nullptr, second ? second->c_str() : nullptr,
                                      third ? third->c_str() : nullptr);
        }))
        return std::string();
    return sendResult(result);
}

std::string RtmfpGroupSession::sendToNeighbor(NetGroupCore* core, const uint8_t* bytes, size_t count, const OptionalText& mode)
{
    const int direction = directionOf(mode);
    int result = RtmfpGroupHandle::kRefused;
    // A bad mode skips the engine and leaves kRefused for sendResult, so the script gets a word
    // even when the group is not joined. The empty answer is kept for a good mode whose call did
    // not run.
    if (direction >= 0 && !onHandle(core, [&](RtmfpGroupHandle* h) { result = h->sendToNeighbor(bytes, count, direction); }))
        return std::string();
    return sendResult(result);
}

OptionalText RtmfpGroupSession::receiveMode(NetGroupCore* core)
{
    int mode = -1;
    if (!onHandle(core, [&](RtmfpGroupHandle* h) { mode = h->core()->receiveMode(); }))
        return std::nullopt;
    // Any mode other than kNearest reads as "exact"; no answer at all means that the call did not
    // run.
    return std::string(mode == GroupCore::kNearest ? "nearest" : "exact");
}

void RtmfpGroupSession::setReceiveMode(NetGroupCore* core, const std::string& mode)
{
    // Other texts are ignored and leave the current mode as it is.
    if (mode == "exact" || mode == "nearest")
        onHandle(core, [&](RtmfpGroupHandle* h) { h->core()->setReceiveMode(mode == "nearest" ? GroupCore::kNearest : GroupCore::kExact); });
}

// Zero also stands for a group that is not joined or a call that did not run; neighborCount
// answers the same way.
double RtmfpGroupSession::estimatedMemberCount(NetGroupCore* core)
{
    double count = 0;
    onHandle(core, [&](RtmfpGroupHandle* h) { count = h->core()->estimatedMemberCount(); });
    return count;
}

double RtmfpGroupSession::neighborCount(NetGroupCore* core)
{
    double count = 0;
    onHandle(core, [&](RtmfpGroupHandle* h) { count = h->core()->neighborCount(); });
    return count;
}

std::string RtmfpGroupSession::localCoverageFrom(NetGroupCore* core)
{
    // The text is assigned inside the call, so the player thread has its own string once onHandle
    // returns. It stays empty when the call did not run.
    std::string text;
    onHandle(core, [&](RtmfpGroupHandle* h) { text = h->localCoverageFrom(); });
    return text;
}

std::string RtmfpGroupSession::localCoverageTo(NetGroupCore* core)
{
    std::string text;
    onHandle(core, [&](RtmfpGroupHandle* h) { text = h->localCoverageTo(); });
    return text;
}

OptionalText RtmfpGroupSession::convertPeerIDToGroupAddress(NetGroupCore* core, const std::string& peerID)
{
    // The conversion needs no engine and runs on the player thread, yet it is refused for a group
    // that is not joined. That case gives no value, while a peer ID that does not convert gives an
    // empty string.
    if (!m_handles.count(core))
        return std::nullopt;
    RtmfpUInt256 address;
    return rtmfpgroup::convertPeerIdToGroupAddress(peerID, address) ? rtmfpgroup::groupAddressText(address) : std::string();
}

std::string RtmfpGroupSession::replicationStrategy(NetGroupCore* core)
{
    // The -1 matches neither strategy, so a group that is not joined also reads as "error".
    int strategy = -1;
    onHandle(core, [&](RtmfpGroupHandle* h) { strategy = h->core()->replication()->strategy(); });
    if (strategy == kLowestFirst)
        return "lowestFirst";
    return strategy == kRarestFirst ? "rarestFirst" : "error";
}

void RtmfpGroupSession::setReplicationStrategy(NetGroupCore* core, const std::string& strategy)
{
    if (strategy == "lowestFirst" || strategy == "rarestFirst")
        onHandle(core, [&](RtmfpGroupHandle* h) { h->core()->replication()->setStrategy(strategy == "rarestFirst" ? kRarestFirst : kLowestFirst); });
}

void RtmfpGroupSession::updateHaveObjects(NetGroupCore* core, uint64_t start, uint64_t end, bool add)
{
    onHandle(core, [&](RtmfpGroupHandle* h) { h->updateHaveObjects(start, end, add); });
}

void RtmfpGroupSession::updateWantObjects(NetGroupCore* core, uint64_t start, uint64_t end, bool add)
{
    onHandle(core, [&](RtmfpGroupHandle* h) { h->updateWantObjects(start, end, add); });
}

void RtmfpGroupSession::writeRequestedObject(NetGroupCore* core, int32_t requestID, const uint8_t* bytes, size_t count)
{
    // The cast brings back the unsigned number that onReplicationRequest was given: a script's -1
    // becomes 4294967295. denyRequestedObject does the same.
    onHandle(core, [&](RtmfpGroupHandle* h) { h->writeRequestedObject(uint32_t(requestID), bytes, count); });
}

void RtmfpGroupSession::denyRequestedObject(NetGroupCore* core, int32_t requestID)
{
    onHandle(core, [&](RtmfpGroupHandle* h) { h->denyRequestedObject(uint32_t(requestID)); });
}

bool RtmfpGroupSession::addNeighbor(NetGroupCore* core, const std::string& peerID)
{
    bool added = false;
    onHandle(core, [&](RtmfpGroupHandle* h) { added = h->addNeighbor(peerID, true); });
    return added;
}

bool RtmfpGroupSession::addMemberHint(NetGroupCore* core, const std::string& peerID)
{
    bool added = false;
    onHandle(core, [&](RtmfpGroupHandle* h) { added = h->addMemberHint(peerID); });
    return added;
}

std::array<double, 8> RtmfpGroupSession::groupInfo(NetGroupCore* core)
{
    // Eight zeros are returned when the call does not run. Otherwise all rates are read in a
    // single crossing, and their order is fixed: postings (data sent, control sent, data received,
    // control received), routing (sent, received), replication (sent, received).
    std::array<double, 8> rates {};
    onHandle(core, [&](RtmfpGroupHandle* h) {
        GroupCore* group = h->core();
        GroupPostings* postings = group->postings();
        rates = {postings->sendDataBytesPerSecond(), postings->sendControlBytesPerSecond(), postings->receiveDataBytesPerSecond(),
            postings->receiveControlBytesPerSecond(), group->routingSendBytesPerSecond(), group->routingReceiveBytesPerSecond(),
            group->replication()->sendBytesPerSecond(), group->replication()->receiveBytesPerSecond()};
    });
    return rates;
}

// ---- Events ----

void RtmfpGroupSession::queue(Event event)
{
    // The event was built, with its copies, before the lock is taken, so the lock covers only the
    // move into the queue.
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.push_back(std::move(event));
}

size_t RtmfpGroupSession::queuedEvents()
{
    // Events of groups that have left still count until service drops them.
    std::lock_guard<std::mutex> hold(m_lock);
    return m_events.size();
}

void RtmfpGroupSession::onNeighborConnect(RtmfpGroupHandle*, void* cookie, const char* address, const char* peerId)
{
    // Event keeps 'code' as a bare pointer, so it must be a string literal here and in the
    // callbacks below. The address and peer ID become std::string copies, because the event
    // outlives this call; neither may be null.
    queue({.core = coreOf(cookie), .code = "NetGroup.Neighbor.Connect", .neighbor = address, .peerID = peerId});
}

void RtmfpGroupSession::onNeighborDisconnect(RtmfpGroupHandle*, void* cookie, const char* address, const char* peerId)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.Neighbor.Disconnect", .neighbor = address, .peerID = peerId});
}

void RtmfpGroupSession::onLocalCoverageNotify(RtmfpGroupHandle*, void* cookie)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.LocalCoverage.Notify"});
}

void RtmfpGroupSession::onPostingNotify(RtmfpGroupHandle*, void* cookie, const uint8_t* bytes, size_t length)
{
    // The bytes are copied whole, since deliver needs them later both for the message and for its
    // ID.
    queue({.core = coreOf(cookie), .code = "NetGroup.Posting.Notify", .bytes = std::vector<uint8_t>(bytes, bytes + length)});
}

void RtmfpGroupSession::onSendToNotify(RtmfpGroupHandle*, void* cookie, const char* address, bool fromLocal, const uint8_t* bytes, size_t length)
{
    // The address travels in 'neighbor', and deliver hands it to the script as "from".
    queue({.core = coreOf(cookie), .code = "NetGroup.SendTo.Notify", .neighbor = address, .bytes = std::vector<uint8_t>(bytes, bytes + length),
        .fromLocal = fromLocal});
}

void RtmfpGroupSession::onFetchSendNotify(RtmfpGroupHandle*, void* cookie, uint64_t index)
{
    // deliver has no branch for this code or for onFetchFailed's; hasIndex leads both to the
    // branch that sends the index alone.
    queue({.core = coreOf(cookie), .code = "NetGroup.Replication.Fetch.SendNotify", .hasIndex = true, .index = index});
}

void RtmfpGroupSession::onFetchFailed(RtmfpGroupHandle*, void* cookie, uint64_t index)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.Replication.Fetch.Failed", .hasIndex = true, .index = index});
}

void RtmfpGroupSession::onReplicationRequest(RtmfpGroupHandle*, void* cookie, uint64_t index, uint32_t requestId)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.Replication.Request", .hasIndex = true, .index = index, .hasRequest = true,
        .requestID = requestId});
}

void RtmfpGroupSession::onFetchResult(RtmfpGroupHandle*, void* cookie, uint64_t index, const uint8_t* bytes, size_t length)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.Replication.Fetch.Result", .bytes = std::vector<uint8_t>(bytes, bytes + length),
        .hasIndex = true, .index = index});
}

void RtmfpGroupSession::onStreamPublishNotify(RtmfpGroupHandle*, void* cookie, const char* name)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.MulticastStream.PublishNotify", .name = name});
}

void RtmfpGroupSession::onStreamUnpublishNotify(RtmfpGroupHandle*, void* cookie, const char* name)
{
    queue({.core = coreOf(cookie), .code = "NetGroup.MulticastStream.UnpublishNotify", .name = name});
}

void RtmfpGroupSession::service()
{
    // Checked again after each delivery, since a listener may have retired the session. Events
    // that arrive during the loop are delivered in the same pass.
    while (!m_retired) {
        Event event;
        {
            // The lock is released before deliver runs. A listener may leave a group, and
            // leaveGroup takes this same non-recursive mutex.
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_events.empty())
                return;
            event = std::move(m_events.front());
            m_events.pop_front();
        }
        // Only groups still joined hear their events.
        if (event.core && m_handles.count(event.core))
            deliver(event);
    }
}

void RtmfpGroupSession::deliver(const Event& event)
{
    NetGroupObject* object = event.core->scriptObject();
    // The cast is unchecked: every core joined through this session must be a NetGroupScriptCore.
    auto* script = static_cast<NetGroupScriptCore*>(event.core);
    if (!object || !script)
        return;
    Toplevel* top = object->toplevel();
    OxmCore* vm = top->core();
    auto text = [&](const std::string& s) { return CoreStrings::of(vm).newStringUTF8(s.data(), int32_t(s.size()))->toAtom(); };
    // A std::string, so that the comparisons below look at the text and not at the pointer.
    const std::string code = event.code;
    // Script numbers are doubles, so indexes are exact up to 2^53. The atom is made for every
    // event, and those without an index just don't use it.
    const Atom index = vm->doubleToAtom(double(event.index));
    if (code == "NetGroup.Neighbor.Connect" || code == "NetGroup.Neighbor.Disconnect") {
        script->dispatchEvent(event.code, {{"neighbor", text(event.neighbor)}, {"peerID", text(event.peerID)}});
    } else if (code == "NetGroup.Posting.Notify") {
        const Atom message = event.core->deserialize(top, event.bytes.data(), event.bytes.size());
        // The message is the deserialized value, but its ID comes from the raw bytes as they were
        // received.
        script->dispatchEvent(event.code, {{"message", message}, {"messageID", text(NetGroupCore::messageId(event.bytes.data(), event.bytes.size()))}});
    } else if (code == "NetGroup.SendTo.Notify") {
        const Atom message = event.core->deserialize(top, event.bytes.data(), event.bytes.size());
        script->dispatchEvent(event.code, {{"message", message}, {"from", text(event.neighbor)}, {"fromLocal", event.fromLocal ? kTrueAtom : kFalseAtom}});
    } else if (code == "NetGroup.Replication.Request") {
        script->dispatchEvent(event.code, {{"index", index}, {"requestID", vm->doubleToAtom(double(event.requestID))}});
    } else if (code == "NetGroup.Replication.Fetch.Result") {
        const Atom object = event.core->deserialize(top, event.bytes.data(), event.bytes.size());
        script->dispatchEvent(event.code, {{"index", index}, {"object", object}});
    } else if (code == "NetGroup.MulticastStream.PublishNotify" || code == "NetGroup.MulticastStream.UnpublishNotify") {
        script->dispatchEvent(event.code, {{"name", text(event.name)}});
    } else if (event.hasIndex) {
        script->dispatchEvent(event.code, {{"index", index}});
    } else {
        // Only "NetGroup.LocalCoverage.Notify" ends here, as an event with no further properties.
        script->dispatchEvent(event.code, {});
    }
}

} // namespace coreplayer
