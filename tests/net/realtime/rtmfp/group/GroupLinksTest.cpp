// Member links over real flows between instances on loopback sockets: what
// a member does with flows of each type code and with join messages, the
// report entries it takes, the join limit and the retry back-off of a peer
// that never answers, and the pruning of the peer table.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/group/GroupOverlayHarness.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct GroupLinksTest : RtmfpHeapTest {};

// Writes its message (and any more) once the flow may send, and counts
// exceptions.
struct SendNotices : RtmfpFlowListener {
    bool onWritable(RtmfpSendFlow* flow, RtmfpObject*) override
    {
        if (!written)
            written = flow->write(message.data(), message.size());
        for (const GroupBytes& m : more)
            flow->write(m.data(), m.size());
        more.clear();
        return false;
    }
    std::vector<GroupBytes> more;
    void onSendException(RtmfpSendFlow*, RtmfpObject*, uint32_t) override { ++exceptions; }
    GroupBytes message;
    bool written = false;
    int exceptions = 0;
};

// A flow from 'from' to 'to' whose metadata is the group type code 'type',
// carrying 'message'.
RtmfpSendFlow* rawFlow(Member& from, Member& to, int type, const GroupBytes& message, SendNotices* listener)
{
    uint8_t* metadata = nullptr;
    size_t length = 0;
    if (!from.codec->metadataForType(type, &metadata, &length))
        return nullptr;
    auto* flow = new RtmfpSendFlow(from.instance, 65536, 3);
    flow->addOption(0, metadata, length);
    from.codec->releaseMetadata(metadata);
    flow->setListener(listener);
    const GroupBytes& identity = to.service->ownIdentity();
    flow->setPeerIdentity(identity.data(), identity.size());
    RtmfpList candidates;
    auto* address = new RtmfpSocketAddress;
    address->assign(to.host.local);
    candidates.append(address);
    address->release();
    listener->message = message;
    flow->addCandidates(candidates, 0, 0);
    flow->notifyWritable();
    return flow;
}

// A member identity that no instance of the test answers for.
GroupBytes strangerIdentity(uint32_t seed)
{
    auto* crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed));
    RtmfpBuffer* encoded = nullptr;
    GroupBytes out;
    if (crypto->fingerprintDiscriminator(&crypto->ownCertificate(), &encoded) && encoded)
        out.assign(encoded->data(), encoded->data() + encoded->length());
    rtmfpRelease(encoded);
    crypto->release();
    return out;
}

// A peer that accepts every group flow and never answers.
struct SilentPeer : RtmfpFlowListener {
    void onNewRecvFlow(RtmfpRecvFlow* flow) override { flow->accept(1 << 20, nullptr, RtmfpRecvFlow::kInOrder); }
};

TEST_F(GroupLinksTest, FlowsAreSortedByTypeCodeAndJoinsByGroupAndAddressedIdentity)
{
    enum Expect { kIgnored, kJoined, kLinkWithoutFlow };
    const GroupBytes lab = { 'l', 'a', 'b' };
    GroupBytes toB, toC, otherGroup, badFirst;
    struct Case {
        const char* name;
        int type;
        int join; // 0 none, 1 naming B, 2 naming C, 3 another group, 4 a bad first byte
        Expect expect;
    } cases[] = {
        { "type 19", 19, 1, kIgnored }, { "type 20", 20, 1, kIgnored }, { "type 22", 22, 1, kIgnored },
        { "type 23", 23, 1, kIgnored }, { "type 26", 26, 1, kIgnored }, { "type 27", 27, 1, kIgnored },
        { "a join naming B", 28, 1, kJoined },
        { "a join naming another member: no match, the link stays", 28, 2, kLinkWithoutFlow },
        { "a join for a group B has not opened", 28, 3, kIgnored },
        { "a first byte other than join", 28, 4, kIgnored },
    };
    uint32_t seed = 700;
    for (const Case& c : cases) {
        // A sends only the one flow and answers nothing, so that B's link
        // stays as the join left it. The listener outlives the members,
        // whose flows tell it they end.
        SilentPeer silent;
        Overlay overlay(3, seed += 10, false, false);
        ASSERT_TRUE(overlay.ready());
        Member& a = *overlay.members[0];
        a.instance->setGroupListener(&silent);
        Member& b = *overlay.members[1];
        Member& other = *overlay.members[2];
        b.group = b.service->openGroupCore(lab, {}, &b.arrivals, nullptr);
        ASSERT_NE(b.group, nullptr);
        GroupBytes message;
        if (c.join == 1 || c.join == 4)
            buildJoin(lab, nullptr, b.service->ownIdentity(), message);
        else if (c.join == 2)
            buildJoin(lab, nullptr, other.service->ownIdentity(), message);
        else
            buildJoin({ 'x' }, nullptr, b.service->ownIdentity(), message);
        if (c.join == 4)
            message[0] = kHello;
        SendNotices notices;
        RtmfpSendFlow* flow = rawFlow(a, b, c.type, message, &notices);
        ASSERT_NE(flow, nullptr) << c.name;
        overlay.advance(2000);
        GroupMemberLink* link = b.group->linkFor(a.service->ownIdentity());
        const bool linked = link != nullptr;
        const bool adopted = link && link->incomingMembershipFlow();
        EXPECT_TRUE(notices.written) << c.name;
        switch (c.expect) {
        case kIgnored:
            EXPECT_FALSE(linked) << c.name;
            EXPECT_EQ(notices.exceptions, 1) << c.name << ": the flow is refused";
            break;
        case kJoined:
            EXPECT_TRUE(linked) << c.name;
            EXPECT_TRUE(adopted) << c.name;
            break;
        case kLinkWithoutFlow:
            EXPECT_TRUE(linked) << c.name;
            EXPECT_FALSE(adopted) << c.name;
            EXPECT_EQ(notices.exceptions, 1) << c.name << ": the flow is closed";
            break;
        }
        flow->close();
        flow->release();
    }
}

TEST_F(GroupLinksTest, JoinsCarryTheGroupKeysDigestOverTheSessionNonce)
{
    const GroupBytes key = { 'k', '1' }, other = { 'k', '2' };
    struct Case {
        const char* name;
        std::vector<GroupBytes> keys;
        bool joins;
    } cases[] = {
        { "no key", {}, true },
        { "the same key", { key, key }, true },
        { "different keys", { key, other }, false },
        { "a key on one side only", { key, {} }, false },
    };
    uint32_t seed = 1100;
    for (const Case& c : cases) {
        Overlay overlay(2, seed += 10, true, true, c.keys);
        ASSERT_TRUE(overlay.ready()) << c.name;
        overlay.advance(10000);
        EXPECT_EQ(overlay.members[0]->group->neighborCount(), c.joins ? 1 : 0) << c.name;
        EXPECT_EQ(overlay.members[1]->group->neighborCount(), c.joins ? 1 : 0) << c.name;
    }
}

TEST_F(GroupLinksTest, ModeMessagesBeforeTheLinkJoinedHaveNoEffect)
{
    // The listener outlives the members.
    SilentPeer silent;
    Overlay overlay(2, 1150, false, false);
    ASSERT_TRUE(overlay.ready());
    Member& a = *overlay.members[0];
    Member& b = *overlay.members[1];
    a.instance->setGroupListener(&silent);
    b.group = b.service->openGroupCore({ 'l', 'a', 'b' }, {}, &b.arrivals, nullptr);
    ASSERT_NE(b.group, nullptr);
    GroupBytes join;
    buildJoin({ 'l', 'a', 'b' }, nullptr, b.service->ownIdentity(), join);
    // The join and a mode message in one go: B's link has not sent its own
    // join when the mode arrives.
    SendNotices notices;
    notices.more = { { kModeNearest } };
    RtmfpSendFlow* flow = rawFlow(a, b, kTypeMembership, join, &notices);
    ASSERT_NE(flow, nullptr);
    overlay.advance(2000);
    GroupMemberLink* link = b.group->linkFor(a.service->ownIdentity());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->has(GroupMemberLink::kJoinSent));
    EXPECT_FALSE(link->joined());
    EXPECT_FALSE(link->has(GroupMemberLink::kPeerNearest));
    // A hello joins it; the earlier mode stays without effect, a later one counts.
    const uint8_t hello = kHello, nearest = kModeNearest;
    ASSERT_TRUE(flow->write(&hello, 1));
    overlay.advance(1000);
    EXPECT_TRUE(link->joined());
    EXPECT_FALSE(link->has(GroupMemberLink::kPeerNearest));
    ASSERT_TRUE(flow->write(&nearest, 1));
    overlay.advance(1000);
    EXPECT_TRUE(link->has(GroupMemberLink::kPeerNearest));
    flow->close();
    flow->release();
}

TEST_F(GroupLinksTest, ReportEntriesOlderThanTheExpiryAreIgnored)
{
    JoinedPair overlay(800);
    ASSERT_TRUE(overlay.joined());
    Member& b = overlay.b();
    const uint32_t expiry = b.group->expirySeconds();
    ASSERT_EQ(expiry, 3600u);
    const std::pair<uint8_t, uint64_t> entries[] = { { 1, 0 }, { 2, expiry }, { 3, expiry + 1 }, { 4, uint64_t(1) << 50 } };
    ReportWriter writer(false, false, nullptr, {});
    for (auto [name, age] : entries) {
        const uint8_t identity[3] = { 'p', 'x', name };
        writer.addPeer(identity, sizeof identity, age, {});
    }
    ASSERT_TRUE(overlay.sendMembership(writer.bytes()));
    overlay.advance(1000);
    const uint32_t tick = b.instance->secondsTick();
    for (auto [name, age] : entries) {
        const GroupPeerRecord* record = b.group->peerRecord({ 'p', 'x', name }, false);
        if (age > expiry) {
            EXPECT_EQ(record, nullptr) << "age " << age;
        } else {
            ASSERT_NE(record, nullptr) << "age " << age;
            // Heard at the tick of arrival less the age and one more.
            if (age + 2 >= tick) {
                EXPECT_EQ(record->lastHeard, 0u) << "age " << age;
            } else {
                EXPECT_GE(record->lastHeard, uint32_t(tick - age - 2)) << "age " << age;
            }
            EXPECT_LE(record->lastHeard, age + 1 >= tick ? 0 : uint32_t(tick - age - 1)) << "age " << age;
        }
    }
}

TEST_F(GroupLinksTest, ALinkThatNeverJoinsClosesAt120SecondsAndItsPeerIsTriedLessAndLessOften)
{
    Overlay overlay(2, 900, true, false);
    ASSERT_TRUE(overlay.ready());
    Member& m = *overlay.members[0];
    Member& silent = *overlay.members[1];
    SilentPeer listener;
    silent.instance->setGroupListener(&listener);
    const WireAddress address = silent.address();
    ASSERT_EQ(m.group->addNeighbor(silent.service->ownIdentity(), &address), 1);
    const GroupPeerRecord* record = m.group->peerRecord(silent.service->ownIdentity(), false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->link, nullptr);
    overlay.advance(119000, 1000);
    ASSERT_NE(record->link, nullptr) << "still waiting for the join";
    EXPECT_NE(record->link->membershipFlow()->session(), nullptr) << "the session opened";
    EXPECT_EQ(record->retryInterval, kFirstRetryInterval);
    overlay.advance(2000, 1000);
    EXPECT_EQ(record->link, nullptr) << "closed at the join limit";
    EXPECT_EQ(record->retryInterval, 128u);

    // Each failure doubles the interval (at most 900 s); the next attempt
    // comes with the first maintenance after it, and fails 120 s on.
    std::vector<uint32_t> intervals = { record->retryInterval };
    std::vector<uint32_t> failedAt = { record->retryAt };
    for (int second = 0; second < 5000 && intervals.size() < 6; ++second) {
        overlay.advance(1000, 1000);
        if (record->retryAt != failedAt.back()) {
            intervals.push_back(record->retryInterval);
            failedAt.push_back(record->retryAt);
        }
    }
    EXPECT_EQ(intervals, (std::vector<uint32_t> { 128, 256, 512, 900, 900, 900 }));
    for (size_t i = 1; i < failedAt.size(); ++i) {
        const uint32_t gap = failedAt[i] - failedAt[i - 1];
        EXPECT_GE(gap, intervals[i - 1] + 120) << i;
        EXPECT_LE(gap, intervals[i - 1] + 120 + 31) << i;
    }
    EXPECT_EQ(m.group->neighborCount(), 0);
}

TEST_F(GroupLinksTest, NineteenUnlinkedRecordsGoOnlyByExpiryAndMoreAlsoAtRandom)
{
    for (int count : { 19, 40 }) {
        Overlay overlay(1, 1000, true, false);
        ASSERT_TRUE(overlay.ready());
        Member& m = *overlay.members[0];
        m.group->setPeerExpiry(200000);
        // Hints of peers that do not exist: the member tries some of them,
        // and between attempts they are unlinked records.
        for (int i = 0; i < count; ++i)
            m.group->addMemberHint({ 'h', uint8_t(i) }, nullptr);
        // An application neighbour that never answers stays through it all.
        const GroupBytes stranger = strangerIdentity(4343);
        m.group->addNeighbor(stranger, nullptr);
        overlay.advance(190000, 1000);
        const uint32_t randomBefore = m.group->prunedAtRandom();
        EXPECT_EQ(m.group->prunedExpired(), 0u);
        overlay.advance(300000, 1000);
        int hints = 0;
        for (int i = 0; i < count; ++i)
            hints += m.group->peerRecord({ 'h', uint8_t(i) }, false) != nullptr;
        EXPECT_EQ(hints, 0) << count << ": every hint expired";
        EXPECT_EQ(m.group->prunedExpired() + m.group->prunedAtRandom(), uint32_t(count));
        if (count == 19) {
            EXPECT_EQ(m.group->prunedAtRandom(), 0u);
        } else {
            EXPECT_GT(randomBefore, 0u) << "an eighth may go at random each pass";
        }
        std::printf("%d unlinked records (seed 1000): %u pruned at random, %u by expiry\n", count, m.group->prunedAtRandom(),
                    m.group->prunedExpired());
        EXPECT_NE(m.group->peerRecord(stranger, false), nullptr);
    }
}

} // namespace
