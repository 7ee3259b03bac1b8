// The group layer's rules alone: the join message and the membership report
// as bytes, the ring's coverage and routing choice, the member estimate,
// the retry back-off, the accepted flow types and the grant choice.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"

#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMessages.h"
#include "net/realtime/rtmfp/group/GroupRing.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace rtmfpgroup;

namespace {

// Calls the rule functions directly with fixed inputs and compares their results with values
// worked out by hand, so no socket, clock or running group takes part. Small helpers build 256-bit
// ring positions and wire addresses from bytes, and the ring cases are mostly written as offsets
// from one shared position, kOwn. The message cases build or spell out bytes, parse them back, and
// then try refused or shortened input. The tests share nothing mutable, so they can run in any
// order.
RtmfpUInt256 number(const char* hex64)
{
    uint8_t bytes[32] {};
    // Each pass reads at most two hex digits, most significant byte first. The text must have all
    // 64 digits, because the loop takes offsets up to 62 without looking for the end of the
    // string.
    for (int i = 0; i < 32; ++i)
        sscanf(hex64 + 2 * i, "%2hhx", &bytes[i]);
    RtmfpUInt256 out;
    out.fromBytes(bytes);
    return out;
}

RtmfpUInt256 small(uint32_t value)
{
    uint8_t bytes[32] {};
    // The value goes into the last four bytes, most significant first, so small(100) is position
    // 100 and the upper 28 bytes stay zero.
    bytes[28] = uint8_t(value >> 24);
    bytes[29] = uint8_t(value >> 16);
    bytes[30] = uint8_t(value >> 8);
    bytes[31] = uint8_t(value);
    RtmfpUInt256 out;
    out.fromBytes(bytes);
    return out;
}

RtmfpUInt256 plus(const RtmfpUInt256& a, uint32_t b)
{
    RtmfpUInt256 out;
    RtmfpUInt256::add(a, small(b), out);
    return out;
}

RtmfpUInt256 minus(const RtmfpUInt256& a, uint32_t b)
{
    // Subtraction wraps around the ring: taking 50 from 0 gives the position 50 before zero, which
    // the coverage test relies on.
    RtmfpUInt256 out;
    RtmfpUInt256::subtract(a, small(b), out);
    return out;
}

WireAddress ipv4(uint8_t last, uint16_t port, uint8_t origin = 1)
{
    // The layout is one origin byte, the four address bytes of 10.0.0.last, then the port with its
    // high byte first. Port 1935 is therefore written as 0x07, 0x8F.
    const uint8_t bytes[7] = { origin, 10, 0, 0, last, uint8_t(port >> 8), uint8_t(port) };
    WireAddress a;
    a.read(bytes, bytes + 7);
    return a;
}

WireAddress ipv6(uint8_t first, uint8_t second)
{
    // 0x81 is origin 1 with the top bit marking an IPv6 address. The 16 address bytes follow, of
    // which only the first two vary; they are enough to choose a link-local (FE80) or site-local
    // (FEC0) prefix. The last two bytes are the port, here 80.
    uint8_t bytes[19] = { 0x81, first, second };
    bytes[18] = 80;
    WireAddress a;
    a.read(bytes, bytes + 19);
    return a;
}

// Lies just below the middle of the number range, so the small offsets added and subtracted in
// these tests do not cross zero. Wrapping is tested separately with positions near zero.
const RtmfpUInt256 kOwn = number("7f00000000000000000000000000000000000000000000000000000000001234");

TEST(GroupRing, CoverageIsTheWholeRingWithoutNeighboursAndHalfwayToEachNearestOtherwise)
{
    RtmfpUInt256 from, to;
    nearestCoverage(kOwn, nullptr, nullptr, from, to);
    // With no neighbours the arc starts at the point opposite kOwn, half a ring away (0x7f + 0x80
    // = 0xff in the top byte), and ends one position before that start. Both ends count, so the
    // whole ring is covered.
    EXPECT_TRUE(RtmfpUInt256::equal(from, number("ff00000000000000000000000000000000000000000000000000000000001234")));
    EXPECT_TRUE(RtmfpUInt256::equal(to, number("ff00000000000000000000000000000000000000000000000000000000001233")));
    const RtmfpUInt256 successor = plus(kOwn, 10);
    nearestCoverage(kOwn, &successor, nullptr, from, to);
    EXPECT_TRUE(RtmfpUInt256::equal(from, number("ff00000000000000000000000000000000000000000000000000000000001234"))) << "one side alone is none";

    const RtmfpUInt256 predecessor = minus(kOwn, 20);
    nearestCoverage(kOwn, &successor, &predecessor, from, to);
    // The predecessor is 20 behind and the successor 10 ahead, so the arc reaches back 10 and
    // forward 5. Each side is halved on its own.
    EXPECT_TRUE(RtmfpUInt256::equal(from, minus(kOwn, 10)));
    EXPECT_TRUE(RtmfpUInt256::equal(to, plus(kOwn, 5)));
    // Across zero.
    const RtmfpUInt256 zeroish = small(4);
    const RtmfpUInt256 after = small(100);
    RtmfpUInt256 wrapped;
    // Gives the position 50 before zero, 54 behind the member at 4. Half of that is 27, so the arc
    // starts at 4 - 27, which is 23 before zero. Ahead, the distance is 96 and half of it is 48,
    // so the arc ends at 52.
    RtmfpUInt256::subtract(small(0), small(50), wrapped);
    nearestCoverage(zeroish, &after, &wrapped, from, to);
    EXPECT_TRUE(RtmfpUInt256::equal(to, small(52)));
    RtmfpUInt256 expectedFrom;
    RtmfpUInt256::subtract(small(0), small(23), expectedFrom);
    EXPECT_TRUE(RtmfpUInt256::equal(from, expectedFrom));
}

TEST(GroupRing, RouteChoiceByModeArcAndDistance)
{
    const RtmfpUInt256 all0 = small(0);
    RtmfpUInt256 allMax;
    allMax.setMax();
    // The flag says whether a neighbour takes targets near it (true) or only its own exact address
    // (false). The expected results are indexes into this list: 0 is 100 ahead, 1 is 100 behind, 2
    // is 1000 ahead.
    const std::vector<RouteCandidate> neighbours = { { plus(kOwn, 100), true }, { minus(kOwn, 100), true }, { plus(kOwn, 1000), false } };
    struct Case {
        const char* name;
        bool ownNearest;
        RtmfpUInt256 target;
        RtmfpUInt256 from, to;
        std::vector<RouteCandidate> candidates;
        // An index into the candidates, -1 for the own member, or -2 when nobody qualifies.
        int expected;
    } cases[] = {
        { "exact mode, own address: local", false, kOwn, all0, allMax, neighbours, -1 },
        { "exact mode, elsewhere: the nearest neighbour", false, plus(kOwn, 40), all0, allMax, neighbours, 0 },
        { "exact mode, elsewhere, no neighbour: none", false, plus(kOwn, 40), all0, allMax, {}, -2 },
        { "nearest mode, own member nearer", true, plus(kOwn, 40), all0, allMax, neighbours, -1 },
        { "nearest mode, a tie keeps the own member", true, plus(kOwn, 50), all0, allMax, neighbours, -1 },
        { "nearest mode, neighbour nearer", true, minus(kOwn, 60), all0, allMax, neighbours, 1 },
        { "an exact-mode neighbour only at its own address", true, plus(kOwn, 990), all0, allMax, neighbours, 0 },
        { "an exact-mode neighbour at the target", true, plus(kOwn, 1000), all0, allMax, neighbours, 2 },
        { "the target on the arc: the own member counts", true, plus(kOwn, 40), plus(kOwn, 30), plus(kOwn, 50), neighbours, -1 },
        { "the target off the arc: only neighbours on it", true, plus(kOwn, 40), plus(kOwn, 60), plus(kOwn, 200), neighbours, 0 },
        { "nothing on the arc", true, plus(kOwn, 40), plus(kOwn, 300), plus(kOwn, 400), neighbours, -2 },
    };
    // For a target at +50 the own member and neighbour 0 are both 50 away, and the own member
    // wins. At +990 neighbour 2 is only 10 away but takes exact matches alone, so neighbour 0 wins
    // at 890 against the own member's 990. With an arc, the own member qualifies by the target
    // lying on it, not by its own position: the arc +30 to +50 leaves out kOwn yet gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(chooseRoute(kOwn, c.ownNearest, c.target, c.from, c.to, c.candidates), c.expected) << c.name;
}

TEST(GroupRing, MemberEstimateRetryBackoffAndGrants)
{
    // The member counts itself, so the estimate is never below 1 here; three close neighbours
    // likewise give 3 + 1.
    EXPECT_EQ(estimateMemberCount({}), 1);
    EXPECT_EQ(estimateMemberCount({ plus(kOwn, 1), plus(kOwn, 2), minus(kOwn, 3) }), 4);
    // Four neighbours, the second ones a sixteenth of the ring apart: 4 / (1/16) + 1.
    RtmfpUInt256 sixteenth, far1, far2;
    // One thirty-second on each side of kOwn puts far1 and far2 a sixteenth apart.
    RtmfpUInt256::fromFraction(1.0 / 32, sixteenth);
    RtmfpUInt256::add(kOwn, sixteenth, far1);
    RtmfpUInt256::subtract(kOwn, sixteenth, far2);
    EXPECT_DOUBLE_EQ(estimateMemberCount({ plus(kOwn, 1), far1, far2, minus(kOwn, 1) }), 65);

    uint32_t interval = kFirstRetryInterval;
    std::vector<uint32_t> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(interval = nextRetryInterval(interval));
    EXPECT_EQ(seen, (std::vector<uint32_t> { 128, 256, 512, 900, 900 }));
    // A last attempt at time 0 counts as no attempt yet, so the retry is due at once although only
    // 5 of the 128 have passed. Otherwise it is due from exactly last + interval: 1000 + 128 =
    // 1128.
    EXPECT_TRUE(retryDue(0, 128, 5));
    EXPECT_FALSE(retryDue(1000, 128, 1127));
    EXPECT_TRUE(retryDue(1000, 128, 1128));

    // Scores 10 to 50: the three lowest by score, one of the others by the
    // smaller lottery value (unsigned: 0x80000000 is larger than 7).
    std::vector<GrantCandidate> asking = { { 40, 0x80000000u }, { 10, 3 }, { 50, 7 }, { 30, 1 }, { 20, 2 } };
    std::vector<bool> granted;
    // Results are flagged by position in the input, not by score. Scores 10, 20 and 30 take the
    // three places; 40 and 50 compete for the last one, and 50 wins with lottery 7. A signed
    // comparison would see 0x80000000 as negative and pick 40.
    EXPECT_EQ(chooseGrants(asking, 3, 1, granted), 4);
    EXPECT_EQ(granted, (std::vector<bool> { false, true, true, true, true }));
    asking[2].lottery = 0xFFFFFFF0u;
    EXPECT_EQ(chooseGrants(asking, 3, 1, granted), 4);
    EXPECT_EQ(granted, (std::vector<bool> { true, true, false, true, true }));
    // With fewer candidates than the four places, each one is granted, equal scores included.
    EXPECT_EQ(chooseGrants({ { 5, 1 }, { 5, 2 } }, 3, 1, granted), 2);
}

TEST(GroupTopologyRules, SurplusLinksAndPruneQuota)
{
    struct Case {
        size_t links, desired;
        bool overConnected;
        double p;
    } surplus[] = {
        { 8, 2, true, 0.1 },  // past 3 x 2
        { 6, 2, true, 0 },    // 3 x 2, not more: not-needed only
        { 5, 2, false, 0 },   // 2.5 x 2, not more
        { 0, 0, false, 0 },
        { 1, 0, true, 0.1 },
    };
    // There are two thresholds: above 2.5 times the desired count the member is over-connected,
    // and above 3 times it also gets a drop chance of 0.1. With 0 desired a single link passes
    // both, while 0 links pass neither.
    for (const Case& c : surplus) {
        const SurplusRule rule = surplusRule(c.links, c.desired);
        EXPECT_EQ(rule.overConnected, c.overConnected) << c.links << "/" << c.desired;
        EXPECT_EQ(rule.dropProbability, c.p) << c.links << "/" << c.desired;
    }
    // Each entry is unlinked, links, expected. Below 20 unlinked or above 10 links nothing is
    // pruned; otherwise the numbers fit an eighth rounded down: 20 gives 2 and 100 gives 12.
    const std::tuple<size_t, size_t, size_t> quota[] = { { 19, 0, 0 }, { 20, 0, 2 }, { 20, 10, 2 }, { 20, 11, 0 }, { 100, 3, 12 } };
    for (auto [unlinked, links, expected] : quota)
        EXPECT_EQ(pruneQuota(unlinked, links), expected) << unlinked << " unlinked, " << links << " links";
}

TEST(GroupService, OnlyTheGroupTypeCodesAreTakenEachWithItsKind)
{
    // Kind 0 means the type is not accepted. The list probes the gaps between the accepted codes,
    // values on both sides of them, and a negative one.
    for (int type : { 0, 16, 19, 20, 22, 23, 26, 27, 30, 48, 49, -1 })
        EXPECT_EQ(kindForType(type), 0u) << type;
    const std::pair<int, uint32_t> taken[] = { { 17, kKindSwarmJoining }, { 18, kKindSwarmData }, { 21, kKindReplication },
                                               { 24, kKindPosting },      { 25, kKindPostingBack }, { 28, kKindJoining },
                                               { 29, kKindRouting } };
    for (auto [type, kind] : taken)
        EXPECT_EQ(kindForType(type), kind) << type;
}

TEST(GroupMessages, JoinMessagesReadAndRefused)
{
    GroupBytes built;
    const GroupBytes digest(32, 0xAB);
    buildJoin({ 'g', 'i', 'd' }, &digest, { 1, 2, 3, 4 }, built);
    JoinMessage join;
    ASSERT_TRUE(parseJoin(built.data(), built.size(), &join));
    EXPECT_EQ(join.groupId, (GroupBytes { 'g', 'i', 'd' }));
    EXPECT_TRUE(join.hasDigest);
    EXPECT_EQ(join.digest, digest);
    EXPECT_TRUE(join.hasTarget);
    EXPECT_EQ(join.target, (GroupBytes { 1, 2, 3, 4 }));

    struct Case {
        const char* name;
        // After the first byte 0x01 come options of length, type and value, where the length
        // counts the type byte: 0x03, 0x00, 'a', 'b' is option 0 with two value bytes. A length of
        // 0 is the marker that ends the list, so bytes after it are not parsed.
        GroupBytes bytes;
        bool ok;
        GroupBytes groupId;
    } cases[] = {
        { "group only", { 0x01, 0x03, 0x00, 'a', 'b' }, true, { 'a', 'b' } },
        { "unknown option skipped", { 0x01, 0x02, 0x07, 'x', 0x02, 0x00, 'g' }, true, { 'g' } },
        { "a marker ends it", { 0x01, 0x02, 0x00, 'g', 0x00, 0xFF, 0xFF }, true, { 'g' } },
        { "empty group identifier", { 0x01, 0x01, 0x00 }, true, {} },
        { "wrong first byte", { 0x02, 0x02, 0x00, 'g' }, false, {} },
        { "no group identifier", { 0x01, 0x02, 0x03, 'p' }, false, {} },
        { "marker before the group", { 0x01, 0x00, 0x02, 0x00, 'g' }, false, {} },
        { "option past the end", { 0x01, 0x05, 0x00, 'g' }, false, {} },
        { "length without a type", { 0x01, 0x80 }, false, {} },
        { "nothing", {}, false, {} },
    };
    for (const Case& c : cases) {
        JoinMessage m;
        EXPECT_EQ(parseJoin(c.bytes.data(), c.bytes.size(), &m), c.ok) << c.name;
        // The group identifier is compared only after a successful parse; a refused message
        // promises nothing about the fields.
        if (c.ok) {
            EXPECT_EQ(m.groupId, c.groupId) << c.name;
        }
    }
}

TEST(GroupMessages, ReportsRoundTripAndKeepAtMostEightAddressesWithoutLinkLocal)
{
    const WireAddress observed = ipv4(9, 1935, 2);
    ReportWriter writer(true, true, &observed, { ipv4(1, 100), ipv6(0x20, 0x01) });
    std::vector<WireAddress> many;
    many.push_back(ipv6(0xFE, 0x80)); // link-local: left out
    for (uint8_t i = 0; i < 10; ++i)
        many.push_back(ipv4(i, uint16_t(2000 + i)));
    // Position 3 falls after the link-local entry and the first two IPv4 addresses. Once the
    // link-local one is dropped, the site-local address is at index 2 and ipv4(6) at index 7, the
    // eighth and last kept; ipv4(7) to ipv4(9) no longer fit.
    many.insert(many.begin() + 3, ipv6(0xFE, 0xC0)); // site-local: kept
    writer.addPeer(reinterpret_cast<const uint8_t*>("peer-one"), 8, 42, many);
    // An age of 2 to the 40th does not fit in 32 bits, so a narrower field would lose it. The
    // empty address list exercises a peer without addresses.
    writer.addPeer(reinterpret_cast<const uint8_t*>("p2"), 2, uint64_t(1) << 40, {});

    ReportReader reader(writer.bytes().data(), writer.bytes().size());
    ReportHeader header;
    ASSERT_TRUE(reader.readHeader(&header));
    EXPECT_TRUE(header.full);
    EXPECT_TRUE(header.overConnected);
    ASSERT_TRUE(header.hasObserved);
    EXPECT_TRUE(header.observed.sameEndpoint(observed));
    // The origin is checked apart from the endpoint; 2 differs from the helper's default of 1, so
    // a lost origin would show.
    EXPECT_EQ(header.observed.origin(), 2);
    ASSERT_TRUE(header.hasAddresses);
    ASSERT_EQ(header.addresses.size(), 2u);
    EXPECT_TRUE(header.addresses[1].ipv6());

    ReportPeer peer;
    ASSERT_TRUE(reader.nextPeer(&peer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(peer.identity), peer.identityLength), "peer-one");
    EXPECT_EQ(peer.age, 42u);
    ASSERT_EQ(peer.addresses.size(), kMaxAddressesPerPeer);
    EXPECT_TRUE(peer.addresses[0].sameEndpoint(ipv4(0, 2000)));
    EXPECT_TRUE(peer.addresses[2].sameEndpoint(ipv6(0xFE, 0xC0)));
    EXPECT_TRUE(peer.addresses[7].sameEndpoint(ipv4(6, 2006)));
    for (const WireAddress& a : peer.addresses)
        EXPECT_FALSE(a.linkLocal());
    ASSERT_TRUE(reader.nextPeer(&peer));
    EXPECT_EQ(peer.age, uint64_t(1) << 40);
    // The same peer object is filled again, so address state left over from the first peer would
    // show here.
    EXPECT_FALSE(peer.listedAddresses);
    EXPECT_FALSE(reader.nextPeer(&peer));
    // nextPeer returns false both at the end of the report and on bad input; failed() tells the
    // two apart.
    EXPECT_FALSE(reader.failed());

    // Every cut of the report either reads as far as it goes or fails; it
    // never reads past the cut.
    const GroupBytes& whole = writer.bytes();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Each cut is copied into its own buffer of exactly that length, so the reader's end is
        // also the end of the data and not a point inside the longer report.
        GroupBytes part(whole.begin(), whole.begin() + long(cut));
        ReportReader r(part.data(), part.size());
        ReportHeader h;
        int peers = 0;
        if (r.readHeader(&h))
            while (r.nextPeer(&peer))
                ++peers;
        // A cut can fall exactly between records and then ends without failure, but with at most
        // one peer, since every cut loses at least the last byte of the second.
        EXPECT_TRUE(r.failed() || peers < 2) << cut;
    }
}

TEST(GroupDelegateBase, PostingsUpTo16384BytesAreTaken)
{
    GroupDelegate base;
    // The limit is inclusive: 16384 bytes are taken and one more is refused. The base class
    // decides this from the length, with null for the other arguments.
    EXPECT_EQ(base.postingArrived(nullptr, nullptr, nullptr, 16384), 1);
    EXPECT_EQ(base.postingArrived(nullptr, nullptr, nullptr, 16385), 0);
    EXPECT_EQ(base.objectFetchSending(nullptr, nullptr, 7), 1);
    // Without a delegate of its own, a group lets an object fetch go out but does not take on
    // requests for objects or announced swarms.
    EXPECT_FALSE(base.objectRequested(nullptr, nullptr, 7, 1));
    EXPECT_FALSE(base.swarmAnnounced(nullptr, nullptr, nullptr));
}

} // namespace
