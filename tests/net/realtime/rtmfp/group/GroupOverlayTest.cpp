// Instances on UDP sockets on 127.0.0.1, one thread and one manual clock,
// each with a group service, joining one group along a bootstrap chain
// (each member is told of the one before it).

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/InstanceHost.h"

#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace rtmfpgroup;

namespace {

struct Arrivals : GroupDelegate {
    void messageArrived(GroupCore*, void*, const RtmfpUInt256&, bool local, const uint8_t* bytes, size_t length) override
    {
        messages.emplace_back(reinterpret_cast<const char*>(bytes), length);
        locals += local;
    }
    std::vector<std::string> messages;
    int locals = 0;
};

struct Member {
    explicit Member(uint32_t seed)
    {
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed));
        codec = new FlowSignatureCodec;
        codec->setGroupsEnabled(1);
        bound = host.bindLoopback();
        instance = RtmfpInstance::create(&host, &host, crypto, codec, seed);
        slot = instance->addInterface(1);
        service = RtmfpGroupService::create(instance);
    }
    ~Member()
    {
        if (service) {
            service->closeAll();
            service->release();
        }
        rtmfpRelease(instance);
        codec->release();
        crypto->release();
    }
    WireAddress address() const
    {
        uint8_t bytes[19];
        RtmfpSocketAddress copy;
        copy.assign(host.local);
        copy.setOrigin(1);
        const int n = copy.encode(bytes);
        WireAddress out;
        out.read(bytes, bytes + n);
        return out;
    }

    InstanceHost host;
    RtmfpCryptoAdapter* crypto;
    FlowSignatureCodec* codec;
    RtmfpInstance* instance;
    RtmfpGroupService* service;
    GroupCore* group = nullptr;
    Arrivals arrivals;
    int32_t slot;
    bool bound;
};

struct Overlay {
    Overlay(int count, uint32_t seed)
    {
        for (int i = 0; i < count; ++i)
            members.push_back(std::make_unique<Member>(seed + uint32_t(i) * 7));
        const GroupBytes id = { 'l', 'a', 'b' };
        for (auto& m : members) {
            m->group = m->service ? m->service->openGroupCore(id, {}, &m->arrivals, nullptr) : nullptr;
            if (m->service)
                m->service->startGrantTimer();
        }
        for (size_t i = 1; i < members.size(); ++i) {
            const WireAddress a = members[i - 1]->address();
            members[i]->group->addNeighbor(members[i - 1]->service->ownIdentity(), &a);
        }
    }
    bool ready() const
    {
        for (auto& m : members)
            if (!m->bound || !m->service || !m->group)
                return false;
        return true;
    }
    // Hands the datagrams over until all sockets are quiet (bounded).
    void exchange()
    {
        for (int round = 0; round < 200; ++round) {
            bool moved = false;
            for (auto& m : members)
                m->host.settle(m->instance, m->slot);
            for (auto& m : members)
                while (m->host.receive(m->instance, m->slot, 0))
                    moved = true;
            if (!moved)
                return;
        }
    }
    // Moves every member's clock on by 'ms', in steps.
    void advance(int32_t ms, int32_t step = 200)
    {
        for (int32_t done = 0; done < ms; done += step) {
            for (auto& m : members) {
                m->host.clock += step;
                m->instance->runTimers();
            }
            exchange();
        }
    }

    std::vector<std::unique_ptr<Member>> members;
};

TEST(GroupOverlay, TwoMembersJoinAndRouteBothWays)
{
    KKgc::GCHeap::init();
    {
        Overlay overlay(2, 300);
        ASSERT_TRUE(overlay.ready());
        overlay.advance(5000);
        Member& a = *overlay.members[0];
        Member& b = *overlay.members[1];
        ASSERT_EQ(a.group->neighborCount(), 1);
        ASSERT_EQ(b.group->neighborCount(), 1);
        EXPECT_TRUE(a.group->neighbours()[0]->has(GroupMemberLink::kPeerNearest));
        const std::string text = "to b";
        RtmfpUInt256 from, to;
        from.setZero();
        to.setMax();
        EXPECT_EQ(a.group->sendToNearest(b.service->ownAddress(), from, to, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0),
                  GroupCore::kSent);
        EXPECT_EQ(b.group->sendToNearest(b.service->ownAddress(), from, to, reinterpret_cast<const uint8_t*>("self"), 4, 0),
                  GroupCore::kDeliveredLocally);
        overlay.advance(1000);
        EXPECT_EQ(b.arrivals.messages, (std::vector<std::string> { "self", "to b" }));
        EXPECT_EQ(b.arrivals.locals, 1);
        EXPECT_EQ(b.group->sendToNeighbor(GroupCore::kAllNeighbours, reinterpret_cast<const uint8_t*>("hi"), 2, 0), GroupCore::kSent);
        overlay.advance(1000);
        EXPECT_EQ(a.arrivals.messages, (std::vector<std::string> { "hi" }));
        // Each knows the other's socket address from the report.
        const GroupPeerRecord* record = a.group->peerRecord(b.service->ownIdentity(), false);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->addresses.empty());
        EXPECT_EQ(a.group->estimatedMemberCount(), 2);
    }
    KKgc::GCHeap::destroy();
}

} // namespace
