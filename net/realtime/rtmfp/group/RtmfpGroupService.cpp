/*
 * Sits between an instance's flow callbacks and the objects that act on them: the metadata type of
 * a new receive flow becomes a kind, and from then on kind and owner together choose the handler.
 * Owners are cast without a check, so the two must change together: swarm control and swarm data
 * flows belong to a SwarmLink, other owned flows to a GroupMemberLink. Groups are found by
 * identifier in a map that holds a reference to each; member links are found by send flow serial
 * in a map of bare pointers.
 */
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupPostingLink.h"
#include "net/realtime/rtmfp/group/GroupReplicationLink.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/group/SwarmLink.h"
#include "net/realtime/rtmfp/group/GroupRing.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMetadataCodec.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <vector>

using namespace rtmfpgroup;

uint32_t rtmfpgroup::kindForType(int type)
{
    // The range test must come first, since a shift by a negative count or by 32 or more is
    // undefined. Type 21 tests bit 4 of the mask, which is set; type 19 tests bit 2, which is
    // clear, and gives 0.
    if (type < 17 || type > 17 + 31 || !((kAcceptedTypes >> (type - 17)) & 1))
        return 0;
    switch (type) {
    // Swarm control and membership flows start under provisional kinds: the first waits for
    // SwarmLink::adoptControl, the second sends its messages to onJoin.
    case kTypeSwarmControl:
        return kKindSwarmJoining;
    case kTypeSwarmData:
        return kKindSwarmData;
    case kTypeReplication:
        return kKindReplication;
    case kTypePosting:
        return kKindPosting;
    case kTypePostingBack:
        return kKindPostingBack;
    case kTypeMembership:
        return kKindJoining;
    case kTypeRouting:
        return kKindRouting;
    default:
        return 0;
    }
}

RtmfpGroupService::RtmfpGroupService(RtmfpInstance* instance) : m_instance(instance) {}

RtmfpGroupService* RtmfpGroupService::create(RtmfpInstance* instance)
{
    if (!instance || !instance->crypto())
        return nullptr;
    auto* service = new RtmfpGroupService(instance);
    RtmfpCryptoAdapter* crypto = instance->crypto();
    RtmfpBuffer* identity = nullptr;
    uint8_t seed[4] {};
    // The steps stop at the first failure, so identity may be set although ok is false; it is
    // released below in both cases.
    const bool ok = crypto->ownIdentifier(&service->m_ownAddress) &&
                    crypto->fingerprintDiscriminator(&crypto->ownCertificate(), &identity) && identity &&
                    crypto->randomBytes(seed, sizeof seed);
    if (identity) {
        service->m_ownIdentity.assign(identity->data(), identity->data() + identity->length());
        identity->release();
    }
    if (!ok) {
        service->release();
        return nullptr;
    }
    const uint32_t value = uint32_t(seed[0]) << 24 | uint32_t(seed[1]) << 16 | uint32_t(seed[2]) << 8 | seed[3];
    service->m_random.seed(value % randomRange());
    instance->setGroupListener(service);
    return service;
}

// The instance is used here although no reference to it is held, so it must outlive the service. A
// different listener set in the meantime stays in place.
RtmfpGroupService::~RtmfpGroupService()
{
    closeAll();
    if (m_instance->groupListener() == this)
        m_instance->setGroupListener(nullptr);
}

bool RtmfpGroupService::startGrantTimer()
{
    if (m_grantTimer)
        return true;
    m_grantTimer = rtmfpScheduled(m_instance->timers(), new RtmfpTimer(grantFired, this, false), kFirstGrant, kGrantPeriod);
    return m_grantTimer != nullptr;
}

void RtmfpGroupService::grantFired(RtmfpTimer*, int32_t, RtmfpObject* service) { static_cast<RtmfpGroupService*>(service)->grantCycle(); }

// A duplicate identifier gives null, not the existing group. The group enters the map once its
// timers run, and the map then owns the reference from new; the caller gets none of its own.
GroupCore* RtmfpGroupService::openGroupCore(const GroupBytes& groupId, const GroupBytes& authorizationKey, GroupDelegate* delegate, void* context)
{
    if (m_groups.count(groupId))
        return nullptr;
    auto* group = new GroupCore(m_instance, this, groupId, authorizationKey, delegate, context);
    if (!group->startTimers()) {
        group->release();
        return nullptr;
    }
    m_groups[groupId] = group;
    return group;
}

GroupCore* RtmfpGroupService::group(const GroupBytes& groupId) const
{
    auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : it->second;
}

// The pointer is compared too, so a group cannot remove another one registered under the same
// identifier. The entry is erased before the release, which may destroy the group and with it the
// bytes groupId refers to.
void RtmfpGroupService::forgetGroup(GroupCore* group, const GroupBytes& groupId)
{
    auto it = m_groups.find(groupId);
    if (it != m_groups.end() && it->second == group) {
        m_groups.erase(it);
        group->release();
    }
}

void RtmfpGroupService::addMemberFlow(GroupMemberLink* link, RtmfpSendFlow* flow) { m_members[flow->serial()] = link; }

void RtmfpGroupService::removeMemberFlow(GroupMemberLink* link, RtmfpSendFlow* flow)
{
    auto it = m_members.find(flow->serial());
    if (it != m_members.end() && it->second == link)
        m_members.erase(it);
}

GroupMemberLink* RtmfpGroupService::memberForFlow(const RtmfpSendFlow* flow) const
{
    if (!flow)
        return nullptr;
    auto it = m_members.find(flow->serial());
    return it == m_members.end() ? nullptr : it->second;
}

void RtmfpGroupService::closeAll()
{
    // Closing a group can take it out of the map, so the loop starts from the first entry each
    // time instead of keeping an iterator. The extra reference keeps the group valid for the
    // forgetGroup call after close.
    while (!m_groups.empty()) {
        GroupCore* group = m_groups.begin()->second;
        group->retain();
        group->close();
        // A group that did not leave the map by itself leaves it now.
        forgetGroup(group, group->groupId());
        group->release();
    }
    rtmfpStopTimer(m_grantTimer);
}

void RtmfpGroupService::grantCycle()
{
    std::vector<GroupMemberLink*> links;
    for (auto& entry : m_members)
        links.push_back(entry.second);
    for (GroupMemberLink* link : links)
        link->setGrantLottery(randomInt());
    // The score is the rate sent on the link's replication flow.
    std::vector<GroupMemberLink*> asking;
    std::vector<GrantCandidate> candidates;
    for (GroupMemberLink* link : links) {
        if (!link->has(GroupMemberLink::kPeerInterested))
            continue;
        // The vectors asking and candidates grow together, and chooseGrants must give one entry
        // per candidate, so that index i means the same link in all three.
        asking.push_back(link);
        GrantCandidate c;
        c.score = link->replicationFlow() ? link->replicationFlow()->bytesPerSecond() : 0;
        c.lottery = link->grantLottery();
        candidates.push_back(c);
    }
    std::vector<bool> granted;
    m_grantedCount = uint32_t(chooseGrants(candidates, m_regularSlots, m_extraSlots, granted));
    // Links that did not ask are revoked as well. With links A, B and C, of which A and C are
    // interested, asking is {A, C}; granted {false, true} then grants C and revokes A and B.
    for (GroupMemberLink* link : links) {
        bool chosen = false;
        for (size_t i = 0; i < asking.size(); ++i)
            chosen = chosen || (asking[i] == link && granted[i]);
        link->retain();
        if (chosen)
            link->grant();
        else
            link->revoke();
        link->release();
    }
}

bool RtmfpGroupService::onWritable(RtmfpSendFlow* flow, RtmfpObject* owner)
{
    if (flow->kind() == kKindMembership && owner)
        return static_cast<GroupMemberLink*>(owner)->onWritable(flow);
    if (flow->kind() == kKindReplication && owner)
        return static_cast<GroupMemberLink*>(owner)->replication()->onWritable();
    return false;
}

void RtmfpGroupService::onSendException(RtmfpSendFlow* flow, RtmfpObject* owner, uint32_t)
{
    const uint32_t kind = flow->kind();
    if (!owner)
        return;
    // Swarm flows are sorted out first because their owner is a SwarmLink. Losing one ends that
    // swarm's link, whereas a failed membership, routing or replication flow closes the whole
    // member link.
    if (kind == kKindSwarmControl || kind == kKindSwarmData) {
        auto* swarmLink = static_cast<SwarmLink*>(owner);
        swarmLink->swarm()->linkClosed(swarmLink);
        return;
    }
    auto* link = static_cast<GroupMemberLink*>(owner);
    if (kind == kKindMembership || kind == kKindRouting || kind == kKindReplication)
        link->close();
    else if (kind == kKindPosting || kind == kKindPostingBack)
        link->posting()->onSendFailed(flow);
}

void RtmfpGroupService::onNewRecvFlow(RtmfpRecvFlow* flow)
{
    RtmfpFlowMetadataCodec* codec = m_instance->metadataCodec();
    int type = 0;
    const RtmfpBuffer& metadata = flow->metadata();
    if (!codec || !codec->typeOfMetadata(metadata.data(), metadata.length(), &type))
        return;
    const uint32_t kind = kindForType(type);
    if (!kind)
        return;
    flow->setKind(kind);
    if (kind == kKindJoining) {
        // No member is known before the join message, so the flow is accepted without an owner;
        // onMessage handles this kind without one.
        flow->accept(kJoiningReceiveBuffer, nullptr, RtmfpRecvFlow::kInOrder);
        return;
    }
    if (kind == kKindSwarmData) {
        // The return flow of this member's control flow of a swarm link.
        RtmfpSendFlow* control = flow->returnFlow();
        // The neighbour's data flow answers this member's control flow, so the owner of that
        // control flow tells which swarm is meant; a member link alone would not.
        if (control && control->kind() == kKindSwarmControl && control->owner())
            static_cast<SwarmLink*>(control->owner())->adoptData(flow);
        return;
    }
    GroupMemberLink* link = memberForFlow(flow->returnFlow());
    if (!link)
        return;
    if (kind == kKindRouting)
        link->adoptRouting(flow);
    else if (kind == kKindPosting || kind == kKindPostingBack)
        link->posting()->adopt(flow, kind);
    else if (kind == kKindReplication)
        link->replication()->adopt(flow);
    else if (kind == kKindSwarmJoining)
        link->adoptSwarmFlow(flow);
}

void RtmfpGroupService::onMessage(RtmfpRecvFlow* flow, RtmfpObject* owner, const uint8_t* bytes, size_t length, uint64_t, uint32_t)
{
    switch (flow->kind()) {
    case kKindJoining:
        onJoin(flow, bytes, length);
        break;
    case kKindMembership:
        if (owner)
            static_cast<GroupMemberLink*>(owner)->onMembershipMessage(bytes, length);
        break;
    case kKindPosting:
        if (owner)
            static_cast<GroupMemberLink*>(owner)->posting()->onControlMessage(bytes, length);
        break;
    case kKindReplication:
        if (owner)
            static_cast<GroupMemberLink*>(owner)->replication()->onMessage(bytes, length);
        break;
    case kKindSwarmJoining:
        if (owner)
            static_cast<GroupMemberLink*>(owner)->onSwarmFlowMessage(flow, bytes, length);
        break;
    case kKindSwarmControl:
        if (owner)
            static_cast<SwarmLink*>(owner)->onControlMessage(bytes, length);
        break;
    case kKindSwarmData:
        if (owner)
            static_cast<SwarmLink*>(owner)->onDataMessage(bytes, length);
        break;
    case kKindPostingBack:
        if (owner)
            static_cast<GroupMemberLink*>(owner)->posting()->onDataMessage(bytes, length);
        break;
    case kKindRouting:
        // Routed messages count only from a link that has joined; earlier ones are dropped.
        if (owner) {
            auto* link = static_cast<GroupMemberLink*>(owner);
            if (link->joined())
                link->group()->routedMessage(link, bytes, length);
        }
        break;
    default:
        break;
    }
}

void RtmfpGroupService::onRecvFlowEnded(RtmfpRecvFlow* flow, RtmfpObject* owner, int)
{
    if (!owner)
        return;
    if (flow->kind() == kKindSwarmControl || flow->kind() == kKindSwarmData) {
        static_cast<SwarmLink*>(owner)->onFlowEnded(flow);
        return;
    }
    auto* link = static_cast<GroupMemberLink*>(owner);
    // The end of the membership flow closes the whole link; the end of another flow is passed to
    // the part that uses it.
    if (flow->kind() == kKindMembership)
        link->close();
    else if (flow->kind() == kKindSwarmJoining)
        link->dropSwarmFlow(flow);
    else if (flow->kind() == kKindRouting)
        link->removeRouting(flow);
    else if (flow->kind() == kKindPosting || flow->kind() == kKindPostingBack)
        link->posting()->onFlowEnded(flow);
    else if (flow->kind() == kKindReplication)
        link->replication()->onFlowEnded(flow);
}

bool RtmfpGroupService::onJoin(RtmfpRecvFlow* flow, const uint8_t* bytes, size_t length)
{
    JoinMessage join;
    bool matched = true;
    GroupCore* target = nullptr;
    bool ok = parseJoin(bytes, length, &join);
    // A wrong target does not refuse the join here: matched is handed on to attachJoiningFlow.
    // Without a target it stays true, and a failed digest counts as a mismatch.
    if (ok && join.hasTarget) {
        RtmfpUInt256 address;
        matched = m_instance->crypto()->digestIdentifier(join.target.data(), join.target.size(), &address) &&
                  RtmfpUInt256::equal(address, m_ownAddress);
    }
    if (ok) {
        target = group(join.groupId);
        // Authorization is checked before the flow is attached, with null for a missing digest. An
        // unreadable message, an unknown group or a refusal by either call closes the flow.
        ok = target && target->checkAuthorization(flow, join.hasDigest ? &join.digest : nullptr) && target->attachJoiningFlow(flow, matched);
    }
    if (!ok)
        flow->close();
    return ok;
}
