// The handshake: C0 and C1 as this side writes them, C2 made from S1 and the
// time S1 took, the round trip and bandwidth taken from S2, and the peer's
// version deciding whether the connection goes on.

#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpEngineEvents.h"
#include "net/realtime/rtmp/RtmpHandshake.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "tests/net/realtime/rtmp/RtmpTestBytes.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

namespace {

using namespace rtmptest;
using qnet::RtmpEvent;
using qnet::RtmpProtocolEngine;
using qnet::RtmpReaderState;
using qnet::rtmp::kHandshakeBlock;

constexpr uint64_t kMs = 1000000;

TEST(RtmpHandshake, C1CarriesTheWrappedClockAndTheByteSequenceAtEvenOffsets)
{
    // 2^32 + 0x12345678 ms: the engine's clock wraps to 0x12345678.
    base::ManualClock clock(((uint64_t(1) << 32) + 0x12345678) * kMs);
    CollectingOutput output;
    RtmpProtocolEngine engine(clock, output);
    bool progress = false;
    EXPECT_EQ(engine.writeChunks(progress), nullptr);
    EXPECT_TRUE(progress);
    ASSERT_EQ(output.writes.size(), 2u);
    EXPECT_EQ(output.writes[0], Bytes { 3 });
    const Bytes& c1 = output.writes[1];
    ASSERT_EQ(c1.size(), kHandshakeBlock);
    EXPECT_EQ(Bytes(c1.begin(), c1.begin() + 11), (Bytes { 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0xD9, 0, 0x2E }));
    uint8_t x = 0x78;
    for (uint32_t at = 8; at < kHandshakeBlock; ++at) {
        if (at % 2) {
            ASSERT_EQ(c1[at], 0) << at;
        } else {
            x = uint8_t(117 * x + 1);
            ASSERT_EQ(c1[at], x) << at;
        }
    }
    EXPECT_EQ(engine.bytesSent(), 1 + kHandshakeBlock);
    EXPECT_EQ(engine.handshakePhase(), 2);
    // Nothing more until S1 has made C2.
    output.clear();
    EXPECT_EQ(engine.writeChunks(progress), nullptr);
    EXPECT_FALSE(progress);
    EXPECT_TRUE(output.all.empty());
}

TEST(RtmpHandshake, AShortWriteOfC0OrC1IsNotRetried)
{
    // With room for one byte a call, C0 goes and C1 is cut after one byte.
    for (const size_t room : { size_t(0), size_t(1), size_t(1536) }) {
        base::ManualClock clock;
        CollectingOutput output;
        output.room = room;
        RtmpProtocolEngine engine(clock, output);
        bool progress = false;
        engine.writeChunks(progress);
        const uint32_t sent = engine.bytesSent();
        EXPECT_EQ(sent, room == 0 ? 0u : room == 1 ? 2u : 1u + 1536) << room;
        EXPECT_EQ(engine.handshakePhase(), 2) << room;
        engine.writeChunks(progress);
        EXPECT_FALSE(progress) << room;
        EXPECT_EQ(engine.bytesSent(), sent) << room;
    }
    // Once C1 went whole, asking again writes nothing more.
    base::ManualClock clock;
    CollectingOutput output;
    RtmpProtocolEngine engine(clock, output);
    EXPECT_TRUE(engine.sendHandshake(3));
    EXPECT_TRUE(engine.sendHandshake(3));
    EXPECT_EQ(output.all.size(), 1u + 1536);
}

TEST(RtmpHandshake, S2GivesTheRoundTripAndTheBandwidthEstimate)
{
    struct Case {
        uint32_t t1, t2, now;
        uint32_t roundTrip, bandwidth;
    };
    const Case cases[] = {
        // t2 = 0: 128,000,000 plus a quarter of the round trip per 1000.
        { 1000, 0, 1100, 100, 128000000 + 25 * 128000 },
        // One block in 2,000,000 ms truncates to 0: clamped to 1000.
        { 0, 2000000, 2000040, 40, 1000 },
        { 100, 12, 212, 100, 128000 + 25 * 128 },
        // The clock wrapped between S1 and S2.
        { 0xFFFFFFF0, 0, 0x10, 32, 128000000 + 8 * 128000 },
    };
    for (const Case& c : cases) {
        uint8_t s2[kHandshakeBlock] {};
        qnet::rtmp::storeBig32(s2, c.t1);
        qnet::rtmp::storeBig32(s2 + 4, c.t2);
        const qnet::rtmp::LinkFigures figures = qnet::rtmp::estimateLink(s2, c.now);
        EXPECT_EQ(figures.roundTripTime, c.roundTrip) << c.t2;
        EXPECT_EQ(figures.bandwidthEstimate, c.bandwidth) << c.t2;
    }
}

TEST(RtmpHandshake, ThePeersVersionDecides)
{
    struct Case {
        uint8_t version;
        bool stopped;
        std::vector<RtmpEvent> events;
    };
    const Case cases[] = {
        { 3, false, { RtmpEvent::Version } },
        { 6, true, {} },
        { 1, true, { RtmpEvent::Version, RtmpEvent::OldVersion } },
        // Read as a signed byte: below 3.
        { 0x90, true, { RtmpEvent::Version, RtmpEvent::OldVersion } },
    };
    for (const Case& c : cases) {
        base::ManualClock clock;
        PieceInput input({ c.version });
        RecordingEvents events;
        RtmpReaderState reader(clock, input, events);
        EXPECT_TRUE(readAll(reader).empty());
        EXPECT_EQ(reader.stopped(), c.stopped) << int(c.version);
        EXPECT_EQ(events.events, c.events) << int(c.version);
        EXPECT_EQ(reader.acknowledgementsEnabled(), c.version == 3 || c.version == 6) << int(c.version);
    }
}

TEST(RtmpHandshake, C2IsS1WithTheTimeItTookAcrossAllItsPieces)
{
    base::ManualClock clock(5000 * kMs);
    CollectingOutput output;
    RtmpProtocolEngine engine(clock, output);
    qnet::RtmpEngineEvents events(engine);
    PieceInput input({ 3 });
    RtmpReaderState reader(clock, input, events);
    bool progress = false;
    engine.writeChunks(progress);   // C0 and C1
    output.clear();

    Bytes s1(kHandshakeBlock);
    for (uint32_t i = 0; i < kHandshakeBlock; ++i)
        s1[i] = uint8_t(i * 7 + 1);
    // The first attempt finds nothing of S1: the time counts from there.
    EXPECT_TRUE(readAll(reader).empty());
    clock.advanceMillis(30);
    input.add(Bytes(s1.begin(), s1.begin() + 500));
    EXPECT_TRUE(readAll(reader).empty());
    clock.advanceMillis(20);
    engine.writeChunks(progress);
    EXPECT_TRUE(output.all.empty()) << "C2 before S1 is whole";
    input.add(Bytes(s1.begin() + 500, s1.end()));
    EXPECT_TRUE(readAll(reader).empty());

    engine.writeChunks(progress);
    Bytes expected = s1;
    qnet::rtmp::storeBig32(expected.data() + 4, 50);
    EXPECT_EQ(output.all, expected);
    EXPECT_EQ(engine.handshakePhase(), 3);

    // S2 completes the reading half's handshake and gives the figures.
    Bytes s2(kHandshakeBlock, 0);
    qnet::rtmp::storeBig32(s2.data(), 5000);
    qnet::rtmp::storeBig32(s2.data() + 4, 10);
    clock.advanceMillis(100);
    input.add(s2);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_TRUE(reader.handshakeDone());
    EXPECT_FALSE(reader.stopped());
    EXPECT_EQ(engine.linkFigures().roundTripTime, 5150u - 5000 - 10);
    EXPECT_EQ(reader.bytesReceived(), 1 + 2 * kHandshakeBlock);
}

} // namespace
