#pragma once
// One peer group this member has joined: members sit on a ring of 256-bit
// group addresses; the group keeps its neighbours (the member links that
// completed the membership exchange, in clockwise order from the own
// address), a record of every peer it has heard of, its coverage of the
// ring, the routing of directed messages, and the topology maintenance
// that picks which peers to link with and which links to drop.
//
// The peer table is capped (setPeerTableCap, 4096 by default): past the
// cap, peers that reports name and the table does not know are ignored.

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/group/GroupPeerRecord.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GroupDelegate;
class GroupMemberLink;
class GroupPostings;
class GroupReplication;
class GroupMediaPublisher;
class MulticastSwarm;
namespace rtmfpgroup {
struct StreamMetadata;
}
class RtmfpFlowMetadataCodec;
class RtmfpGroupService;
class RtmfpInstance;
class RtmfpRecvFlow;
class RtmfpTimer;

class GroupCore : public RtmfpObject {
public:
    static constexpr int32_t kMaintenancePeriod = 15000;
    static constexpr int32_t kPrunePeriod = 16381;
    static constexpr uint32_t kDefaultPeerExpiry = 3600000;
    static constexpr size_t kDefaultPeerTableCap = 4096;
    enum ReceiveMode : int { kExact = 0, kNearest = 1 };
    enum SendResult : int { kDeliveredLocally = 1, kSent = 0, kNoRoute = -1, kError = -2 };
    enum Which : int { kNextIncreasing = 0, kNextDecreasing = 1, kAllNeighbours = 2 };

    GroupCore(RtmfpInstance* instance, RtmfpGroupService* service, const GroupBytes& groupId, const GroupBytes& authorizationKey,
              GroupDelegate* delegate, void* context);
    ~GroupCore() override;

    bool startTimers();
    void close();
    bool closing() const { return m_closing; }

    RtmfpInstance* instance() const { return m_instance; }
    RtmfpGroupService* service() const { return m_service; }
    GroupDelegate* delegate() const { return m_delegate; }
    void* context() const { return m_context; }
    const GroupBytes& groupId() const { return m_groupId; }
    const GroupBytes& authorizationKey() const { return m_key; }
    const RtmfpUInt256& ownAddress() const;
    RtmfpFlowMetadataCodec* metadataCodec() const { return m_codec; }
    bool setMetadataCodec(RtmfpFlowMetadataCodec* codec);

    // Neighbours in clockwise order from the own address.
    int neighborCount() const { return int(m_neighbours.size()); }
    const std::vector<GroupMemberLink*>& neighbours() const { return m_neighbours; }
    double estimatedMemberCount() const;
    void setReceiveMode(int mode);
    int receiveMode() const { return m_receiveMode; }
    void coverage(RtmfpUInt256& from, RtmfpUInt256& to) const
    {
        from = m_coverageFrom;
        to = m_coverageTo;
    }
    void updateCoverage();

    // The identity and one of its socket addresses; both return 1.
    int addNeighbor(const GroupBytes& identity, const rtmfpgroup::WireAddress* address);
    int addMemberHint(const GroupBytes& identity, const rtmfpgroup::WireAddress* address);

    int sendToNearest(const RtmfpUInt256& target, const RtmfpUInt256& arcFrom, const RtmfpUInt256& arcTo, const uint8_t* bytes, size_t length,
                      int32_t deadline);
    int sendToNeighbor(int which, const uint8_t* bytes, size_t length, int32_t deadline);

    double routingSendBytesPerSecond() const;
    double routingReceiveBytesPerSecond() const;

    bool checkAuthorization(const RtmfpRecvFlow* memberFlow, const GroupBytes* digest) const;
    // False when the address did not match (the new link stays) or no
    // link could be made.
    bool attachJoiningFlow(RtmfpRecvFlow* memberFlow, bool addressMatched);
    GroupMemberLink* ensureLink(const GroupBytes& peerId);
    GroupMemberLink* linkFor(const GroupBytes& peerId) const;
    const std::map<GroupBytes, GroupMemberLink*>& links() const { return m_links; }

    // Null when 'create' is false and the peer is unknown, or when the
    // table is full.
    GroupPeerRecord* peerRecord(const GroupBytes& peerId, bool create);
    const std::map<GroupBytes, std::unique_ptr<GroupPeerRecord>>& peers() const { return m_peers; }
    bool markHeard(GroupPeerRecord* record, uint32_t time);
    void neighborJoined(GroupMemberLink* link);
    void linkClosed(GroupMemberLink* link, bool wasJoined);
    GroupPeerRecord* closestPeer(const RtmfpUInt256& target, bool linkedOnly) const;

    // Topology.
    bool desiredNeighbours(const RtmfpUInt256& target, bool joinedOnly, std::vector<GroupPeerRecord*>& out);
    void connectDesired();
    void bootstrapKick();
    void maintain();
    void pruneSurplus();
    void onNotNeeded(GroupMemberLink* link);
    void prunePeers();
    bool overConnected() const { return m_overConnected; }
    uint32_t bootstrapKicks() const { return m_bootstrapKicks; }
    // Links closed, and not-needed messages sent, by the surplus pass.
    uint32_t surplusClosed() const { return m_surplusClosed; }
    uint32_t notNeededSent() const { return m_notNeededSent; }
    // Records the prune passes removed: expired, and at random.
    uint32_t prunedExpired() const { return m_prunedExpired; }
    uint32_t prunedAtRandom() const { return m_prunedAtRandom; }

    // This member's socket addresses as the neighbours see them, and those
    // the group advertises besides.
    std::vector<rtmfpgroup::WireAddress> ownAddresses() const;
    void addExtraAddress(const rtmfpgroup::WireAddress& address);

    uint32_t peerExpiry() const { return m_peerExpiry; }
    void setPeerExpiry(uint32_t ms) { m_peerExpiry = ms; }
    uint32_t expirySeconds() const { return (m_peerExpiry + 999) / 1000; }
    size_t peerTableCap() const { return m_peerCap; }
    void setPeerTableCap(size_t cap) { m_peerCap = cap; }
    uint32_t fillCount() const { return m_fillCount; }
    void setFillCount(uint32_t n) { m_fillCount = n; }

    // Posting (see GroupPostings): the application's post, and the
    // group's posting state.
    int post(const uint8_t* bytes, size_t length);
    GroupPostings* postings() const { return m_postings; }
    // Object replication (see GroupReplication).
    GroupReplication* replication() const { return m_replication; }

    // Multicast swarms by their id (see MulticastSwarm). A publisher gets
    // 32 random bytes not yet used as an id; null when closing.
    GroupMediaPublisher* createPublisherSwarm(const GroupBytes& streamName);
    MulticastSwarm* findSwarm(const GroupBytes& swarmId) const;
    // The stream context of the swarm registered under the id, or null.
    void* findStream(const GroupBytes& swarmId) const;
    void forgetSwarm(MulticastSwarm* swarm, const GroupBytes& swarmId);
    const std::map<GroupBytes, MulticastSwarm*>& swarms() const { return m_swarms; }
    // The first message of a neighbour's swarm control flow: the flow joins
    // the swarm it announces (a new receiving swarm, when the delegate
    // keeps it and its publisher is authorized); false when it belongs to
    // none.
    bool swarmFlowOpened(GroupMemberLink* link, RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length);
    // A stream's description (its announcement) from elsewhere, such as
    // the server's relay: the swarm known under its id, or a new receiving
    // one taken as a neighbour's would be; null when it does not read or
    // is refused.
    MulticastSwarm* streamFor(const uint8_t* bytes, size_t length);

    // A routed message from a neighbour.
    void routedMessage(GroupMemberLink* from, const uint8_t* bytes, size_t length);

private:
    MulticastSwarm* announcedSwarm(const uint8_t* bytes, size_t length, const rtmfpgroup::StreamMetadata& metadata);
    // The swarms, each held for the caller.
    std::vector<MulticastSwarm*> heldSwarms() const;
    void closeSwarms();
    static void maintenanceFired(RtmfpTimer* timer, int32_t now, RtmfpObject* group);
    static void pruneFired(RtmfpTimer* timer, int32_t now, RtmfpObject* group);
    // The record of a member the application names, with the address when
    // it has none; the flags as addNeighbor (true) or addMemberHint set them.
    GroupPeerRecord* noteMember(const GroupBytes& identity, const rtmfpgroup::WireAddress* address, bool neighbour);
    void insertNeighbour(GroupMemberLink* link);
    void removeNeighbour(GroupMemberLink* link);
    uint32_t tick() const;
    double randomFraction() const;
    // Candidates for the desired set.
    std::vector<GroupPeerRecord*> ringOrder(const RtmfpUInt256& target, bool joinedOnly) const;
    void dropForeign(std::vector<GroupPeerRecord*>& records) const;

    RtmfpInstance* m_instance;
    RtmfpGroupService* m_service;
    GroupDelegate* m_delegate;
    void* m_context;
    GroupBytes m_groupId;
    GroupBytes m_key;
    std::map<GroupBytes, GroupMemberLink*> m_links;
    std::map<GroupBytes, std::unique_ptr<GroupPeerRecord>> m_peers;
    std::vector<GroupMemberLink*> m_neighbours;
    std::vector<rtmfpgroup::WireAddress> m_extraAddresses;
    int32_t m_lastMaintenance;
    uint32_t m_bootstrapKicks = 0;
    uint32_t m_fillCount = 6;
    uint32_t m_peerExpiry = kDefaultPeerExpiry;
    size_t m_peerCap = kDefaultPeerTableCap;
    bool m_closing = false;
    bool m_overConnected = false;
    int m_receiveMode = kNearest;
    RtmfpUInt256 m_coverageFrom;
    RtmfpUInt256 m_coverageTo;
    RtmfpFlowMetadataCodec* m_codec;
    RtmfpTimer* m_maintenanceTimer = nullptr;
    RtmfpTimer* m_pruneTimer = nullptr;
    uint64_t m_recordSerial = 0;
    uint32_t m_surplusClosed = 0;
    uint32_t m_notNeededSent = 0;
    uint32_t m_prunedExpired = 0;
    uint32_t m_prunedAtRandom = 0;
    GroupPostings* m_postings;
    GroupReplication* m_replication;
    // Each held.
    std::map<GroupBytes, MulticastSwarm*> m_swarms;
};
