// Multicast streams in group datagrams: a member hears, on an IP multicast
// address, datagrams a Python reading of the format seals around a
// publisher's real stream description and fragments. Streams on offer are
// tracked (while fewer than 16 are, and only in a multicast group), the
// fragments of the stream a datagram names reach its handles once and in
// order and count in that stream's IP multicast statistics; fragments
// without a known stream are dropped. Member hints go to the server.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/engine/LanMember.h"
#include "tests/net/realtime/rtmfp/engine/StreamTrio.h"

#include "net/realtime/rtmfp/engine/NetStreamMulticastInfo.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/group/GroupMediaReceiver.h"
#include "net/realtime/rtmfp/group/GroupPeerRecord.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

using RtmfpGroupDatagramStreamTest = RtmfpHeapTest;
using namespace rtmfpgroup;
using namespace lanmember;

// Multicast, then the marker and 239.1.2.3:30000: the group "G:010100"
// names, heard on that address.
const std::string kStreams = "G:010100070aef0102037530";
// Neither multicast nor member updates, the same address.
const std::string kQuiet = "G:010000070aef0102037530";
// Member updates, the same address.
const std::string kUpdates = "G:011b00070aef0102037530";

// A publisher on its own member (linked to nobody: its stream reaches the
// listener only by the datagrams), and the listener on the address.
struct StreamOverLan {
    StreamOverLan() : publisher(2801), listener(2802)
    {
        if (!publisher.bound || !publisher.engine || !listener.bound || !listener.engine)
            return;
        a = publisher.join(kMulticast);
        b = listener.join(kStreams);
    }
    bool ready() const { return a && b; }
    void hear(const std::vector<uint8_t>& datagram)
    {
        listener.hear(datagram, lanAddress(40100));
        listener.host.clock += 10;
        listener.instance->runTimers();
    }
    RtmfpGroupStreams& streams() const { return b->group()->streams(); }
    EngineMember publisher;
    LanMember listener;
    RtmfpGroupHandle* a = nullptr;
    RtmfpGroupHandle* b = nullptr;
};

TEST_F(RtmfpGroupDatagramStreamTest, FragmentsOfAStreamOfferedOverIpMulticastAreDeliveredOnceInOrderAndCounted)
{
    StreamOverLan lan;
    ASSERT_TRUE(lan.ready());
    ASSERT_TRUE(lan.b->play("live"));
    // Two streams of the publisher: "live", and "other" on a second handle.
    RtmfpGroupHandle* second = lan.publisher.join(kMulticast);
    ASSERT_TRUE(second && lan.a->publish("live") && second->publish("other"));
    const GroupBytes live = lan.a->publishedStream()->announcement();
    const GroupBytes liveId = lan.a->publishedStream()->swarmId();
    const GroupBytes other = second->publishedStream()->announcement();
    const GroupBytes otherId = second->publishedStream()->swarmId();
    const GroupBytes unknownId(32, 0x5a);

    struct Row {
        const char* what;
        Options options;
        bool cut;
        std::vector<std::string> messages; // what the handle hears
        uint64_t liveFragments, otherFragments, dropped;
    };
    const std::vector<Row> rows = {
        { "the offer, the id and the first fragment", { { 33, live }, { 1, liveId }, { 13, fragment(1, "m1") } }, false, { "m1" }, 1, 0, 0 },
        { "fragments 3 and 2 in one datagram", { { 1, liveId }, { 13, fragment(3, "m3") }, { 13, fragment(2, "m2") } }, false,
          { "m2", "m3" }, 2, 0, 0 },
        { "the same again", { { 1, liveId }, { 13, fragment(3, "m3") }, { 13, fragment(2, "m2") } }, false, {}, 2, 0, 0 },
        { "a fragment with no stream id", { { 13, fragment(4, "m4") } }, false, {}, 0, 0, 1 },
        { "a stream id nobody knows", { { 1, unknownId }, { 13, fragment(4, "m4") }, { 13, fragment(5, "m5") } }, false, {}, 0, 0, 2 },
        { "the last stream id wins", { { 1, unknownId }, { 1, liveId }, { 13, fragment(4, "m4") } }, false, { "m4" }, 1, 0, 0 },
        { "the fragment before the id", { { 13, fragment(5, "m5") }, { 1, liveId } }, false, { "m5" }, 1, 0, 0 },
        { "a cut option after the fragment", { { 1, liveId }, { 13, fragment(6, "m6") } }, true, { "m6" }, 1, 0, 0 },
        { "another stream's offer and fragment", { { 33, other }, { 1, otherId }, { 13, fragment(1, "o1") } }, false, {}, 0, 1, 0 },
    };
    std::vector<Options> lists;
    std::vector<bool> cuts;
    for (const Row& row : rows) {
        lists.push_back(row.options);
        cuts.push_back(row.cut);
    }
    const std::vector<std::vector<uint8_t>> datagrams = sealed(kStreams, lists, cuts);
    ASSERT_EQ(datagrams.size(), rows.size());

    LoggingListener& log = lan.listener.listener;
    const RtmfpGroup::MulticastCounters& c = lan.b->group()->multicastCounters();
    uint64_t liveBytes = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        MulticastSwarm* liveStream = lan.b->core()->findSwarm(liveId);
        MulticastSwarm* otherStream = lan.b->core()->findSwarm(otherId);
        const StreamIpMulticastStats* liveStats = liveStream ? lan.streams().ipMulticastStats(liveStream) : nullptr;
        const StreamIpMulticastStats* otherStats = otherStream ? lan.streams().ipMulticastStats(otherStream) : nullptr;
        const uint64_t liveBefore = liveStats ? liveStats->fragments : 0;
        const uint64_t otherBefore = otherStats ? otherStats->fragments : 0;
        const uint64_t droppedBefore = c.fragmentsDropped;
        const size_t heard = messagesOf(log.streamLines()).size();

        lan.hear(datagrams[i]);

        const std::vector<std::string> messages = messagesOf(log.streamLines());
        EXPECT_EQ(std::vector<std::string>(messages.begin() + long(std::min(heard, messages.size())), messages.end()), row.messages);
        liveStream = lan.b->core()->findSwarm(liveId);
        otherStream = lan.b->core()->findSwarm(otherId);
        liveStats = liveStream ? lan.streams().ipMulticastStats(liveStream) : nullptr;
        otherStats = otherStream ? lan.streams().ipMulticastStats(otherStream) : nullptr;
        EXPECT_EQ((liveStats ? liveStats->fragments : 0) - liveBefore, row.liveFragments);
        EXPECT_EQ((otherStats ? otherStats->fragments : 0) - otherBefore, row.otherFragments);
        EXPECT_EQ(c.fragmentsDropped - droppedBefore, row.dropped);
        for (const auto& [type, value] : row.options)
            if (type == 13 && row.liveFragments)
                liveBytes += value.size();
    }
    // The unknown id made no stream: the two offered ones are all there is.
    EXPECT_EQ(lan.b->core()->findSwarm(unknownId), nullptr);
    EXPECT_EQ(lan.streams().streamCount(), 2u);
    EXPECT_EQ(c.streamOffers, 2u);

    // Each message once, in order, after the attach; both names noticed.
    EXPECT_EQ(log.streamLines(), (std::vector<std::string> { "N live", "A", "M 1 1 m1", "M 2 1 m2", "M 3 1 m3", "M 4 1 m4", "M 5 1 m5",
                                                              "M 6 1 m6", "N other" }));

    // The handle's info: the IP multicast share, and its rate in the sum.
    MulticastSwarm* stream = lan.b->attachedStream();
    ASSERT_EQ(stream, lan.b->core()->findSwarm(liveId));
    NetStreamMulticastInfo info;
    ASSERT_TRUE(lan.b->multicastInfo(info));
    EXPECT_EQ(info.fragmentsReceivedFromIPMulticast, 8u);
    EXPECT_EQ(info.bytesReceivedFromIPMulticast, liveBytes);
    EXPECT_GT(info.receiveDataBytesPerSecondFromIPMulticast, 0);
    EXPECT_DOUBLE_EQ(info.receiveDataBytesPerSecond, stream->receiveDataBytesPerSecond() + info.receiveDataBytesPerSecondFromIPMulticast);

    // The stream's end fragment ends it in the middle of a datagram: the
    // fragment after it meets neither the stream nor its statistics
    // record, both gone.
    const std::vector<std::vector<uint8_t>> end =
        sealed(kStreams, { { { 1, liveId }, { 13, fragment(7, "", uint8_t(kFragmentFirst | kFragmentEnd)) }, { 13, fragment(8, "m8") } } });
    lan.hear(end[0]);
    EXPECT_EQ(log.streamLines().back(), "U live");
    EXPECT_EQ(lan.streams().streamCount(), 1u);
    EXPECT_EQ(lan.b->attachedStream(), nullptr);
}

TEST_F(RtmfpGroupDatagramStreamTest, FragmentsTheWindowPassesOverAreToldToTheHandlesAttachedToTheStream)
{
    StreamOverLan lan;
    ASSERT_TRUE(lan.ready());
    // Two handles play "live", one plays "other", one played "live" and
    // closes; the stream's window is 1 s.
    LoggingListener second, elsewhere, closing;
    RtmfpGroupHandle* b2 = lan.listener.join(kStreams, &second);
    RtmfpGroupHandle* b3 = lan.listener.join(kStreams, &elsewhere);
    RtmfpGroupHandle* b4 = lan.listener.join(kStreams, &closing);
    ASSERT_TRUE(b2 && b3 && b4);
    ASSERT_TRUE(lan.b->play("live") && b2->play("live") && b3->play("other") && b4->play("live"));
    lan.a->setMulticastWindowDuration(1000);
    ASSERT_TRUE(lan.a->publish("live"));
    const GroupBytes offer = lan.a->publishedStream()->announcement();
    const GroupBytes id = lan.a->publishedStream()->swarmId();
    const uint8_t head = uint8_t(kFragmentFirst | kFragmentMore);
    const uint64_t far = uint64_t(1) << 40;
    const std::string at = std::to_string(far);

    struct Step {
        const char* what;
        Options options;      // heard, when any
        int32_t wait;         // then this long on the clock
        std::vector<std::string> heard;   // the messages and statuses that follow
    };
    const std::vector<Step> steps = {
        { "fragments 1 and 2", { { 33, offer }, { 1, id }, { 13, fragment(1, "m1") }, { 13, fragment(2, "m2") } }, 0, { "A", "M 1 1 m1", "M 2 1 m2" } },
        { "4 and 5 wait for 3", { { 1, id }, { 13, fragment(4, "m4") }, { 13, fragment(5, "m5") } }, 0, {} },
        { "the window passes 3", {}, 1000, { "M 4 1 m4", "M 5 1 m5", "T 1 4" } },
        { "a message of 6-8 without 7, and 9", { { 1, id }, { 13, fragment(6, "a", head, 2) }, { 13, fragment(8, "c", 0) }, { 13, fragment(9, "m9") } }, 0, {} },
        { "the window passes 6 to 8", {}, 1000, { "M 9 1 m9", "T 4 5" } },
        { "7 too late, then 10", { { 1, id }, { 13, fragment(7, "b", kFragmentMore, 1) }, { 13, fragment(10, "m10") } }, 0, { "M 10 1 m10" } },
        { "nothing missing", {}, 1000, {} },
        // The count the handles hear stops at INT32_MAX, and is told once.
        { "a jump far ahead", { { 1, id }, { 13, fragment(far, "far") } }, 1000, { "M " + at + " 1 far", "T 2147483647 7" } },
        { "and past it", { { 1, id }, { 13, fragment(far + 10, "past") } }, 1000, { "M " + std::to_string(far + 10) + " 1 past" } },
        // Delivery stops at the last index there is, and does not start
        // again from 0.
        { "the last two indexes", { { 1, id }, { 13, fragment(UINT64_MAX - 1, "x", kFragmentMore, 5) }, { 13, fragment(UINT64_MAX, "top") } },
          1000, { "M " + std::to_string(UINT64_MAX) + " 1 top" } },
        { "nothing after them", {}, 1000, {} },
    };
    std::vector<Options> lists;
    for (const Step& step : steps)
        if (!step.options.empty())
            lists.push_back(step.options);
    const std::vector<std::vector<uint8_t>> datagrams = sealed(kStreams, lists);
    ASSERT_EQ(datagrams.size(), lists.size());

    auto said = [](const LoggingListener& log) {
        std::vector<std::string> out;
        for (const std::string& line : log.log)
            if (line[0] == 'A' || line[0] == 'M' || line[0] == 'T')
                out.push_back(line);
        return out;
    };
    size_t next = 0;
    size_t before = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.options.empty())
            lan.hear(datagrams[next++]);
        lan.listener.host.clock += step.wait;
        lan.listener.instance->runTimers();
        const std::vector<std::string> now = said(lan.listener.listener);
        ASSERT_GE(now.size(), before);
        EXPECT_EQ(std::vector<std::string>(now.begin() + long(before), now.end()), step.heard);
        before = now.size();
        if (next == 1)
            b4->close();
    }
    // The other handle of the stream heard the same; the one that plays
    // another name and the closed one heard no status.
    EXPECT_EQ(said(second), said(lan.listener.listener));
    EXPECT_EQ(said(elsewhere), std::vector<std::string> {});
    EXPECT_EQ(said(closing), (std::vector<std::string> { "A", "M 1 1 m1", "M 2 1 m2" }));
    GroupMediaReceiver* stream = static_cast<GroupMediaReceiver*>(lan.b->attachedStream());
    ASSERT_NE(stream, nullptr);
    // The head stays on the last index: everything below it from 1 was
    // passed over or delivered.
    EXPECT_EQ(stream->nextToDeliver(), UINT64_MAX);
    EXPECT_EQ(stream->deliveredCount(), 9u);
    EXPECT_EQ(stream->passedOverCount(), UINT64_MAX - 1 - 9);
}

TEST_F(RtmfpGroupDatagramStreamTest, OffersAreTakenWhileFewerThanSixteenStreamsAreTrackedAndOnlyWithMulticast)
{
    StreamOverLan lan;
    ASSERT_TRUE(lan.ready());
    std::vector<GroupMediaPublisher*> published;
    Options offers;
    for (int i = 0; i <= 16; ++i) {
        const std::string name = "s" + std::to_string(i);
        GroupMediaPublisher* p = lan.a->core()->createPublisherSwarm(GroupBytes(name.begin(), name.end()));
        ASSERT_NE(p, nullptr);
        published.push_back(p);
        offers.push_back({ 33, p->announcement() });
    }
    const Options last { offers.back() };
    const std::vector<std::vector<uint8_t>> datagrams = sealed(kStreams, { offers, last });
    lan.hear(datagrams[0]);
    EXPECT_EQ(lan.streams().streamCount(), RtmfpGroup::kOfferedStreamLimit);
    EXPECT_EQ(lan.b->group()->multicastCounters().streamOffers, 16u);
    EXPECT_EQ(lan.listener.listener.lines('N').size(), 16u);
    EXPECT_EQ(lan.b->core()->findSwarm(published[16]->swarmId()), nullptr);
    lan.hear(datagrams[1]);
    EXPECT_EQ(lan.streams().streamCount(), 16u);
    EXPECT_EQ(lan.b->core()->findSwarm(published[16]->swarmId()), nullptr);

    // A group without multicast takes no offer.
    LanMember plain(2803);
    ASSERT_TRUE(plain.bound && plain.engine && plain.join(kQuiet));
    plain.hear(sealed(kQuiet, { { offers[0] } })[0], lanAddress(40101));
    EXPECT_EQ(plain.group()->multicastCounters().opened, 1u);
    EXPECT_EQ(plain.group()->multicastCounters().streamOffers, 0u);
    EXPECT_TRUE(plain.group()->core()->swarms().empty());
    for (GroupMediaPublisher* p : published)
        p->release();
}

TEST_F(RtmfpGroupDatagramStreamTest, MemberHintsAreRecordedAtTheServersAddressWithMemberUpdates)
{
    // B's flow to S stands in for the server's.
    std::vector<std::unique_ptr<LanMember>> pair;
    pair.push_back(std::make_unique<LanMember>(2804));
    pair.push_back(std::make_unique<LanMember>(2805));
    LanMember& s = *pair[0];
    LanMember& b = *pair[1];
    ASSERT_TRUE(s.bound && s.engine && b.bound && b.engine);
    ASSERT_TRUE(s.join(kUpdates) && b.join(kUpdates));
    LanMember quiet(2806);
    ASSERT_TRUE(quiet.bound && quiet.engine && quiet.join(kQuiet));
    const WireAddress address = s.address();
    b.group()->core()->addNeighbor(s.identity(), &address);
    advanceMembers(pair, 5000, 200);
    ASSERT_EQ(b.group()->core()->neighborCount(), 1);
    RtmfpSendFlow* serverFlow = b.group()->core()->neighbours()[0]->membershipFlow();
    ASSERT_NE(serverFlow, nullptr);

    struct Row {
        const char* what;
        LanMember* member;
        const std::string* specifier;
        bool server;
        int fingerprint;
        uint64_t hints;
        bool recorded;
    };
    const Row rows[] = {
        { "member updates and a server", &b, &kUpdates, true, 21, 1, true },
        { "member updates, no server", &b, &kUpdates, false, 22, 1, false },
        { "no member updates", &quiet, &kQuiet, true, 23, 0, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.member->engine->setServerLink(row.server ? serverFlow : nullptr);
        const uint64_t before = row.member->group()->multicastCounters().memberHints;
        const std::string peer = fingerprintHex(row.fingerprint);
        row.member->hear(sealed(*row.specifier, { { { 27, unhex(peer) } } })[0], lanAddress(40102));
        EXPECT_EQ(row.member->group()->multicastCounters().memberHints - before, row.hints);
        GroupCore* core = row.member->group()->core();
        const GroupPeerRecord* record = core->peerRecord(identityOf(peer), false);
        EXPECT_EQ(record != nullptr, row.recorded);
        if (record) {
            EXPECT_TRUE(record->flags & GroupPeerRecord::kMemberHint);
        }
        EXPECT_EQ(core->linkFor(identityOf(peer)), nullptr) << "a hint is only recorded";
        row.member->engine->setServerLink(nullptr);
    }
}

} // namespace
