// The peer session on recorded hosts and the manual clock: the opening's
// schedules and limits, the packets held before the keys, the chunk walk's
// mode check, the close states and their timers, and the timestamps and
// echoes of the packets a session sends.

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpEndpointDiscriminator.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/StartupSession.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using RtmfpSessionTest = RtmfpHeapTest;
using Address = std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)>;

// The clock times (relative to 'start') at which datagrams went to 'to'.
std::vector<int32_t> sendTimes(const std::vector<std::pair<int32_t, std::string>>& log, const std::string& to, int32_t start)
{
    std::vector<int32_t> out;
    for (const auto& [time, where] : log)
        if (where == to)
            out.push_back(time - start);
    return out;
}

TEST_F(RtmfpSessionTest, IHellosFollowTheirScheduleOnEveryInterfaceUntilTheOpeningLimit)
{
    PairPeer peer(60, 47100);
    const std::vector<int32_t> slots = { peer.slot, peer.instance->addInterface(2) };
    RtmfpSession* session = peer.instance->createSession();
    session->retain();
    Address server(loopback(46100), rtmfpRelease);
    const int32_t start = peer.host.clock;
    ASSERT_TRUE(session->openTo(RtmfpBuffer("\x21\x0f", 2), *server));
    std::vector<std::pair<int32_t, int32_t>> seen;
    size_t counted = 0;
    auto note = [&] {
        for (; counted < peer.host.sent.size(); ++counted)
            seen.emplace_back(peer.host.clock - start, peer.host.sent[counted].interfaceId);
    };
    for (int32_t slot : slots)
        peer.host.flush(peer.instance, slot);
    note();
    while (peer.host.clock - start < 16000) {
        peer.host.clock += 100;
        peer.instance->runTimers();
        for (int32_t slot : slots)
            peer.host.flush(peer.instance, slot);
        note();
    }
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t at : { 0, 1500, 4500, 9000, 15000 })
        for (int32_t id : { 1, 2 })
            expected.emplace_back(at, id);
    EXPECT_EQ(seen, expected);
    // Each is IHello in a startup packet under the default key.
    const OpenedPacket hello = openPacket(peer.crypto, nullptr, peer.host.sent[0].bytes);
    EXPECT_EQ(hello.flags & 3, 3);
    EXPECT_EQ(hello.types, (std::vector<uint8_t> { kChunkIHello }));
    // 95 s after the start the opening is aborted: failed, and gone.
    peer.host.clock = start + RtmfpSession::kOpeningLimit - 1;
    peer.instance->runTimers();
    EXPECT_EQ(session->state(), RtmfpSession::kIHelloSent);
    peer.host.clock = start + RtmfpSession::kOpeningLimit;
    peer.instance->runTimers();
    EXPECT_EQ(session->state(), RtmfpSession::kFailed);
    EXPECT_EQ(peer.instance->sessionCount(), 0);
    EXPECT_EQ(peer.instance->findOpeningSession(nullptr, 0), nullptr);
    session->release();
}

TEST_F(RtmfpSessionTest, RedirectsAddAtMostTwentyFourTargets)
{
    PairPeer peer(61, 47101);
    RtmfpSession* session = peer.instance->createSession();
    Address server(loopback(46200), rtmfpRelease);
    ASSERT_TRUE(session->openTo(RtmfpBuffer("\x21\x0f", 2), *server));
    peer.settle();
    const Bytes tag = bufferBytes(*session->tag());
    // No address: the redirecting one becomes a target.
    Address other(loopback(46201), rtmfpRelease);
    const Bytes empty = seal(peer.crypto, startupPlain({ chunk(kChunkRedirect, counted(tag)) }), 0);
    peer.instance->onDatagram(empty.data(), empty.size(), *other, peer.slot);
    peer.settle();
    EXPECT_EQ(session->helloTargetCount(), 2);
    EXPECT_TRUE(session->matchesAddress(*other));
    Bytes entries;
    for (uint16_t k = 0; k < 30; ++k) {
        Address a(loopback(uint16_t(46300 + k)), rtmfpRelease);
        uint8_t entry[RtmfpSocketAddress::kIPv6EncodedBytes];
        entries = cat({ entries, Bytes(entry, entry + a->encode(entry)) });
    }
    const Bytes many = seal(peer.crypto, startupPlain({ chunk(kChunkRedirect, cat({ counted(tag), entries })) }), 0);
    const size_t before = peer.host.sent.size();
    peer.instance->onDatagram(many.data(), many.size(), *server, peer.slot);
    peer.settle();
    EXPECT_EQ(session->helloTargetCount(), 24);
    EXPECT_EQ(peer.host.sent.size() - before, 22u) << "one IHello to each new target";
}

TEST_F(RtmfpSessionTest, TheResponderMustMeetTheDiscriminator)
{
    // By its fingerprint: no 0x1000, the discriminator kept.
    PeerPair byPrint(70);
    RtmfpSession* printed = byPrint.open();
    ASSERT_TRUE(printed);
    EXPECT_FALSE(printed->flags() & RtmfpSession::kFlagDiscriminatorByRule);
    EXPECT_EQ(bufferBytes(printed->discriminator()), byPrint.b.discriminator());

    // By the hostname rule: 0x1000, and the discriminator becomes the
    // certificate's fingerprint discriminator.
    PeerPair byName(72, "peer.example");
    auto wanted = [](const char* hostname) {
        RtmfpEndpointDiscriminator d;
        RtmfpBuffer out;
        EXPECT_TRUE(d.setHostname(hostname) && d.encode(&out));
        return bufferBytes(out);
    };
    RtmfpSession* named = byName.a.instance->createSession();
    ASSERT_TRUE(openWith(named, wanted("peer.example"), *byName.b.address));
    byName.exchange();
    ASSERT_EQ(named->state(), RtmfpSession::kOpen);
    EXPECT_TRUE(named->flags() & RtmfpSession::kFlagDiscriminatorByRule);
    RtmfpBuffer* fingerprint = nullptr;
    ASSERT_TRUE(byName.b.crypto->fingerprintDiscriminator(&byName.b.crypto->ownCertificate(), &fingerprint));
    EXPECT_EQ(bufferBytes(named->discriminator()), bufferBytes(*fingerprint));
    EXPECT_EQ(byName.a.instance->findSessionFor(*fingerprint), named);
    fingerprint->release();

    // An RHello whose certificate meets neither is ignored: no keying job,
    // still IHello sent.
    RtmfpSession* other = byName.a.instance->createSession();
    ASSERT_TRUE(openWith(other, wanted("other.example"), *byName.b.address));
    const Bytes rhello = cat({ counted(bufferBytes(*other->tag())), counted(Bytes(64, 7)), bufferBytes(byName.b.crypto->ownCertificate().bytes()) });
    const int keyingJobs = byName.a.host.count(kJobInitiatorKeying);
    const Bytes datagram = seal(byName.a.crypto, startupPlain({ chunk(kChunkRHello, rhello) }), 0);
    byName.a.instance->onDatagram(datagram.data(), datagram.size(), *byName.b.address, byName.a.slot);
    byName.a.settle();
    EXPECT_EQ(byName.a.host.count(kJobInitiatorKeying), keyingJobs);
    EXPECT_EQ(other->state(), RtmfpSession::kIHelloSent);
}

TEST_F(RtmfpSessionTest, IIKeyingIsResentOnTheHelloScheduleUntilTheRIKeying)
{
    PeerPair pair(73);
    RtmfpSession* session = pair.a.instance->createSession();
    ASSERT_TRUE(openWith(session, pair.b.discriminator(), *pair.b.address));
    // B never hears an IIKeying: A resends it at 0, 1.5, 4.5, 9 s.
    auto iikeying = [&](const InstanceHost::Sent& s) {
        return openPacket(pair.a.crypto, nullptr, s.bytes).types == std::vector<uint8_t> { kChunkIIKeying };
    };
    pair.exchange(iikeying);
    ASSERT_EQ(session->state(), RtmfpSession::kKeying);
    const int32_t start = pair.a.host.clock;
    std::vector<int32_t> times;
    size_t seen = 0;
    while (pair.a.host.clock - start <= 10000) {
        for (; seen < pair.a.host.sent.size(); ++seen)
            if (iikeying(pair.a.host.sent[seen]))
                times.push_back(pair.a.host.clock - start);
        pair.a.advance(100);
    }
    EXPECT_EQ(times, (std::vector<int32_t> { 0, 1500, 4500, 9000 }));
    // The later ones go through: the session opens and the resending stops.
    pair.exchange();
    EXPECT_EQ(session->state(), RtmfpSession::kOpen);
    const size_t after = pair.a.host.sent.size();
    pair.a.advance(20000);
    for (size_t k = after; k < pair.a.host.sent.size(); ++k)
        EXPECT_FALSE(iikeying(pair.a.host.sent[k]));
}

TEST_F(RtmfpSessionTest, PacketsBeforeTheKeysAreHeldTwelveAtMostAndReadOnOpening)
{
    PeerPair pair(62);
    RtmfpSession* session = pair.a.instance->createSession();
    ASSERT_TRUE(openWith(session, pair.b.discriminator(), *pair.b.address));
    // Everything passes but the RIKeying, kept aside: A stays in keying.
    Bytes keying;
    auto holdKeying = [&](const InstanceHost::Sent& s) {
        if (openPacket(pair.b.crypto, nullptr, s.bytes).types != std::vector<uint8_t> { kChunkRIKeying })
            return false;
        keying = s.bytes;
        return true;
    };
    pair.exchange(holdKeying);
    ASSERT_EQ(session->state(), RtmfpSession::kKeying);
    ASSERT_FALSE(keying.empty());
    RtmfpSession* responder = pair.responder();
    ASSERT_TRUE(responder);
    // Thirteen pings under B's session keys: A cannot open them yet.
    for (int k = 0; k < 13; ++k)
        ASSERT_TRUE(responder->probe());
    pair.exchange(holdKeying);
    EXPECT_EQ(session->earlyPacketCount(), 12);
    EXPECT_EQ(session->pingsReceived(), 0u);
    // The RIKeying opens A, which then reads the last twelve.
    pair.a.instance->onDatagram(keying.data(), keying.size(), *pair.b.address, pair.a.slot);
    pair.exchange();
    EXPECT_EQ(session->state(), RtmfpSession::kOpen);
    EXPECT_EQ(session->earlyPacketCount(), 0);
    EXPECT_EQ(session->pingsReceived(), 12u);
}

TEST_F(RtmfpSessionTest, TheModeCheckComesFirst)
{
    PeerPair pair(63);
    RtmfpSession* a = pair.open();
    ASSERT_TRUE(a);
    RtmfpSession* b = pair.responder();
    ASSERT_TRUE(b);
    // Ping packets from B in three modes; A (the initiator) takes only the
    // responder mark. The startup-mode one is read for RIKeying and Cookie
    // Change only (here refused: A is open), so its Ping is skipped.
    const uint32_t before = a->pingsReceived();
    struct Mode {
        uint8_t flags;
        uint32_t pings;
    };
    for (const Mode& m : { Mode { 0x09, 0 }, Mode { 0x0b, 0 }, Mode { 0x0a, 1 } }) {
        const Bytes plain = cat({ { m.flags, 0, 0 }, chunk(kChunkPing, {}) });
        const Bytes datagram = seal(pair.b.crypto, plain, a->id(), b->keys());
        pair.a.instance->onDatagram(datagram.data(), datagram.size(), *pair.b.address, pair.a.slot);
        EXPECT_EQ(a->pingsReceived() - before, m.pings) << int(m.flags);
    }
    // An echo in a dropped packet gives no sample; in an accepted one it does.
    const uint32_t echo = (uint32_t(pair.a.host.clock) / 4 - 25) & 0xffff;
    for (uint8_t flags : { uint8_t(0x0d), uint8_t(0x0e) }) {
        const Bytes plain = { flags, 0, 0, uint8_t(echo >> 8), uint8_t(echo) };
        const Bytes datagram = seal(pair.b.crypto, plain, a->id(), b->keys());
        pair.a.instance->onDatagram(datagram.data(), datagram.size(), *pair.b.address, pair.a.slot);
        EXPECT_EQ(a->rtt().sampled, flags == 0x0e) << int(flags);
    }
    EXPECT_EQ(a->rtt().erto, 501u);
}

TEST_F(RtmfpSessionTest, SentPacketsCarryTimestampEchoAndMode)
{
    PeerPair pair(64);
    RtmfpSession* a = pair.open();
    ASSERT_TRUE(a);
    RtmfpSession* b = pair.responder();
    // A packet from B with timestamp 1000 ticks reaches A; A's Ping 100 ms
    // later echoes 1025 and carries the initiator mark.
    const Bytes plain = cat({ { 0x0a, 0x03, 0xe8 } });
    const Bytes datagram = seal(pair.b.crypto, plain, a->id(), b->keys());
    pair.a.instance->onDatagram(datagram.data(), datagram.size(), *pair.b.address, pair.a.slot);
    pair.a.host.clock += 100;
    const size_t at = pair.a.host.sent.size();
    ASSERT_TRUE(a->probe());
    pair.a.settle();
    ASSERT_EQ(pair.a.host.sent.size(), at + 1);
    RtmfpPacket packet;
    size_t n = 0;
    const Bytes& sent = pair.a.host.sent[at].bytes;
    ASSERT_TRUE(pair.a.crypto->decrypt(b->keys(), sent.data() + 4, sent.size() - 4, packet.plaintext(), &n));
    ASSERT_TRUE(packet.readHeader(n));
    EXPECT_EQ(packet.mode(), 1u);
    EXPECT_TRUE(packet.flags() & RtmfpPacket::kFlagTimestamp);
    EXPECT_EQ(packet.receivedTimestamp(), (uint32_t(pair.a.host.clock) / 4) & 0xffff);
    ASSERT_TRUE(packet.flags() & RtmfpPacket::kFlagTimestampEcho);
    EXPECT_EQ(packet.timestampEcho(), 1025u);
    // 32 s after that timestamp arrived no echo is sent any more.
    pair.a.host.clock += int32_t(RtmfpSession::kEchoLifetime);
    ASSERT_TRUE(a->probe());
    pair.a.settle();
    const Bytes& late = pair.a.host.sent.back().bytes;
    ASSERT_TRUE(pair.a.crypto->decrypt(b->keys(), late.data() + 4, late.size() - 4, packet.plaintext(), &n));
    ASSERT_TRUE(packet.readHeader(n));
    EXPECT_FALSE(packet.flags() & RtmfpPacket::kFlagTimestampEcho);
}

TEST_F(RtmfpSessionTest, TimeCriticalMarksLastUntil800MsWithoutANote)
{
    PeerPair pair(69);
    RtmfpSession* a = pair.open();
    ASSERT_TRUE(a);
    RtmfpSession* b = pair.responder();
    // A packet with the time-critical flag makes B its instance's one
    // time-critical receiver; B's own packets then carry no reverse flag,
    // the receiver being B itself.
    const Bytes critical = seal(pair.a.crypto, { 0x89, 0, 0 }, b->id(), a->keys());
    pair.b.instance->onDatagram(critical.data(), critical.size(), *pair.a.address, pair.b.slot);
    EXPECT_EQ(pair.b.instance->timeCriticalReceivers(), 1);
    ASSERT_TRUE(b->probe());
    pair.b.settle();
    const OpenedPacket sent = openPacket(pair.b.crypto, a->keys(), pair.b.host.sent.back().bytes);
    ASSERT_EQ(sent.types, std::vector<uint8_t> { kChunkPing });
    EXPECT_EQ(sent.flags & RtmfpPacket::kFlagTimeCriticalReverse, 0);
    pair.b.advance(799);
    EXPECT_EQ(pair.b.instance->timeCriticalReceivers(), 1);
    pair.b.advance(1);
    EXPECT_EQ(pair.b.instance->timeCriticalReceivers(), 0);
    // Sending: a note 500 ms on keeps the mark to 800 ms after it.
    b->noteTimeCriticalSending(pair.b.host.clock);
    EXPECT_EQ(pair.b.instance->timeCriticalSenders(), 1);
    pair.b.advance(500);
    b->noteTimeCriticalSending(pair.b.host.clock);
    pair.b.advance(500);
    EXPECT_EQ(pair.b.instance->timeCriticalSenders(), 1);
    pair.b.advance(299);
    EXPECT_EQ(pair.b.instance->timeCriticalSenders(), 1);
    pair.b.advance(1);
    EXPECT_EQ(pair.b.instance->timeCriticalSenders(), 0);
    // Closing with a mark standing takes it off the count.
    b->noteTimeCriticalSending(pair.b.host.clock);
    b->close(RtmfpSession::kCloseAbort);
    EXPECT_EQ(pair.b.instance->timeCriticalSenders(), 0);
}

TEST_F(RtmfpSessionTest, NearCloseRepeatsCloseRequestsUntilItsEnd)
{
    PeerPair pair(65);
    RtmfpSession* a = pair.open();
    ASSERT_TRUE(a);
    a->retain();
    RtmfpSession* b = pair.responder();
    std::string toB;
    pair.b.address->toText(toB, false);
    std::vector<std::pair<int32_t, std::string>> requests;
    size_t seen = pair.a.host.sent.size();
    auto note = [&] {
        for (; seen < pair.a.host.sent.size(); ++seen)
            if (openPacket(pair.a.crypto, b->keys(), pair.a.host.sent[seen].bytes).types == std::vector<uint8_t> { kChunkCloseRequest })
                requests.emplace_back(pair.a.host.clock, pair.a.host.sent[seen].to);
    };
    const int32_t start = pair.a.host.clock;
    a->close(RtmfpSession::kCloseLocal);
    EXPECT_EQ(a->state(), RtmfpSession::kNearClose);
    pair.a.settle();
    note();
    while (pair.a.host.clock - start < 95000 && pair.a.instance->sessionCount()) {
        pair.a.advance(1000);
        note();
    }
    std::vector<int32_t> expected;
    for (int32_t t = 0; t < 90000; t += 5000)
        expected.push_back(t);
    EXPECT_EQ(sendTimes(requests, toB, start), expected);
    EXPECT_EQ(a->state(), RtmfpSession::kClosed);
    EXPECT_EQ(pair.a.host.clock - start, 90000) << "removed at 90 s";
    EXPECT_EQ(pair.a.instance->sessionCount(), 0);
    a->release();
}

TEST_F(RtmfpSessionTest, CloseChunksAreHonouredOnlyFromTheSessionsAddress)
{
    PeerPair pair(66);
    RtmfpSession* a = pair.open();
    ASSERT_TRUE(a);
    RtmfpSession* b = pair.responder();
    b->retain();
    // A Close Request from another address is ignored.
    const Bytes request = seal(pair.a.crypto, cat({ { 0x09, 0, 0 }, chunk(kChunkCloseRequest, {}) }), b->id(), a->keys());
    Address elsewhere(loopback(47999), rtmfpRelease);
    pair.b.instance->onDatagram(request.data(), request.size(), *elsewhere, pair.b.slot);
    EXPECT_EQ(b->state(), RtmfpSession::kOpen);
    // A closes: B answers from far-close, A is closed at once by the
    // acknowledgement, B lingers 19 s.
    a->retain();
    a->close(RtmfpSession::kCloseLocal);
    pair.exchange();
    EXPECT_EQ(a->state(), RtmfpSession::kClosed);
    EXPECT_EQ(pair.a.instance->sessionCount(), 0);
    EXPECT_EQ(b->state(), RtmfpSession::kFarClose);
    pair.b.advance(RtmfpSession::kFarCloseLinger - 1);
    EXPECT_EQ(pair.b.instance->sessionCount(), 1);
    pair.b.advance(1);
    EXPECT_EQ(b->state(), RtmfpSession::kClosed);
    EXPECT_EQ(pair.b.instance->sessionCount(), 0);
    // Closing kinds on sessions that never opened, and an abort of an open
    // one, which tells the peer with a Close Acknowledgement.
    RtmfpSession* fresh = pair.a.instance->createSession();
    fresh->retain();
    fresh->close(RtmfpSession::kCloseLocal);
    EXPECT_EQ(fresh->state(), RtmfpSession::kFailed);
    fresh->release();
    PeerPair second(67);
    RtmfpSession* c = second.open();
    ASSERT_TRUE(c);
    c->retain();
    RtmfpSession* d = second.responder();
    d->retain();
    c->close(RtmfpSession::kCloseAbort);
    EXPECT_EQ(c->state(), RtmfpSession::kClosed);
    second.exchange();
    EXPECT_EQ(d->state(), RtmfpSession::kClosed);
    EXPECT_EQ(second.b.instance->sessionCount(), 0);
    c->release();
    d->release();
    a->release();
    b->release();
}

TEST_F(RtmfpSessionTest, WithNothingHoldingItAnOpenSessionLingersThenCloses)
{
    PeerPair pair(68);
    RtmfpSession* a = pair.open();
    ASSERT_TRUE(a);
    RtmfpSession* b = pair.responder();
    b->hold();
    // Held by a flow: the linger's end finds a holder and stops.
    pair.b.advance(300000);
    EXPECT_EQ(b->state(), RtmfpSession::kOpen);
    // Let go: the linger starts again; taken back before its end, it stays.
    b->letGo();
    pair.b.advance(299000);
    b->hold();
    pair.b.advance(2000);
    EXPECT_EQ(b->state(), RtmfpSession::kOpen);
    b->letGo();
    pair.b.advance(299999);
    EXPECT_EQ(b->state(), RtmfpSession::kOpen);
    pair.b.advance(1);
    EXPECT_EQ(b->state(), RtmfpSession::kNearClose);
}

}
