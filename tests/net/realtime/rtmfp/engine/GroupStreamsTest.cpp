// Multicast streams through group handles: members on UDP loopback
// sockets publish and play streams by name; the notices each handle hears,
// the handing over of a quiet handle to another stream of its name, the
// stream parameters and the statistics of the stream in use.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/engine/StreamTrio.h"

#include "net/realtime/rtmfp/engine/NetStreamMulticastInfo.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using RtmfpGroupStreamsTest = RtmfpHeapTest;
using namespace rtmfpgroup;

TEST_F(RtmfpGroupStreamsTest, PlayersHearTheNoticesOfAStreamInOrder)
{
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    // B plays before any stream of the name exists; C plays nothing.
    ASSERT_TRUE(trio.handle[1]->play("live"));
    EXPECT_TRUE(trio.handle[1]->wantsStream());
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    EXPECT_NE(trio.handle[0]->publishedStream(), nullptr);
    EXPECT_FALSE(trio.handle[1]->sendStreamData(reinterpret_cast<const uint8_t*>("x"), 1));
    trio.advance(1000);
    trio.sendEach(0, numbered("m", 1, 6));

    // B: the name once, then attached before its first message, then the
    // messages in order up to the last (it joins near the live edge, so
    // the first may be behind it). C hears the name only.
    const std::vector<std::string> b = trio.log(1).streamLines();
    ASSERT_GE(b.size(), 3u);
    EXPECT_EQ(b[0], "N live");
    EXPECT_EQ(b[1], "A");
    const std::vector<std::string> got = messagesOf(b);
    ASSERT_GE(got.size(), 5u) << testing::PrintToString(b);
    const std::vector<std::string> all = numbered("m", 1, 6);
    EXPECT_TRUE(std::equal(got.rbegin(), got.rend(), all.rbegin())) << got.front();
    EXPECT_EQ(b.size(), 2 + got.size());
    EXPECT_EQ(trio.log(2).streamLines(), (std::vector<std::string> { "N live" }));
    // The publisher is not told of its own stream.
    EXPECT_TRUE(trio.log(0).streamLines().empty());
    // Each message is one fragment, numbered as sent.
    EXPECT_EQ(b.back(), "M 6 1 m6");
    // A second player on B, once the stream runs: the known name, then
    // attached at the stream's next message, and that message.
    LoggingListener late;
    RtmfpGroupHandle* second = trio[1].join(kMulticast, &late);
    ASSERT_TRUE(second && second->play("live"));
    trio.sendEach(0, { "n7" });
    EXPECT_EQ(late.streamLines(), (std::vector<std::string> { "N live", "A", "M 7 1 n7" }));
    EXPECT_EQ(lastMessage(trio.log(1)), "n7");
    second->close();

    // C publishes a second stream of the name: B, who knows the name,
    // hears nothing new; A, who knew no other stream of it, does.
    ASSERT_TRUE(trio.handle[2]->publish("live"));
    trio.advance(1000);
    trio.sendEach(2, { "c1", "c2" });
    EXPECT_EQ(trio.log(1).lines('N').size(), 1u);
    EXPECT_EQ(trio.log(0).lines('N'), (std::vector<std::string> { "N live" }));
    // B stays with A's stream while A's messages come.
    trio.sendEach(0, { "m7" });
    EXPECT_EQ(lastMessage(trio.log(1)), "m7");

    // A unpublishes: B still knows C's stream of the name, so no notice;
    // C knew only A's and hears it. C unpublishes: B and A hear it.
    trio.handle[0]->unpublish();
    EXPECT_EQ(trio.handle[0]->publishedStream(), nullptr);
    trio.advance(3000);
    EXPECT_TRUE(trio.log(1).lines('U').empty());
    EXPECT_EQ(trio.log(2).lines('U'), (std::vector<std::string> { "U live" }));
    EXPECT_TRUE(trio.log(0).lines('U').empty());
    trio.handle[2]->unpublish();
    trio.advance(3000);
    EXPECT_EQ(trio.log(1).lines('U'), (std::vector<std::string> { "U live" }));
    EXPECT_EQ(trio.log(0).lines('U'), (std::vector<std::string> { "U live" }));
    EXPECT_EQ(trio.log(2).lines('U').size(), 1u);
    // B's stream went: it waits for the name again.
    EXPECT_EQ(trio.handle[1]->attachedStream(), nullptr);
    const auto& waiting = trio.handle[1]->group()->streams().waitingHandles();
    EXPECT_NE(std::find(waiting.begin(), waiting.end(), trio.handle[1]), waiting.end());
    EXPECT_EQ(trio.handle[1]->group()->streams().streamCount(), 0u);
}

TEST_F(RtmfpGroupStreamsTest, AQuietHandleGoesToAnotherStreamOfItsNameAfterTheWindowAndFiveSeconds)
{
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    ASSERT_TRUE(trio.handle[1]->play("live"));
    trio.handle[0]->setMulticastWindowDuration(4000);
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    trio.advance(1000);
    trio.sendEach(0, numbered("a", 1, 3));
    ASSERT_EQ(lastMessage(trio.log(1)), "a3") << testing::PrintToString(trio.log(1).log);
    // The player took the publisher's window.
    EXPECT_EQ(trio.handle[1]->multicastWindowDuration, 4000u);
    MulticastSwarm* first = trio.handle[1]->attachedStream();
    ASSERT_NE(first, nullptr);

    // C's stream of the name starts while A's is quiet but within the
    // window + 5 s (9 s): B stays attached to A's and hears none of C's.
    ASSERT_TRUE(trio.handle[2]->publish("live"));
    trio.advance(1000);
    trio.sendEach(2, { "c1", "c2" });
    EXPECT_EQ(lastMessage(trio.log(1)), "a3");
    EXPECT_EQ(trio.handle[1]->attachedStream(), first);
    // Past 9 s without A: C's next message takes B, attached anew.
    trio.advance(6000);
    trio.log(1).log.clear();
    trio.sendEach(2, { "c3", "c4" });
    const std::vector<std::string> b = trio.log(1).streamLines();
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], "A");
    EXPECT_EQ(messagesOf(b), (std::vector<std::string> { "c3", "c4" }));
    EXPECT_NE(trio.handle[1]->attachedStream(), first);

    // Stopping: no stream attached, not waiting, nothing more heard.
    EXPECT_TRUE(trio.handle[1]->play(nullptr));
    EXPECT_EQ(trio.handle[1]->attachedStream(), nullptr);
    EXPECT_TRUE(trio.handle[1]->group()->streams().waitingHandles().empty());
    trio.log(1).log.clear();
    trio.sendEach(2, { "c5" });
    EXPECT_TRUE(messagesOf(trio.log(1).streamLines()).empty());
}

TEST_F(RtmfpGroupStreamsTest, TheStreamOperationsFollowTheGroupAndTheHandle)
{
    // Without multicast: no publishing, no playing.
    {
        StreamTrio plain("G:010000", 2782);
        ASSERT_TRUE(plain.handle[0]);
        EXPECT_FALSE(plain.handle[0]->publish("live"));
        EXPECT_FALSE(plain.handle[1]->play("live"));
        EXPECT_FALSE(plain.handle[1]->play(nullptr));
    }
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    RtmfpGroupHandle* a = trio.handle[0];
    EXPECT_FALSE(a->publish(""));
    NetStreamMulticastInfo info;
    EXPECT_FALSE(a->multicastInfo(info));
    // The parameters go to the stream in use as they are set.
    a->setMulticastPushNeighborLimit(2);
    ASSERT_TRUE(a->publish("live"));
    MulticastSwarm* stream = a->publishedStream();
    EXPECT_EQ(stream->streamName(), GroupBytes({ 'l', 'i', 'v', 'e' }));
    EXPECT_EQ(stream->settings().pushLimit, 2u);
    EXPECT_EQ(stream->settings().idleTimeout, RtmfpGroupHandle::kPublishedIdleTimeout);
    a->setMulticastWindowDuration(10);
    a->setMulticastRelayMarginDuration(1500);
    a->setMulticastAvailabilityUpdatePeriod(250);
    a->setMulticastFetchPeriod(3000);
    a->setMulticastAvailabilitySendToAll(true);
    EXPECT_EQ(a->multicastWindowDuration, 10u);
    EXPECT_EQ(stream->settings().window, 40u);
    EXPECT_EQ(stream->settings().relayMargin, 1500u);
    EXPECT_EQ(stream->settings().availabilityPeriod, 250u);
    EXPECT_EQ(stream->settings().fetchPeriod, 3000u);
    EXPECT_TRUE(stream->settings().sendToAll);
    a->setMulticastWindowDuration(8000);
    // Publishing again ends the first stream and starts another.
    ASSERT_TRUE(a->publish("live"));
    EXPECT_NE(a->publishedStream(), stream);
    EXPECT_EQ(a->publishedStream()->settings().relayMargin, 1500u);
    // A handle that publishes stops playing.
    ASSERT_TRUE(trio.handle[1]->play("live"));
    ASSERT_TRUE(trio.handle[1]->publish("other"));
    EXPECT_FALSE(trio.handle[1]->wantsStream());
    trio.handle[1]->unpublish();
    ASSERT_TRUE(trio.handle[1]->play("live"));
    // A closed handle neither plays nor publishes, and leaves the waiting.
    trio.handle[2]->play("live");
    trio.handle[2]->close();
    EXPECT_FALSE(trio.handle[2]->play("live"));
    EXPECT_FALSE(trio.handle[2]->publish("live"));
    const auto& waiting = trio.handle[1]->group()->streams().waitingHandles();
    EXPECT_EQ(waiting, (std::vector<RtmfpGroupHandle*> { trio.handle[1] }));
}

TEST_F(RtmfpGroupStreamsTest, InAGroupWithAPublishPasswordTheStreamShowsTheMembersPassword)
{
    // Multicast with a publish digest; the password "secret" after the marker.
    const std::string identity = "G:010125054e61436c1ae64ea46f1b1656b372cb1fc25e17402040909e093a7640a11f2039b073a3d500";
    StreamTrio trio(identity + "0715736563726574", 2783);
    ASSERT_TRUE(trio.joined());
    ASSERT_TRUE(trio.handle[1]->play("live"));
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    trio.advance(1000);
    trio.sendEach(0, numbered("p", 1, 3));
    EXPECT_EQ(lastMessage(trio.log(1)), "p3");
    // A member without the password may not publish.
    RtmfpGroupHandle* guest = trio[2].join(identity);
    ASSERT_NE(guest, nullptr);
    EXPECT_FALSE(guest->publish("live"));
}

TEST_F(RtmfpGroupStreamsTest, TheMulticastInfoOfBothEndsMovesAndSumsTheIpMulticastShare)
{
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    ASSERT_TRUE(trio.handle[1]->play("live"));
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    trio.advance(1000);
    const std::string big(3000, 'x');
    trio.sendEach(0, { "first", big, big, big });
    NetStreamMulticastInfo sent, received;
    ASSERT_TRUE(trio.handle[0]->multicastInfo(sent));
    ASSERT_TRUE(trio.handle[1]->multicastInfo(received));
    // Ten fragments (1 + 3 x 3): the publisher sent each at least once,
    // pushed or asked for; B took each from a peer.
    EXPECT_GE(sent.fragmentsPushedToPeers + sent.fragmentsRequestedByPeers, 10u);
    EXPECT_GE(sent.bytesPushedToPeers + sent.bytesRequestedByPeers, 9005u);
    EXPECT_GT(sent.sendDataBytesPerSecond, 0);
    EXPECT_EQ(received.fragmentsPushedFromPeers + received.fragmentsRequestedFromPeers, 10u);
    EXPECT_EQ(received.bytesPushedFromPeers + received.bytesRequestedFromPeers, 9005u);
    EXPECT_GT(received.receiveDataBytesPerSecond, 0);
    EXPECT_EQ(received.fragmentsReceivedFromIPMulticast, 0u);
    EXPECT_EQ(received.receiveDataBytesPerSecondFromIPMulticast, 0);

    // What IP multicast brought is counted in the record and its rate is
    // added to the receive rate.
    MulticastSwarm* stream = trio.handle[1]->attachedStream();
    ASSERT_NE(stream, nullptr);
    StreamIpMulticastStats* stats = trio.handle[1]->group()->streams().ipMulticastStats(stream);
    ASSERT_NE(stats, nullptr);
    const int32_t now = trio[1].instance->now();
    stats->add(1000, now);
    stats->add(500, now);
    NetStreamMulticastInfo after;
    ASSERT_TRUE(trio.handle[1]->multicastInfo(after));
    EXPECT_EQ(after.fragmentsReceivedFromIPMulticast, 2u);
    EXPECT_EQ(after.bytesReceivedFromIPMulticast, 1500u);
    EXPECT_GT(after.receiveDataBytesPerSecondFromIPMulticast, 0);
    EXPECT_DOUBLE_EQ(after.receiveDataBytesPerSecond, stream->receiveDataBytesPerSecond() + after.receiveDataBytesPerSecondFromIPMulticast);
    // The publisher's own stream has no such record.
    EXPECT_EQ(trio.handle[0]->group()->streams().ipMulticastStats(trio.handle[0]->publishedStream()), nullptr);
}

// A handle that joins a group whose streams are known hears each name once
// from its start replay, after the neighbours; one joining a group of none
// hears no name.
TEST_F(RtmfpGroupStreamsTest, ALateHandleHearsTheKnownNamesInItsStartReplay)
{
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    ASSERT_TRUE(trio.handle[2]->publish("other"));
    trio.advance(1000);
    trio.sendEach(0, { "m1" });
    trio.sendEach(2, { "o1" });
    ASSERT_EQ(trio.log(1).lines('N'), (std::vector<std::string> { "N live", "N other" }));

    LoggingListener late;
    ASSERT_NE(trio[1].join(kMulticast, &late), nullptr);
    EXPECT_TRUE(late.log.empty()) << "nothing before the replay";
    trio[1].instance->runTimers();
    trio.advance(1000);
    ASSERT_GE(late.log.size(), 3u) << testing::PrintToString(late.log);
    EXPECT_EQ(late.lines('+').size(), late.log.size() - 2);
    EXPECT_EQ(std::vector<std::string>(late.log.end() - 2, late.log.end()), (std::vector<std::string> { "N live", "N other" }));

    // Another group, of no streams: its replay names none.
    LoggingListener none;
    RtmfpGroupHandle* quiet = trio[1].join("G:010000", &none);
    ASSERT_NE(quiet, nullptr);
    trio.advance(1000);
    EXPECT_TRUE(none.streamLines().empty());
    EXPECT_TRUE(quiet->started());
}

} // namespace
