#pragma once
// Members for group tests: instances on UDP sockets on 127.0.0.1, each
// with a group service and the flow signature codec, on one thread and one
// manual clock; an overlay of them opens one group and joins along a
// bootstrap chain (each member is told of the one before it).

#include "tests/net/realtime/rtmfp/group/LoopbackInstance.h"
#include "tests/net/realtime/rtmfp/group/MemberPump.h"

#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/group/GroupMediaReceiver.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/realtime/rtmfp/group/GroupReplicationLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace rtmfpgroup;


inline std::string hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

inline std::string hex(const RtmfpUInt256& n)
{
    uint8_t b[32];
    n.toBytes(b);
    return hex(b, 32);
}

// Records what arrives; with 'forward', a message that names a target
// (32 bytes of address first) is sent on towards it, as an application
// routing by the group would.
struct Arrivals : GroupDelegate {
    void messageArrived(GroupCore* group, void*, const RtmfpUInt256&, bool local, const uint8_t* bytes, size_t length) override
    {
        messages.emplace_back(reinterpret_cast<const char*>(bytes), length);
        locals += local;
        if (!forward || local || length < 32)
            return;
        RtmfpUInt256 target, from, to;
        target.fromBytes(bytes);
        from.setZero();
        to.setMax();
        const int result = group->sendToNearest(target, from, to, bytes, length, 0);
        forwarded += result == GroupCore::kSent;
    }
    void neighborConnected(GroupCore*, void*, const RtmfpUInt256& address, const GroupBytes&) override
    {
        log += "+" + hex(address).substr(0, 8);
    }
    void neighborDisconnected(GroupCore*, void*, const RtmfpUInt256& address, const GroupBytes&) override
    {
        log += "-" + hex(address).substr(0, 8);
    }
    // Postings, by their bytes: how often each reached this member.
    int postingArrived(GroupCore* group, void* context, const uint8_t* bytes, size_t length) override
    {
        ++postings[std::string(reinterpret_cast<const char*>(bytes), length)];
        return GroupDelegate::postingArrived(group, context, bytes, length);
    }
    std::map<std::string, int> postings;

    // Object replication, logged in order: "S7" a request for 7 about to
    // go, "R7" object 7 received, "F7" its fetch failed, "Q7" a neighbour
    // asked for 7. Requests are answered with "object-<index>" (serve),
    // denied (deny) or kept in 'held' (neither).
    enum Answer { kServe, kDeny, kHold };
    int objectFetchSending(GroupCore*, void*, uint64_t index) override
    {
        replicationLog.push_back("S" + std::to_string(index));
        return refuseFetch.count(index) ? 0 : 1;
    }
    void objectFetchFailed(GroupCore*, void*, uint64_t index) override { replicationLog.push_back("F" + std::to_string(index)); }
    bool objectRequested(GroupCore* group, void*, uint64_t index, uint32_t id) override;
    int objectReceived(GroupCore*, void*, uint64_t index, const uint8_t* bytes, size_t length) override
    {
        replicationLog.push_back("R" + std::to_string(index));
        received[index] = std::string(reinterpret_cast<const char*>(bytes), length);
        if (refuseOnce.erase(index))
            return 0;
        return 1;
    }
    std::vector<std::string> replicationLog;
    std::map<uint64_t, std::string> received;
    std::set<uint64_t> refuseOnce;
    std::set<uint64_t> refuseFetch;
    std::vector<uint32_t> held;
    Answer answer = kServe;

    // Swarms: with 'takeSwarms' an announced swarm is kept and started in
    // 'deliveryMode'; what it delivers and how it ends are recorded.
    struct Delivery {
        uint64_t first;
        uint32_t count;
        std::string bytes;
    };
    // With 'rights' a swarm's publisher must show the group's publish
    // password; refusals are counted.
    bool swarmPublisherAuthorized(GroupCore*, void*, const GroupBytes* authorization) override
    {
        const bool ok = !rights || rights->publisherAuthorized(authorization);
        refusedPublishers += !ok;
        return ok;
    }
    const GroupSpecifier* rights = nullptr;
    int refusedPublishers = 0;
    bool swarmAnnounced(GroupCore*, void*, RtmfpObject* swarm) override
    {
        if (!takeSwarms)
            return false;
        auto* receiver = static_cast<GroupMediaReceiver*>(swarm);
        receiver->setStreamContext(this);
        receiver->setNotify(notifyArrivals);
        receiver->start(deliveryMode);
        receivers.push_back(receiver);
        return true;
    }
    void swarmMessageDelivered(RtmfpObject*, void*, const uint8_t* bytes, size_t length, uint64_t first, uint32_t count) override
    {
        deliveries.push_back({ first, count, std::string(reinterpret_cast<const char*>(bytes), length) });
    }
    void swarmStreamEnded(RtmfpObject*, void*, int reason) override { ends.push_back(reason); }
    // With 'notifyArrivals' kept swarms report each fragment they take.
    void swarmFragmentArrived(RtmfpObject*, void* context, uint64_t index) override
    {
        arrived.push_back(index);
        arrivedContexts += context == this;
    }
    bool notifyArrivals = false;
    std::vector<uint64_t> arrived;
    size_t arrivedContexts = 0;
    bool takeSwarms = false;
    int deliveryMode = 0;
    std::vector<GroupMediaReceiver*> receivers;
    std::vector<Delivery> deliveries;
    std::vector<int> ends;
    std::vector<std::string> messages;
    int locals = 0;
    bool forward = false;
    int forwarded = 0;
    std::string log;
};

inline bool Arrivals::objectRequested(GroupCore* group, void*, uint64_t index, uint32_t id)
{
    replicationLog.push_back("Q" + std::to_string(index));
    if (answer == kDeny)
        return false;
    if (answer == kHold) {
        held.push_back(id);
        return true;
    }
    const std::string object = "object-" + std::to_string(index);
    return group->replication()->writeRequestedObject(id, reinterpret_cast<const uint8_t*>(object.data()), object.size());
}

struct Member : LoopbackInstance {
    explicit Member(uint32_t seed) : LoopbackInstance(seed) { service = RtmfpGroupService::create(instance); }
    // The service closes the group as it goes.
    ~Member() { rtmfpRelease(service); }

    RtmfpGroupService* service;
    GroupCore* group = nullptr;
    Arrivals arrivals;
};

struct Overlay {
    // Without 'open' no member opens the group; without 'chain' none is
    // told of another.
    Overlay(int count, uint32_t seed, bool open = true, bool chain = true, const std::vector<GroupBytes>& keys = {})
    {
        for (int i = 0; i < count; ++i)
            members.push_back(std::make_unique<Member>(seed + uint32_t(i) * 7));
        const GroupBytes id = { 'l', 'a', 'b' };
        for (size_t i = 0; i < members.size(); ++i) {
            Member* m = members[i].get();
            if (open && m->service)
                m->group = m->service->openGroupCore(id, i < keys.size() ? keys[i] : GroupBytes(), &m->arrivals, nullptr);
            if (m->service)
                m->service->startGrantTimer();
        }
        for (size_t i = 1; chain && open && i < members.size(); ++i) {
            const WireAddress a = members[i - 1]->address();
            members[i]->group->addNeighbor(members[i - 1]->service->ownIdentity(), &a);
        }
        opened = open;
    }
    bool ready() const
    {
        for (auto& m : members)
            if (!m->bound || !m->service || (opened && !m->group))
                return false;
        return true;
    }
    // Hands the datagrams over until all sockets are quiet (bounded).
    void exchange() { exchangeDatagrams(members); }
    // Moves every member's clock on by 'ms', in steps.
    void advance(int32_t ms, int32_t step = 200) { advanceMembers(members, ms, step); }

    std::vector<std::unique_ptr<Member>> members;
    bool opened = true;
};

// Two members of a chain after 5 s, joined; 'a' may write straight onto
// its membership flow to 'b'.
struct JoinedPair : Overlay {
    explicit JoinedPair(uint32_t seed) : Overlay(2, seed)
    {
        if (ready())
            advance(5000);
    }
    Member& a() { return *members[0]; }
    Member& b() { return *members[1]; }
    bool joined() { return ready() && a().group->neighborCount() == 1 && b().group->neighborCount() == 1; }
    // Bytes from a to b as one membership message.
    bool sendMembership(const GroupBytes& bytes) { return a().group->neighbours()[0]->membershipFlow()->write(bytes.data(), bytes.size()); }
};
