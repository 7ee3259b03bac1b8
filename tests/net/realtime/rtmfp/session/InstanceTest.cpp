// The instance: construction and its failure, the sleep contract, the
// session table, the responder's cookies and IIKeying jobs, the idle sweep,
// closing, and two instances opening sessions to each other over UDP on
// 127.0.0.1.

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpSleepContract.h"
#include "net/realtime/rtmfp/session/StartupSession.h"
#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/crypto/SeededSource.h"
#include "tests/net/realtime/rtmfp/session/Sealing.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using RtmfpInstanceTest = RtmfpHeapTest;
using RtmfpResponder = RtmfpHeapTest;
using RtmfpLoopback = RtmfpHeapTest;

// A source that gives its first 'budget' bytes and then fails.
class RunningDry final : public RtmfpRandomSource {
public:
    explicit RunningDry(size_t budget) : m_budget(budget) {}
    bool fill(void* buffer, size_t length) override
    {
        if (length > m_budget)
            return false;
        m_budget -= length;
        m_given += length;
        std::memset(buffer, 0x5a, length);
        return true;
    }
    size_t given() const { return m_given; }

private:
    size_t m_budget;
    size_t m_given = 0;
};

using Address = std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)>;
Address at(uint16_t port) { return Address(loopback(port), rtmfpRelease); }

struct Peer {
    explicit Peer(uint32_t seed, bool socket = false)
    {
        crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(seed));
        if (socket) {
            EXPECT_TRUE(host.bindLoopback());
        }
        instance = RtmfpInstance::create(&host, &host, crypto, &host, seed);
        slot = instance->addInterface(1);
    }
    ~Peer()
    {
        rtmfpRelease(instance);
        crypto->release();
    }
    // Delivers a datagram, then completes the events and runs the sends.
    void deliver(const Bytes& datagram, const RtmfpSocketAddress& from)
    {
        instance->onDatagram(datagram.data(), datagram.size(), from, slot);
        settle();
    }
    void settle() { host.settle(instance, slot); }
    void advance(int32_t ms) { host.advance(instance, slot, ms); }
    Bytes cookieFor(const RtmfpSocketAddress& address, uint32_t age = 0)
    {
        Bytes cookie(RtmfpResponderCookies::kCookieBytes);
        EXPECT_TRUE(instance->cookies().make(instance->secondsTick(), age, address, cookie.data()));
        return cookie;
    }
    Bytes discriminator()
    {
        RtmfpBuffer* d = nullptr;
        EXPECT_TRUE(crypto->encodeDiscriminator(&crypto->ownDiscriminator(), &d));
        Bytes out = bufferBytes(*d);
        d->release();
        return out;
    }
    InstanceHost host;
    RtmfpCryptoAdapter* crypto;
    RtmfpInstance* instance;
    int32_t slot;
};

TEST_F(RtmfpInstanceTest, CreationNeedsItsPartsAndItsRandomBytes)
{
    InstanceHost host;
    auto* crypto = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(1));
    EXPECT_EQ(RtmfpInstance::create(nullptr, &host, crypto, &host), nullptr);
    EXPECT_EQ(RtmfpInstance::create(&host, nullptr, crypto, &host), nullptr);
    EXPECT_EQ(RtmfpInstance::create(&host, &host, nullptr, &host), nullptr);
    EXPECT_EQ(RtmfpInstance::create(&host, &host, crypto, nullptr), nullptr);
    crypto->release();
    // The adapter takes its own key material first; then the source gives
    // out before the instance's 96 bytes (64, then 32) are drawn.
    auto* counter = new RunningDry(1 << 20);
    auto* measured = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, counter);
    const size_t own = counter->given();
    RtmfpInstance* made = RtmfpInstance::create(&host, &host, measured, &host);
    ASSERT_TRUE(made);
    EXPECT_EQ(counter->given(), own + 96);
    made->release();
    measured->release();
    for (size_t left : { size_t(0), size_t(63), size_t(64), size_t(95) }) {
        auto* starved = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new RunningDry(own + left));
        ASSERT_TRUE(starved->isValid());
        EXPECT_EQ(RtmfpInstance::create(&host, &host, starved, &host), nullptr) << left;
        starved->release();
    }
}

TEST_F(RtmfpInstanceTest, SleepContract)
{
    // No timer: 5000 ms, and a timer due before then wakes the host.
    InstanceHost host;
    struct Clocked final : RtmfpTimerList {
        explicit Clocked(InstanceHost* h) : host(h) {}
        int32_t now() const override { return host->clock; }
        InstanceHost* host;
    } timers(&host);
    RtmfpSleepContract sleep;
    EXPECT_EQ(sleep.sleepTime(timers, true), 5000);
    EXPECT_EQ(sleep.hostWakeTime(), host.clock + 5000);
    auto* late = new RtmfpTimer(nullptr, nullptr, false);
    auto* early = new RtmfpTimer(nullptr, nullptr, false);
    ASSERT_TRUE(timers.scheduleTimer(late, 6000));
    EXPECT_FALSE(sleep.firstDeadlineChanged(timers));
    ASSERT_TRUE(timers.scheduleTimer(early, 3000));
    EXPECT_TRUE(sleep.firstDeadlineChanged(timers));
    EXPECT_EQ(sleep.hostWakeTime(), host.clock + 3000);
    sleep.disarm();
    EXPECT_FALSE(sleep.firstDeadlineChanged(timers));
    host.clock += 4000;
    EXPECT_EQ(sleep.sleepTime(timers, false), 0) << "overdue";
    early->cancel();
    late->cancel();
    early->release();
    late->release();

    // The instance's own 1 s tick bounds its sleep; an earlier timer wakes
    // the host once, a later one not at all.
    Peer peer(2);
    EXPECT_EQ(peer.instance->sleepTime(true), 1000);
    auto* soon = new RtmfpTimer(nullptr, nullptr, false);
    auto* later = new RtmfpTimer(nullptr, nullptr, false);
    ASSERT_TRUE(peer.instance->timers()->scheduleTimer(later, 3000));
    EXPECT_EQ(peer.host.wakes, 0);
    ASSERT_TRUE(peer.instance->timers()->scheduleTimer(soon, 400));
    EXPECT_EQ(peer.host.wakes, 1);
    peer.host.clock += 400;
    EXPECT_EQ(peer.instance->runTimers(), 1);
    ASSERT_TRUE(peer.instance->timers()->scheduleTimer(soon, 100));
    EXPECT_EQ(peer.host.wakes, 1) << "awake: no wake call";
    soon->cancel();
    later->cancel();
    soon->release();
    later->release();
}

TEST_F(RtmfpInstanceTest, SessionIdsAreSlotsAndAreReused)
{
    Peer peer(3);
    std::vector<uint32_t> ids;
    std::set<uint32_t> distinct;
    for (int i = 0; i < 20; ++i) {
        RtmfpSession* s = peer.instance->createSession();
        ASSERT_TRUE(s);
        EXPECT_GT(s->id(), 0u);
        EXPECT_EQ(peer.instance->sessionAt(s->id()), s);
        ids.push_back(s->id());
        distinct.insert(s->id());
    }
    EXPECT_EQ(distinct.size(), ids.size());
    const uint32_t freed = ids[4];
    peer.instance->sessionAt(freed)->close(1);
    EXPECT_EQ(peer.instance->sessionAt(freed), nullptr);
    bool reused = false;
    for (int i = 0; i < 40 && !reused; ++i)
        reused = peer.instance->createSession()->id() == freed;
    EXPECT_TRUE(reused);
    EXPECT_EQ(peer.instance->sessionAt(0), nullptr);

    // Tags are never handed out twice, even by a source that repeats.
    auto* dull = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new RunningDry(1 << 20));
    InstanceHost host;
    RtmfpInstance* instance = RtmfpInstance::create(&host, &host, dull, &host);
    ASSERT_TRUE(instance);
    RtmfpSession* s = instance->createSession();
    RtmfpBuffer* first = instance->makeInitiatorTag(s);
    ASSERT_TRUE(first);
    EXPECT_EQ(instance->findOpeningSession(first->data(), first->length()), s);
    EXPECT_EQ(instance->makeInitiatorTag(s), nullptr);
    first->release();
    instance->release();
    dull->release();
}

TEST_F(RtmfpResponder, CookiesAgeByBucketsAndBelongToOneInstance)
{
    Peer peer(4);
    Peer other(5);
    Address from = at(40000);
    Address elsewhere = at(40001);
    const RtmfpResponderCookies& cookies = peer.instance->cookies();
    Bytes now(64), previous(64), old(64), foreign(64);
    ASSERT_TRUE(cookies.make(150, 0, *from, now.data()));
    ASSERT_TRUE(cookies.make(150, 1, *from, previous.data()));
    ASSERT_TRUE(cookies.make(150, 2, *from, old.data()));
    ASSERT_TRUE(other.instance->cookies().make(150, 0, *from, foreign.data()));
    EXPECT_EQ(Bytes(now.begin() + 32, now.end()), Bytes(cookies.tag(), cookies.tag() + 32));
    EXPECT_EQ(Bytes(now.begin() + 32, now.end()), Bytes(old.begin() + 32, old.end()));
    struct Case {
        const Bytes* cookie;
        uint32_t tick;
        const RtmfpSocketAddress* address;
        int check;
    } cases[] = {
        { &now, 150, from.get(), RtmfpResponderCookies::kValid },
        { &now, 224, from.get(), RtmfpResponderCookies::kValid },
        { &now, 225, from.get(), RtmfpResponderCookies::kValid },
        { &now, 300, from.get(), RtmfpResponderCookies::kStale },
        { &previous, 150, from.get(), RtmfpResponderCookies::kValid },
        { &old, 150, from.get(), RtmfpResponderCookies::kStale },
        { &now, 150, elsewhere.get(), RtmfpResponderCookies::kStale },
        { &foreign, 150, from.get(), RtmfpResponderCookies::kForeign },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cookies.check(c.cookie->data(), c.cookie->size(), c.tick, *c.address), c.check) << c.tick;
    EXPECT_EQ(cookies.check(now.data(), 63, 150, *from), RtmfpResponderCookies::kForeign);
}

TEST_F(RtmfpResponder, IIKeyingJobsMakeASessionOnlyForAValidEcho)
{
    Peer peer(6);
    auto* initiator = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(60));
    Address from = at(41000);
    const Bytes cookie = peer.cookieFor(*from);
    const Bytes value = iikeyingValue(initiator, peer.crypto->ownCertificate(), 77, cookie);
    ASSERT_FALSE(value.empty());

    // A bad IHello stops its packet: the IIKeying after it is not read.
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIHello, { 0x09, 1 }), chunk(kChunkIIKeying, value) }), 0), *from);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 0);
    // Not in startup mode: the startup session takes nothing.
    peer.deliver(seal(peer.crypto, cat({ { 0x08, 0, 0 }, chunk(kChunkIIKeying, value) }), 0), *from);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 0);

    // Unknown chunks are passed over; the IIKeying posts 3, then 4, and the
    // responder session builds (5) and sends (6) its RIKeying to the
    // initiator's id.
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(0x7f, { 1 }), chunk(kChunkIIKeying, value) }), 0), *from);
    EXPECT_EQ(peer.host.posted, (std::vector<int> { 3, 4, 5, 0, 6, 0 }));
    EXPECT_EQ(peer.instance->pendingCount(), 0);
    RtmfpSession* session = peer.instance->sessionForAddress(*from);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->state(), RtmfpSession::kOpen);
    EXPECT_EQ(session->farSessionId(), 77u);
    ASSERT_EQ(peer.host.sent.size(), 1u);
    EXPECT_EQ(RtmfpPacket::sessionIdOf(peer.host.sent[0].bytes.data(), peer.host.sent[0].bytes.size()), 77u);

    // The same IIKeying again is answered by the session with its RIKeying,
    // and no job.
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIIKeying, value) }), 0), *from);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 1);
    ASSERT_EQ(peer.host.sent.size(), 2u);
    EXPECT_EQ(peer.host.sent[1].bytes, peer.host.sent[0].bytes);

    // Our own certificate, and a key component that does not agree: no
    // session (the second reaches job 3 and ends with event 0).
    Address third = at(41002);
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIIKeying, iikeyingValue(peer.crypto, peer.crypto->ownCertificate(), 5,
                                                                                       peer.cookieFor(*third))) }),
                      0),
                 *third);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 1);
    const Bytes broken = cat({ { 0, 0, 0, 6 }, counted(peer.cookieFor(*third)), counted(bufferBytes(initiator->ownCertificate().bytes())),
                               counted({}), { 0x58 } });
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIIKeying, broken) }), 0), *third);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 2);
    EXPECT_EQ(peer.instance->sessionForAddress(*third), nullptr);
    EXPECT_EQ(peer.instance->sessionCount(), 1);
    initiator->release();
}

TEST_F(RtmfpResponder, StaleCookiesGetACookieChangeAndForeignOnesNothing)
{
    Peer peer(7);
    Peer other(8);
    auto* initiator = new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(70));
    Address from = at(42000);
    const Bytes cookie = peer.cookieFor(*from);
    peer.advance(150000);
    ASSERT_EQ(peer.instance->secondsTick(), 150u);
    const size_t before = peer.host.sent.size();
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIIKeying, iikeyingValue(initiator, peer.crypto->ownCertificate(), 9, cookie)) }), 0),
                 *from);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 0);
    ASSERT_EQ(peer.host.sent.size(), before + 1);
    const Bytes& reply = peer.host.sent.back().bytes;
    EXPECT_EQ(RtmfpPacket::sessionIdOf(reply.data(), reply.size()), 9u) << "to the initiator's session";
    Bytes plain(reply.size());
    size_t n = 0;
    ASSERT_TRUE(peer.crypto->decrypt(nullptr, reply.data() + 4, reply.size() - 4, plain.data(), &n));
    plain.resize(n);
    ASSERT_EQ(plain[3], kChunkCookieChange);
    RtmfpCookieChange change;
    ASSERT_TRUE(decodeCookieChange(plain.data() + 6, size_t(plain[4] << 8 | plain[5]), &change));
    EXPECT_EQ(Bytes(change.oldCookie.bytes, change.oldCookie.bytes + change.oldCookie.length), cookie);
    EXPECT_EQ(Bytes(change.newCookie.bytes, change.newCookie.bytes + change.newCookie.length), peer.cookieFor(*from));
    EXPECT_EQ(peer.instance->sessionCount(), 0);

    const Bytes foreign = other.cookieFor(*from);
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIIKeying, iikeyingValue(initiator, peer.crypto->ownCertificate(), 9, foreign)) }), 0),
                 *from);
    EXPECT_EQ(peer.host.sent.size(), before + 1);
    EXPECT_EQ(peer.host.count(kJobResponderKeying), 0);
    initiator->release();
}

TEST_F(RtmfpResponder, UnmatchedHandshakeTrafficGoesToTheDelegate)
{
    Peer peer(9);
    Address from = at(43000);
    const Bytes tag(16, 0x42);
    // An IHello for someone else, an RHello and a Redirect with no opening
    // of their tag (the Redirect with zero destinations).
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIHello, cat({ counted({ 0x21, 0x0f, 1, 2 }), tag })),
                                                  chunk(kChunkRHello, cat({ counted(tag), counted({ 1, 2 }), { 3 } })),
                                                  chunk(kChunkRedirect, counted(tag)) }),
                      0),
                 *from);
    EXPECT_EQ(peer.host.foreignIHellos, std::vector<Bytes> { tag });
    EXPECT_EQ(peer.host.unmatchedRHellos, std::vector<Bytes> { tag });
    EXPECT_EQ(peer.host.unmatchedRedirects, std::vector<Bytes> { tag });
    EXPECT_EQ(peer.host.redirectCounts, std::vector<int32_t> { 0 });
    EXPECT_TRUE(peer.host.sent.empty());

    // Our own discriminator: an RHello with the tag, a cookie and our
    // certificate.
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIHello, cat({ counted(peer.discriminator()), tag })) }), 0), *from);
    ASSERT_EQ(peer.host.sent.size(), 1u);

    // Datagrams that go nowhere: too short, an empty slot, undecryptable.
    for (const Bytes& bad : { Bytes { 1, 2, 3 }, seal(peer.crypto, startupPlain({}), 12345), Bytes(20, 0) })
        peer.deliver(bad, *from);
    EXPECT_EQ(peer.host.sent.size(), 1u);
}

TEST_F(RtmfpInstanceTest, IdleSweepProbesTheOldestSessionEveryFiveSeconds)
{
    Peer peer(10);
    // The sessions are held and neither time out nor send keepalives over
    // the two hours here: only the sweep's probes go out.
    peer.instance->setSessionTimeout(10 * RtmfpInstance::kIdleSweepDelay);
    peer.instance->setKeepalivePeriod(4 * RtmfpInstance::kIdleSweepDelay);
    std::vector<RtmfpCryptoAdapter*> initiators;
    std::vector<RtmfpSession*> sessions;
    for (uint16_t i = 0; i < 3; ++i) {
        initiators.push_back(new RtmfpCryptoAdapter(kRtmfpStaticKeys, nullptr, new SeededSource(100 + i)));
        Address from = at(uint16_t(44000 + i));
        peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIIKeying, iikeyingValue(initiators.back(), peer.crypto->ownCertificate(),
                                                                                           uint32_t(i + 1), peer.cookieFor(*from))) }),
                          0),
                     *from);
        sessions.push_back(peer.instance->sessionForAddress(*from));
        ASSERT_TRUE(sessions.back());
        sessions.back()->hold();
        peer.advance(1000);
    }
    // Newest activity last: make the first session the newest.
    sessions[0]->probe();
    peer.settle();
    const int32_t lastSend = peer.instance->lastSendTime();
    EXPECT_EQ(lastSend, peer.host.clock);
    peer.advance(RtmfpInstance::kIdleSweepDelay - 1 - (peer.host.clock - lastSend));
    auto probes = [&] {
        std::vector<uint32_t> n;
        for (RtmfpSession* s : sessions)
            n.push_back(s->probesSent());
        return n;
    };
    EXPECT_EQ(probes(), (std::vector<uint32_t> { 1, 0, 0 }));
    // The hour is up: sessions 2, 3, then 1, 5 s apart.
    peer.advance(1);
    EXPECT_EQ(probes(), (std::vector<uint32_t> { 1, 1, 0 }));
    peer.advance(5000);
    EXPECT_EQ(probes(), (std::vector<uint32_t> { 1, 1, 1 }));
    peer.advance(5000);
    EXPECT_EQ(probes(), (std::vector<uint32_t> { 2, 1, 1 }));
    // Send activity postpones the next probe by an hour.
    peer.instance->probeOpenSessions();
    peer.settle();
    EXPECT_EQ(probes(), (std::vector<uint32_t> { 3, 2, 2 }));
    auto total = [&] {
        uint32_t n = 0;
        for (uint32_t p : probes())
            n += p;
        return n;
    };
    peer.advance(RtmfpInstance::kIdleSweepDelay - 1);
    EXPECT_EQ(total(), 7u);
    peer.advance(1);
    EXPECT_EQ(total(), 8u);
    for (RtmfpCryptoAdapter* c : initiators)
        c->release();
}

TEST_F(RtmfpInstanceTest, SessionTimingDefaultsAndJobsThatNoLongerMatter)
{
    Peer peer(12);
    const RtmfpSessionTiming& timing = peer.instance->sessionTiming();
    EXPECT_EQ(timing.sessionTimeout, 120000);
    EXPECT_EQ(timing.idleFlowless, 300000);
    EXPECT_EQ(timing.nearClose, 90000);
    EXPECT_EQ(timing.keepalivePeriod, 3600000);
    peer.instance->setSessionTimeout(45000);
    peer.instance->setKeepalivePeriod(20000);
    EXPECT_EQ(timing.sessionTimeout, 45000);
    EXPECT_EQ(timing.keepalivePeriod, 20000);
    peer.instance->setSessionTimeout(0);
    peer.instance->setKeepalivePeriod(0);
    EXPECT_EQ(timing.sessionTimeout, 120000);
    EXPECT_EQ(timing.keepalivePeriod, 3600000);

    // A job that is not pending, or a type outside the table, does nothing.
    struct Counted final : RtmfpJob {
        void complete(RtmfpInstance*, int) override { ++runs; }
        int runs = 0;
    };
    auto* job = new Counted;
    peer.instance->completeJob(kJobRIKeying, job);
    peer.instance->postEvent(kJobRIKeying, job, true);
    peer.instance->completeJob(15, job);
    peer.instance->completeJob(-1, job);
    EXPECT_EQ(job->runs, 0);
    EXPECT_TRUE(peer.instance->isPending(job));
    peer.settle();
    EXPECT_EQ(job->runs, 1);
    EXPECT_FALSE(peer.instance->isPending(job));
    peer.instance->completeJob(kJobRIKeying, job);
    EXPECT_EQ(job->runs, 1);
    job->release();
}

TEST_F(RtmfpInstanceTest, ClosingPostsEvent13OnceTheSessionsAndQueueAreGone)
{
    Peer peer(11);
    peer.instance->createSession();
    peer.instance->createSession();
    Address to = at(45000);
    ASSERT_TRUE(peer.instance->startupSession()->queueResponse(kChunkPing, nullptr, 0, nullptr, 0, peer.slot, *to, true));
    peer.instance->close(1);
    EXPECT_EQ(peer.instance->sessionCount(), 0);
    EXPECT_EQ(peer.host.count(kJobStopped), 0) << "the queue still holds a record";
    EXPECT_EQ(peer.instance->createSession(), nullptr);
    peer.settle();
    EXPECT_EQ(peer.host.count(kJobStopped), 1);
    EXPECT_EQ(peer.host.stoppedCalls, 1);
    // Closed: handshakes are not answered.
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkIHello, cat({ counted(peer.discriminator()), Bytes(16, 1) })) }), 0), *to);
    EXPECT_EQ(peer.host.sent.size(), 1u);
}

// Runs both instances over their sockets until 'done' or a bound of
// rounds; each round takes what arrives within 50 ms.
template <typename Done>
bool pump(Peer& a, Peer& b, Done done)
{
    for (int round = 0; round < 200 && !done(); ++round) {
        a.settle();
        b.settle();
        while (a.host.receive(a.instance, a.slot, 50))
            a.settle();
        while (b.host.receive(b.instance, b.slot, 50))
            b.settle();
    }
    return done();
}

TEST_F(RtmfpLoopback, TwoInstancesOpenASessionOverUdp)
{
    Peer a(20, true);
    Peer b(21, true);
    RtmfpSession* opening = a.instance->createSession();
    RtmfpBuffer discriminator;
    const Bytes d = b.discriminator();
    discriminator.append(d.data(), d.size());
    ASSERT_TRUE(opening->openTo(discriminator, b.host.local));
    ASSERT_TRUE(pump(a, b, [&] { return opening->state() == RtmfpSession::kOpen; }));
    RtmfpSession* responder = b.instance->sessionForAddress(a.host.local);
    ASSERT_TRUE(responder);
    EXPECT_EQ(opening->farSessionId(), responder->id());
    EXPECT_EQ(responder->farSessionId(), opening->id());
    EXPECT_EQ(a.host.count(kJobRIKeying), 1);

    // The keys agree: each side's Ping, sealed with the session keys,
    // reaches the other's session.
    ASSERT_TRUE(opening->probe());
    ASSERT_TRUE(pump(a, b, [&] { return responder->pingsReceived() == 1; }));
    ASSERT_TRUE(responder->probe());
    ASSERT_TRUE(pump(a, b, [&] { return opening->pingsReceived() == 1; }));

    // On the open session: RIKeying and Cookie Change are ignored (no
    // record is posted), a Forwarded IHello for A is answered with an RHello
    // on every interface of A, to the reply address (B's socket, where no
    // opening holds the tag).
    StartupSession* fromB = b.instance->startupSession();
    const Bytes rikeying = cat({ { 0, 0, 0, 9 }, counted({ 1, 2 }), { 0x58 } });
    const Bytes change = cat({ counted(Bytes(64, 1)), Bytes(64, 2) });
    const Bytes tag(16, 0x33);
    uint8_t entry[RtmfpSocketAddress::kIPv6EncodedBytes];
    const Bytes reply(entry, entry + b.host.local.encode(entry));
    const Bytes forwarded = cat({ counted(a.discriminator()), reply, tag });
    for (const auto& [type, value] : { std::pair { kChunkRIKeying, rikeying }, { kChunkCookieChange, change }, { kChunkForwardedIHello, forwarded } })
        ASSERT_TRUE(fromB->queueResponse(type, value.data(), value.size(), responder, opening->id(), b.slot, a.host.local, false));
    ASSERT_TRUE(pump(a, b, [&] { return b.host.unmatchedRHellos.size() == 1; }));
    EXPECT_EQ(b.host.unmatchedRHellos[0], tag);
    EXPECT_EQ(a.host.count(kJobRIKeying), 1);
    EXPECT_EQ(a.host.count(kJobCookieChange), 0);
    EXPECT_EQ(opening->state(), RtmfpSession::kOpen);
}

TEST_F(RtmfpLoopback, AStaleCookieIsChangedAndTheOpeningGoesOn)
{
    Peer a(40, true);
    Peer b(41, true);
    RtmfpSession* opening = a.instance->createSession();
    RtmfpBuffer discriminator;
    const Bytes d = b.discriminator();
    discriminator.append(d.data(), d.size());
    ASSERT_TRUE(opening->openTo(discriminator, b.host.local));
    // IHello out, RHello back; then B's clock moves two buckets on before
    // the IIKeying arrives with the old cookie.
    a.settle();
    ASSERT_TRUE(b.host.receive(b.instance, b.slot));
    b.settle();
    ASSERT_TRUE(a.host.receive(a.instance, a.slot));
    a.settle();
    EXPECT_EQ(a.host.posted, (std::vector<int> { 1, 2, 0 }));
    const Bytes old = bufferBytes(opening->cookie());
    b.advance(150000);
    ASSERT_TRUE(pump(a, b, [&] { return opening->state() == RtmfpSession::kOpen; }));
    EXPECT_EQ(a.host.count(kJobCookieChange), 1);
    EXPECT_NE(bufferBytes(opening->cookie()), old);
    EXPECT_EQ(b.host.count(kJobResponderKeying), 1) << "only the changed cookie made state";
    EXPECT_TRUE(b.instance->sessionForAddress(a.host.local));
}

TEST_F(RtmfpResponder, ARedirectSendsTheIHelloToEachDestination)
{
    Peer peer(13);
    RtmfpSession* opening = peer.instance->createSession();
    Address server = at(46000);
    RtmfpBuffer discriminator;
    discriminator.append("\x21\x0f", 2);
    ASSERT_TRUE(opening->openTo(discriminator, *server));
    peer.settle();
    ASSERT_EQ(peer.host.sent.size(), 1u);
    uint8_t first[7], second[7];
    Address one = at(46001), two = at(46002);
    one->encode(first);
    two->encode(second);
    const Bytes redirect = cat({ counted(bufferBytes(*opening->tag())), Bytes(first, first + 7), Bytes(second, second + 7) });
    peer.deliver(seal(peer.crypto, startupPlain({ chunk(kChunkRedirect, redirect) }), 0), *server);
    ASSERT_EQ(peer.host.sent.size(), 3u);
    EXPECT_EQ(peer.host.sent[1].to, "127.0.0.1:46001");
    EXPECT_EQ(peer.host.sent[2].to, "127.0.0.1:46002");
    EXPECT_EQ(peer.host.sent[1].bytes.size(), peer.host.sent[0].bytes.size());
    EXPECT_TRUE(peer.host.unmatchedRedirects.empty());
}

TEST_F(RtmfpLoopback, ASimultaneousOpenEndsWithOneSession)
{
    Peer a(30, true);
    Peer b(31, true);
    RtmfpSession* fromA = a.instance->createSession();
    RtmfpSession* fromB = b.instance->createSession();
    RtmfpBuffer toB, toA;
    const Bytes db = b.discriminator(), da = a.discriminator();
    toB.append(db.data(), db.size());
    toA.append(da.data(), da.size());
    fromA->retain();
    fromB->retain();
    ASSERT_TRUE(fromA->openTo(toB, b.host.local));
    ASSERT_TRUE(fromB->openTo(toA, a.host.local));
    const bool aGreater = a.crypto->compareOwnCertificate(&b.crypto->ownCertificate()) > 0;
    Peer& greater = aGreater ? a : b;
    Peer& lesser = aGreater ? b : a;
    RtmfpSession* lesserOpening = aGreater ? fromB : fromA;
    RtmfpSession* greaterOpening = aGreater ? fromA : fromB;
    ASSERT_TRUE(pump(a, b, [&] { return lesserOpening->state() == RtmfpSession::kOpen; }));
    // The greater side accepted the other's IIKeying and closed its own
    // opening; each side has one session, paired with the other.
    EXPECT_EQ(greaterOpening->state(), RtmfpSession::kFailed);
    EXPECT_EQ(greater.instance->sessionCount(), 1);
    EXPECT_EQ(lesser.instance->sessionCount(), 1);
    RtmfpSession* accepted = greater.instance->sessionForAddress(lesser.host.local);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(accepted->isResponder());
    EXPECT_EQ(lesserOpening->farSessionId(), accepted->id());
    fromA->release();
    fromB->release();
}

}
