// Stream records' flows between two adapters on loopback, each on its own
// thread: A's stream names B as its far peer and reaches B over the
// session open between them; B holds the incoming flow until a record
// takes it, answers along it, and closing B's stream takes every flow of
// A's with it. Then the message bodies a flow carries, read and written.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/UdpRelay.h"
#include "tests/net/realtime/rtmfp/turn/TurnEndpoint.h"
#include "tests/support/ChildProcess.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/connection/RtmfpConnection.h"
#include "net/realtime/rtmfp/connection/RtmfpFlowMessage.h"
#include "net/realtime/rtmfp/connection/RtmfpStreamRecord.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct StreamOwner : RtmfpConnectionOwner {
    void onStatus(const char*, const char*) override {}
    void onConnectionEvent(int) override {}
    void onSessionUpdate() override {}
    void dispatchIncoming(const RtmfpStreamMessage& message) override
    {
        std::lock_guard<std::mutex> hold(lock);
        messages.push_back(message);
    }
    void onIncomingPeerFlow(int32_t id, uint32_t streamId) override
    {
        std::lock_guard<std::mutex> hold(lock);
        pending.emplace_back(id, streamId);
    }
    size_t messageCount()
    {
        std::lock_guard<std::mutex> hold(lock);
        return messages.size();
    }
    size_t pendingCount()
    {
        std::lock_guard<std::mutex> hold(lock);
        return pending.size();
    }
    std::mutex lock;
    std::vector<RtmfpStreamMessage> messages;
    std::vector<std::pair<int32_t, uint32_t>> pending;
};

RtmfpStreamMessage message(uint8_t type, uint32_t timestamp, const std::string& payload)
{
    RtmfpStreamMessage m;
    m.type = type;
    m.timestamp = timestamp;
    m.payload.assign(payload.begin(), payload.end());
    return m;
}

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opens a session from 'from' to the peer of ID 'peerId' at 127.0.0.1:'port'
// (the peer's socket, or a relay in front of it), as a stream toward that
// peer asks; true once it is open.
bool openSession(RtmfpConnection& from, const std::string& peerId, uint16_t port)
{
    RtmfpBuffer fingerprint, wanted;
    if (!fingerprint.appendHexDecoded(peerId.c_str()))
        return false;
    auto* discriminator = new RtmfpEndpointDiscriminator;
    const bool encoded = discriminator->setFingerprint(fingerprint.data(), fingerprint.length()) && discriminator->encode(&wanted);
    discriminator->release();
    if (!encoded)
        return false;
    RtmfpSocketAddress* to = turntest::address("127.0.0.1", port);
    RtmfpSession* session = nullptr;
    from.callOnRtmfpThread([&] {
        session = from.instance()->createSession();
        if (session && !session->openTo(wanted, *to))
            session = nullptr;
    });
    to->release();
    return session && qx::test::waitFor([&] {
        int state = 0;
        from.callOnRtmfpThread([&] { state = session->state(); });
        return state == RtmfpSession::kOpen;
    }, qx::test::Milliseconds(10000), "the session open");
}

using RtmfpStreamFlowsTest = RtmfpHeapTest;

TEST_F(RtmfpStreamFlowsTest, TwoAdaptersCarryAStreamBothWaysAndItsCloseCascades)
{
    StreamOwner ownerA, ownerB;
    RtmfpConnection a(&ownerA, new SeededSource(41));
    RtmfpConnection b(&ownerB, new SeededSource(42));
    ASSERT_EQ(a.connect("rtmfp:"), 1);
    ASSERT_EQ(b.connect("rtmfp:"), 1);
    const std::string idA = a.nearID(), idB = b.nearID();
    ASSERT_EQ(idB.size(), 64u);

    // A session from A to B by B's peer ID, as a stream toward B asks.
    ASSERT_TRUE(openSession(a, idB, b.localPort(1)));

    auto* recordA = new RtmfpStreamRecord;
    recordA->streamId = 5;
    recordA->baseTimeSeconds = 2;
    recordA->farPeerId = idB;
    ASSERT_TRUE(a.openStreamFlows(recordA));
    ASSERT_TRUE(a.sendMessage(recordA, message(18, 2500, "hello")));

    // B holds the peer's flow until a record takes it; what it held then
    // arrives, with the stream id the flow names.
    EXPECT_TRUE(qx::test::waitFor([&] { return ownerB.pendingCount() == 1; }, qx::test::Milliseconds(10000), "B told of A's flow"));
    ASSERT_EQ(ownerB.pendingCount(), 1u);
    EXPECT_EQ(ownerB.pending[0].second, 5u);
    EXPECT_EQ(ownerB.messageCount(), 0u);
    auto* recordB = new RtmfpStreamRecord;
    EXPECT_FALSE(b.attachIncomingFlow(recordB, ownerB.pending[0].first + 100));
    ASSERT_TRUE(b.attachIncomingFlow(recordB, ownerB.pending[0].first));
    EXPECT_FALSE(b.attachIncomingFlow(recordB, ownerB.pending[0].first));
    EXPECT_EQ(b.peerStreams(), 1);
    EXPECT_TRUE(qx::test::waitFor([&] { return ownerB.messageCount() == 1; }, qx::test::Milliseconds(10000), "A's message at B"));
    {
        std::lock_guard<std::mutex> hold(ownerB.lock);
        ASSERT_EQ(ownerB.messages.size(), 1u);
        const RtmfpStreamMessage& got = ownerB.messages[0];
        EXPECT_EQ(got.record, recordB);
        EXPECT_EQ(got.streamId, 5u);
        EXPECT_EQ(got.type, 18);
        // The timestamp travels less the stream's base time.
        EXPECT_EQ(got.timestamp, 500u);
        EXPECT_EQ(text(got.payload), "hello");
    }
    std::string farOfB, nearA, farA, nearB, farB;
    ASSERT_EQ(b.callOnRtmfpThread([&] {
        farOfB = recordB->farPeerId;
        nearB = recordB->nearNonce;
        farB = recordB->farNonce;
    }), RtmfpCallQueue::Result::Ran);
    EXPECT_EQ(farOfB, idA);

    // B answers along the flow it took: A's record hears it.
    ASSERT_TRUE(b.sendMessage(recordB, message(18, 7, "back")));
    EXPECT_TRUE(qx::test::waitFor([&] { return ownerA.messageCount() == 1; }, qx::test::Milliseconds(10000), "B's answer at A"));
    {
        std::lock_guard<std::mutex> hold(ownerA.lock);
        ASSERT_EQ(ownerA.messages.size(), 1u);
        EXPECT_EQ(ownerA.messages[0].record, recordA);
        EXPECT_EQ(ownerA.messages[0].streamId, 5u);
        EXPECT_EQ(text(ownerA.messages[0].payload), "back");
    }
    // An audio message gives A's stream its second flow (the stream sync
    // it and the change from data to media send are consumed at B).
    ASSERT_TRUE(a.sendMessage(recordA, message(8, 2100, std::string("\x62") + "nelly")));
    EXPECT_TRUE(qx::test::waitFor([&] { return ownerB.pendingCount() == 2; }, qx::test::Milliseconds(10000), "A's audio flow at B"));
    int flowsA = 0;
    ASSERT_EQ(a.callOnRtmfpThread([&] {
        flowsA = recordA->flowCount();
        nearA = recordA->nearNonce;
        farA = recordA->farNonce;
    }), RtmfpCallQueue::Result::Ran);
    EXPECT_EQ(flowsA, 2);
    EXPECT_EQ(nearA.size(), 64u);
    EXPECT_EQ(nearA, farB);
    EXPECT_EQ(farA, nearB);
    EXPECT_EQ(ownerB.messageCount(), 1u);
    // The audio flow alone closes; the stream keeps its data flow.
    EXPECT_TRUE(a.closeStreamFlow(recordA->sub(rtmfpstream::kAudio)));
    EXPECT_FALSE(a.closeStreamFlow(recordA->sub(rtmfpstream::kAudio)));
    bool dataKept = false;
    ASSERT_EQ(a.callOnRtmfpThread([&] {
        flowsA = recordA->flowCount();
        dataKept = recordA->sub(rtmfpstream::kData)->flow != nullptr;
    }), RtmfpCallQueue::Result::Ran);
    EXPECT_EQ(flowsA, 1);
    EXPECT_TRUE(dataKept);

    // B closes its stream: A's data flow is refused, and its audio flow
    // goes with it; A's record is closed by its peer.
    ASSERT_TRUE(b.closeStream(recordB));
    EXPECT_EQ(b.peerStreams(), 0);
    EXPECT_TRUE(qx::test::waitFor([&] {
        bool closed = false;
        a.callOnRtmfpThread([&] { closed = recordA->closedByPeer && recordA->closing && recordA->flowCount() == 0; });
        return closed;
    }, qx::test::Milliseconds(10000), "A's stream closed by its peer"));
    a.close();
    b.close();
    recordA->release();
    recordB->release();
}

// A's streams reach B through the test peers' UDP relay, which drops the
// first datagram of one large message. A kind its record sends partially
// reliably loses that message for good: the small message after it
// arrives alone. A kind it sends fully reliably gets it again, in order.
// (Sound in AAC goes reliably whatever the flag; Nellymoser and AVC
// pictures follow theirs.)
TEST_F(RtmfpStreamFlowsTest, AMessageLostOnTheWayIsAbandonedOnlyWhereItsKindIsNotReliable)
{
    StreamOwner ownerA, ownerB;
    RtmfpConnection a(&ownerA, new SeededSource(51));
    RtmfpConnection b(&ownerB, new SeededSource(52));
    ASSERT_EQ(a.connect("rtmfp:"), 1);
    ASSERT_EQ(b.connect("rtmfp:"), 1);
    Relay relay(a.localPort(1), b.localPort(1));
    ASSERT_NE(relay.sideA, 0);
    ASSERT_TRUE(openSession(a, b.nearID(), relay.sideA));

    struct Row {
        const char* name;
        uint8_t type;
        char codecByte;
        rtmfpstream::Reliability reliable;
        bool lostMessageArrives;
    };
    const Row rows[] = {
        {"Nellymoser sound, reliable", 8, '\x62', {true, true, true}, true},
        {"data, not reliable", 18, 'd', {true, true, false}, false},
        {"data, reliable", 18, 'd', {false, false, true}, true},
        {"Nellymoser sound, not reliable", 8, '\x62', {false, true, true}, false},
        {"AAC sound, not reliable", 8, '\xa2', {false, false, false}, true},
        {"AVC pictures, not reliable", 9, '\x17', {true, false, true}, false},
        {"AVC pictures, reliable", 9, '\x17', {true, true, true}, true},
    };
    uint32_t streamId = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // A record made now may sit where an earlier row's was.
            std::lock_guard<std::mutex> hold(ownerB.lock);
            ownerB.messages.clear();
        }
        auto* recordA = new RtmfpStreamRecord;
        recordA->streamId = ++streamId;
        recordA->farPeerId = b.nearID();
        recordA->reliable = row.reliable;
        const auto payload = [&](const std::string& rest) { return std::string(1, row.codecByte) + rest; };
        // The stream's flow of this kind opens with a first message; B
        // takes the flow up.
        const size_t pendingBefore = ownerB.pendingCount();
        ASSERT_TRUE(a.sendMessage(recordA, message(row.type, 0, payload("first"))));
        ASSERT_TRUE(qx::test::waitFor([&] { return ownerB.pendingCount() == pendingBefore + 1; }, qx::test::Milliseconds(10000), "the flow at B"));
        auto* recordB = new RtmfpStreamRecord;
        int32_t pending = 0;
        {
            std::lock_guard<std::mutex> hold(ownerB.lock);
            pending = ownerB.pending.back().first;
        }
        ASSERT_TRUE(b.attachIncomingFlow(recordB, pending));
        const auto arrived = [&] {
            std::vector<std::string> texts;
            std::lock_guard<std::mutex> hold(ownerB.lock);
            for (const RtmfpStreamMessage& m : ownerB.messages)
                if (m.record == recordB)
                    texts.push_back(text(m.payload).substr(1, 5));
            return texts;
        };
        ASSERT_TRUE(qx::test::waitFor([&] { return arrived().size() == 1; }, qx::test::Milliseconds(10000), "the first message"));
        // Only the large message's first datagram is over 400 bytes.
        ASSERT_EQ(relay.ask("drop-next 400"), "ok");
        ASSERT_TRUE(a.sendMessage(recordA, message(row.type, 40, payload("large" + std::string(600, 'x')))));
        ASSERT_TRUE(a.sendMessage(recordA, message(row.type, 80, payload("after"))));
        ASSERT_TRUE(qx::test::waitFor([&] { const auto got = arrived(); return !got.empty() && got.back() == "after"; },
            qx::test::Milliseconds(10000), "the message after"));
        const std::vector<std::string> expected = row.lostMessageArrives ? std::vector<std::string> {"first", "large", "after"}
                                                                         : std::vector<std::string> {"first", "after"};
        EXPECT_EQ(arrived(), expected);
        ASSERT_EQ(a.closeStream(recordA), true);
        ASSERT_EQ(b.closeStream(recordB), true);
        recordA->release();
        recordB->release();
    }
    EXPECT_NE(relay.ask("count").find("dropped=7"), std::string::npos);
    a.close();
    b.close();
}

TEST(RtmfpFlowMessage, BodiesReadAsMessagesOrTheEventsTheAdapterTakes)
{
    using rtmfpstream::FlowMessage;
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        FlowMessage kind;
        bool factsRead;
    };
    const std::vector<Case> cases = {
        { "four bytes", { 20, 0, 0, 0 }, FlowMessage::kDropped, false },
        { "a bare header", { 20, 0, 0, 0, 1 }, FlowMessage::kDispatch, false },
        { "a command", { 20, 0, 0, 1, 0, 2, 0, 1, 'x' }, FlowMessage::kDispatch, false },
        { "keepalive timers", { 4, 0, 0, 0, 0, 0, 0x29, 0, 0, 3, 0xe8, 0, 6, 0x1a, 0x80 }, FlowMessage::kKeepalive, true },
        { "keepalive timers cut short", { 4, 0, 0, 0, 0, 0, 0x29, 0, 0, 3 }, FlowMessage::kKeepalive, false },
        { "a stream sync", { 4, 0, 0, 0, 0, 0, 0x22, 0, 0, 0, 7, 0, 0, 0, 3 }, FlowMessage::kSync, true },
        { "a stream sync cut short", { 4, 0, 0, 0, 0, 0, 0x22, 0, 0 }, FlowMessage::kSync, false },
        { "another user-control event", { 4, 0, 0, 0, 0, 0, 0x06, 1, 2, 3, 4 }, FlowMessage::kDispatch, false },
        { "an event whose first byte is not 0", { 4, 0, 0, 0, 0, 1, 0x29, 0, 0, 3, 0xe8, 0, 6, 0x1a, 0x80 }, FlowMessage::kDispatch, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtmfpStreamMessage out;
        rtmfpstream::FlowMessageFacts facts;
        EXPECT_EQ(rtmfpstream::readFlowMessage(c.body.data(), c.body.size(), &out, &facts), c.kind);
        EXPECT_EQ(facts.keepaliveRead || facts.syncRead, c.factsRead);
    }
    RtmfpStreamMessage out;
    rtmfpstream::FlowMessageFacts facts;
    const std::vector<uint8_t> keepalive = cases[3].body, sync = cases[5].body;
    rtmfpstream::readFlowMessage(keepalive.data(), keepalive.size(), &out, &facts);
    EXPECT_EQ(facts.keepalive.server, 5000);
    EXPECT_EQ(facts.keepalive.peer, 300000);
    rtmfpstream::readFlowMessage(sync.data(), sync.size(), &out, &facts);
    EXPECT_EQ(facts.syncId, 7u);
    EXPECT_EQ(facts.syncCount, 3u);

    // Written and read back: the timestamp less the base time, wrapping.
    std::vector<uint8_t> body;
    const RtmfpStreamMessage sent = message(9, 1000, "frame");
    rtmfpstream::writeFlowMessage(sent, 3000, &body);
    EXPECT_EQ(body, (std::vector<uint8_t> { 9, 0xff, 0xff, 0xf8, 0x30, 'f', 'r', 'a', 'm', 'e' }));
    ASSERT_EQ(rtmfpstream::readFlowMessage(body.data(), body.size(), &out, &facts), FlowMessage::kDispatch);
    EXPECT_EQ(out.type, 9);
    EXPECT_EQ(out.timestamp + 3000, 1000u);
    EXPECT_EQ(text(out.payload), "frame");
}

} // namespace
