#pragma once
// Posting: a message flooded through the group, each member passing a
// given message on once. A posting is known by the first 8 bytes of the
// SHA-256 digest of its message. New postings are announced to every
// neighbour 50-149 ms later (one neighbour's queue a firing, round-robin);
// postings heard of without their message are fetched from a neighbour
// that holds them 350 ms after they were first heard of, and only within
// 120 s of that; every posting is forgotten 300 s after it was first
// heard of.
//
// The postings a group keeps are capped (setCap, 65,536 by default): past
// the cap, identifiers that neighbours announce are ignored and new
// messages are refused, so one neighbour cannot grow the tables without
// bound.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

class GroupCore;
class GroupMemberLink;
class RtmfpCryptoAdapter;
class RtmfpTimer;

using PostingId = std::array<uint8_t, 8>;

class GroupPosting : public RtmfpObject {
public:
    enum Flag : uint8_t { kKnown = 0x01, kQueued = 0x02, kRemoved = 0x04 };

    PostingId id {};
    GroupBytes message;
    int32_t arrival = 0;
    uint8_t flags = 0;
    // The link a fetch of it is waiting on (not held: the link forgets the
    // fetch before it goes).
    GroupMemberLink* askedLink = nullptr;
    // The links known to hold it, by the link's creation serial.
    std::set<uint64_t> holders;

    bool known() const { return flags & kKnown; }
    bool removed() const { return flags & kRemoved; }
    bool heldBy(const GroupMemberLink* link) const;
};

class GroupPostings : public RtmfpObject {
public:
    static constexpr int32_t kFetchDelay = 350;
    static constexpr int32_t kAnnounceJitter = 100;
    static constexpr int32_t kFetchWithin = 120000;
    static constexpr int32_t kExpiry = 300000;
    static constexpr size_t kDefaultCap = 65536;

    explicit GroupPostings(GroupCore* group);
    ~GroupPostings() override;

    // The first 8 bytes of the message's SHA-256 digest.
    static bool postingId(const RtmfpCryptoAdapter* crypto, const uint8_t* bytes, size_t length, PostingId* out);

    // A message posted here (no link) or arriving from a neighbour; 1 on
    // success, 0 while closing, with a length but no bytes, or past the cap.
    int post(const uint8_t* bytes, size_t length, GroupMemberLink* from, bool noAnnounce);
    // A neighbour holds the posting with this identifier; false past the cap.
    bool heard(GroupMemberLink* from, const PostingId& id);
    GroupPosting* find(const PostingId& id) const;
    bool needsFetching(const GroupPosting* posting) const;
    // The fetch from 'link' ended without the message: another holder is
    // asked when the posting still needs fetching.
    void fetchEnded(GroupPosting* posting, GroupMemberLink* link);

    void linkJoined(GroupMemberLink* link);
    void linkClosed(GroupMemberLink* link);
    void close();

    size_t count() const { return m_byId.size(); }
    size_t cap() const { return m_cap; }
    void setCap(size_t cap) { m_cap = cap; }
    size_t fetchQueueLength() const { return m_fetchQueue.size(); }
    bool announcing() const { return m_announceTimer != nullptr; }

    double sendDataBytesPerSecond() const;
    double sendControlBytesPerSecond() const;
    double receiveDataBytesPerSecond() const;
    double receiveControlBytesPerSecond() const;

private:
    // Null past the cap or while closing.
    GroupPosting* findOrMake(const PostingId& id, bool* made);
    void announce(GroupPosting* posting);
    void startAnnounceTimer();
    void queueFetch(GroupPosting* posting);
    // Asks the first holder among the fetch links; false when none took it.
    bool fetchFromHolder(GroupPosting* posting);
    void fetchDue(int32_t now);
    void announceDue();
    void expireDue(int32_t now);
    void remove(GroupPosting* posting);
    static void fetchFired(RtmfpTimer* timer, int32_t now, RtmfpObject* postings);
    static void announceFired(RtmfpTimer* timer, int32_t now, RtmfpObject* postings);
    static void expiryFired(RtmfpTimer* timer, int32_t now, RtmfpObject* postings);

    GroupCore* m_group;
    size_t m_cap = kDefaultCap;
    bool m_closed = false;
    // Each map and queue holds a reference to its postings.
    std::map<PostingId, GroupPosting*> m_byId;
    std::deque<GroupPosting*> m_byAge;
    std::deque<GroupPosting*> m_fetchQueue;
    std::vector<GroupMemberLink*> m_fetchLinks;
    std::vector<GroupMemberLink*> m_announceLinks;
    RtmfpTimer* m_fetchTimer = nullptr;
    RtmfpTimer* m_announceTimer = nullptr;
    RtmfpTimer* m_expiryTimer = nullptr;
};
