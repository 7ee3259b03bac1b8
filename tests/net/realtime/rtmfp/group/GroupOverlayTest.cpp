// Instances on UDP sockets on 127.0.0.1, one thread and one manual clock,
// each with a group service, joining one group along a bootstrap chain
// (each member is told of the one before it).

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/InstanceHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/signature/FlowSignatureCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace rtmfpgroup;

namespace {

std::string hex(const uint8_t* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

std::string hex(const RtmfpUInt256& n)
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
    std::vector<std::string> messages;
    int locals = 0;
    bool forward = false;
    int forwarded = 0;
    std::string log;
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

// The neighbours of each member (by index) after the run, and the logs.
struct RunResult {
    std::vector<std::vector<int>> neighbours;
    std::vector<std::string> logs;
    std::vector<int> reached;
};

RunResult runGroup(int count, uint32_t seed, int targets, std::string* oracle)
{
    RunResult out;
    Overlay overlay(count, seed);
    EXPECT_TRUE(overlay.ready());
    if (!overlay.ready())
        return out;
    std::map<std::string, int> byAddress;
    for (int i = 0; i < count; ++i) {
        byAddress[hex(overlay.members[size_t(i)]->service->ownAddress())] = i;
        overlay.members[size_t(i)]->arrivals.forward = true;
    }
    overlay.advance(600000, 250);
    for (auto& m : overlay.members) {
        std::vector<int> n;
        for (GroupMemberLink* link : m->group->neighbours())
            n.push_back(byAddress[hex(link->address())]);
        out.neighbours.push_back(n);
        out.logs.push_back(m->arrivals.log);
    }
    std::ostringstream lines;
    for (auto& m : overlay.members)
        lines << "M " << hex(m->service->ownIdentity().data(), m->service->ownIdentity().size()) << "\n";
    RtmfpMinStdRandom random(seed);
    for (int t = 0; t < targets; ++t) {
        uint8_t bytes[40] {};
        for (int i = 0; i < 32; ++i)
            bytes[i] = uint8_t(random.next() >> 9);
        std::memcpy(bytes + 32, &t, sizeof t);
        lines << "T " << hex(bytes, 32) << "\n";
        for (auto& m : overlay.members)
            m->arrivals.locals = 0;
        RtmfpUInt256 target, from, to;
        target.fromBytes(bytes);
        from.setZero();
        to.setMax();
        Member& sender = *overlay.members[size_t(t) % size_t(count)];
        sender.group->sendToNearest(target, from, to, bytes, sizeof bytes, 0);
        overlay.advance(2000, 250);
        int at = -1;
        for (int i = 0; i < count; ++i)
            if (overlay.members[size_t(i)]->arrivals.locals)
                at = at == -1 ? i : -2;
        out.reached.push_back(at);
    }
    if (oracle)
        *oracle = lines.str();
    return out;
}

void checkAgainstOracle(int count, uint32_t seed, int targets)
{
    std::string input;
    const RunResult run = runGroup(count, seed, targets, &input);
    ASSERT_EQ(int(run.neighbours.size()), count);
    const std::string path = qx::test::temporaryPath("ring.txt");
    std::ofstream(path) << input;
    const qx::test::ToolRun oracle =
        qx::test::runShell(std::string("/usr/bin/python3 " QX_SOURCE_DIR "/tests/net/realtime/rtmfp/group/ring_oracle.py ") + path);
    ASSERT_TRUE(oracle.succeeded()) << oracle.output;
    std::istringstream answer(oracle.output);
    std::string kind;
    int target = 0;
    while (answer >> kind) {
        if (kind == "N") {
            int i = 0;
            answer >> i;
            for (int k = 0; k < 6; ++k) {
                int expected = 0;
                answer >> expected;
                const auto& n = run.neighbours[size_t(i)];
                EXPECT_NE(std::find(n.begin(), n.end(), expected), n.end()) << "member " << i << " lacks " << expected;
            }
        } else {
            int expected = 0;
            answer >> expected;
            EXPECT_EQ(run.reached[size_t(target)], expected) << "target " << target;
            ++target;
        }
    }
    EXPECT_EQ(target, targets);
    // A second run with the seed makes the same neighbours and logs.
    const RunResult again = runGroup(count, seed, 0, nullptr);
    EXPECT_EQ(again.neighbours, run.neighbours);
    EXPECT_EQ(again.logs, run.logs);
}

TEST(GroupOverlay, SixteenMembersFindTheirRingNeighboursAndRouteToTheNearest)
{
    KKgc::GCHeap::init();
    checkAgainstOracle(16, 400, 200);
    KKgc::GCHeap::destroy();
}

TEST(GroupOverlay, SixtyFourMembersFindTheirRingNeighboursAndRouteToTheNearest)
{
    KKgc::GCHeap::init();
    checkAgainstOracle(64, 900, 200);
    KKgc::GCHeap::destroy();
}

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

TEST(GroupOverlay, AReportNamingAHundredThousandPeersLeavesAtMostTheCap)
{
    KKgc::GCHeap::init();
    {
        Overlay overlay(2, 500);
        ASSERT_TRUE(overlay.ready());
        overlay.advance(5000);
        Member& a = *overlay.members[0];
        Member& b = *overlay.members[1];
        ASSERT_EQ(a.group->neighborCount(), 1);
        ReportWriter writer(false, false, nullptr, {});
        for (uint32_t i = 0; i < 100000; ++i) {
            uint8_t identity[34] = { 0x21, 0x0f };
            std::memcpy(identity + 2, &i, sizeof i);
            writer.addPeer(identity, sizeof identity, 1, { a.address() });
        }
        ASSERT_TRUE(a.group->neighbours()[0]->membershipFlow()->write(writer.bytes().data(), writer.bytes().size()));
        // The report fills the table to the cap and no further; the one
        // prune pass in the time takes at most an eighth of the unlinked.
        overlay.advance(25000);
        EXPECT_EQ(b.group->peerTableCap(), GroupCore::kDefaultPeerTableCap);
        EXPECT_GE(b.group->peers().size(), b.group->peerTableCap() - b.group->peerTableCap() / 8);
        EXPECT_LE(b.group->peers().size(), b.group->peerTableCap());
    }
    KKgc::GCHeap::destroy();
}

} // namespace
