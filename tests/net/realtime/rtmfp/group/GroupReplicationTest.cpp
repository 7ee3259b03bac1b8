// Object replication between members on UDP sockets on 127.0.0.1 (one
// manual clock, fixed seeds): a thousand objects in order with at most 4
// requests out, the strategies, the third denial, objects the application
// refuses, answered request ids, index lists on the wire, and the linger
// of a closed link's incoming flow.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"
#include "tests/net/realtime/rtmfp/group/RangeText.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/group/GroupIndexLists.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct GroupReplicationTest : RtmfpHeapTest {};

GroupMemberLink* linkTo(Member& from, Member& to) { return from.group->linkFor(to.service->ownIdentity()); }

GroupReplication& replicationOf(Member& m) { return *m.group->replication(); }

// The most requests out at once, from a log of "S" and "R"/"F" entries.
int mostOutstanding(const std::vector<std::string>& log)
{
    int out = 0, most = 0;
    for (const std::string& entry : log) {
        if (entry[0] == 'S')
            most = std::max(most, ++out);
        else if (entry[0] == 'R' || entry[0] == 'F')
            --out;
    }
    return most;
}

std::vector<std::string> only(const std::vector<std::string>& log, char kind)
{
    std::vector<std::string> out;
    for (const std::string& entry : log)
        if (entry[0] == kind)
            out.push_back(entry);
    return out;
}


TEST_F(GroupReplicationTest, BGetsAThousandObjectsFromAInRisingOrderWithNeverMoreThanFourOut)
{
    JoinedPair pair(2765);
    ASSERT_TRUE(pair.joined());
    replicationOf(pair.a()).addHaveObjects(0, 999);
    replicationOf(pair.b()).addWantObjects(0, 999);
    pair.advance(120000, 100);
    const auto& log = pair.b().arrivals.replicationLog;
    const std::vector<std::string> got = only(log, 'R');
    ASSERT_EQ(got.size(), 1000u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], "R" + std::to_string(i));
    EXPECT_EQ(mostOutstanding(log), 4);
    EXPECT_EQ(pair.b().arrivals.received[999], "object-999");
    EXPECT_TRUE(replicationOf(pair.b()).wantSet().isEmpty());
    EXPECT_TRUE(replicationOf(pair.b()).fetchingSet().isEmpty());
    EXPECT_EQ(linkTo(pair.a(), pair.b())->replication()->counters().objectsSent, 1000u);
    EXPECT_EQ(replicationOf(pair.a()).pendingRequests(), 0u);
    // B no longer wants anything of A: it said so.
    EXPECT_FALSE(linkTo(pair.b(), pair.a())->replication()->interested());
    EXPECT_FALSE(linkTo(pair.a(), pair.b())->has(GroupMemberLink::kPeerInterested));
}

// Member 0 holds 4, 9 and 12, members 2 and 3 hold 4 and 12; member 1
// wants all three and is served by member 0 first.
TEST_F(GroupReplicationTest, TheStrategyPicksLowestHighestOrRarestFirst)
{
    struct Case {
        int strategy;
        std::vector<std::string> first;
    };
    const Case cases[] = {
        { GroupReplication::kLowestFirst, { "S4", "S9", "S12" } },
        { GroupReplication::kHighestFirst, { "S12", "S9", "S4" } },
        { GroupReplication::kRarestFirst, { "S9", "S4", "S12" } },
    };
    for (const Case& c : cases) {
        Overlay overlay(4, 2766);
        ASSERT_TRUE(overlay.ready());
        overlay.advance(20000, 250);
        Member& b = *overlay.members[1];
        ASSERT_EQ(b.group->neighborCount(), 3);
        for (size_t i : { 0u, 2u, 3u }) {
            replicationOf(*overlay.members[i]).addHaveObjects(4, 4);
            replicationOf(*overlay.members[i]).addHaveObjects(12, 12);
        }
        replicationOf(*overlay.members[0]).addHaveObjects(9, 9);
        overlay.advance(1000, 50);
        EXPECT_EQ(rangeText(linkTo(b, *overlay.members[0])->replication()->peerHaves()), "4,9,12");
        replicationOf(b).setStrategy(c.strategy);
        replicationOf(b).addWantObjects(4, 4);
        replicationOf(b).addWantObjects(9, 9);
        replicationOf(b).addWantObjects(12, 12);
        overlay.advance(12000, 50);
        const std::vector<std::string> sent = only(b.arrivals.replicationLog, 'S');
        ASSERT_GE(sent.size(), 3u) << c.strategy;
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3), c.first) << c.strategy;
        EXPECT_EQ(only(b.arrivals.replicationLog, 'R').size(), 3u) << c.strategy;
    }
}

// Member 0 holds objects the five others all want. Grants come only with
// the service's cycle (1 s after start, then every 10 s): three to the
// lowest scores (the rate already sent to the peer) and one by lottery, so
// the peer left out of one cycle is among the lowest at the next.
TEST_F(GroupReplicationTest, TheGrantCycleServesThreeLowestScoresAndOneByLotteryEveryTenSeconds)
{
    Overlay overlay(6, 2769);
    ASSERT_TRUE(overlay.ready());
    overlay.advance(20000, 250);
    Member& holder = *overlay.members[0];
    ASSERT_EQ(holder.group->neighborCount(), 5);
    replicationOf(holder).addHaveObjects(0, 999999);
    for (size_t i = 1; i < 6; ++i)
        replicationOf(*overlay.members[i]).addWantObjects(0, 999999);
    std::vector<GroupMemberLink*> links;
    for (size_t i = 1; i < 6; ++i)
        links.push_back(linkTo(holder, *overlay.members[i]));
    auto granted = [&] {
        std::vector<bool> out;
        for (GroupMemberLink* link : links)
            out.push_back(link->has(GroupMemberLink::kGranted));
        return out;
    };
    auto count = [](const std::vector<bool>& flags) { return std::count(flags.begin(), flags.end(), true); };

    // 20.5 s: every peer has said it is interested, none is served before the cycle.
    overlay.advance(500, 50);
    for (GroupMemberLink* link : links) {
        ASSERT_TRUE(link->has(GroupMemberLink::kPeerInterested));
        EXPECT_EQ(link->replication()->counters().objectsSent, 0u);
    }
    EXPECT_EQ(count(granted()), 0);

    // The cycles at 21, 31, 41 and 51 s: four granted each time, the set
    // unchanged between cycles.
    std::vector<std::vector<bool>> cycles;
    for (int cycle = 0; cycle < 4; ++cycle) {
        overlay.advance(1000, 50);
        const std::vector<bool> now = granted();
        EXPECT_EQ(count(now), 4) << "cycle " << cycle;
        EXPECT_EQ(holder.service->grantedCount(), 4u) << "cycle " << cycle;
        overlay.advance(9000, 50);
        EXPECT_EQ(granted(), now) << "between cycles " << cycle;
        cycles.push_back(now);
    }
    for (size_t cycle = 1; cycle < cycles.size(); ++cycle) {
        for (size_t i = 0; i < links.size(); ++i) {
            if (!cycles[cycle - 1][i]) {
                EXPECT_TRUE(cycles[cycle][i]) << "peer " << i + 1 << " left out of cycle " << cycle - 1 << " is granted next";
            }
        }
    }
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_GT(links[i]->replication()->counters().objectsSent, 0u) << "peer " << i + 1;
}

TEST_F(GroupReplicationTest, TheThirdDenialSinceServingBeganStopsServing)
{
    JoinedPair pair(2767);
    ASSERT_TRUE(pair.joined());
    pair.a().arrivals.answer = Arrivals::kDeny;
    replicationOf(pair.a()).addHaveObjects(0, 9);
    replicationOf(pair.b()).addWantObjects(0, 9);
    pair.advance(7000, 50);
    const auto& served = linkTo(pair.a(), pair.b())->replication()->counters();
    EXPECT_EQ(served.servingStops, 1u);
    EXPECT_EQ(served.denialsAtLastStop, 3u);
    // The requests still queued were denied with it; B holds none out and
    // no longer counts on A.
    EXPECT_GE(served.denialsSent, 4u);
    GroupMemberLink* toA = linkTo(pair.b(), pair.a());
    EXPECT_FALSE(toA->has(GroupMemberLink::kGrantedByPeer));
    EXPECT_TRUE(toA->replication()->outstanding().isEmpty());
    EXPECT_EQ(only(pair.b().arrivals.replicationLog, 'F').size(), served.denialsSent);
    EXPECT_TRUE(only(pair.b().arrivals.replicationLog, 'R').empty());
    EXPECT_EQ(rangeText(replicationOf(pair.b()).wantSet()), "0-9");
}

TEST_F(GroupReplicationTest, AnObjectTheApplicationRefusesIsWantedAgainAndFetchRefusalsStopWanting)
{
    JoinedPair pair(2768);
    ASSERT_TRUE(pair.joined());
    pair.b().arrivals.refuseOnce = { 5 };
    pair.b().arrivals.refuseFetch = { 7 };
    replicationOf(pair.a()).addHaveObjects(0, 9);
    replicationOf(pair.b()).addWantObjects(0, 9);
    pair.advance(15000, 50);
    const auto received = only(pair.b().arrivals.replicationLog, 'R');
    EXPECT_EQ(std::count(received.begin(), received.end(), "R5"), 2);
    EXPECT_EQ(std::count(received.begin(), received.end(), "R7"), 0);
    EXPECT_EQ(received.size(), 10u);
    EXPECT_TRUE(replicationOf(pair.b()).wantSet().isEmpty());
}

TEST_F(GroupReplicationTest, RequestIdsAnswerOnceAndUnknownIdsDoNothing)
{
    JoinedPair pair(2769);
    ASSERT_TRUE(pair.joined());
    pair.a().arrivals.answer = Arrivals::kHold;
    replicationOf(pair.a()).addHaveObjects(0, 3);
    replicationOf(pair.b()).addWantObjects(0, 3);
    pair.advance(7000, 50);
    const std::vector<uint32_t> ids = pair.a().arrivals.held;
    // One at a time: the next request reaches the application only after
    // the one before was answered.
    ASSERT_EQ(ids.size(), 1u);
    const uint8_t bytes[] = { 'x' };
    EXPECT_FALSE(replicationOf(pair.a()).writeRequestedObject(ids[0] + 1, bytes, 1));
    EXPECT_TRUE(replicationOf(pair.a()).writeRequestedObject(ids[0], bytes, 1));
    EXPECT_FALSE(replicationOf(pair.a()).writeRequestedObject(ids[0], bytes, 1));
    EXPECT_FALSE(replicationOf(pair.a()).denyRequestedObject(ids[0]));
    pair.advance(1000, 50);
    ASSERT_EQ(pair.a().arrivals.held.size(), 2u);
    EXPECT_TRUE(replicationOf(pair.a()).denyRequestedObject(pair.a().arrivals.held[1]));
    pair.advance(1000, 50);
    EXPECT_EQ(only(pair.b().arrivals.replicationLog, 'R').size(), 1u);
    EXPECT_EQ(pair.b().arrivals.received.begin()->second, "x");
    EXPECT_EQ(only(pair.b().arrivals.replicationLog, 'F').size(), 1u);
}

TEST_F(GroupReplicationTest, IndexListsOnTheWireAddToWhatThePeerHoldsAndOverflowsAddNothing)
{
    auto vlus = [](std::initializer_list<uint64_t> values) {
        GroupBytes out { kReplicationHave };
        for (uint64_t v : values) {
            uint8_t b[kVluMaxBytes];
            out.insert(out.end(), b, b + vluEncode(v, b));
        }
        return out;
    };
    struct Case {
        GroupBytes message;
        const char* holds;
    };
    const Case cases[] = {
        { vlus({ 7 }), "7,100" },
        { vlus({ 3, 2, 1, 0 }), "3-5,8,100" },
        { vlus({ 0, 0, UINT64_MAX - 1, 0 }), "100" },
        { vlus({ 1, UINT64_MAX }), "100" },
    };
    for (const Case& c : cases) {
        JoinedPair pair(2770);
        ASSERT_TRUE(pair.joined());
        replicationOf(pair.a()).addHaveObjects(100, 100);
        pair.advance(500, 50);
        RtmfpSendFlow* flow = linkTo(pair.a(), pair.b())->replicationFlow();
        ASSERT_TRUE(flow);
        ASSERT_TRUE(flow->write(c.message.data(), c.message.size()));
        pair.advance(500, 50);
        EXPECT_EQ(rangeText(linkTo(pair.b(), pair.a())->replication()->peerHaves()), c.holds);
    }
}

// B's side of the link closes with 4 requests out to A, which holds them
// and writes 'rate' bytes a second of messages B ignores for 30 s. The
// flow is checked every 30 s from the close, and closed at the first check
// that finds it under 128 bytes a second (over its fading 30 s window).
TEST_F(GroupReplicationTest, AClosedLinksIncomingFlowLingersWhileItCarries128BytesASecond)
{
    struct Case {
        int rate;
        int32_t earliest;
        int32_t latest;
    };
    const Case cases[] = { { 0, 30000, 30000 }, { 100, 30000, 30000 }, { 1000, 60000, 90000 } };
    for (const Case& c : cases) {
        JoinedPair pair(2771);
        ASSERT_TRUE(pair.joined());
        pair.a().arrivals.answer = Arrivals::kHold;
        replicationOf(pair.a()).addHaveObjects(0, 3);
        replicationOf(pair.b()).addWantObjects(0, 3);
        pair.advance(7000, 50);
        // Held: when the flow goes, A's end fails and A drops the link, and
        // the two link again with new objects.
        GroupReplicationLink* side = linkTo(pair.b(), pair.a())->replication();
        side->retain();
        ASSERT_EQ(side->outstanding().cardinality(), 4u);
        RtmfpSendFlow* toB = linkTo(pair.a(), pair.b())->replicationFlow();
        side->close();
        EXPECT_TRUE(side->lingering());
        const GroupBytes filler(size_t(std::max(c.rate, 1)), 0x00);
        int32_t closedAt = -1;
        for (int32_t t = 1000; t <= 120000; t += 1000) {
            if (c.rate && t <= 30000)
                toB->write(filler.data(), filler.size());
            pair.advance(1000, 250);
            if (closedAt < 0 && !side->lingering())
                closedAt = t;
        }
        EXPECT_GE(closedAt, c.earliest) << c.rate;
        EXPECT_LE(closedAt, c.latest) << c.rate;
        EXPECT_EQ(closedAt % kLingerCheck, 0) << c.rate;
        EXPECT_EQ(only(pair.b().arrivals.replicationLog, 'F').size(), 4u) << c.rate;
        EXPECT_TRUE(side->outstanding().isEmpty());
        EXPECT_FALSE(side->incomingFlow());
        side->release();
    }
}

} // namespace
