#pragma once
// Object replication: numbered objects (unsigned 64-bit indexes) copied
// between the members that have them and those that want them. The group
// keeps what it wants, what it has and what is being fetched as range
// sets, and the requests its neighbours made, whose slot is the request id
// the application answers by. Which wanted index a link asks for next
// goes by the strategy: 0 the lowest, 1 the highest, 2 the one the fewest
// neighbours hold (the counts rebuilt at most every 10 s).

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GroupCore;
class GroupMemberLink;
class GroupReplicationLink;

class GroupReplication : public RtmfpObject {
public:
    enum Strategy : int { kLowestFirst = 0, kHighestFirst = 1, kRarestFirst = 2 };
    static constexpr int32_t kRarityPeriod = 10000;

    explicit GroupReplication(GroupCore* group);
    ~GroupReplication() override;

    // Each change is told to every neighbour link (its interest and
    // fetching, or its have announcements).
    void addWantObjects(uint64_t from, uint64_t to);
    void removeWantObjects(uint64_t from, uint64_t to);
    void addHaveObjects(uint64_t from, uint64_t to);
    void removeHaveObjects(uint64_t from, uint64_t to);
    const RtmfpRangeSet& wantSet() const { return m_want; }
    const RtmfpRangeSet& haveSet() const { return m_have; }
    const RtmfpRangeSet& fetchingSet() const { return m_fetching; }
    bool active() const { return !m_want.isEmpty() || !m_have.isEmpty(); }

    int strategy() const { return m_strategy; }
    void setStrategy(int strategy);
    // The index to ask for among 'candidates' (not empty).
    uint64_t pick(const RtmfpRangeSet& candidates);

    // A link is about to ask for 'index': true when the application lets it
    // (the index joins the fetching set); otherwise it is no longer wanted.
    bool fetchSending(uint64_t index);
    void objectReceived(uint64_t index, const uint8_t* bytes, size_t length);
    // The neighbour on 'link' refused, or could not give, the index.
    void fetchFailed(uint64_t index, GroupMemberLink* link);

    // A request the link serves now; the application hears of it, or the
    // link denies it at once.
    void requestReceived(uint64_t index, GroupMemberLink* link);
    // False for an id that names no pending request.
    bool writeRequestedObject(uint32_t requestId, const uint8_t* bytes, size_t length);
    bool denyRequestedObject(uint32_t requestId);
    // The pending requests of the link are denied (with 'deny') or dropped.
    void dropRequestsOf(GroupMemberLink* link, bool deny);
    size_t pendingRequests() const;

    // Closed links whose peer's flow lingers (held); they end with the group.
    void lingerStarted(GroupReplicationLink* link);
    void lingerEnded(GroupReplicationLink* link);

    void close();

    double sendBytesPerSecond() const;
    double receiveBytesPerSecond() const;

private:
    struct Request {
        uint64_t index;
        GroupMemberLink* link;
    };
    void wantChanged();
    void refreshRarity();
    // Takes the request out of its slot; false when the id names none.
    bool takeRequest(uint32_t requestId, Request* out);

    GroupCore* m_group;
    RtmfpRangeSet m_want;
    RtmfpRangeSet m_have;
    RtmfpRangeSet m_fetching;
    // Slot i is request id i; links are held while their request is.
    std::vector<Request> m_requests;
    std::vector<bool> m_used;
    int m_strategy = kLowestFirst;
    RtmfpCountedRangeSet m_rarity;
    int32_t m_rarityBuilt = 0;
    bool m_rarityEverBuilt = false;
    std::vector<GroupReplicationLink*> m_lingering;
    bool m_closed = false;
};
