// Flows carried by a session between two instances on recorded hosts: the
// sending turns (the window, at most six data packets between
// acknowledgements, round robin), the acknowledgements a receiver sends at
// once or after 200 ms, loss on the third miss and on the retransmission
// timeout, and the receiving side of the walk: new flows and their
// options, Next User Data, Buffer Probes.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/FlowChunks.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Writes a message of 1000 bytes on each writable notice until it has
// written 'wanted'.
struct WritingListener : RtmfpFlowListener {
    bool onWritable(RtmfpSendFlow* flow, RtmfpObject*) override
    {
        const std::string message(1000, char('a' + written % 26));
        if (written < wanted && flow->write(reinterpret_cast<const uint8_t*>(message.data()), message.size()))
            ++written;
        return written < wanted;
    }
    int wanted = 0;
    int written = 0;
};

bool has(const OpenedPacket& p, uint8_t type) { return std::find(p.types.begin(), p.types.end(), type) != p.types.end(); }

bool carriesData(const OpenedPacket& p) { return has(p, 0x10) || has(p, 0x11); }

struct RtmfpSessionFlowsTest : RtmfpHeapTest {
    void SetUp() override
    {
        RtmfpHeapTest::SetUp();
        pair = std::make_unique<PeerPair>();
        near = pair->open();
        far = pair->responder();
        ASSERT_NE(near, nullptr);
        ASSERT_NE(far, nullptr);
        // Held here: a closed session leaves the instance's table.
        near->retain();
        far->retain();
        pair->b.instance->setFlowListener(&listener);
        // Nothing of the opening is left to hand over.
        pair->a.delivered = pair->a.host.sent.size();
        pair->b.delivered = pair->b.host.sent.size();
    }
    void TearDown() override
    {
        for (RtmfpSendFlow* f : flows)
            f->release();
        rtmfpRelease(near);
        rtmfpRelease(far);
        pair.reset();
        RtmfpHeapTest::TearDown();
    }
    // A sending flow of A's session with a metadata option.
    RtmfpSendFlow* openFlow(int priority = 1, bool metadata = true, RtmfpSession* on = nullptr, RtmfpInstance* instance = nullptr)
    {
        auto* flow = new RtmfpSendFlow(instance ? instance : pair->a.instance, 1 << 24, priority);
        flow->bindSession(on ? on : near);
        EXPECT_TRUE((on ? on : near)->addFlow(flow));
        if (metadata) {
            EXPECT_TRUE(flow->addOption(0, reinterpret_cast<const uint8_t*>("meta"), 4));
        }
        flows.push_back(flow);
        return flow;
    }
    // A datagram of either side, opened with the keys of its receiver.
    OpenedPacket opened(const PairPeer& from, const Bytes& bytes) const
    {
        return &from == &pair->a ? openPacket(pair->b.crypto, far->keys(), bytes) : openPacket(pair->a.crypto, near->keys(), bytes);
    }
    // Hands at most 'max' of the side's new datagrams to the other (those
    // 'drop' names are lost); the packets handed over or dropped.
    std::vector<OpenedPacket> deliver(PairPeer& from, size_t max = SIZE_MAX, const std::function<bool(const OpenedPacket&)>& drop = nullptr)
    {
        PairPeer& to = &from == &pair->a ? pair->b : pair->a;
        std::vector<OpenedPacket> out;
        while (from.delivered < from.host.sent.size() && out.size() < max) {
            const Bytes bytes = from.host.sent[from.delivered++].bytes;
            out.push_back(opened(from, bytes));
            if (!drop || !drop(out.back()))
                to.instance->onDatagram(bytes.data(), bytes.size(), *from.address, to.slot);
        }
        return out;
    }
    // Both sides settle and hand over until quiet, then the clocks move
    // 200 ms, until 'done' or a bound of rounds.
    void run(const std::function<bool()>& done, const std::function<void(const PairPeer&, const OpenedPacket&)>& seen = nullptr)
    {
        for (int round = 0; round < 400 && !done(); ++round) {
            pair->a.settle();
            pair->b.settle();
            bool moved = false;
            for (PairPeer* side : { &pair->a, &pair->b })
                for (const OpenedPacket& p : deliver(*side)) {
                    moved = true;
                    if (seen)
                        seen(*side, p);
                }
            if (!moved) {
                pair->a.advance(200);
                pair->b.advance(200);
            }
        }
    }
    static std::string text(size_t n, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::string s(n, '\0');
        for (char& c : s)
            c = char('a' + random() % 26);
        return s;
    }
    static bool write(RtmfpSendFlow* flow, const std::string& s)
    {
        return flow->write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    // A packet from A to B in A's mode, sealed with A's session keys.
    void arriveAtB(std::initializer_list<Bytes> chunks)
    {
        const Bytes datagram = seal(pair->a.crypto, cat({ { 0x01 }, cat(chunks) }), far->id(), near->keys());
        pair->b.instance->onDatagram(datagram.data(), datagram.size(), *pair->a.address, pair->b.slot);
    }

    std::unique_ptr<PeerPair> pair;
    RtmfpSession* near = nullptr;
    RtmfpSession* far = nullptr;
    // The listeners outlive the instances, whose closing tells them.
    AcceptingListener listener;
    AcceptingListener returnListener;
    SendNoticeListener exceptions;
    WritingListener writer;
    std::vector<RtmfpSendFlow*> flows;
};

TEST_F(RtmfpSessionFlowsTest, MessagesArriveWholeAndInOrderWithinTheWindowAndTheBurstLimit)
{
    RtmfpSendFlow* flow = openFlow();
    std::vector<std::string> messages;
    std::mt19937 random(7);
    for (int k = 0; k < 60; ++k) {
        messages.push_back(text(1 + random() % 6000, uint32_t(k)));
        ASSERT_TRUE(write(flow, messages.back()));
    }
    flow->close();
    int burst = 0;
    int longestBurst = 0;
    size_t largestPacket = 0;
    run([&] { return !listener.ended.empty() && flow->queuedFragments() == 0; },
        [&](const PairPeer& from, const OpenedPacket& p) {
            if (&from == &pair->a && carriesData(p)) {
                longestBurst = std::max(longestBurst, ++burst);
                size_t bytes = 0;
                for (const Bytes& v : p.values)
                    bytes += 3 + v.size();
                largestPacket = std::max(largestPacket, bytes);
            } else if (&from == &pair->b && has(p, 0x51)) {
                burst = 0;
            }
        });
    ASSERT_EQ(listener.messages.size(), messages.size());
    for (size_t k = 0; k < messages.size(); ++k)
        EXPECT_EQ(listener.messages[k].bytes, messages[k]) << k;
    EXPECT_EQ(listener.ended, std::vector<int> { 0 });
    EXPECT_LE(longestBurst, 6);
    EXPECT_GT(longestBurst, 1);
    EXPECT_LE(largestPacket, RtmfpSession::kPacketBudget);
    EXPECT_EQ(near->fragmentsInFlight(), 0);
    EXPECT_EQ(near->bytesInFlight(), 0u);
    // Slow start grew the window from its first 3072 bytes.
    EXPECT_GT(near->window().cwnd, RtmfpCongestionWindow::kInitial);
}

TEST_F(RtmfpSessionFlowsTest, EverySecondDataPacketIsAcknowledgedAtOnceTheOthersAfter200Ms)
{
    RtmfpSendFlow* flow = openFlow();
    ASSERT_TRUE(write(flow, "first"));
    run([&] { return listener.messages.size() == 1 && near->fragmentsInFlight() == 0; });
    ASSERT_EQ(listener.messages.size(), 1u);

    // One data packet: the acknowledgement waits for the timer.
    ASSERT_TRUE(write(flow, "one"));
    pair->a.settle();
    ASSERT_EQ(deliver(pair->a).size(), 1u);
    pair->b.settle();
    EXPECT_TRUE(deliver(pair->b).empty());
    pair->b.advance(190);
    EXPECT_TRUE(deliver(pair->b).empty());
    pair->b.advance(20);
    std::vector<OpenedPacket> acks = deliver(pair->b);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(has(acks[0], 0x51));
    pair->a.settle();
    EXPECT_EQ(near->fragmentsInFlight(), 0);

    // Two data packets (two fragments that do not share one): the second
    // is acknowledged at once.
    ASSERT_TRUE(write(flow, text(1000, 1)));
    ASSERT_TRUE(write(flow, text(1000, 2)));
    pair->a.settle();
    ASSERT_EQ(deliver(pair->a, 1).size(), 1u);
    pair->b.settle();
    EXPECT_TRUE(deliver(pair->b).empty());
    ASSERT_EQ(deliver(pair->a, 1).size(), 1u);
    pair->b.settle();
    acks = deliver(pair->b);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_TRUE(has(acks[0], 0x51));
    pair->a.settle();
    EXPECT_EQ(near->fragmentsInFlight(), 0);
    EXPECT_EQ(listener.messages.size(), 4u);
}

TEST_F(RtmfpSessionFlowsTest, AFragmentIsLostOnItsThirdMissAndSentAgainBeforeAnyTimeout)
{
    RtmfpSendFlow* flow = openFlow();
    ASSERT_TRUE(write(flow, "hello"));
    run([&] { return near->fragmentsInFlight() == 0 && listener.messages.size() == 1; });
    const uint32_t ssthresh = near->window().ssthresh;
    const int32_t clock = pair->a.host.clock;

    std::vector<std::string> messages;
    for (int k = 0; k < 8; ++k) {
        messages.push_back(text(1000, uint32_t(10 + k)));
        ASSERT_TRUE(write(flow, messages.back()));
    }
    // The first data packet is lost; the others go one at a time, each
    // acknowledgement back before the next.
    bool dropped = false;
    int sends = 0;
    for (int step = 0; step < 100 && listener.messages.size() < 9; ++step) {
        pair->a.settle();
        deliver(pair->a, 1, [&](const OpenedPacket& p) {
            sends += carriesData(p);
            if (dropped || !carriesData(p))
                return false;
            dropped = true;
            return true;
        });
        pair->b.settle();
        deliver(pair->b);
    }
    ASSERT_EQ(listener.messages.size(), 9u);
    for (size_t k = 0; k < messages.size(); ++k)
        EXPECT_EQ(listener.messages[k + 1].bytes, messages[k]);
    // Nine data packets: eight messages and the one sent again, with the
    // clock standing still (no retransmission timeout).
    EXPECT_EQ(sends, 9);
    EXPECT_EQ(pair->a.host.clock, clock);
    // The loss set the slow-start threshold.
    EXPECT_NE(near->window().ssthresh, ssthresh);
}

TEST_F(RtmfpSessionFlowsTest, TheRetransmissionTimeoutSendsEverythingInFlightAgain)
{
    RtmfpSendFlow* flow = openFlow();
    ASSERT_TRUE(write(flow, text(2000, 3)));
    pair->a.settle();
    const std::vector<OpenedPacket> lost = deliver(pair->a, SIZE_MAX, [](const OpenedPacket&) { return true; });
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(near->fragmentsInFlight(), 2);
    const uint32_t erto = near->rtt().erto;
    pair->a.advance(int32_t(erto) - 10);
    EXPECT_TRUE(deliver(pair->a).empty());
    pair->a.advance(20);
    // After the timeout: a window of 1024 bytes with packets in flight, a
    // longer timeout, and the first fragment sent again.
    EXPECT_EQ(near->window().cwnd, 1024u);
    EXPECT_GT(near->rtt().erto, erto);
    run([&] { return listener.messages.size() == 1 && near->fragmentsInFlight() == 0; });
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].bytes, text(2000, 3));
    EXPECT_EQ(listener.messages[0].fragments, 2u);

    // With everything acknowledged no timer is left to time the window
    // out: a long silence sends nothing and keeps the window.
    const uint32_t window = near->window().cwnd;
    const uint32_t timeout = near->rtt().erto;
    pair->a.advance(30000);
    EXPECT_TRUE(deliver(pair->a).empty());
    EXPECT_EQ(near->window().cwnd, window);
    EXPECT_EQ(near->rtt().erto, timeout);
}

TEST_F(RtmfpSessionFlowsTest, FlowsOfOnePriorityTakeTurnsAndHigherPrioritiesGoFirst)
{
    RtmfpSendFlow* low = openFlow(1);
    RtmfpSendFlow* first = openFlow(2);
    RtmfpSendFlow* second = openFlow(2);
    for (RtmfpSendFlow* f : { low, first, second })
        for (int k = 0; k < 2; ++k)
            ASSERT_TRUE(write(f, text(1100, uint32_t(k))));
    pair->a.settle();
    // The window of 3072 bytes lets three packets go: both flows of
    // priority 2 in turn, then the first again; the low one waits.
    std::vector<uint64_t> order;
    for (const OpenedPacket& p : deliver(pair->a, SIZE_MAX, [](const OpenedPacket&) { return true; })) {
        ASSERT_TRUE(has(p, 0x10));
        const size_t at = size_t(std::find(p.types.begin(), p.types.end(), 0x10) - p.types.begin());
        uint64_t id = 0;
        vluDecode(p.values[at].data() + 1, &id, p.values[at].data() + p.values[at].size());
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<uint64_t> { first->flowId(), second->flowId(), first->flowId() }));
    EXPECT_EQ(low->bytesInFlight(), 0u);
}

TEST_F(RtmfpSessionFlowsTest, ANewFlowsOptionsChooseItsListenerOrRejectIt)
{
    RtmfpSendFlow* back = openFlow(1, true, far, pair->b.instance);
    back->setListener(&returnListener);
    struct Case {
        const char* name;
        bool metadata;
        std::vector<std::pair<uint64_t, Bytes>> options;
        bool returnToBack;
        bool rejected;
        bool toReturnListener;
    };
    const std::vector<Case> cases = {
        { "metadata", true, {}, false, false, false },
        { "no metadata", false, {}, false, true, false },
        { "an unknown mandatory option", true, { { 5, { 1 } } }, false, true, false },
        { "an unknown optional option", true, { { 9000, { 1 } } }, false, false, false },
        { "a return flow", true, {}, true, false, true },
        { "a return flow that does not exist", true, { { 0x0a, vlu(999) } }, false, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtmfpSendFlow* flow = openFlow(1, c.metadata);
        for (const auto& [type, value] : c.options)
            ASSERT_TRUE(flow->addOption(type, value.data(), value.size()));
        if (c.returnToBack) {
            ASSERT_TRUE(flow->associateReturn(back->flowId()));
        }
        const size_t heard = listener.messages.size();
        const size_t heardBack = returnListener.messages.size();
        ASSERT_TRUE(write(flow, c.name));
        bool reported = false;
        run([&] { return flow->queuedFragments() == 0; },
            [&](const PairPeer& from, const OpenedPacket& p) { reported |= &from == &pair->b && has(p, 0x5e); });
        EXPECT_EQ(reported, c.rejected);
        EXPECT_EQ(flow->isOpen(), !c.rejected);
        EXPECT_EQ(returnListener.messages.size() - heardBack, c.toReturnListener ? 1u : 0u);
        EXPECT_EQ(listener.messages.size() - heard, c.rejected || c.toReturnListener ? 0u : 1u);
    }
    EXPECT_EQ(far->receivingFlowCount(), int32_t(cases.size()));
}

TEST_F(RtmfpSessionFlowsTest, NextUserDataFollowsOnlyAnAcceptedUserDataChunk)
{
    const Bytes options = cat({ vlu(5), vlu(0), { 'm', 'e', 't', 'a' }, vlu(0) });
    // A stray Next User Data ends the packet: the Ping behind it is not
    // answered and no flow is made.
    arriveAtB({ chunk(0x11, { 0x00, 'x' }), chunk(0x01, { 7 }) });
    pair->b.settle();
    EXPECT_TRUE(deliver(pair->b).empty());
    EXPECT_EQ(far->receivingFlowCount(), 0);

    // A new flow's first chunk, then the next fragment in a 0x11 chunk:
    // one message of two fragments, acknowledged at once (a new flow).
    arriveAtB({ chunk(0x10, cat({ { 0x90 }, vlu(4), vlu(1), vlu(1), options, { 'a', 'b' } })), chunk(0x11, { 0x20, 'c' }) });
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0].bytes, "abc");
    EXPECT_EQ(listener.messages[0].fragments, 2u);
    RtmfpRecvFlow* flow = far->receivingFlow(4);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->cumulative(), 2u);
    pair->b.settle();
    std::vector<OpenedPacket> sent = deliver(pair->b);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(has(sent[0], 0x51));

    // A Buffer Probe is answered by the flow's acknowledgement at once; a
    // probe for a flow that does not exist is passed over.
    arriveAtB({ chunk(0x18, vlu(4)) });
    pair->b.settle();
    sent = deliver(pair->b);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(has(sent[0], 0x51));
    arriveAtB({ chunk(0x18, vlu(40)), chunk(0x01, { 7 }) });
    pair->b.settle();
    sent = deliver(pair->b);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(has(sent[0], 0x41));
    EXPECT_FALSE(has(sent[0], 0x51));
}

TEST_F(RtmfpSessionFlowsTest, AcknowledgementsBeforeAStrayNextUserDataStillCount)
{
    RtmfpSendFlow* flow = openFlow();
    ASSERT_TRUE(write(flow, "x"));
    pair->a.settle();
    ASSERT_EQ(near->fragmentsInFlight(), 1);
    ASSERT_EQ(near->burstCount(), 1u);
    // From B, in its mode and under its keys: an acknowledgement of the
    // fragment, a Next User Data with no User Data before it, a Ping.
    const Bytes datagram = seal(pair->b.crypto,
                                cat({ { 0x02 }, chunk(0x51, cat({ vlu(flow->flowId()), vlu(64), vlu(1) })), chunk(0x11, { 0x00, 'z' }),
                                      chunk(0x01, { 7 }) }),
                                near->id(), far->keys());
    pair->a.instance->onDatagram(datagram.data(), datagram.size(), *pair->b.address, pair->a.slot);
    EXPECT_EQ(near->fragmentsInFlight(), 0);
    EXPECT_EQ(near->burstCount(), 0u);
    EXPECT_EQ(flow->queuedFragments(), 0);
    EXPECT_EQ(near->pingsReceived(), 0u);
    EXPECT_EQ(near->receivingFlowCount(), 0);
}

TEST_F(RtmfpSessionFlowsTest, APeerOpensAtMostSoManyReceivingFlows)
{
    const Bytes options = cat({ vlu(5), vlu(0), { 'm', 'e', 't', 'a' }, vlu(0) });
    for (uint32_t id = 1; id <= uint32_t(RtmfpSession::kMaxReceivingFlows); ++id)
        arriveAtB({ chunk(0x10, cat({ { 0x80 }, vlu(id), vlu(1), vlu(1), options, { 'x' } })) });
    ASSERT_EQ(far->receivingFlowCount(), RtmfpSession::kMaxReceivingFlows);
    // One more is passed over, and the packet goes on: its Ping is
    // answered.
    arriveAtB({ chunk(0x10, cat({ { 0x80 }, vlu(99999), vlu(1), vlu(1), options, { 'x' } })), chunk(0x01, { 7 }) });
    EXPECT_EQ(far->receivingFlowCount(), RtmfpSession::kMaxReceivingFlows);
    EXPECT_EQ(far->receivingFlow(99999), nullptr);
    EXPECT_EQ(far->pingsReceived(), 1u);
    EXPECT_EQ(listener.messages.size(), size_t(RtmfpSession::kMaxReceivingFlows));
}

TEST_F(RtmfpSessionFlowsTest, AMovedOrClosedSessionTellsItsFlows)
{
    RtmfpSendFlow* flow = openFlow();
    flow->setListener(&exceptions);
    ASSERT_TRUE(write(flow, "before"));
    run([&] { return listener.messages.size() == 1 && near->fragmentsInFlight() == 0; });
    ASSERT_EQ(far->receivingFlowCount(), 1);
    near->notifyAddressChange();
    far->notifyAddressChange();
    EXPECT_EQ(exceptions.moves, 1);
    EXPECT_EQ(listener.moves, 1);

    ASSERT_TRUE(write(flow, text(3000, 4)));
    pair->a.settle();
    EXPECT_GT(near->fragmentsInFlight(), 0);
    near->close(RtmfpSession::kCloseLocal);
    EXPECT_EQ(near->fragmentsInFlight(), 0);
    EXPECT_EQ(near->bytesInFlight(), 0u);
    EXPECT_FALSE(flow->isOpen());
    EXPECT_EQ(flow->queuedFragments(), 0);
    EXPECT_EQ(exceptions.reasons, std::vector<uint32_t> { 0 });
    // The far end hears the Close Request; its receiving flow is closed.
    run([&] { return far->state() != RtmfpSession::kOpen; });
    EXPECT_EQ(far->receivingFlowCount(), 0);
    EXPECT_EQ(listener.ended, std::vector<int> { 1 });
}

}

namespace {

TEST_F(RtmfpSessionFlowsTest, AClosedWindowIsProbedUntilTheReceiverFreesItsBuffer)
{
    // The receiver holds what it gets in a buffer of 2 KB: 3000 bytes
    // close its window.
    listener.mode = RtmfpRecvFlow::kHold;
    listener.capacity = 2048;
    RtmfpSendFlow* flow = openFlow();
    ASSERT_TRUE(write(flow, text(3000, 5)));
    run([&] { return flow->queuedFragments() == 0; });
    ASSERT_EQ(flow->peerWindow(), 0u);
    ASSERT_EQ(listener.offered.size(), 1u);

    ASSERT_TRUE(write(flow, "more"));
    std::vector<int32_t> probes;
    for (int step = 0; step < 6000 && probes.size() < 4; ++step) {
        pair->a.advance(1);
        pair->b.advance(1);
        for (const OpenedPacket& p : deliver(pair->a)) {
            EXPECT_FALSE(carriesData(p));
            if (has(p, 0x18))
                probes.push_back(pair->a.host.clock);
        }
        deliver(pair->b);
    }
    ASSERT_EQ(probes.size(), 4u);
    EXPECT_EQ(probes[1] - probes[0], 1000);
    EXPECT_EQ(probes[2] - probes[1], 1414);
    EXPECT_EQ(probes[3] - probes[2], 1999);
    EXPECT_TRUE(flow->probing());

    // The receiver lets its messages go (event 12) and advertises the
    // freed space: the probes stop and the message goes.
    ASSERT_TRUE(listener.offered[0]->setDeliveryMode(RtmfpRecvFlow::kInOrder));
    EXPECT_TRUE(listener.messages.empty());
    run([&] { return listener.messages.size() == 2; });
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[1].bytes, "more");
    EXPECT_FALSE(flow->probing());
    EXPECT_GT(flow->peerWindow(), 0u);
}

TEST_F(RtmfpSessionFlowsTest, ARejectedFlowIsReportedEveryTwoTimeoutsUntilTheSenderEndsIt)
{
    RtmfpSendFlow* flow = openFlow();
    flow->setListener(&exceptions);
    ASSERT_TRUE(write(flow, "taken"));
    run([&] { return listener.messages.size() == 1 && near->fragmentsInFlight() == 0; });
    ASSERT_EQ(listener.offered.size(), 1u);
    RtmfpRecvFlow* received = listener.offered[0];
    received->close();
    EXPECT_EQ(listener.ended, std::vector<int> { 1 });
    EXPECT_TRUE(received->reporting());

    // While the sender hears nothing the reports go on, each 2 × the
    // timeout after the one before (each report arms the retransmission
    // timer, which backs the timeout off in the silence).
    std::vector<int32_t> reports;
    std::vector<uint32_t> timeouts;
    for (int step = 0; step < 30000 && reports.size() < 3; ++step) {
        pair->b.advance(1);
        for (const OpenedPacket& p : deliver(pair->b, SIZE_MAX, [](const OpenedPacket&) { return true; }))
            if (has(p, 0x5e)) {
                reports.push_back(pair->b.host.clock);
                timeouts.push_back(far->rtt().erto);
            }
    }
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1] - reports[0], int32_t(2 * timeouts[0]));
    EXPECT_EQ(reports[2] - reports[1], int32_t(2 * timeouts[1]));
    EXPECT_GT(timeouts[1], timeouts[0]);

    // Heard, the sender closes the flow; its final fragment completes the
    // receiving flow and the reports stop.
    run([&] { return !exceptions.reasons.empty() && received->complete() && flow->queuedFragments() == 0; });
    EXPECT_EQ(exceptions.reasons, std::vector<uint32_t> { 0 });
    EXPECT_FALSE(flow->isOpen());
    EXPECT_TRUE(received->complete());
    EXPECT_FALSE(received->reporting());
}

TEST_F(RtmfpSessionFlowsTest, FinishedFlowsLingerThenTheSessionForgetsThem)
{
    RtmfpSendFlow* flow = openFlow();
    const uint32_t id = flow->flowId();
    ASSERT_TRUE(write(flow, "last"));
    flow->close();
    run([&] { return listener.ended.size() == 1 && flow->queuedFragments() == 0; });
    ASSERT_EQ(listener.offered.size(), 1u);
    const uint64_t received = listener.offered[0]->flowId();
    EXPECT_TRUE(flow->lingering());
    EXPECT_TRUE(listener.offered[0]->lingering());
    const int32_t holders = far->holders();
    // The receiving flow goes after 120 s, the sending one after 130 s.
    pair->a.advance(119000);
    pair->b.advance(119000);
    EXPECT_EQ(far->receivingFlow(received), listener.offered[0]);
    pair->a.advance(2000);
    pair->b.advance(2000);
    EXPECT_EQ(far->receivingFlow(received), nullptr);
    EXPECT_EQ(far->holders(), holders - 1);
    EXPECT_EQ(near->sendingFlow(id), flow);
    pair->a.advance(10000);
    EXPECT_EQ(near->sendingFlow(id), nullptr);
}

TEST_F(RtmfpSessionFlowsTest, WritableNoticesComeWhileTheBufferHasRoom)
{
    auto* flow = new RtmfpSendFlow(pair->a.instance, 3000, 1);
    flows.push_back(flow);
    flow->bindSession(near);
    ASSERT_TRUE(near->addFlow(flow));
    ASSERT_TRUE(flow->addOption(0, reinterpret_cast<const uint8_t*>("meta"), 4));
    flow->setListener(&writer);
    writer.wanted = 12;
    flow->notifyWritable();
    EXPECT_TRUE(flow->writableNoticePosted());
    pair->a.host.drain(pair->a.instance);
    // One notice fills the buffer's 3000 bytes and no more.
    EXPECT_EQ(writer.written, 3);
    EXPECT_FALSE(flow->writableNoticePosted());
    // Acknowledgements free the buffer and bring notices until the
    // listener wants no more.
    run([&] { return listener.messages.size() == 12; });
    EXPECT_EQ(writer.written, 12);
    EXPECT_EQ(listener.messages.size(), 12u);
    EXPECT_GT(pair->a.host.count(kJobFlowWritable), 3);
}

TEST_F(RtmfpSessionFlowsTest, AFlowSetsItsSessionsTimeoutAndKeepalive)
{
    RtmfpSendFlow* flow = openFlow();
    flow->setSessionTimeout(45000);
    EXPECT_EQ(near->timeout(), 45000);
    // A keepalive of 5 s applies at once: 5 s after the last receive, a
    // Ping.
    flow->setSessionKeepalive(5000);
    pair->a.advance(4000);
    EXPECT_TRUE(deliver(pair->a).empty());
    pair->a.advance(2000);
    const std::vector<OpenedPacket> sent = deliver(pair->a);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(has(sent[0], 0x01));
}

}
