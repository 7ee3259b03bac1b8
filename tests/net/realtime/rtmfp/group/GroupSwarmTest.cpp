// Multicast swarms: the publisher's split and flags, the stream metadata
// and availability messages (the 8192-bit cap on a peer's map included),
// and a publisher with 7 receivers on UDP sockets on 127.0.0.1 (one manual
// clock, fixed seeds): the join one below the live edge, pushes to at most
// limit + 1 links, the end of the stream, heartbeats, and 10,000 messages
// under 5 % seeded loss.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"
#include "tests/net/realtime/rtmfp/group/RangeText.h"

#include "net/realtime/rtmfp/group/SwarmLink.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

struct GroupSwarmTest : RtmfpHeapTest {};

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST_F(GroupSwarmTest, MessagesSplitEvenlyIntoFragmentsWithFlagsAndFollowingCounts)
{
    struct Case {
        size_t length;
        std::vector<size_t> sizes;
        std::vector<uint8_t> flags;
    };
    const Case cases[] = {
        { 2500, { 833, 833, 834 }, { 0x30, 0x10, 0x00 } },
        { 1025, { 512, 513 }, { 0x30, 0x00 } },
        { 1024, { 1024 }, { 0x20 } },
        { 0, { 0 }, { 0x20 } },
        { 3073, { 768, 768, 768, 769 }, { 0x30, 0x10, 0x10, 0x00 } },
    };
    JoinedPair pair(2772);
    ASSERT_TRUE(pair.joined());
    GroupMediaPublisher* publisher = pair.a().group->createPublisherSwarm({});
    ASSERT_TRUE(publisher);
    uint64_t index = 1;
    for (const Case& c : cases) {
        EXPECT_EQ(GroupMediaPublisher::splitSizes(c.length), c.sizes) << c.length;
        std::string message(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i)
            message[i] = char(i * 7);
        ASSERT_EQ(publisher->publish(u8(message), message.size()), 1);
        std::string joined;
        for (size_t i = 0; i < c.sizes.size(); ++i, ++index) {
            const auto it = publisher->fragments().find(index);
            ASSERT_NE(it, publisher->fragments().end()) << c.length;
            const SwarmFragment* f = it->second;
            EXPECT_EQ(f->data.size(), c.sizes[i]) << c.length << " fragment " << i;
            EXPECT_EQ(f->flags, c.flags[i]) << c.length << " fragment " << i;
            EXPECT_EQ(f->following, c.sizes.size() - 1 - i) << c.length << " fragment " << i;
            joined.append(f->data.begin(), f->data.end());
        }
        EXPECT_EQ(joined, message);
    }
    EXPECT_EQ(publisher->nextSequence(), index);
    EXPECT_EQ(publisher->publish(nullptr, 5), 0);
    publisher->finish();
    EXPECT_EQ(publisher->publish(u8("x"), 1), 0);
    EXPECT_EQ(publisher->fragments().rbegin()->second->flags, 0x21);
    publisher->release();
}

TEST_F(GroupSwarmTest, StreamMetadataOptionsAreReadWithTheirLimits)
{
    using namespace rtmfpgroup;
    auto option = [](uint64_t type, const GroupBytes& value) {
        GroupBytes out;
        appendOption(type, value.data(), value.size(), out);
        return out;
    };
    auto number = [&](uint64_t type, uint64_t value) {
        GroupBytes v;
        appendVlu(value, v);
        return option(type, v);
    };
    auto message = [](std::initializer_list<GroupBytes> options, bool marker = true) {
        GroupBytes out { kSwarmAnnouncement };
        for (const GroupBytes& o : options)
            out.insert(out.end(), o.begin(), o.end());
        if (marker)
            out.push_back(0);
        return out;
    };
    const GroupBytes id { 1, 2, 3 };
    struct Case {
        GroupBytes bytes;
        bool ok;
        uint32_t window, idle;
        bool push, toAll;
    };
    const Case cases[] = {
        { message({ option(1, id), number(3, 10), number(4, 900000) }), true, 40, 450000, false, false },
        { message({ option(1, id), number(3, 8000), number(4, 120000), option(2, {}), option(6, {}) }), true, 8000, 120000, true, true },
        // Unknown types (8 and up, and past 32 bits) are skipped.
        { message({ option(9, { 7, 7 }), option(1, id), option(uint64_t(1) << 40, { 1 }) }), true, 0, 0, false, false },
        // A second swarm id, a bad number, a cut option, another first byte.
        { message({ option(1, id), option(1, id) }), false, 0, 0, false, false },
        { message({ option(1, id), option(3, { 0x81 }) }), false, 0, 0, false, false },
        { GroupBytes { kSwarmAnnouncement, 5, 1 }, false, 0, 0, false, false },
        { GroupBytes { 0x22, 0 }, false, 0, 0, false, false },
        // The list may end at the message's end.
        { message({ option(1, id) }, false), true, 0, 0, false, false },
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        const Case& c = cases[i];
        StreamMetadata m;
        EXPECT_EQ(readStreamMetadata(c.bytes.data(), c.bytes.size(), &m), c.ok) << "case " << i;
        if (!c.ok)
            continue;
        EXPECT_EQ(m.swarmId, id) << "case " << i;
        EXPECT_EQ(m.window, c.window) << "case " << i;
        EXPECT_EQ(m.idle, c.idle) << "case " << i;
        EXPECT_EQ(m.push, c.push) << "case " << i;
        EXPECT_EQ(m.sendToAll, c.toAll) << "case " << i;
    }
    // A receiver takes them as its settings; the setter raises a window of
    // 10 to 40 too.
    JoinedPair pair(2773);
    ASSERT_TRUE(pair.joined());
    auto* receiver = new GroupMediaReceiver(pair.b().group);
    ASSERT_TRUE(receiver->readMetadata(cases[0].bytes.data(), cases[0].bytes.size()));
    EXPECT_EQ(receiver->settings().window, 40u);
    EXPECT_EQ(receiver->settings().idleTimeout, 450000u);
    EXPECT_EQ(receiver->swarmId(), id);
    EXPECT_EQ(receiver->announcement(), cases[0].bytes);
    receiver->setWindowDuration(10);
    EXPECT_EQ(receiver->settings().window, 40u);
    EXPECT_FALSE(receiver->readMetadata(cases[3].bytes.data(), cases[3].bytes.size()));
    receiver->close();
    receiver->release();
}


TEST_F(GroupSwarmTest, AvailabilityMapsCoverAtMost8192IndexesBelowTheHighest)
{
    using namespace rtmfpgroup;
    auto body = [](uint64_t h, const GroupBytes& map) {
        GroupBytes out;
        appendVlu(h, out);
        out.insert(out.end(), map.begin(), map.end());
        return out;
    };
    struct Case {
        GroupBytes bytes;
        bool ok;
        std::string indexes;
    };
    const Case cases[] = {
        { body(1, {}), true, "1" },
        { body(0, { 0xFF }), true, "" },
        // Bit i is H - 1 - i; indexes below 1 are ignored.
        { body(10, { 0x05 }), true, "7,9-10" },
        { body(3, { 0xFF, 0xFF }), true, "1-3" },
        // A map of 16 MiB's worth of bits reads as 8192 below H.
        { body(10000, GroupBytes(2000, 0xFF)), true, "1808-10000" },
        { body(100000, GroupBytes(1 << 16, 0xFF)), true, "91808-100000" },
        { GroupBytes { 0x81 }, false, "" },
    };
    for (const Case& c : cases) {
        uint64_t h = 0;
        RtmfpRangeSet set;
        EXPECT_EQ(readAvailability(c.bytes.data(), c.bytes.data() + c.bytes.size(), &h, set), c.ok) << c.indexes;
        EXPECT_EQ(rangeText(set), c.indexes);
    }
    // Written: past 8192 below H the older ones are left out; below the
    // low water nothing is sent.
    struct Write {
        std::vector<std::pair<uint64_t, uint64_t>> have;
        uint64_t lowWater;
        std::string read;
    };
    const Write writes[] = {
        { { { 1, 20000 } }, 0, "11808-20000" },
        { { { 1, 5 }, { 9, 9 }, { 12, 40 } }, 0, "1-5,9,12-40" },
        { { { 1, 5 }, { 9, 9 }, { 12, 40 } }, 9, "12-40" },
        { { { 1, 1 } }, 0, "1" },
        { { { 1, 5 } }, 5, "" },
    };
    for (const Write& w : writes) {
        RtmfpRangeSet have;
        for (auto& r : w.have)
            have.addRange(r.first, r.second);
        GroupBytes message;
        const bool wrote = writeAvailability(have, w.lowWater, message);
        EXPECT_EQ(wrote, !w.read.empty()) << w.read;
        if (!wrote)
            continue;
        ASSERT_EQ(message[0], kSwarmAvailability);
        uint64_t h = 0;
        RtmfpRangeSet back;
        ASSERT_TRUE(readAvailability(message.data() + 1, message.data() + message.size(), &h, back));
        EXPECT_EQ(rangeText(back), w.read);
    }
}

// A publisher (member 0) and 7 receivers, each group fully joined.
struct SwarmGroup : Overlay {
    explicit SwarmGroup(uint32_t seed, int deliveryMode = 0) : Overlay(8, seed)
    {
        for (auto& m : members) {
            m->arrivals.takeSwarms = true;
            m->arrivals.deliveryMode = deliveryMode;
        }
        if (ready())
            advance(60000, 250);
    }
    GroupMediaPublisher* publish(uint32_t pushLimit)
    {
        publisher = members[0]->group->createPublisherSwarm({ 's', 't' });
        if (publisher)
            publisher->setPushNeighborLimit(pushLimit);
        return publisher;
    }
    // A publisher without pushes whose first message ("one") the
    // receivers have had 3 s to take; null when it could not publish.
    GroupMediaPublisher* publishFirst()
    {
        if (!publish(0) || publisher->publish(reinterpret_cast<const uint8_t*>("one"), 3) != 1)
            return nullptr;
        advance(3000, 50);
        return publisher;
    }
    ~SwarmGroup() { rtmfpRelease(publisher); }
    // The member at the far end of one of the publisher's swarm links, and
    // its swarm.
    Member* memberOf(const SwarmLink* link)
    {
        for (auto& m : members)
            if (m->service->ownIdentity() == link->neighbour()->peerId())
                return m.get();
        return nullptr;
    }
    MulticastSwarm* swarmOf(const SwarmLink* link)
    {
        Member* m = memberOf(link);
        return m ? m->group->findSwarm(publisher->swarmId()) : nullptr;
    }
    GroupMediaPublisher* publisher = nullptr;
};

// In both delivery modes: in order from the head (0), or each message as
// it completes (1).
TEST_F(GroupSwarmTest, ReceiversThatFirstHearOfOneToFiftyStartAtFortyNineAndSeeTheEnd)
{
    for (int mode : { 0, 1 }) {
        SwarmGroup g(2774, mode);
        ASSERT_TRUE(g.ready());
        GroupMediaPublisher* publisher = g.publish(0);
        ASSERT_TRUE(publisher);
        for (int i = 1; i <= 50; ++i) {
            const std::string m = "m" + std::to_string(i);
            ASSERT_EQ(publisher->publish(u8(m), m.size()), 1);
        }
        g.advance(10000, 50);
        // Three fragments, 51 to 53.
        std::string more = "m51";
        more.resize(2500, 'z');
        ASSERT_EQ(publisher->publish(u8(more), more.size()), 1);
        g.advance(500, 50);
        // The flows' rates: the publisher sent data and control, a receiver
        // took data.
        EXPECT_GT(publisher->sendDataBytesPerSecond(), 0);
        EXPECT_GT(publisher->sendControlBytesPerSecond(), 0);
        EXPECT_GT(g.swarmOf(publisher->pushOrder()[0])->receiveDataBytesPerSecond(), 0);
        publisher->finish();
        g.advance(10000, 50);
        for (size_t r = 1; r < 8; ++r) {
            const Arrivals& a = g.members[r]->arrivals;
            ASSERT_EQ(a.receivers.size(), 1u) << "member " << r;
            std::vector<Arrivals::Delivery> got = a.deliveries;
            std::sort(got.begin(), got.end(), [](const Arrivals::Delivery& x, const Arrivals::Delivery& y) { return x.first < y.first; });
            ASSERT_EQ(got.size(), 3u) << "mode " << mode << " member " << r;
            EXPECT_EQ(got[0].first, 49u) << "mode " << mode << " member " << r;
            EXPECT_EQ(got[0].bytes, "m49");
            EXPECT_EQ(got[1].first, 50u);
            EXPECT_EQ(got[1].bytes, "m50");
            EXPECT_EQ(got[2].first, 51u);
            EXPECT_EQ(got[2].count, 3u);
            EXPECT_EQ(got[2].bytes, more);
            EXPECT_EQ(a.ends, std::vector<int> { 0 }) << "mode " << mode << " member " << r;
            if (mode == 0) {
                EXPECT_EQ(a.deliveries[0].first, 49u) << "member " << r;
            }
        }
    }
}

// The group asks for a publish password (salt "NaCl", digest
// python3's hashlib.sha256(b"NaCl" + b"secret")): receivers take the swarm
// of a publisher that shows it, and neither the stream nor its fragments
// of one that shows another or none.
TEST_F(GroupSwarmTest, ReceiversTakeOnlyAnAuthorizedPublishersStream)
{
    GroupSpecifier rights;
    ASSERT_TRUE(GroupSpecifier::parse("G:010125054e61436c1ae64ea46f1b1656b372cb1fc25e17402040909e093a7640a11f2039b073a3d500", rights));
    ASSERT_TRUE(rights.hasPublishDigest);
    SwarmGroup g(2779);
    ASSERT_TRUE(g.ready());
    for (auto& m : g.members)
        m->arrivals.rights = &rights;
    struct Case {
        const char* password;
        bool taken;
    };
    const Case cases[] = { { "secreT", false }, { nullptr, false }, { "secret", true } };
    for (const Case& c : cases) {
        GroupMediaPublisher* publisher = g.members[0]->group->createPublisherSwarm({});
        ASSERT_TRUE(publisher);
        if (c.password)
            publisher->addAuthorization(GroupBytes(c.password, c.password + strlen(c.password)));
        publisher->setPushNeighborLimit(7);
        for (int i = 1; i <= 5; ++i) {
            const std::string m = "m" + std::to_string(i);
            ASSERT_EQ(publisher->publish(u8(m), m.size()), 1);
        }
        g.advance(10000, 50);
        const char* label = c.password ? c.password : "(none)";
        size_t delivered = 0, swarms = 0;
        for (size_t r = 1; r < 8; ++r) {
            MulticastSwarm* swarm = g.members[r]->group->findSwarm(publisher->swarmId());
            swarms += swarm != nullptr;
            if (swarm) {
                EXPECT_GT(swarm->receivedCount(), 0u) << label << " member " << r;
            }
            delivered += g.members[r]->arrivals.deliveries.size();
            g.members[r]->arrivals.deliveries.clear();
        }
        EXPECT_EQ(swarms, c.taken ? 7u : 0u) << label;
        EXPECT_EQ(delivered > 0, c.taken) << label;
        if (!c.taken) {
            for (size_t r = 1; r < 8; ++r)
                EXPECT_GT(g.members[r]->arrivals.refusedPublishers, 0) << label << " member " << r;
            // Nothing was pushed: no receiver opened a data flow back.
            EXPECT_EQ(publisher->counters().fragmentsPushedToPeers, 0u) << label;
        }
        publisher->finish();
        g.advance(1000, 50);
        publisher->release();
    }
}

// Receivers 1-3 ask to hear of each fragment they take, the others not;
// the group finds each swarm's stream context by the swarm id.
TEST_F(GroupSwarmTest, ReceiversWithNotifyOnReportEachFragmentTheyTakeOnce)
{
    SwarmGroup g(2780);
    ASSERT_TRUE(g.ready());
    for (size_t r = 1; r <= 3; ++r)
        g.members[r]->arrivals.notifyArrivals = true;
    GroupMediaPublisher* publisher = g.publish(2);
    ASSERT_TRUE(publisher);
    publisher->setStreamContext(&g);
    std::string big(2500, 'b');
    for (int i = 1; i <= 20; ++i) {
        const std::string m = i % 5 ? "m" + std::to_string(i) : big;
        ASSERT_EQ(publisher->publish(u8(m), m.size()), 1);
        g.advance(200, 50);
    }
    g.advance(5000, 50);
    for (size_t r = 1; r < 8; ++r) {
        const Arrivals& a = g.members[r]->arrivals;
        MulticastSwarm* swarm = g.members[r]->group->findSwarm(publisher->swarmId());
        ASSERT_TRUE(swarm) << "member " << r;
        ASSERT_GT(swarm->receivedCount(), 0u) << "member " << r;
        EXPECT_EQ(g.members[r]->group->findStream(publisher->swarmId()), &a) << "member " << r;
        if (r > 3) {
            EXPECT_TRUE(a.arrived.empty()) << "member " << r;
            continue;
        }
        std::vector<uint64_t> sorted = a.arrived;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "member " << r;
        EXPECT_EQ(a.arrived.size(), swarm->receivedCount()) << "member " << r;
        EXPECT_EQ(a.arrivedContexts, a.arrived.size()) << "member " << r;
        for (uint64_t index : a.arrived)
            EXPECT_TRUE(swarm->have().contains(index) || index < swarm->lowestKept()) << "member " << r << " index " << index;
    }
    EXPECT_EQ(g.members[0]->group->findStream(publisher->swarmId()), &g);
    EXPECT_EQ(g.members[1]->group->findStream(GroupBytes(32, 0)), nullptr);
}

// Receivers tell their neighbours how far their delivery has got: each
// of the publisher's links ends up with the low water one below the
// receiver's next fragment to deliver, and it rises with the stream.
TEST_F(GroupSwarmTest, ReceiversSendTheirLowWaterAsDeliveryMovesOn)
{
    SwarmGroup g(2781);
    ASSERT_TRUE(g.ready());
    GroupMediaPublisher* publisher = g.publish(2);
    ASSERT_TRUE(publisher);
    uint64_t before = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 20; ++i) {
            const std::string m = "r" + std::to_string(round) + "m" + std::to_string(i);
            ASSERT_EQ(publisher->publish(u8(m), m.size()), 1);
            g.advance(100, 50);
        }
        // Past the fetch period, so that the last fetches have landed.
        g.advance(6000, 50);
        ASSERT_GE(publisher->pushOrder().size(), 7u);
        uint64_t lowest = UINT64_MAX;
        for (const SwarmLink* link : publisher->pushOrder()) {
            MulticastSwarm* swarm = g.swarmOf(link);
            ASSERT_TRUE(swarm);
            EXPECT_EQ(link->lowWater(), swarm->nextToDeliver() - 1) << "round " << round;
            lowest = std::min(lowest, link->lowWater());
        }
        EXPECT_GT(lowest, before) << "round " << round;
        before = lowest;
    }
}

TEST_F(GroupSwarmTest, AFragmentIsPushedToAtMostLimitPlusOneLinksInTheOrderTheyWereMade)
{
    struct Case {
        uint32_t limit;
        uint64_t pushed;
    };
    const Case cases[] = { { 0, 0 }, { 1, 2 }, { 4, 5 } };
    for (const Case& c : cases) {
        SwarmGroup g(2775);
        ASSERT_TRUE(g.ready());
        GroupMediaPublisher* publisher = g.publish(c.limit);
        ASSERT_TRUE(publisher);
        ASSERT_EQ(publisher->publish(u8("first"), 5), 1);
        g.advance(3000, 50);
        ASSERT_GE(publisher->pushOrder().size(), 5u);
        // Every receiver asks the publisher for every residue.
        for (SwarmLink* link : publisher->pushOrder()) {
            Member* peer = g.memberOf(link);
            MulticastSwarm* swarm = g.swarmOf(link);
            ASSERT_TRUE(peer && swarm);
            SwarmLink* back = swarm->linkFor(peer->group->linkFor(g.members[0]->service->ownIdentity()));
            ASSERT_TRUE(back);
            ASSERT_TRUE(back->writeControl(GroupBytes { rtmfpgroup::kSwarmPushRequest, 0xFF }, -2, -2));
        }
        g.exchange();
        const uint64_t before = publisher->counters().fragmentsPushedToPeers;
        ASSERT_EQ(publisher->publish(u8("second"), 6), 1);
        EXPECT_EQ(publisher->counters().fragmentsPushedToPeers - before, c.pushed) << c.limit;
        g.exchange();
        // The links made first got it.
        for (size_t i = 0; i < publisher->pushOrder().size(); ++i) {
            MulticastSwarm* swarm = g.swarmOf(publisher->pushOrder()[i]);
            ASSERT_TRUE(swarm);
            const auto it = swarm->fragments().find(2);
            const bool has = it != swarm->fragments().end() && it->second->hasData;
            EXPECT_EQ(has, i < c.pushed) << c.limit << " link " << i;
        }
    }
}

TEST_F(GroupSwarmTest, AHeartbeatWaitsForAFullPeriodOfQuiet)
{
    JoinedPair pair(2776);
    ASSERT_TRUE(pair.joined());
    GroupMediaPublisher* publisher = pair.a().group->createPublisherSwarm({});
    ASSERT_TRUE(publisher);
    publisher->setHeartbeat(1000, true);
    pair.advance(3000, 50);
    // Nothing published yet: no heartbeat.
    EXPECT_EQ(publisher->nextSequence(), 1u);
    ASSERT_EQ(publisher->publish(u8("a"), 1), 1);
    pair.advance(600, 50);
    ASSERT_EQ(publisher->publish(u8("b"), 1), 1);
    // The timer fires 1000 ms after the first, 400 ms after the second,
    // and waits 600 ms more.
    pair.advance(950, 50);
    EXPECT_EQ(publisher->nextSequence(), 3u);
    pair.advance(100, 50);
    ASSERT_EQ(publisher->nextSequence(), 4u);
    EXPECT_EQ(publisher->fragments().rbegin()->second->flags, 0x22);
    EXPECT_TRUE(publisher->fragments().rbegin()->second->data.empty());
    publisher->setHeartbeat(0, false);
    pair.advance(5000, 250);
    EXPECT_EQ(publisher->nextSequence(), 4u);
    publisher->release();
}

// The publisher's link to one receiver names ever higher indexes with maps
// far longer than 8192 bits: each makes at most 8193 fragment records, and
// the receiver keeps at most 32,768.
TEST_F(GroupSwarmTest, APeersAvailabilityMakesAtMost8193FragmentsAndAtMost32768AreKept)
{
    SwarmGroup g(2778);
    ASSERT_TRUE(g.ready());
    GroupMediaPublisher* publisher = g.publishFirst();
    ASSERT_TRUE(publisher);
    SwarmLink* link = publisher->pushOrder()[0];
    MulticastSwarm* receiver = g.swarmOf(link);
    ASSERT_TRUE(receiver);
    const size_t before = receiver->fragments().size();
    size_t made = before;
    for (uint64_t h : { 10000u, 20000u, 30000u, 40000u, 50000u }) {
        GroupBytes message { rtmfpgroup::kSwarmAvailability };
        rtmfpgroup::appendVlu(h, message);
        message.insert(message.end(), 1 << 16, 0xFF);
        ASSERT_TRUE(link->writeControl(message, -2, -2));
        g.exchange();
        EXPECT_LE(receiver->fragments().size(), made + 8193) << h;
        made = receiver->fragments().size();
        EXPECT_EQ(receiver->highestIndex(), h);
    }
    EXPECT_LE(receiver->fragments().size(), MulticastSwarm::kFragmentCap);
    EXPECT_GT(receiver->fragments().begin()->first, 50000u - MulticastSwarm::kFragmentCap);
    EXPECT_EQ(receiver->fragments().rbegin()->first, 50000u);
}

// A quiet stream ends the receivers with reason 1 after the idle timeout
// the publisher announced (its 300 s), and they leave their groups.
TEST_F(GroupSwarmTest, ReceiversEndAQuietStreamAfterTheIdleTimeout)
{
    SwarmGroup g(2779);
    ASSERT_TRUE(g.ready());
    GroupMediaPublisher* publisher = g.publish(0);
    ASSERT_TRUE(publisher);
    ASSERT_EQ(publisher->publish(u8("only"), 4), 1);
    g.advance(290000, 500);
    for (size_t r = 1; r < 8; ++r) {
        EXPECT_TRUE(g.members[r]->arrivals.ends.empty()) << "member " << r;
        MulticastSwarm* swarm = g.members[r]->group->findSwarm(publisher->swarmId());
        ASSERT_TRUE(swarm) << "member " << r;
        EXPECT_EQ(swarm->settings().idleTimeout, 300000u);
    }
    g.advance(20000, 500);
    for (size_t r = 1; r < 8; ++r) {
        EXPECT_EQ(g.members[r]->arrivals.ends, std::vector<int> { 1 }) << "member " << r;
        EXPECT_FALSE(g.members[r]->group->findSwarm(publisher->swarmId())) << "member " << r;
    }
}

// A fragment that comes again from a link this member did not ask for it
// is a push it did not need: when this member had asked that link to push
// the fragment's residue, it takes the residue back (0x23 without that
// bit). Nothing changes when the residue was not asked of the link, nor
// when the link answers a fetch of the fragment that a push beat.
TEST_F(GroupSwarmTest, ADuplicateFromALinkNotAskedForItTakesBackTheResidueAskedOfIt)
{
    struct Case {
        const char* label;
        bool residueAsked;
        bool fetchedFromIt;
        bool cleared;
    };
    const Case cases[] = {
        { "pushed, residue asked", true, false, true },
        { "pushed, residue not asked", false, false, false },
        { "a fetch answered after a push", true, true, false },
    };
    SwarmGroup g(2782);
    ASSERT_TRUE(g.ready());
    GroupMediaPublisher* publisher = g.publishFirst();
    ASSERT_TRUE(publisher);
    ASSERT_FALSE(publisher->pushOrder().empty());
    // R takes fragments from the publisher (P) and from another receiver
    // (Q), each on the real data flows.
    SwarmLink* pToR = publisher->pushOrder()[0];
    Member* r = g.memberOf(pToR);
    MulticastSwarm* rSwarm = g.swarmOf(pToR);
    ASSERT_TRUE(r && rSwarm);
    SwarmLink* rToQ = nullptr;
    SwarmLink* qToR = nullptr;
    for (size_t i = 1; i < 8 && !qToR; ++i) {
        Member* q = g.members[i].get();
        MulticastSwarm* qSwarm = q == r ? nullptr : q->group->findSwarm(publisher->swarmId());
        if (!qSwarm)
            continue;
        rToQ = rSwarm->linkFor(r->group->linkFor(q->service->ownIdentity()));
        qToR = qSwarm->linkFor(q->group->linkFor(r->service->ownIdentity()));
        if (!rToQ || !rToQ->incomingControlFlow() || !qToR || !qToR->incomingControlFlow())
            rToQ = qToR = nullptr;
    }
    ASSERT_TRUE(rToQ && qToR);
    const auto sendData = [&](SwarmLink* link, uint64_t index) {
        RtmfpSendFlow* flow = link->ensureDataFlow();
        GroupBytes message;
        rtmfpgroup::writeSwarmData(0x20, index, 0, u8("x"), 1, message);
        return flow && flow->write(message.data(), message.size());
    };
    uint64_t index = 1003;
    for (const Case& c : cases) {
        index += 8;
        const uint8_t bit = uint8_t(1u << (index % 8));
        const uint8_t asked = c.residueAsked ? 0xFF : uint8_t(0xFF & ~bit);
        rToQ->setPushAsked(asked);
        ASSERT_TRUE(rToQ->writeControl(GroupBytes { rtmfpgroup::kSwarmPushRequest, asked }, -2, -2));
        g.exchange();
        ASSERT_EQ(qToR->pushWanted(index), c.residueAsked) << c.label;
        if (c.fetchedFromIt) {
            // Q says it has the fragment; R asks Q for it, and Q (which has
            // not) stays silent.
            RtmfpRangeSet one;
            one.add(index);
            GroupBytes availability;
            ASSERT_TRUE(rtmfpgroup::writeAvailability(one, 0, availability));
            ASSERT_TRUE(qToR->writeControl(availability, -2, -2));
            g.exchange();
            const uint64_t fetches = rSwarm->counters().fetchesSent;
            g.advance(3000, 50);
            ASSERT_GT(rSwarm->counters().fetchesSent, fetches) << c.label;
            ASSERT_EQ(rToQ->pushAsked(), asked) << c.label;
        }
        const uint64_t duplicates = rSwarm->counters().duplicates;
        ASSERT_TRUE(sendData(pToR, index)) << c.label;
        g.exchange();
        const auto stored = rSwarm->fragments().find(index);
        ASSERT_TRUE(stored != rSwarm->fragments().end() && stored->second->hasData) << c.label;
        ASSERT_TRUE(sendData(qToR, index)) << c.label;
        g.exchange();
        EXPECT_EQ(rSwarm->counters().duplicates, duplicates + 1) << c.label;
        EXPECT_EQ(rToQ->pushAsked(), c.cleared ? uint8_t(asked & ~bit) : asked) << c.label;
        EXPECT_EQ(qToR->pushWanted(index), c.residueAsked && !c.cleared) << c.label;
        EXPECT_TRUE(qToR->pushWanted(index + 1)) << c.label;
    }
}

// The publisher's own idle time (300 s): a quiet publisher closes its
// links and, 900 s later, itself. One that publishes again before then
// keeps its stream: its links come back, the receivers take what follows,
// and it stays open as long as it publishes.
TEST_F(GroupSwarmTest, AQuietPublisherClosesItsLinksThenItselfUnlessItPublishesAgain)
{
    for (bool resumes : { false, true }) {
        SwarmGroup g(2783);
        ASSERT_TRUE(g.ready());
        GroupMediaPublisher* publisher = g.publish(0);
        ASSERT_TRUE(publisher);
        ASSERT_EQ(publisher->settings().idleTimeout, 300000u);
        ASSERT_EQ(publisher->publish(u8("one"), 3), 1);
        g.advance(295000, 1000);
        EXPECT_EQ(publisher->pushOrder().size(), 7u) << resumes;
        g.advance(10000, 1000);
        EXPECT_TRUE(publisher->pushOrder().empty()) << resumes;
        EXPECT_FALSE(publisher->closed()) << resumes;
        EXPECT_EQ(g.members[0]->group->findSwarm(publisher->swarmId()), publisher) << resumes;
        if (!resumes) {
            g.advance(890000, 5000);
            EXPECT_FALSE(publisher->closed());
            g.advance(20000, 1000);
            EXPECT_TRUE(publisher->closed());
            EXPECT_EQ(g.members[0]->group->findSwarm(publisher->swarmId()), nullptr);
            EXPECT_EQ(publisher->publish(u8("late"), 4), 0);
            continue;
        }
        // A message a minute for 20 minutes, past the close the idle time
        // had set.
        std::string last;
        for (int i = 1; i <= 20; ++i) {
            last = "m" + std::to_string(i);
            ASSERT_EQ(publisher->publish(u8(last), last.size()), 1) << "message " << i;
            g.advance(60000, 1000);
            EXPECT_EQ(publisher->pushOrder().size(), 7u) << "message " << i;
        }
        EXPECT_FALSE(publisher->closed());
        for (size_t m = 1; m < 8; ++m) {
            const Arrivals& a = g.members[m]->arrivals;
            ASSERT_FALSE(a.deliveries.empty()) << "member " << m;
            EXPECT_EQ(a.deliveries.back().bytes, last) << "member " << m;
        }
        // Quiet again: idle again, and closed 900 s after that.
        g.advance(305000, 1000);
        EXPECT_TRUE(publisher->pushOrder().empty());
        g.advance(905000, 5000);
        EXPECT_TRUE(publisher->closed());
    }
}

TEST_F(GroupSwarmTest, TenThousandMessagesUnderFivePercentLossArriveInOrder)
{
    SwarmGroup g(2777);
    ASSERT_TRUE(g.ready());
    for (auto& m : g.members) {
        m->host.recordSent = false;
        m->host.lossPercent = 5;
        m->host.lossState = uint32_t(m->service->randomInt());
    }
    GroupMediaPublisher* publisher = g.publish(4);
    ASSERT_TRUE(publisher);
    const int total = 10000;
    for (int i = 0; i < total; ++i) {
        // Every tenth message takes three fragments.
        std::string m = "message " + std::to_string(i) + " ";
        m.resize(i % 10 == 0 ? 2500 : 100, char('a' + i % 26));
        ASSERT_EQ(publisher->publish(u8(m), m.size()), 1);
        g.advance(20, 20);
    }
    g.advance(20000, 50);
    uint64_t delivered = 0;
    for (size_t r = 1; r < 8; ++r) {
        const Arrivals& a = g.members[r]->arrivals;
        ASSERT_FALSE(a.deliveries.empty()) << "member " << r;
        // Rising sequence numbers, and the messages whole and in the order
        // they were published.
        uint64_t previous = 0;
        long previousMessage = -1;
        size_t inOrder = 0;
        for (const Arrivals::Delivery& d : a.deliveries) {
            const long n = std::strtol(d.bytes.c_str() + 8, nullptr, 10);
            const bool whole = d.bytes.compare(0, 8, "message ") == 0 && d.bytes.size() == (n % 10 == 0 ? 2500u : 100u) &&
                               d.bytes.back() == char('a' + n % 26) && d.count == (n % 10 == 0 ? 3u : 1u);
            inOrder += d.first > previous && n > previousMessage && whole;
            previous = d.first;
            previousMessage = n;
        }
        EXPECT_EQ(inOrder, a.deliveries.size()) << "member " << r;
        std::printf("receiver %zu: %zu of %d messages delivered in order, %zu not (published before it joined, or passed by the window)\n", r, a.deliveries.size(), total,
                    size_t(total) - a.deliveries.size());
        delivered += a.deliveries.size();
        EXPECT_GE(a.deliveries.size(), size_t(total) * 95 / 100) << "member " << r;
    }
    std::printf("all: %llu of %d\n", static_cast<unsigned long long>(delivered), total * 7);
}

} // namespace
