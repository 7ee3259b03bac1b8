#pragma once
// The one owner of an instance's groups: it listens to every flow that
// belongs to a group, sorts incoming flows by their metadata type code and
// hands them to the group or member link they belong to, reads the join
// message of a new membership flow, and every ten seconds decides which
// neighbours may fetch replicated objects from this member.
//
// Handled here: membership flows (type 28), routing flows (29), object
// replication flows (21), posting flows (24, 25) and swarm flows (17, 18).

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/base/RtmfpRandom.h"
#include "net/realtime/rtmfp/base/RtmfpUInt256.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"

#include <cstdint>
#include <map>

class GroupCore;
class GroupDelegate;
class GroupMemberLink;
class RtmfpInstance;
class RtmfpTimer;

namespace rtmfpgroup {
// Flow kinds of the group layer.
enum FlowKind : uint32_t {
    kKindJoining = 0x100,
    kKindMembership = 0x110,
    kKindRouting = 0x120,
    kKindReplication = 0x130,
    kKindSwarmJoining = 0x140,
    kKindSwarmControl = 0x150,
    kKindSwarmData = 0x160,
    kKindPosting = 0x170,
    kKindPostingBack = 0x180,
};
// Metadata type codes of group flows.
enum FlowType : int {
    kTypeSwarmControl = 17,
    kTypeSwarmData = 18,
    kTypeReplication = 21,
    kTypePosting = 24,
    kTypePostingBack = 25,
    kTypeMembership = 28,
    kTypeRouting = 29,
};
// Bit (code - 17) of the accepted codes.
constexpr uint32_t kAcceptedTypes = 0x1993;
// The kind for an accepted type code; 0 for any other.
uint32_t kindForType(int type);
constexpr uint32_t kJoiningReceiveBuffer = 0x1FC00;
} // namespace rtmfpgroup

class RtmfpGroupService : public RtmfpObject, public RtmfpFlowListener {
public:
    static constexpr int32_t kFirstGrant = 1000;
    static constexpr int32_t kGrantPeriod = 10000;

    // Null when the instance's adapter cannot give the own address or the
    // seed. The service becomes the instance's group listener; it closes
    // the groups still open when it goes.
    static RtmfpGroupService* create(RtmfpInstance* instance);
    ~RtmfpGroupService() override;

    RtmfpInstance* instance() const { return m_instance; }
    const RtmfpUInt256& ownAddress() const { return m_ownAddress; }
    // The own identity (the encoding of the own fingerprint discriminator).
    const GroupBytes& ownIdentity() const { return m_ownIdentity; }
    bool startGrantTimer();
    // Null when a group of that identifier exists or its timers cannot start.
    GroupCore* openGroupCore(const GroupBytes& groupId, const GroupBytes& authorizationKey, GroupDelegate* delegate, void* context);
    GroupCore* group(const GroupBytes& groupId) const;
    void forgetGroup(GroupCore* group, const GroupBytes& groupId);
    void addMemberFlow(GroupMemberLink* link, RtmfpSendFlow* flow);
    void removeMemberFlow(GroupMemberLink* link, RtmfpSendFlow* flow);
    GroupMemberLink* memberForFlow(const RtmfpSendFlow* flow) const;
    size_t memberFlowCount() const { return m_members.size(); }
    void closeAll();

    uint32_t randomInt() { return m_random.next(); }
    double randomFraction() { return double(m_random.next()) / double(randomRange()); }
    static constexpr uint32_t randomRange() { return RtmfpMinStdRandom::max(); }

    // One grant cycle (the timer's work).
    void grantCycle();
    uint32_t grantedCount() const { return m_grantedCount; }
    uint32_t regularSlots() const { return m_regularSlots; }
    uint32_t extraSlots() const { return m_extraSlots; }

    // The listener.
    bool onWritable(RtmfpSendFlow* flow, RtmfpObject* owner) override;
    void onSendException(RtmfpSendFlow* flow, RtmfpObject* owner, uint32_t reason) override;
    void onNewRecvFlow(RtmfpRecvFlow* flow) override;
    void onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t) override;
    void onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject* owner, int how) override;

    // The join message on a new membership flow; false when the flow was
    // closed for it.
    bool onJoin(RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length);

private:
    explicit RtmfpGroupService(RtmfpInstance* instance);
    static void grantFired(RtmfpTimer* timer, int32_t now, RtmfpObject* service);

    RtmfpInstance* m_instance;
    uint32_t m_regularSlots = 3;
    uint32_t m_extraSlots = 1;
    uint32_t m_grantedCount = 0;
    RtmfpUInt256 m_ownAddress;
    GroupBytes m_ownIdentity;
    // By the flow's creation serial, so that walks repeat from run to run.
    std::map<uint64_t, GroupMemberLink*> m_members;
    std::map<GroupBytes, GroupCore*> m_groups;
    RtmfpMinStdRandom m_random;
    RtmfpTimer* m_grantTimer = nullptr;
};
