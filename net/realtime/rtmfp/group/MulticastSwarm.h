#pragma once
// A multicast stream inside a group, carried by a swarm of numbered
// fragments: every member that takes part keeps the fragments it has, tells
// its neighbours which ones (availability), pushes new fragments to the
// neighbours that asked for their residue class, fetches what it misses
// from a neighbour that has it, and passes on what it has. This is the base
// of the publishing and the receiving side (GroupMediaPublisher,
// GroupMediaReceiver), which cut and reassemble the stream's messages.
//
// Fragments are kept in index order; past 32,768 of them (with the highest
// index seen past 32,768) the oldest go. A fragment created more than the
// window ago lets delivery skip to it; fragments are relayed for the
// window plus the relay margin, then dropped.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class GroupCore;
class GroupMemberLink;
class RtmfpTimer;
class SwarmLink;

class SwarmFragment : public RtmfpObject {
public:
    uint64_t index = 0;
    uint8_t flags = 0;
    uint32_t following = 0;
    bool hasData = false;
    bool givenUp = false;
    // The message it starts went to the application.
    bool delivered = false;
    GroupBytes data;
    int32_t created = 0;
    // By the swarm link's creation serial.
    std::set<uint64_t> holders;
    // The links a fetch of it went to, by serial: what they send of it
    // answers this member, even once it came from elsewhere.
    std::set<uint64_t> asked;
    // The link a fetch waits on (not held) and the fetch's timer.
    SwarmLink* fetchingFrom = nullptr;
    RtmfpTimer* fetchTimer = nullptr;
    class MulticastSwarm* swarm = nullptr;
    ~SwarmFragment() override;
};

class MulticastSwarm : public RtmfpObject {
public:
    static constexpr uint64_t kFragmentCap = 32768;
    static constexpr int32_t kRecruitDelay = 1950;
    static constexpr uint32_t kRecruitJitter = 100;
    static constexpr int32_t kCloseAfterIdle = 900000;
    static constexpr int32_t kFetchStartWithin = 1000;
    static constexpr int32_t kNoRoundTrip = 131072;

    struct Settings {
        uint32_t window = 8000;
        uint32_t relayMargin = 2000;
        uint32_t idleTimeout = 120000;
        uint32_t availabilityPeriod = 100;
        uint32_t fetchPeriod = 2500;
        uint32_t pushLimit = 0;
        bool sendToAll = false;
        uint32_t fetchMargin = 0;
    };
    struct Counters {
        uint64_t bytesPushedToPeers = 0, fragmentsPushedToPeers = 0;
        uint64_t bytesRequestedByPeers = 0, fragmentsRequestedByPeers = 0;
        uint64_t bytesPushedFromPeers = 0, fragmentsPushedFromPeers = 0;
        uint64_t bytesRequestedFromPeers = 0, fragmentsRequestedFromPeers = 0;
        uint64_t duplicates = 0;
        uint64_t fetchesSent = 0;
        uint64_t givenUp = 0;
    };

    MulticastSwarm(GroupCore* group, bool publisher);
    ~MulticastSwarm() override;

    GroupCore* group() const { return m_group; }
    const GroupBytes& swarmId() const { return m_swarmId; }
    // The name the group knows the stream by (announced with it; empty
    // when it has none).
    const GroupBytes& streamName() const { return m_streamName; }
    bool publisher() const { return m_publisher; }
    bool closed() const { return m_closed; }
    void* streamContext() const { return m_streamContext; }
    void setStreamContext(void* context) { m_streamContext = context; }
    // With notify on, every fragment taken is reported to the delegate
    // (swarmFragmentArrived) before it is passed on to the subclass.
    bool notify() const { return m_notify; }
    void setNotify(bool on) { m_notify = on; }

    // Each setter stores the value and fires the timer that uses it.
    const Settings& settings() const { return m_settings; }
    void setWindowDuration(uint32_t ms);
    void setRelayMargin(uint32_t ms);
    void setIdleTimeout(uint32_t ms);
    void setAvailabilityUpdatePeriod(uint32_t ms);
    void setFetchPeriod(uint32_t ms);
    void setPushNeighborLimit(uint32_t n) { m_settings.pushLimit = n; }
    void setAvailabilitySendToAll(bool on) { m_settings.sendToAll = on; }
    void setFetchMargin(uint32_t ms) { m_settings.fetchMargin = ms; }

    // The announcement: the subclass's header, then options 1-7.
    const GroupBytes& announcement();
    // Links to every neighbour of the group (later ones as they join).
    void activate();
    void neighbourJoined(GroupMemberLink* neighbour);
    void neighbourGone(GroupMemberLink* neighbour);
    SwarmLink* linkFor(const GroupMemberLink* neighbour) const;
    SwarmLink* ensureLink(GroupMemberLink* neighbour);
    void linkClosed(SwarmLink* link);
    // The order links were made in (the push order).
    const std::vector<SwarmLink*>& pushOrder() const { return m_pushOrder; }

    // A fragment from a link, or the publisher's own (no link); false when
    // refused.
    bool fragmentArrived(SwarmLink* from, uint8_t flags, uint64_t index, uint32_t following, const uint8_t* bytes, size_t length);
    // A link's availability (the peer's holdings, replaced).
    virtual void availabilityReceived(SwarmLink* from, const RtmfpRangeSet& indexes);
    void fetchRequested(SwarmLink* from, uint64_t index);
    // The server's relay (SwarmServerRelay.cpp). A fragment it relays (a
    // data message's bytes): 0 taken; 1 refused, with its index in
    // 'number' to be reported back; -1 when closed; 2 unreadable.
    int receiveFragment(const uint8_t* bytes, size_t length, uint64_t* number);
    // Fragments the server holds, added to what it was known to hold. A
    // receiver wants those it misses (up to the cap past the next one to
    // deliver): no peer holding them, they are reported missing once
    // their fetch is due, for the server to be asked.
    void serverHas(const RtmfpRangeSet& indexes);
    const RtmfpRangeSet& serverHoldings() const { return m_serverHas; }
    // How long before a fragment's window deadline it is no longer asked
    // of peers but reported missing (swarmFragmentMissing), for the
    // server to be asked (0: never): the fetch margin.
    void setServerFallback(uint32_t ms) { setFetchMargin(ms); }
    uint32_t serverFallback() const { return m_settings.fetchMargin; }
    void sendAvailability(SwarmLink* link);
    // A receiver tells a link when the head of its delivery has moved on
    // since it last did (0x2A), with the availability timer.
    void sendLowWater(SwarmLink* link);
    void startRecruiting();
    // Idle after the idle timeout without a fragment (0: never idle).
    void startIdleTimer();

    const std::map<uint64_t, SwarmFragment*>& fragments() const { return m_fragments; }
    const RtmfpRangeSet& have() const { return m_have; }
    uint64_t nextToDeliver() const { return m_nextToDeliver; }
    uint64_t lowestKept() const { return m_lowestKept; }
    uint64_t highestIndex() const { return m_highestIndex; }
    uint64_t receivedCount() const { return m_receivedCount; }
    const Counters& counters() const { return m_counters; }
    // Bytes per second summed over the links' flows.
    double sendDataBytesPerSecond() const;
    double sendControlBytesPerSecond() const;
    double receiveDataBytesPerSecond() const;
    double receiveControlBytesPerSecond() const;

    virtual void close();

protected:
    // Runs after a fragment was stored, and with none as delivery skips.
    virtual void fragmentStored(SwarmFragment* fragment) {}
    virtual void writeHeader(GroupBytes& out) const;
    // The idle time passed without a fragment.
    virtual void wentIdle();
    void setNextToDeliver(uint64_t index) { m_nextToDeliver = index; }
    SwarmFragment* fragment(uint64_t index) const;
    void setSwarmId(const GroupBytes& id) { m_swarmId = id; }
    int32_t now() const;
    void touch();
    double sumRates(double (*rate)(const SwarmLink*)) const;

    Settings m_settings;
    GroupBytes m_streamName;
    GroupBytes m_announcement;
    bool m_announcementBuilt = false;

private:
    friend class SwarmLink;
    friend class SwarmFragment;
    SwarmFragment* findOrMake(uint64_t index);
    void dropThrough(uint64_t index);
    void dropFragment(SwarmFragment* fragment);
    void push(SwarmFragment* fragment);
    void sendFragment(SwarmLink* link, SwarmFragment* fragment);
    void fetchFragment(SwarmFragment* fragment);
    void moveToEnd(std::vector<SwarmLink*>& order, SwarmLink* link);
    void startTimer(RtmfpTimer*& timer, void (*callback)(RtmfpTimer*, int32_t, RtmfpObject*), int32_t delay);
    void fireNow(RtmfpTimer* timer);
    void fetchDue();
    void windowDue();
    void relayDue();
    void availabilityDue();
    void recruitDue();
    static void fetchFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void fragmentFetchFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void windowFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void relayFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void availabilityFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void recruitFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void idleFired(RtmfpTimer*, int32_t, RtmfpObject*);
    static void closeAfterIdleFired(RtmfpTimer*, int32_t, RtmfpObject*);

    GroupCore* m_group;
    bool m_publisher;
    bool m_closed = false;
    bool m_linked = false;
    bool m_recruit = false;
    bool m_notify = false;
    void* m_streamContext = nullptr;
    GroupBytes m_swarmId;
    // By the member link's creation serial; each swarm link held.
    std::map<uint64_t, SwarmLink*> m_links;
    std::vector<SwarmLink*> m_pushOrder, m_recruitOrder, m_fetchOrder, m_announceOrder;
    // Each held.
    std::map<uint64_t, SwarmFragment*> m_fragments;
    RtmfpRangeSet m_have;
    uint64_t m_lowestKept = 0;
    uint64_t m_nextToDeliver = 1;
    uint64_t m_receivedCount = 0;
    uint64_t m_highestIndex = 0;
    uint32_t m_recruitPhase;
    int32_t m_lastReceive = 0;
    RtmfpTimer* m_idleTimer = nullptr;
    RtmfpTimer* m_closeTimer = nullptr;
    RtmfpTimer* m_windowTimer = nullptr;
    RtmfpTimer* m_relayTimer = nullptr;
    RtmfpTimer* m_fetchTimer = nullptr;
    RtmfpTimer* m_availabilityTimer = nullptr;
    RtmfpTimer* m_recruitTimer = nullptr;
    Counters m_counters;
    RtmfpRangeSet m_serverHas;
};
