// A multicast stream relayed by the server: the relay messages and the
// statistics report (read back by Python from the bytes), and a binding on
// a real stream between members on UDP loopback: the server's fragments
// taken or given back, its holdings, reports on request and at the end,
// fragments asked of it, and the server's share of the multicast info.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/HexText.h"
#include "tests/net/realtime/rtmfp/engine/StreamTrio.h"
#include "tests/support/ChildProcess.h"

#include "net/realtime/rtmfp/engine/NetStreamMulticastInfo.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/engine/StreamRelayMessages.h"
#include "net/realtime/rtmfp/engine/StreamServerBinding.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"

#include <gtest/gtest.h>

namespace {

using RtmfpGroupRelayTest = RtmfpHeapTest;
using namespace rtmfpgroup;
using namespace rtmfprelay;

// Python's reading of a message to the server: its type, then for a
// report each option as type=value, else the number.
std::string pythonReads(const GroupBytes& message)
{
    const std::string script = "import sys\n"
                               "b = bytes.fromhex(sys.argv[1])\n"
                               "def vlu(i):\n"
                               "    v = 0\n"
                               "    while True:\n"
                               "        c = b[i]; i += 1; v = (v << 7) | (c & 0x7f)\n"
                               "        if not c & 0x80: return v, i\n"
                               "t, i = vlu(0)\n"
                               "out = [hex(t)]\n"
                               "if t == 0x25:\n"
                               "    while i < len(b):\n"
                               "        n, i = vlu(i); end = i + n\n"
                               "        k, i = vlu(i); v, j = vlu(i)\n"
                               "        assert j == end, 'value length'\n"
                               "        out.append('%d=%d' % (k, v)); i = end\n"
                               "else:\n"
                               "    v, i = vlu(i); assert i == len(b); out.append(str(v))\n"
                               "print(' '.join(out))\n";
    const qx::test::ToolRun run = qx::test::runShell("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + script + "PYEOF\n)\" " + hexOf(message.data(), message.size()));
    EXPECT_TRUE(run.succeeded()) << run.output;
    std::string out = run.output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST_F(RtmfpGroupRelayTest, TheRelayMessagesAndTheReportInTheirOrder)
{
    RelayReport r;
    r.deliveredHighest = 300;
    r.deliveredFragments = 2;
    r.deliveredBytes = 3;
    r.serverFragments = 4;
    r.serverBytes = 5;
    r.peers.fragmentsPushedToPeers = 6;
    r.peers.bytesPushedToPeers = 7;
    r.peers.fragmentsRequestedByPeers = 8;
    r.peers.bytesRequestedByPeers = 9;
    r.peers.fragmentsPushedFromPeers = 10;
    r.peers.bytesPushedFromPeers = 11;
    r.peers.fragmentsRequestedFromPeers = 12;
    r.peers.bytesRequestedFromPeers = 1ull << 40;
    // What the stream counts besides is not reported.
    r.peers.duplicates = 99;
    GroupBytes plain;
    writeRelayReport(r, plain);
    const std::string tail = "0=300 1=2 2=3 3=4 4=5 5=6 6=7 7=8 8=9 9=10 10=11 11=12 12=1099511627776";
    EXPECT_EQ(pythonReads(plain), "0x25 " + tail);
    r.hasIpMulticast = true;
    r.ipMulticastFragments = 13;
    r.ipMulticastBytes = 14000;
    GroupBytes withIp;
    writeRelayReport(r, withIp);
    EXPECT_EQ(pythonReads(withIp), "0x25 13=13 14=14000 " + tail);
    GroupBytes fetch, refused;
    writeRelayNumber(kRelayFetch, 200, fetch);
    writeRelayNumber(kRelayRefused, 7, refused);
    EXPECT_EQ(pythonReads(fetch), "0x2b 200");
    EXPECT_EQ(pythonReads(refused), "0x2d 7");

    // Reading the server's messages.
    struct Case {
        GroupBytes bytes;
        bool ok;
        uint64_t type, number;
        size_t rest;
    };
    const Case cases[] = {
        { { 0x20, 0x20, 0x05, 'a', 'b' }, true, 0x20, 0, 4 },
        { { 0x22, 0x81, 0x00 }, true, 0x22, 128, 0 },
        { { 0x22 }, false, 0x22, 0, 0 },
        { { 0x22, 0x81 }, false, 0x22, 0, 0 },
        { { 0x25 }, true, 0x25, 0, 0 },
        { { 0x80 }, false, 0, 0, 0 },
        { {}, false, 0, 0, 0 },
        { { 0x81, 0x00, 0x09 }, true, 0x80, 0, 1 },
    };
    for (const Case& c : cases) {
        ServerRelayMessage m;
        const bool ok = readServerRelayMessage(c.bytes.data(), c.bytes.size(), &m);
        EXPECT_EQ(ok, c.ok) << hexOf(c.bytes.data(), c.bytes.size());
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(m.type, c.type) << hexOf(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m.number, c.number) << hexOf(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(m.length, c.rest) << hexOf(c.bytes.data(), c.bytes.size());
    }
}

// The server's flow back on a group's channel: the type and the member's
// fingerprint as the rest; only 0x0b and 0x1b name a mode.
TEST_F(RtmfpGroupRelayTest, TheServersChannelMessagesNameAMemberToLinkOrRecord)
{
    struct Case {
        GroupBytes bytes;
        bool ok;
        uint64_t type;
        int mode;
        size_t rest;
    };
    const Case cases[] = {
        { { 0x0b, 1, 2, 3 }, true, 0x0b, 0, 3 },
        { { 0x1b, 9 }, true, 0x1b, 2, 1 },
        { { 0x0b }, true, 0x0b, 0, 0 },
        // A long form of 0x0b is the same type.
        { { 0x80, 0x0b, 7 }, true, 0x0b, 0, 1 },
        { { 0x2b, 7 }, true, 0x2b, -1, 1 },
        { { 0x81 }, false, 0, -1, 0 },
        { {}, false, 0, -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hexOf(c.bytes.data(), c.bytes.size()));
        ServerChannelMessage m;
        ASSERT_EQ(readServerChannelMessage(c.bytes.data(), c.bytes.size(), &m), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.mode, c.mode);
        EXPECT_EQ(m.length, c.rest);
        EXPECT_EQ(m.rest + m.length, c.bytes.data() + c.bytes.size());
    }
}

// The flow back to the server as the binding sees it: what was sent, and
// the two flows' rates.
struct RecordedReplies : StreamRelayReplies {
    bool sendToServer(const GroupBytes& message) override
    {
        sent.push_back(message);
        return accept;
    }
    double replySendBytesPerSecond() const override { return 100; }
    double relayReceiveBytesPerSecond() const override { return 250; }
    void closeRelay() override { ++closes; }
    std::vector<GroupBytes> sent;
    bool accept = true;
    int closes = 0;
};

GroupBytes relayedFragment(uint8_t flags, uint64_t index, const std::string& text)
{
    GroupBytes out;
    appendVlu(kRelayFragment, out);
    writeSwarmData(flags, index, 0, reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    return out;
}

TEST_F(RtmfpGroupRelayTest, ABindingFeedsTheStreamAndReportsToTheServer)
{
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    ASSERT_TRUE(trio.handle[1]->play("live"));
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    trio.advance(1000);
    trio.sendEach(0, { "m1", "m2" });
    MulticastSwarm* stream = trio.handle[1]->attachedStream();
    ASSERT_NE(stream, nullptr);
    RtmfpGroupStreams& streams = trio.handle[1]->group()->streams();
    RecordedReplies replies, other;
    StreamServerBinding* binding = streams.bind(stream, &replies);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(stream->serverFallback(), StreamServerBinding::kServerFallback);
    // A second relay of a relayed stream is refused.
    EXPECT_EQ(streams.bind(stream, &other), nullptr);
    // A stream of the member's own can be relayed too; it has no IP
    // multicast statistics, so its reports start at option 0 (nothing
    // delivered or taken from the server, then its peer counters).
    RtmfpGroupStreams& own = trio.handle[0]->group()->streams();
    GroupMediaPublisher* published = trio.handle[0]->publishedStream();
    StreamServerBinding* ownBinding = own.bind(published, &other);
    ASSERT_NE(ownBinding, nullptr);
    EXPECT_EQ(own.ipMulticastStats(published), nullptr);
    const GroupBytes report { 0x25 };
    ASSERT_TRUE(ownBinding->onRelayMessage(report.data(), report.size(), nullptr));
    const MulticastSwarm::Counters& p = published->counters();
    const std::string ownReport = "0x25 0=0 1=0 2=0 3=0 4=0 5=" + std::to_string(p.fragmentsPushedToPeers) + " 6=" +
                                  std::to_string(p.bytesPushedToPeers) + " 7=" + std::to_string(p.fragmentsRequestedByPeers) + " 8=" +
                                  std::to_string(p.bytesRequestedByPeers) + " 9=0 10=0 11=0 12=0";
    ASSERT_EQ(other.sent.size(), 1u);
    EXPECT_EQ(pythonReads(other.sent[0]), ownReport);
    EXPECT_GT(p.fragmentsPushedToPeers + p.fragmentsRequestedByPeers, 0u);
    // Its end, here, sends the last report through the replies that
    // outlive it.
    own.unbind(published);
    EXPECT_EQ(own.binding(published), nullptr);
    ASSERT_EQ(other.sent.size(), 2u);
    EXPECT_EQ(pythonReads(other.sent[1]), ownReport);

    // The server relays the publisher's next message before the
    // publisher's own fragment comes: the stream takes it and the handle
    // hears it; one it holds already goes back as 0x2d with its number.
    const uint64_t next = trio.handle[0]->publishedStream()->nextSequence();
    const GroupBytes ahead = relayedFragment(kFragmentFirst, next, "m3");
    ASSERT_TRUE(binding->onRelayMessage(ahead.data(), ahead.size(), nullptr));
    EXPECT_EQ(lastMessage(trio.log(1)), "m3");
    EXPECT_EQ(binding->serverFragments, 1u);
    EXPECT_EQ(binding->serverBytes, ahead.size() - 1);
    EXPECT_TRUE(replies.sent.empty());
    const GroupBytes again = relayedFragment(kFragmentFirst, next - 1, "m2");
    ASSERT_TRUE(binding->onRelayMessage(again.data(), again.size(), nullptr));
    ASSERT_EQ(replies.sent.size(), 1u);
    EXPECT_EQ(pythonReads(replies.sent[0]), "0x2d " + std::to_string(next - 1));
    EXPECT_EQ(binding->serverFragments, 1u);
    // Holdings.
    const GroupBytes has { 0x22, 0x81, 0x00 };
    ASSERT_TRUE(binding->onRelayMessage(has.data(), has.size(), nullptr));
    EXPECT_TRUE(stream->serverHoldings().contains(128));
    EXPECT_FALSE(stream->serverHoldings().contains(127));
    const GroupBytes bad { 0x22 };
    EXPECT_FALSE(binding->onRelayMessage(bad.data(), bad.size(), nullptr));

    // The publisher's m3 is then a duplicate: B hears m3 once. What the
    // handles were given counts from the binding on (m3, m4).
    trio.sendEach(0, { "m3", "m4" });
    EXPECT_EQ(messagesOf(trio.log(1).streamLines()), numbered("m", 1, 4));
    EXPECT_EQ(binding->deliveredFragments, 2u);
    EXPECT_EQ(binding->deliveredHighest, next + 1);
    EXPECT_EQ(binding->deliveredBytes, 4u);
    // The server's holding the stream misses (128, no peer has it) was
    // asked of the server once its fetch was due.
    ASSERT_EQ(replies.sent.size(), 2u);
    EXPECT_EQ(pythonReads(replies.sent[1]), "0x2b 128");

    // A report on request: the stream has IP multicast statistics, so 13
    // and 14 lead.
    StreamIpMulticastStats* stats = streams.ipMulticastStats(stream);
    ASSERT_NE(stats, nullptr);
    stats->add(700, trio[1].instance->now());
    const GroupBytes ask { 0x25 };
    ASSERT_TRUE(binding->onRelayMessage(ask.data(), ask.size(), stats));
    ASSERT_EQ(replies.sent.size(), 3u);
    const MulticastSwarm::Counters& c = stream->counters();
    EXPECT_EQ(pythonReads(replies.sent[2]),
              "0x25 13=1 14=700 0=" + std::to_string(next + 1) + " 1=2 2=4 3=1 4=" + std::to_string(ahead.size() - 1) + " 5=" +
                  std::to_string(c.fragmentsPushedToPeers) + " 6=" + std::to_string(c.bytesPushedToPeers) + " 7=" +
                  std::to_string(c.fragmentsRequestedByPeers) + " 8=" + std::to_string(c.bytesRequestedByPeers) + " 9=" +
                  std::to_string(c.fragmentsPushedFromPeers) + " 10=" + std::to_string(c.bytesPushedFromPeers) + " 11=" +
                  std::to_string(c.fragmentsRequestedFromPeers) + " 12=" + std::to_string(c.bytesRequestedFromPeers));

    // The info: the server's share, and its rates in the sums.
    NetStreamMulticastInfo info;
    ASSERT_TRUE(trio.handle[1]->multicastInfo(info));
    EXPECT_EQ(info.bytesReceivedFromServer, ahead.size() - 1);
    EXPECT_EQ(info.fragmentsReceivedFromServer, 1u);
    EXPECT_EQ(info.sendControlBytesPerSecondToServer, 100);
    EXPECT_EQ(info.receiveDataBytesPerSecondFromServer, 250);
    EXPECT_DOUBLE_EQ(info.sendControlBytesPerSecond, stream->sendControlBytesPerSecond() + 100);
    EXPECT_DOUBLE_EQ(info.receiveDataBytesPerSecond,
                     stream->receiveDataBytesPerSecond() + 250 + info.receiveDataBytesPerSecondFromIPMulticast);
    EXPECT_EQ(info.bytesReceivedFromIPMulticast, 700u);

    // A fragment asked of the server; when that cannot be sent the stream
    // stops asking.
    EXPECT_TRUE(streams.streamControlValue(stream, 99));
    EXPECT_EQ(pythonReads(replies.sent.back()), "0x2b 99");
    replies.accept = false;
    EXPECT_FALSE(streams.streamControlValue(stream, 100));
    EXPECT_EQ(stream->serverFallback(), 0u);
    replies.accept = true;

    // The stream ends: the binding sends a last report and closes the relay.
    const size_t before = replies.sent.size();
    trio.handle[0]->unpublish();
    trio.advance(3000);
    EXPECT_EQ(streams.binding(stream), nullptr);
    ASSERT_EQ(replies.sent.size(), before + 1);
    EXPECT_EQ(pythonReads(replies.sent.back()).substr(0, 10), "0x25 13=1 ");
    EXPECT_EQ(replies.closes, 1);
    EXPECT_FALSE(streams.streamControlValue(stream, 101));
}

TEST_F(RtmfpGroupRelayTest, FragmentsPastTheirPeersTimeAreAskedOfTheServerAndComeFromIt)
{
    // The replies outlive the members: the group's close sends the
    // binding's last report through them.
    RecordedReplies replies;
    StreamTrio trio;
    ASSERT_TRUE(trio.joined());
    ASSERT_TRUE(trio.handle[1]->play("live"));
    ASSERT_TRUE(trio.handle[0]->publish("live"));
    trio.advance(1000);
    trio.sendEach(0, { "m1" });
    MulticastSwarm* stream = trio.handle[1]->attachedStream();
    ASSERT_NE(stream, nullptr);
    RtmfpGroupStreams& streams = trio.handle[1]->group()->streams();
    ASSERT_NE(streams.bind(stream, &replies), nullptr);
    // A window no longer than the fallback: every fragment B misses is
    // past its peers' time as soon as it is asked for, so it goes to the
    // server.
    trio.handle[1]->setMulticastWindowDuration(StreamServerBinding::kServerFallback);
    trio.log(1).log.clear();
    const uint64_t first = trio.handle[0]->publishedStream()->nextSequence();
    trio.sendEach(0, { "m2", "m3" });
    std::vector<std::string> asked;
    for (const GroupBytes& m : replies.sent)
        asked.push_back(pythonReads(m));
    EXPECT_EQ(asked, (std::vector<std::string> { "0x2b " + std::to_string(first), "0x2b " + std::to_string(first + 1) }));
    EXPECT_TRUE(messagesOf(trio.log(1).streamLines()).empty());
    // The server answers with the fragments: they are delivered in order.
    StreamServerBinding* binding = streams.binding(stream);
    for (uint64_t i = 0; i < 2; ++i) {
        const GroupBytes f = relayedFragment(kFragmentFirst, first + i, "m" + std::to_string(2 + i));
        ASSERT_TRUE(binding->onRelayMessage(f.data(), f.size(), nullptr));
    }
    EXPECT_EQ(messagesOf(trio.log(1).streamLines()), (std::vector<std::string> { "m2", "m3" }));
    EXPECT_EQ(binding->serverFragments, 2u);
}

TEST_F(RtmfpGroupRelayTest, AStreamKnownOnlyFromTheServerIsTrackedAndPlayed)
{
    // Two members of one group that are not linked: B hears of A's stream
    // only from the relay's description (A's announcement).
    EngineMembers pair(2, 2784);
    ASSERT_TRUE(pair.ready());
    RtmfpGroupHandle* a = pair[0].join(kMulticast);
    RtmfpGroupHandle* b = pair[1].join(kMulticast);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(b->play("live"));
    ASSERT_TRUE(a->publish("live"));
    const GroupBytes description = a->publishedStream()->announcement();
    const GroupBytes garbage { 0x21, 0x05 };
    EXPECT_EQ(b->core()->streamFor(garbage.data(), garbage.size()), nullptr);
    MulticastSwarm* stream = b->core()->streamFor(description.data(), description.size());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->swarmId(), a->publishedStream()->swarmId());
    EXPECT_EQ(pair[1].listener.streamLines(), (std::vector<std::string> { "N live" }));
    // Described again: the same stream, no second notice.
    EXPECT_EQ(b->core()->streamFor(description.data(), description.size()), stream);
    EXPECT_EQ(pair[1].listener.streamLines().size(), 1u);

    RtmfpGroupStreams& streams = b->group()->streams();
    RecordedReplies replies;
    StreamServerBinding* binding = streams.bind(stream, &replies);
    ASSERT_NE(binding, nullptr);
    for (uint64_t i = 1; i <= 3; ++i) {
        const GroupBytes f = relayedFragment(kFragmentFirst, i, "s" + std::to_string(i));
        ASSERT_TRUE(binding->onRelayMessage(f.data(), f.size(), nullptr));
        pair.advance(100);
    }
    const std::vector<std::string> lines = pair[1].listener.streamLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "A");
    EXPECT_EQ(messagesOf(lines).back(), "s3");
    EXPECT_EQ(binding->serverFragments, 3u);
    // The relay's end of the stream (its end fragment) ends it for B.
    GroupBytes end;
    appendVlu(kRelayFragment, end);
    writeSwarmData(uint8_t(kFragmentFirst | kFragmentEnd), 4, 0, nullptr, 0, end);
    ASSERT_TRUE(binding->onRelayMessage(end.data(), end.size(), nullptr));
    pair.advance(100);
    EXPECT_EQ(pair[1].listener.streamLines().back(), "U live");
    EXPECT_EQ(streams.binding(stream), nullptr);
    EXPECT_EQ(replies.closes, 1);
}

} // namespace
