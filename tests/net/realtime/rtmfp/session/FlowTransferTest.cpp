// Flow data between two instances over UDP on 127.0.0.1, on manual clocks
// that each round moves 1 ms on: straight from socket to socket, and
// through the test peers' relay with seeded loss and reordering, the
// bytes arrive whole and in order (the same SHA-256 digest at both ends);
// partially reliable messages through the lossy relay lose some and
// deliver the rest whole.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/FlowChunks.h"
#include "tests/net/realtime/rtmfp/session/UdpRelay.h"

#include "net/realtime/rtmfp/crypto/RtmfpSha256.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

using RtmfpFlowTransfer = RtmfpHeapTest;

// The bytes of the lossy transfer: 8 MiB, or QX_RTMFP_TRANSFER_MIB MiB
// (the full run of its own test takes 64).
uint64_t lossyTransferBytes()
{
    const char* mib = std::getenv("QX_RTMFP_TRANSFER_MIB");
    const uint64_t n = mib ? std::strtoull(mib, nullptr, 10) : 0;
    return (n ? n : 8) << 20;
}

// Accepts its flow in order and hashes what it is handed; keeps the
// messages' first bytes (their index) when asked.
struct HashingListener : RtmfpFlowListener {
    void onNewRecvFlow(RtmfpRecvFlow* flow) override { flow->accept(1 << 24, nullptr, RtmfpRecvFlow::kInOrder); }
    void onMessage(RtmfpRecvFlow*, RtmfpObject*, const uint8_t* bytes, size_t length, uint64_t, uint32_t) override
    {
        digest->input(bytes, length);
        received += length;
        ++messages;
        if (keep)
            whole.emplace_back(bytes, bytes + length);
    }
    void onRecvFlowEnded(RtmfpRecvFlow*, RtmfpObject*, int how) override { ended = how == 0; }

    RtmfpSha256* digest = new RtmfpSha256;
    uint64_t received = 0;
    size_t messages = 0;
    bool ended = false;
    bool keep = false;
    std::vector<Bytes> whole;
    ~HashingListener() override { digest->release(); }
};

Bytes finish(RtmfpSha256* sha)
{
    Bytes out(kSha256DigestBytes);
    sha->result(out.data());
    return out;
}

// The message of that index: its index in the first four bytes, then
// seeded bytes.
Bytes message(uint32_t index, size_t length, uint32_t seed)
{
    Bytes out(length);
    std::mt19937 random(seed * 7919 + index);
    for (uint8_t& b : out)
        b = uint8_t(random());
    std::memcpy(out.data(), &index, std::min<size_t>(4, length));
    return out;
}

struct Transfer {
    // Before the instances, whose closing tells it.
    HashingListener listener;
    RelayedPeer a;
    RelayedPeer b;
    RtmfpSession* session = nullptr;
    RtmfpSendFlow* flow = nullptr;

    Transfer(uint32_t seed) : a(seed), b(seed + 1) { b.instance->setFlowListener(&listener); }
    ~Transfer() { rtmfpRelease(flow); }
    // Opens A's session to B at 'to' (B itself or the relay's side).
    bool open(const RtmfpSocketAddress& to)
    {
        session = a.instance->createSession();
        if (!session || !openWith(session, b.discriminator(), to) ||
            !pump(
                [&] {
                    const RtmfpSession* far = b.instance->sessionAt(session->farSessionId());
                    return session->state() == RtmfpSession::kOpen && far && far->state() == RtmfpSession::kOpen;
                },
                5000))
            return false;
        flow = new RtmfpSendFlow(a.instance, UINT32_MAX, 1);
        flow->bindSession(session);
        return session->addFlow(flow) && flow->addOption(0, reinterpret_cast<const uint8_t*>("bulk"), 4);
    }
    // Rounds of both sides' arrivals, each moving both clocks 1 ms on.
    template <typename Done>
    bool pump(Done done, int rounds)
    {
        for (int round = 0; round < rounds && !done(); ++round) {
            a.takeArrivals(0);
            b.takeArrivals(1);
            a.advance(1);
            b.advance(1);
        }
        return done();
    }
    // 'total' bytes in messages of 'size', seeded; their digest.
    Bytes writeAll(uint64_t total, size_t size, uint32_t seed)
    {
        auto* sha = new RtmfpSha256;
        for (uint32_t k = 0; uint64_t(k) * size < total; ++k) {
            const Bytes m = message(k, size_t(std::min<uint64_t>(size, total - uint64_t(k) * size)), seed);
            sha->input(m.data(), m.size());
            EXPECT_TRUE(flow->write(m.data(), m.size()));
        }
        flow->close();
        Bytes out = finish(sha);
        sha->release();
        return out;
    }
    bool delivered(uint64_t total) { return listener.ended && listener.received == total && flow->queuedFragments() == 0; }
};

TEST_F(RtmfpFlowTransfer, SocketToSocketTheBytesArriveWholeAndInOrder)
{
    Transfer t(300);
    ASSERT_TRUE(t.a.bound && t.b.bound);
    ASSERT_TRUE(t.open(t.b.host.local));
    constexpr uint64_t kTotal = 8u << 20;
    const Bytes sent = t.writeAll(kTotal, 65536, 1);
    ASSERT_TRUE(t.pump([&] { return t.delivered(kTotal); }, 200000));
    EXPECT_EQ(finish(t.listener.digest), sent);
    EXPECT_EQ(t.listener.messages, size_t(kTotal / 65536));
    EXPECT_EQ(t.session->fragmentsInFlight(), 0);
}

TEST_F(RtmfpFlowTransfer, ThroughLossAndReorderingTheBytesArriveWholeAndInOrder)
{
    Transfer t(310);
    const uint64_t kTotal = lossyTransferBytes();
    Relay relay(t.a.port(), t.b.port(), 236, int(60 + (kTotal >> 20) * 4));
    ASSERT_NE(relay.sideA, 0);
    std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)> toB(loopback(relay.sideA), rtmfpRelease);
    ASSERT_TRUE(t.open(*toB));
    EXPECT_EQ(relay.ask("loss 0.05"), "ok");
    EXPECT_EQ(relay.ask("reorder 0.05"), "ok");
    const Bytes sent = t.writeAll(kTotal, 65536, 2);
    ASSERT_TRUE(t.pump([&] { return t.delivered(kTotal); }, int(kTotal / 64)));
    EXPECT_EQ(finish(t.listener.digest), sent);
    EXPECT_EQ(t.listener.messages, size_t(kTotal / 65536));
    // The relay did drop datagrams: what arrived was sent again.
    const std::string count = relay.ask("count");
    const size_t dropped = count.find("dropped=");
    ASSERT_NE(dropped, std::string::npos);
    EXPECT_GT(std::stoul(count.substr(dropped + 8)), 100u);
}

TEST_F(RtmfpFlowTransfer, PartiallyReliableMessagesLoseSomeAndDeliverTheRestWhole)
{
    Transfer t(320);
    Relay relay(t.a.port(), t.b.port(), 237);
    ASSERT_NE(relay.sideA, 0);
    std::unique_ptr<RtmfpSocketAddress, RtmfpObject* (*)(RtmfpObject*)> toB(loopback(relay.sideA), rtmfpRelease);
    ASSERT_TRUE(t.open(*toB));
    t.listener.keep = true;
    EXPECT_EQ(relay.ask("loss 0.05"), "ok");
    // Messages of three fragments that must be finished in the
    // millisecond of their first sending: one with a lost fragment, which
    // would go again later, is abandoned.
    constexpr uint32_t kMessages = 600;
    constexpr size_t kSize = 3000;
    for (uint32_t k = 0; k < kMessages; ++k) {
        const Bytes m = message(k, kSize, 3);
        ASSERT_TRUE(t.flow->write(m.data(), m.size(), RtmfpMessageLimits::kNoLimit, 0));
    }
    t.flow->close();
    ASSERT_TRUE(t.pump([&] { return t.listener.ended && t.flow->queuedFragments() == 0; }, 400000));
    ASSERT_GT(t.listener.messages, kMessages / 2);
    EXPECT_LT(t.listener.messages, kMessages);
    // What came, came whole, in order, each message once.
    int64_t previous = -1;
    for (const Bytes& m : t.listener.whole) {
        ASSERT_EQ(m.size(), kSize);
        uint32_t index = 0;
        std::memcpy(&index, m.data(), 4);
        EXPECT_GT(int64_t(index), previous);
        previous = index;
        EXPECT_EQ(m, message(index, kSize, 3));
    }
}

}
