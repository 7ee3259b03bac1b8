#pragma once
// The group operations of a connection whose peer-protocol session runs
// over the RTMFP adapter: every NetGroup joined through it holds a handle
// of the adapter's groups engine; each command is a marshalled call on
// the adapter's thread, and the group's events, copied there, wait in a
// locked queue until the frame service (service, player thread) makes
// them "netStatus" events of the NetGroup.
//
// addNeighbor asks for the peer as a neighbour the application wants
// (kept by the group's topology), addMemberHint only records it.
//
// Player thread, but for the listener calls (the adapter's thread), which
// touch only the queue.

#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/script/connections/GroupProtocol.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class RtmfpGroupHandle;

namespace coreplayer {

class PeerSessionTransport;

class RtmfpGroupSession final : public GroupProtocol, private RtmfpGroupListener {
public:
    explicit RtmfpGroupSession(PeerSessionTransport& transport);
    // Every handle closed on the adapter's thread (when it still runs).
    ~RtmfpGroupSession() override;
    RtmfpGroupSession(const RtmfpGroupSession&) = delete;
    RtmfpGroupSession& operator=(const RtmfpGroupSession&) = delete;

    // The queued events of groups still joined, oldest first; it stops at
    // once when an event's listener retired the session.
    void service();
    void retire() { m_retired = true; }
    size_t queuedEvents();

    bool isGroupReady() override;
    bool joinGroup(const std::string& specifier, NetGroupCore* core) override;
    void leaveGroup(NetGroupCore* core) override;
    void forgetGroup(NetGroupCore* core) override { leaveGroup(core); }
    bool post(NetGroupCore* core, const uint8_t* bytes, size_t count) override;
    std::string sendToNearest(NetGroupCore* core, const uint8_t* bytes, size_t count, const OptionalText& groupAddress, const OptionalText& second,
                              const OptionalText& third) override;
    std::string sendToNeighbor(NetGroupCore* core, const uint8_t* bytes, size_t count, const OptionalText& mode) override;
    OptionalText receiveMode(NetGroupCore* core) override;
    void setReceiveMode(NetGroupCore* core, const std::string& mode) override;
    double estimatedMemberCount(NetGroupCore* core) override;
    double neighborCount(NetGroupCore* core) override;
    std::string localCoverageFrom(NetGroupCore* core) override;
    std::string localCoverageTo(NetGroupCore* core) override;
    OptionalText convertPeerIDToGroupAddress(NetGroupCore* core, const std::string& peerID) override;
    std::string replicationStrategy(NetGroupCore* core) override;
    void setReplicationStrategy(NetGroupCore* core, const std::string& strategy) override;
    void updateHaveObjects(NetGroupCore* core, uint64_t start, uint64_t end, bool add) override;
    void updateWantObjects(NetGroupCore* core, uint64_t start, uint64_t end, bool add) override;
    void writeRequestedObject(NetGroupCore* core, int32_t requestID, const uint8_t* bytes, size_t count) override;
    void denyRequestedObject(NetGroupCore* core, int32_t requestID) override;
    bool addNeighbor(NetGroupCore* core, const std::string& peerID) override;
    bool addMemberHint(NetGroupCore* core, const std::string& peerID) override;
    std::array<double, 8> groupInfo(NetGroupCore* core) override;

private:
    struct Event {
        NetGroupCore* core = nullptr;
        const char* code = nullptr;
        std::string neighbor {};
        std::string peerID {};
        std::vector<uint8_t> bytes {};
        bool fromLocal = false;
        bool hasIndex = false;
        uint64_t index = 0;
        bool hasRequest = false;
        uint32_t requestID = 0;
        std::string name {};
    };
    // Runs 'call' with the core's handle on the adapter's thread; false
    // when there is no handle or the call did not run.
    template <typename Call>
    bool onHandle(NetGroupCore* core, Call call);
    void queue(Event event);
    static NetGroupCore* coreOf(void* cookie) { return static_cast<NetGroupCore*>(cookie); }
    void deliver(const Event& event);

    // RtmfpGroupListener (the adapter's thread).
    void onNeighborConnect(RtmfpGroupHandle*, void* cookie, const char* address, const char* peerId) override;
    void onNeighborDisconnect(RtmfpGroupHandle*, void* cookie, const char* address, const char* peerId) override;
    void onLocalCoverageNotify(RtmfpGroupHandle*, void* cookie) override;
    void onPostingNotify(RtmfpGroupHandle*, void* cookie, const uint8_t* bytes, size_t length) override;
    void onSendToNotify(RtmfpGroupHandle*, void* cookie, const char* address, bool fromLocal, const uint8_t* bytes, size_t length) override;
    void onFetchSendNotify(RtmfpGroupHandle*, void* cookie, uint64_t index) override;
    void onFetchFailed(RtmfpGroupHandle*, void* cookie, uint64_t index) override;
    void onReplicationRequest(RtmfpGroupHandle*, void* cookie, uint64_t index, uint32_t requestId) override;
    void onFetchResult(RtmfpGroupHandle*, void* cookie, uint64_t index, const uint8_t* bytes, size_t length) override;
    void onStreamPublishNotify(RtmfpGroupHandle*, void* cookie, const char* name) override;
    void onStreamUnpublishNotify(RtmfpGroupHandle*, void* cookie, const char* name) override;

    PeerSessionTransport& m_transport;
    // Player thread; the handles are touched only on the adapter's thread.
    std::map<NetGroupCore*, RtmfpGroupHandle*> m_handles;
    bool m_retired = false;
    std::mutex m_lock;
    std::deque<Event> m_events;   // under m_lock
};

} // namespace coreplayer
