// Groups of 16 and 64 members after ten simulated minutes, checked against
// the ring a Python script computes from the members' identities; two
// members routing both ways; a report naming more peers than the table
// holds.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The neighbours of each member (by index) after the run, and the logs.
struct RunResult {
    std::vector<std::vector<int>> neighbours;
    std::vector<std::string> logs;
    std::vector<int> reached;
    std::vector<double> estimates;
};

// Builds a group, runs it, and records each member's state before any target is routed. That order
// lets a later run with no targets be compared with this one. An overlay that is not ready gives
// an empty result, which the caller notices by its size. oracle may be null; otherwise it receives
// the script's input.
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
    // Ten simulated minutes in milliseconds, moved on in steps of 250.
    overlay.advance(600000, 250);
    for (auto& m : overlay.members) {
        std::vector<int> n;
        for (GroupMemberLink* link : m->group->neighbours())
            n.push_back(byAddress[hex(link->address())]);
        out.neighbours.push_back(n);
        out.logs.push_back(m->arrivals.log);
        out.estimates.push_back(m->group->estimatedMemberCount());
    }
    // Members are written in index order, so the indexes the script answers with can be used
    // directly on the vectors here.
    std::ostringstream lines;
    for (auto& m : overlay.members)
        lines << "M " << hex(m->service->ownIdentity().data(), m->service->ownIdentity().size()) << "\n";
    RtmfpMinStdRandom random(seed);
    for (int t = 0; t < targets; ++t) {
        uint8_t bytes[40] {};
        // Drops the low 9 bits and keeps the next 8: a value of 1000000 becomes 1953 (0x7A1),
        // stored as 0xA1.
        for (int i = 0; i < 32; ++i)
            bytes[i] = uint8_t(random.next() >> 9);
        // The target number follows the 32 target bytes, so payloads differ from one target to the
        // next. The script is given the first 32 bytes and not this tag.
        std::memcpy(bytes + 32, &t, sizeof t);
        lines << "T " << hex(bytes, 32) << "\n";
        // Cleared before each send, so that a count found afterwards belongs to this target alone.
        for (auto& m : overlay.members)
            m->arrivals.locals = 0;
        RtmfpUInt256 target, from, to;
        target.fromBytes(bytes);
        from.setZero();
        to.setMax();
        // Senders take turns: with 16 members, target 17 starts from member 1.
        Member& sender = *overlay.members[size_t(t) % size_t(count)];
        sender.group->sendToNearest(target, from, to, bytes, sizeof bytes, 0);
        overlay.advance(2000, 250);
        // Stays -1 if nobody took the message, holds the index if one member did, and becomes -2
        // for several: deliveries at 3 and 5 give 3, then -2.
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
    // Also stops here when the overlay was not ready, before the empty vectors are indexed.
    ASSERT_EQ(int(run.neighbours.size()), count);
    const std::string path = qx::test::temporaryPath("ring.txt");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the script opens it.
    std::ofstream(path) << input;
    const qx::test::ToolRun oracle =
        qx::test::runShell(std::string("/usr/bin/python3 " QX_SOURCE_DIR "/tests/net/realtime/rtmfp/group/ring_oracle.py ") + path);
    ASSERT_TRUE(oracle.succeeded()) << oracle.output;
    std::istringstream answer(oracle.output);
    std::string kind;
    int target = 0;
    // An "N" entry is a member index and six neighbour indexes. Any other kind carries one index,
    // the member expected to receive the next target in sending order.
    while (answer >> kind) {
        if (kind == "N") {
            int i = 0;
            answer >> i;
            for (int k = 0; k < 6; ++k) {
                int expected = 0;
                answer >> expected;
                const auto& n = run.neighbours[size_t(i)];
                // Checks for presence, so a member may have further neighbours beyond these six.
                EXPECT_NE(std::find(n.begin(), n.end(), expected), n.end()) << "member " << i << " lacks " << expected;
            }
        } else {
            int expected = 0;
            answer >> expected;
            EXPECT_EQ(run.reached[size_t(target)], expected) << "target " << target;
            ++target;
        }
    }
    // Without this, a script that printed nothing would pass with no target compared.
    EXPECT_EQ(target, targets);
    // The estimate from the second neighbours each side: the median within
    // a factor of 4 of the size.
    std::vector<double> estimates = run.estimates;
    std::sort(estimates.begin(), estimates.end());
    // For an even count this is the upper of the two middle values: index 8 of 16.
    const double median = estimates[estimates.size() / 2];
    std::printf("%d members: median estimated member count %.1f\n", count, median);
    EXPECT_GT(median, count / 4.0);
    EXPECT_LT(median, count * 4.0);
    // A second run with the seed makes the same neighbours and logs.
    const RunResult again = runGroup(count, seed, 0, nullptr);
    EXPECT_EQ(again.neighbours, run.neighbours);
    EXPECT_EQ(again.logs, run.logs);
}

struct GroupOverlay : RtmfpHeapTest {};

TEST_F(GroupOverlay, SixteenMembersFindTheirRingNeighboursAndRouteToTheNearest) { checkAgainstOracle(16, 400, 200); }

TEST_F(GroupOverlay, SixtyFourMembersFindTheirRingNeighboursAndRouteToTheNearest) { checkAgainstOracle(64, 900, 200); }

TEST_F(GroupOverlay, TwoMembersJoinAndRouteBothWays)
{
    JoinedPair pair(300);
    ASSERT_TRUE(pair.joined());
    Member& a = pair.a();
    Member& b = pair.b();
    EXPECT_TRUE(a.group->neighbours()[0]->has(GroupMemberLink::kPeerNearest));
    const std::string text = "to b";
    RtmfpUInt256 from, to;
    from.setZero();
    to.setMax();
    EXPECT_EQ(a.group->sendToNearest(b.service->ownAddress(), from, to, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0),
              GroupCore::kSent);
    // Sent to its own address, so it is delivered during the call, before the clock moves. That is
    // why "self" comes ahead of "to b" below.
    EXPECT_EQ(b.group->sendToNearest(b.service->ownAddress(), from, to, reinterpret_cast<const uint8_t*>("self"), 4, 0),
              GroupCore::kDeliveredLocally);
    pair.advance(1000);
    EXPECT_EQ(b.arrivals.messages, (std::vector<std::string> { "self", "to b" }));
    EXPECT_EQ(b.arrivals.locals, 1);
    EXPECT_EQ(b.group->sendToNeighbor(GroupCore::kAllNeighbours, reinterpret_cast<const uint8_t*>("hi"), 2, 0), GroupCore::kSent);
    pair.advance(1000);
    EXPECT_EQ(a.arrivals.messages, (std::vector<std::string> { "hi" }));
    // Each knows the other's socket address from the report.
    const GroupPeerRecord* record = a.group->peerRecord(b.service->ownIdentity(), false);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->addresses.empty());
    EXPECT_EQ(a.group->estimatedMemberCount(), 2);
}

TEST_F(GroupOverlay, AReportNamingAHundredThousandPeersLeavesAtMostTheCap)
{
    JoinedPair pair(500);
    ASSERT_TRUE(pair.joined());
    Member& a = pair.a();
    Member& b = pair.b();
    ReportWriter writer(false, false, nullptr, {});
    for (uint32_t i = 0; i < 100000; ++i) {
        uint8_t identity[34] = { 0x21, 0x0f };
        // The counter fills four of the 32 bytes after the prefix, which makes all 100000
        // identities distinct.
        std::memcpy(identity + 2, &i, sizeof i);
        writer.addPeer(identity, sizeof identity, 1, { a.address() });
    }
    ASSERT_TRUE(pair.sendMembership(writer.bytes()));
    // The report fills the table to the cap and no further; the one
    // prune pass in the time takes at most an eighth of the unlinked.
    pair.advance(25000);
    EXPECT_EQ(b.group->peerTableCap(), GroupCore::kDefaultPeerTableCap);
    // With a cap of 1000, the size would have to lie between 875 and 1000.
    EXPECT_GE(b.group->peers().size(), b.group->peerTableCap() - b.group->peerTableCap() / 8);
    EXPECT_LE(b.group->peers().size(), b.group->peerTableCap());
}

} // namespace
