// The relay client on the manual clock, against messages written out from
// the relay protocol's text: what it sends and when, what it makes of each
// answer, and what it passes through.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/turn/TurnEndpoint.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace turntest;
using Bytes = std::vector<uint8_t>;

// Holds one client, its server address and the listener that records its calls. Tests create the
// client with make() or allocate(), drive time through the endpoint and hand in answers with
// feed().
struct TurnClientTest : RtmfpHeapTest {
    void SetUp() override
    {
        RtmfpHeapTest::SetUp();
        endpoint = std::make_unique<Endpoint>(21);
        // The listener stamps calls with the manual clock through this pointer, which is valid
        // only while the endpoint lives.
        listener.clock = &endpoint->host.clock;
        server = address("127.0.0.1", 3478);
    }
    void TearDown() override
    {
        // The client was built on the endpoint's instance, so it goes first, and the base class's
        // TearDown runs last.
        rtmfpRelease(client);
        server->release();
        endpoint.reset();
        RtmfpHeapTest::TearDown();
    }
    TurnClient* make()
    {
        // Overwrites the pointer without releasing it; a test that already has a client must
        // release that one first.
        client = new TurnClient(endpoint->instance, &listener, this);
        return client;
    }
    // Everything arrives as if from the server's address on interface 3, the id that the
    // listener's records are later checked for.
    void feed(const Bytes& bytes) { client->onDatagram(bytes.data(), bytes.size(), *server, 3); }
    // Started and answered with an Allocate success carrying 'lifetime'.
    void allocate(uint32_t lifetime)
    {
        make();
        ASSERT_TRUE(client->start(server, kRtmfpFamilyIPv4));
        // Running to the current time fires what is due now, so the first Allocate goes out
        // without the clock moving.
        endpoint->runUntil(endpoint->host.clock);
        Message ok { TurnClient::kAllocateSuccess };
        ok.attributes = { { TurnClient::kXorRelayedAddress, ok.xorIPv4("127.0.0.1", 50000) }, { TurnClient::kLifetime, be32(lifetime) } };
        feed(ok.bytes());
        // A failed ASSERT in a helper ends the helper only; the calling test carries on.
        ASSERT_TRUE(client->allocated());
    }
    // Milliseconds from the manual clock to the next request, or -1 when none is planned.
    int32_t nextRequestIn() const
    {
        int32_t t = 0;
        return client->nextRequestTime(t) ? t - endpoint->host.clock : -1;
    }

    std::unique_ptr<Endpoint> endpoint;
    RecordingTurnListener listener;
    RtmfpSocketAddress* server = nullptr;
    TurnClient* client = nullptr;
};

TEST_F(TurnClientTest, AllocateRequestsAreFramedAndTheirIdsMoveOn)
{
    // The first id: 8 bytes of the endpoint's random source, here chosen so
    // that the low word wraps after the first request.
    endpoint->source->next = { 0x01, 0x02, 0x03, 0x04, 0xff, 0xff, 0xff, 0xff };
    make();
    ASSERT_TRUE(client->setSoftware("relay test"));
    ASSERT_TRUE(client->start(server, kRtmfpFamilyIPv6));
    endpoint->runUntil(endpoint->host.clock + 5000);
    ASSERT_EQ(listener.toServer.size(), 2u);
    EXPECT_EQ(listener.servers[0], "127.0.0.1:3478");
    const Bytes& first = listener.toServer[0];
    // The type is 0x0003 and the length 0x20: two attributes of 8 bytes each, and the text with 4
    // of header, 10 of characters and 2 of padding. In the id, the first four random bytes appear
    // twice, followed by the other four.
    const Bytes head = { 0x00, 0x03, 0x00, 0x20, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff };
    ASSERT_GE(first.size(), 20u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 20), head);
    EXPECT_EQ(first.size(), 20u + 0x20);
    const auto attributes = attributesOf(first);
    ASSERT_EQ(attributes.size(), 3u);
    // 17 is the protocol number of UDP. The 2 in the next attribute asks for an IPv6 relay
    // address.
    EXPECT_EQ(attributes[0], (std::pair<uint16_t, Bytes> { 0x0019, { 17, 0, 0, 0 } }));
    EXPECT_EQ(attributes[1], (std::pair<uint16_t, Bytes> { 0x0017, { 2, 0, 0, 0 } }));
    EXPECT_EQ(attributes[2], (std::pair<uint16_t, Bytes> { 0x8022, Bytes { 'r', 'e', 'l', 'a', 'y', ' ', 't', 'e', 's', 't' } }));
    // The next request's id: the low word wrapped into the high one.
    const Bytes second(listener.toServer[1].begin() + 8, listener.toServer[1].begin() + 20);
    // Adding one to ffffffff gives 00000000 and carries into 01020304, and both copies of the high
    // word become 01020305.
    EXPECT_EQ(second, (Bytes { 1, 2, 3, 5, 1, 2, 3, 5, 0, 0, 0, 0 }));

    // IPv4 asks for no family; a text past 1024 bytes is refused and none
    // is sent.
    auto* again = new TurnClient(endpoint->instance, &listener, nullptr);
    EXPECT_FALSE(again->setSoftware(std::string(1025, 'x').c_str()));
    EXPECT_TRUE(again->setSoftware(std::string(1024, 'x').c_str()));
    // A refused text also discards the one accepted just before: the request below has a single
    // attribute.
    EXPECT_FALSE(again->setSoftware(std::string(1025, 'x').c_str()));
    ASSERT_TRUE(again->start(server, kRtmfpFamilyIPv4));
    endpoint->runUntil(endpoint->host.clock);
    // The fixture's own client next asks five seconds from now, so the last datagram recorded
    // belongs to this second client.
    const auto plain = attributesOf(listener.toServer.back());
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].first, 0x0019);
    again->release();
}

TEST_F(TurnClientTest, StartRefusesAClosedClientAndOtherFamilies)
{
    make();
    EXPECT_FALSE(client->start(server, 5));
    // A refused family leaves the client startable. A start without a server address is accepted,
    // but nothing is sent in the 20 seconds that follow.
    EXPECT_TRUE(client->start(nullptr, kRtmfpFamilyIPv4));
    endpoint->runUntil(endpoint->host.clock + 20000);
    EXPECT_TRUE(listener.toServer.empty());
    client->close();
    EXPECT_FALSE(client->start(server, kRtmfpFamilyIPv4));
    EXPECT_TRUE(client->closed());
}

TEST_F(TurnClientTest, WithoutAnAnswerItAsksEveryFiveSecondsAndFailsAt39)
{
    make();
    const int32_t start = endpoint->host.clock;
    ASSERT_TRUE(client->start(server, kRtmfpFamilyIPv4));
    endpoint->runUntil(start + 38999);
    EXPECT_EQ(listener.failed, 0);
    endpoint->runUntil(start + 60000);
    EXPECT_EQ(listener.failed, 1);
    // runUntil stops the clock at each due time, so the failure is stamped 39000 although the run
    // goes on to 60000.
    EXPECT_EQ(listener.failedAt, start + 39000);
    std::vector<int32_t> expected;
    // Gives eight times, 0 to 35000; a ninth request would be due at 40000, after the client has
    // given up.
    for (int32_t t = 0; t < 39000; t += 5000)
        expected.push_back(start + t);
    EXPECT_EQ(listener.sentAt, expected);
    // Given up, nothing more goes out, and an answer now is ignored.
    EXPECT_FALSE(client->givingUp());
    Message ok { TurnClient::kAllocateSuccess };
    feed(ok.bytes());
    EXPECT_EQ(listener.allocated, 0);
}

// Each answer to an Allocate: the next request's delay, or nothing.
TEST_F(TurnClientTest, AnswersAndTheRefreshTheyArrange)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, Bytes>> attributes;
        bool allocated;
        int32_t nextIn;   // the next request after the answer
    };
    Message m { TurnClient::kAllocateSuccess };
    // The IPv4 form is XORed with the cookie alone, so a value made with one message fits any
    // other, whatever its id.
    const Bytes relayed = m.xorIPv4("127.0.0.1", 50000);
    // The accepted rows fit seven eighths of the lifetime plus one second: 600 gives 525 + 1 = 526
    // s, and 80 gives 70 + 1 = 71 s. Lifetimes above 3600 count as 3600, and a missing one counts
    // as 0, which leaves the one second. The error row holds class 4 and number 37, that is 437.
    const std::vector<Case> cases = {
        { "lifetime 600", { { 0x0016, relayed }, { 0x000D, be32(600) } }, true, 526000 },
        { "lifetime 3600", { { 0x0016, relayed }, { 0x000D, be32(3600) } }, true, 3151000 },
        { "lifetime 4000", { { 0x0016, relayed }, { 0x000D, be32(4000) } }, true, 3151000 },
        { "no lifetime", { { 0x0016, relayed } }, true, 1000 },
        { "an error code is ignored", { { 0x0009, { 0, 0, 4, 37 } }, { 0x000D, be32(600) } }, false, 5000 },
        { "error code 0 is no error", { { 0x0009, { 0, 0, 0, 0 } }, { 0x000D, be32(600) } }, true, 526000 },
        { "an unknown address family", { { 0x0016, { 0, 3, 0, 0, 0, 0, 0, 0 } } }, false, 5000 },
        { "an IPv6 address cut short", { { 0x0016, { 0, 2, 0, 0, 0, 0, 0, 0 } } }, false, 5000 },
        { "unknown attributes are passed over", { { 0x8028, { 1, 2, 3, 4 } }, { 0x000D, be32(80) } }, true, 71000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a new client and an emptied listener, so the counts below belong to this
        // row alone.
        rtmfpRelease(client);
        listener.reset();
        make();
        ASSERT_TRUE(client->start(server, kRtmfpFamilyIPv4));
        endpoint->runUntil(endpoint->host.clock + 100);
        Message answer { TurnClient::kAllocateSuccess };
        answer.attributes = c.attributes;
        feed(answer.bytes());
        EXPECT_EQ(client->allocated(), c.allocated);
        EXPECT_EQ(listener.allocated, c.allocated ? 1 : 0);
        EXPECT_EQ(client->givingUp(), !c.allocated);
        // An accepted answer sets the delay anew from its arrival. An ignored one leaves the retry
        // at 5000 after the start, of which 100 have passed, so 4900 remain.
        EXPECT_EQ(nextRequestIn(), c.nextIn - 100 * !c.allocated);
    }
}

TEST_F(TurnClientTest, RefreshesKeepTheAllocationAndAreGivenUpLikeAllocates)
{
    allocate(600);
    RtmfpSocketAddress relayed;
    ASSERT_TRUE(client->relayedAddress(relayed));
    std::string text;
    relayed.toText(text, false);
    EXPECT_EQ(text, "127.0.0.1:50000");
    // A second Allocate success only reschedules.
    Message again { TurnClient::kAllocateSuccess };
    // Carries no relayed address, only a shorter lifetime; the listener must not hear of a second
    // allocation.
    again.attributes = { { 0x000D, be32(80) } };
    feed(again.bytes());
    EXPECT_EQ(listener.allocated, 1);
    EXPECT_EQ(nextRequestIn(), 71000);

    const size_t before = listener.toServer.size();
    const int32_t refreshAt = endpoint->host.clock + 71000;
    endpoint->runUntil(refreshAt);
    ASSERT_EQ(listener.toServer.size(), before + 1);
    EXPECT_EQ(listener.toServer.back()[1], 0x04);
    // An ordinary refresh names no lifetime; the one that stop() sends does.
    EXPECT_TRUE(attributesOf(listener.toServer.back()).empty());
    // A Refresh success puts the next one a lifetime on.
    Message ok { TurnClient::kRefreshSuccess };
    ok.attributes = { { 0x000D, be32(600) } };
    feed(ok.bytes());
    EXPECT_EQ(nextRequestIn(), 526000);
    EXPECT_FALSE(client->givingUp());
    // Unanswered, the refresh is retried every 5 s and given up at 39 s.
    endpoint->runUntil(endpoint->host.clock + 526000 + 39000);
    EXPECT_EQ(listener.failed, 1);
    EXPECT_FALSE(client->allocated());
    EXPECT_FALSE(client->relayedAddress(relayed));
}

TEST_F(TurnClientTest, StopReleasesTheAllocationOnce)
{
    allocate(600);
    const size_t before = listener.toServer.size();
    client->stop();
    // The release goes out inside stop() itself, with no timer run in between.
    ASSERT_EQ(listener.toServer.size(), before + 1);
    const Bytes& release = listener.toServer.back();
    EXPECT_EQ(release[1], 0x04);
    // A Refresh whose lifetime attribute (0x000D, four bytes) is zero ends the allocation.
    EXPECT_EQ(Bytes(release.begin() + 20, release.end()), (Bytes { 0x00, 0x0D, 0x00, 0x04, 0, 0, 0, 0 }));
    client->stop();
    client->close();
    // A minute is longer than the 39 s limit, so a retry or a failure still pending after the
    // release would show.
    endpoint->runUntil(endpoint->host.clock + 60000);
    EXPECT_EQ(listener.toServer.size(), before + 1);
    EXPECT_EQ(listener.failed, 0);
}

TEST_F(TurnClientTest, PassesThroughWhatIsNoStunMessageAndUnwrapsData)
{
    allocate(600);
    Message data { TurnClient::kDataIndication };
    data.attributes = { { 0x0012, data.xorIPv4("192.0.2.7", 1935) }, { 0x0013, { 'h', 'i', '!' } } };
    Message cut = data;
    Bytes wrong = data.bytes();
    // Changes the first byte of the magic cookie, which makes the datagram foreign to the relay
    // protocol.
    wrong[4] ^= 1;
    Bytes oddLength = data.bytes();
    // The true length is 0x14: 12 bytes for the peer address and 8 for the padded data. 0x11 is no
    // multiple of four, and 0x40 below claims more than is there.
    oddLength[3] = 0x11;
    Bytes overlong = data.bytes();
    overlong[3] = 0x40;
    const Bytes nineteen(19, 0x01);
    const Bytes rtmfp = { 0x8d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 };
    struct Case {
        const char* name;
        Bytes bytes;
        Bytes delivered;   // empty: nothing
        const char* peer;
    };
    // What is not taken for a relay message is delivered unchanged with the server as its peer. A
    // Data indication yields only its payload, with the peer named inside it. The overlong message
    // is recognised but dropped.
    const std::vector<Case> cases = {
        { "19 bytes", nineteen, nineteen, "127.0.0.1:3478" },
        { "no magic cookie", wrong, wrong, "127.0.0.1:3478" },
        { "a first byte above 0x3f", rtmfp, rtmfp, "127.0.0.1:3478" },
        { "a length not a multiple of 4", oddLength, oddLength, "127.0.0.1:3478" },
        { "a Data indication", data.bytes(), { 'h', 'i', '!' }, "192.0.2.7:1935" },
        { "a length past the datagram", overlong, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.data.clear();
        feed(c.bytes);
        if (c.delivered.empty()) {
            EXPECT_TRUE(listener.data.empty());
            continue;
        }
        ASSERT_EQ(listener.data.size(), 1u);
        EXPECT_EQ(listener.data[0].bytes, c.delivered);
        EXPECT_EQ(listener.data[0].peer, c.peer);
        EXPECT_EQ(listener.data[0].interfaceId, 3);
    }
    // An attribute longer than what remains spoils the message.
    Bytes spoiled = data.bytes();
    // The low length byte of the data attribute, after the 20-byte header and the 12-byte peer
    // attribute. It now claims 32 bytes where 4 remain, while the header's own length is still
    // right.
    spoiled[20 + 12 + 3] = 0x20;
    listener.data.clear();
    feed(spoiled);
    EXPECT_TRUE(listener.data.empty());
}

TEST_F(TurnClientTest, SendWrapsInASendIndication)
{
    make();
    RtmfpSocketAddress* peer = address("198.51.100.9", 4000);
    const uint8_t byte = 7;
    EXPECT_FALSE(client->send(&byte, 1, *peer));   // not allocated
    // allocate() makes a client of its own and would otherwise overwrite this one unreleased.
    rtmfpRelease(client);
    client = nullptr;
    allocate(600);
    const size_t before = listener.toServer.size();
    const Bytes big(65533, 1);
    EXPECT_FALSE(client->send(big.data(), big.size(), *peer));
    // A null pointer is refused with a length of 3 but accepted with 0 below, which sends an empty
    // data attribute.
    EXPECT_FALSE(client->send(nullptr, 3, *peer));
    // Past 65516 bytes the limit passes but the 16-bit message length does
    // not (the peer address and the DATA header come on top): refused.
    EXPECT_FALSE(client->send(big.data(), 65532, *peer));
    // 65517 bytes pad to 65520, and with 12 + 4 on top make 65536, one more than 16 bits hold.
    // 65516 needs no padding and makes 65532.
    EXPECT_FALSE(client->send(big.data(), 65517, *peer));
    ASSERT_TRUE(client->send(big.data(), 65516, *peer));
    ASSERT_TRUE(client->send(nullptr, 0, *peer));
    // Only the two accepted sends reached the listener; the refused ones left nothing behind.
    ASSERT_EQ(listener.toServer.size(), before + 2);
    const Bytes& empty = listener.toServer.back();
    EXPECT_EQ(Bytes(empty.begin(), empty.begin() + 4), (Bytes { 0x00, 0x16, 0x00, 0x10 }));
    const auto attributes = attributesOf(empty);
    ASSERT_EQ(attributes.size(), 2u);
    Message m { 0 };
    EXPECT_EQ(attributes[0], (std::pair<uint16_t, Bytes> { 0x0012, m.xorIPv4("198.51.100.9", 4000) }));
    EXPECT_EQ(attributes[1], (std::pair<uint16_t, Bytes> { 0x0013, {} }));
    EXPECT_EQ(attributesOf(listener.toServer[before])[1].second.size(), 65516u);
    EXPECT_EQ(listener.toServer[before].size(), 20u + 12 + 4 + 65516);
    peer->release();
}

} // namespace
