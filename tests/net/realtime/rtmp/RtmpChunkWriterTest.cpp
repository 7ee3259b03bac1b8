// The writing half once the handshake is done: the smallest header each
// message allows, chunk sizes, the fair pick between sources, records that
// come and go, and the window the peer's acknowledgements and bandwidth
// messages allow.

#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "tests/net/realtime/rtmp/RtmpTestBytes.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

namespace {

using namespace rtmptest;
using qnet::RtmpChunkStream;
using qnet::RtmpEvent;
using qnet::RtmpProtocolEngine;

class RtmpChunkWriter : public testing::Test {
protected:
    RtmpChunkWriter()
        : owned(std::make_unique<RtmpProtocolEngine>(clock, output))
        , engine(*owned)
    {
        bool progress = false;
        engine.writeChunks(progress);
        const uint8_t s1[1536] {};
        engine.makeC2(s1, 0);
        engine.writeChunks(progress);
        EXPECT_EQ(engine.handshakePhase(), 3);
        output.clear();
    }

    // Writer passes until one makes no progress (at most 'bound'); the
    // messages they completed.
    std::vector<std::unique_ptr<KmxTag>> pump(int bound = 1000000)
    {
        std::vector<std::unique_ptr<KmxTag>> done;
        for (int i = 0; i < bound; ++i) {
            bool progress = false;
            if (KmxTag* message = engine.writeChunks(progress))
                done.emplace_back(message);
            if (!progress)
                break;
        }
        return done;
    }

    RtmpChunkStream* add(ListSource& source, uint32_t weight = 1)
    {
        auto* stream = new RtmpChunkStream(&source);
        EXPECT_TRUE(engine.addChunkStream(stream, weight, 0));
        return stream;
    }

    // An endless source of 4 KiB messages, written until the gate holds;
    // the bytes sent then.
    uint32_t sendUntilThePeerMustAcknowledge(ListSource& source)
    {
        source.endless = true;
        source.endlessSize = 4096;
        add(source);
        pump();
        return engine.bytesSent();
    }

    void acknowledge(uint32_t sequence)
    {
        std::unique_ptr<KmxTag> message(makeMessage(3, 4, 0, 0));
        qnet::rtmp::storeBig32(message->data(), sequence);
        EXPECT_TRUE(engine.handleEvent(RtmpEvent::Acknowledgement, { .message = message.get() }));
    }

    // What a reader makes of everything written so far.
    std::vector<std::unique_ptr<KmxTag>> readBack()
    {
        PieceInput input(peerHandshake());
        input.add(output.all);
        RecordingEvents events;
        qnet::RtmpReaderState reader(clock, input, events);
        auto messages = readAll(reader);
        EXPECT_FALSE(reader.stopped());
        return messages;
    }

    base::ManualClock clock;
    CollectingOutput output;
    // Held apart: a lock's destructor may throw, a fixture's may not.
    std::unique_ptr<RtmpProtocolEngine> owned;
    RtmpProtocolEngine& engine;
};

TEST_F(RtmpChunkWriter, EachMessageGoesWithTheSmallestHeaderItsStreamAllows)
{
    struct Message {
        uint32_t timestamp, streamId, size;
    };
    struct Case {
        std::vector<Message> messages;
        std::vector<int> formats;
    };
    const Case cases[] = {
        { { { 100, 1, 10 }, { 140, 1, 10 }, { 180, 1, 10 }, { 220, 1, 10 } }, { 0, 2, 3, 3 } },
        // A first timestamp of 0 leaves nothing to build on.
        { { { 0, 1, 10 }, { 40, 1, 10 }, { 80, 1, 10 } }, { 0, 0, 3 } },
        // Back in time, another stream id: all anew. Another length: format 1.
        { { { 100, 1, 10 }, { 50, 1, 10 }, { 60, 2, 10 }, { 70, 2, 11 }, { 80, 2, 11 } }, { 0, 0, 0, 1, 3 } },
    };
    for (const Case& c : cases) {
        ListSource source;
        for (const Message& m : c.messages)
            source.messages.push_back(makeMessage(9, m.size, m.timestamp, m.streamId));
        RtmpChunkStream* stream = add(source);
        output.clear();
        EXPECT_EQ(pump().size(), c.messages.size());
        std::vector<int> formats;
        // A header write, then a payload write, chunk after chunk.
        for (size_t i = 0; i < output.writes.size(); i += 2)
            formats.push_back(output.writes[i][0] >> 6);
        EXPECT_EQ(formats, c.formats);
        const auto back = readBack();
        ASSERT_EQ(back.size(), c.messages.size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i]->timestamp(), c.messages[i].timestamp) << i;
            EXPECT_EQ(back[i]->streamId(), c.messages[i].streamId) << i;
        }
        engine.closeChunkStream(stream);
        pump();
    }
}

TEST_F(RtmpChunkWriter, HeadersAreByteExact)
{
    ListSource source;
    for (uint32_t t : { 100u, 140u, 180u })
        source.messages.push_back(makeMessage(9, 10, t, 1));
    source.messages.push_back(makeMessage(9, 1, 0x2000000, 1));
    add(source);
    pump();
    ASSERT_EQ(output.writes.size(), 8u);
    EXPECT_EQ(output.writes[0], (Bytes { 0x03, 0, 0, 100, 0, 0, 10, 9, 1, 0, 0, 0 }));
    EXPECT_EQ(output.writes[2], (Bytes { 0x83, 0, 0, 40 }));
    EXPECT_EQ(output.writes[4], (Bytes { 0xC3 }));
    // A delta past 24 bits goes in the extended timestamp.
    EXPECT_EQ(output.writes[6], (Bytes { 0x43, 0xFF, 0xFF, 0xFF, 0, 0, 1, 9, 0x01, 0xFF, 0xFF, 0x4C }));
}

TEST_F(RtmpChunkWriter, AudioOfMoreThanOneChunkRaisesTheChunkSize)
{
    ListSource source;
    source.messages.push_back(makeMessage(KmxTag::kAudio, 2000, 0, 1));
    add(source);
    EXPECT_EQ(pump().size(), 1u);
    std::vector<size_t> sizes;
    for (const Bytes& write : output.writes)
        sizes.push_back(write.size());
    // Header and 128 bytes; the Set Chunk Size on chunk stream 2; then 1024
    // and the rest under one-byte headers.
    EXPECT_EQ(sizes, (std::vector<size_t> { 12, 128, 12, 4, 1, 1024, 1, 848 }));
    EXPECT_EQ(output.writes[2][0], 0x02);
    EXPECT_EQ(output.writes[2][7], 1);
    EXPECT_EQ(output.writes[3], (Bytes { 0, 0, 4, 0 }));
    EXPECT_EQ(engine.outgoingChunkSize(), 1024u);
    const auto back = readBack();
    ASSERT_EQ(back.size(), 1u);
    const std::unique_ptr<KmxTag> sent(makeMessage(KmxTag::kAudio, 2000, 0, 1));
    EXPECT_TRUE(back[0]->sameMessage(*sent));
}

TEST_F(RtmpChunkWriter, PartialWritesGiveTheSameBytes)
{
    auto fill = [](ListSource& source) {
        uint32_t t = 10;
        for (uint32_t i = 0; i < 40; ++i, t += 0x7FFFFF)
            source.messages.push_back(makeMessage(i % 3 ? 9 : 8, 50 + 37 * i, t, 1 + i % 2, uint8_t(i)));
    };
    ListSource whole;
    fill(whole);
    add(whole);
    pump();
    const Bytes expected = output.all;

    base::ManualClock otherClock;
    CollectingOutput cut;
    cut.room = 7;
    RtmpProtocolEngine other(otherClock, cut);
    bool progress = false;
    other.writeChunks(progress);
    const uint8_t s1[1536] {};
    other.makeC2(s1, 0);
    ListSource pieces;
    fill(pieces);
    auto* stream = new RtmpChunkStream(&pieces);
    other.addChunkStream(stream, 1, 0);
    do
        delete other.writeChunks(progress);
    while (progress);
    // C0, the 7 bytes of C1 the output took (C1 is not retried), then C2.
    const size_t handshake = 1 + 7 + 1536;
    ASSERT_GT(cut.all.size(), handshake);
    EXPECT_EQ(Bytes(cut.all.begin() + handshake, cut.all.end()), expected);
}

TEST_F(RtmpChunkWriter, WeightsShareTheChunksOverTheLastHundredPicks)
{
    ListSource heavy, light;
    heavy.endless = light.endless = true;
    add(heavy, 100);
    add(light, 1);
    std::vector<uint8_t> ids;
    for (int i = 0; i < 10200; ++i) {
        bool progress = false;
        delete engine.writeChunks(progress);
        ASSERT_TRUE(progress);
    }
    for (const Bytes& write : output.writes)
        if (write.size() != 64)
            ids.push_back(write[0] & 0x3F);
    ASSERT_EQ(ids.size(), 10200u);
    // Past the first window, every 101 consecutive chunks give the light
    // stream 1 (within one).
    for (size_t start = 100; start + 101 <= ids.size(); ++start) {
        const auto light = std::count(ids.begin() + start, ids.begin() + start + 101, 4);
        ASSERT_LE(light, 2) << start;
    }
    // ... and never none in twice as many.
    for (size_t start = 100; start + 202 <= ids.size(); ++start)
        ASSERT_GE(std::count(ids.begin() + start, ids.begin() + start + 202, 4), 1) << start;
    const auto lightTotal = std::count(ids.begin() + 100, ids.end(), 4);
    EXPECT_NEAR(double(lightTotal), 10100.0 / 101, 2.0);
}

TEST_F(RtmpChunkWriter, AnEmptySourceIsSkippedAndMarkedDrained)
{
    ListSource empty, ready;
    ready.messages.push_back(makeMessage(9, 5, 1, 1));
    RtmpChunkStream* first = add(empty, 1000);
    RtmpChunkStream* second = add(ready, 1);
    EXPECT_EQ(pump().size(), 1u);
    EXPECT_GE(empty.asked, 1);
    EXPECT_TRUE(first->drained());
    EXPECT_EQ(output.writes[0][0] & 0x3F, 4);
    first->setDrained(false);
    EXPECT_FALSE(first->drained());
    EXPECT_TRUE(second->drained()) << "asked again once its message was sent";
}

TEST_F(RtmpChunkWriter, RecordsTakeTheSmallestFreeIdAndAClosedOneIsAbortedMidMessage)
{
    ListSource a, b, c, d;
    RtmpChunkStream* ra = add(a);
    RtmpChunkStream* rb = add(b);
    RtmpChunkStream* rc = add(c);
    EXPECT_EQ(ra->chunkStreamId, 3u);
    EXPECT_EQ(rb->chunkStreamId, 4u);
    EXPECT_EQ(rc->chunkStreamId, 5u);
    EXPECT_EQ(engine.totalWeight(), 1003u);

    const int64_t live = KmxTag::liveTagBytes();
    b.messages.push_back(makeMessage(9, 300, 7, 1));
    bool progress = false;
    engine.writeChunks(progress);   // the first 128 bytes
    ASSERT_EQ(output.writes.size(), 2u);
    engine.closeChunkStream(rb);
    EXPECT_TRUE(pump().empty());
    EXPECT_EQ(engine.totalWeight(), 1002u);
    // The Abort names chunk stream 4.
    ASSERT_EQ(output.writes.size(), 4u);
    EXPECT_EQ(output.writes[2][7], 2);
    EXPECT_EQ(output.writes[3], (Bytes { 0, 0, 0, 4 }));
    EXPECT_EQ(KmxTag::liveTagBytes(), live) << "the half-sent message is deleted";

    RtmpChunkStream* rd = add(d);
    EXPECT_EQ(rd->chunkStreamId, 4u);
    d.messages.push_back(makeMessage(9, 3, 9, 1));
    pump();
    EXPECT_EQ(output.writes[4][0], 0x04);
    const auto back = readBack();
    ASSERT_EQ(back.size(), 1u) << "the aborted message never arrives";
    EXPECT_EQ(back[0]->timestamp(), 9u);
}

TEST_F(RtmpChunkWriter, TheWriterPausesPastTheWindowUntilAnAcknowledgement)
{
    ListSource source;
    const uint32_t paused = sendUntilThePeerMustAcknowledge(source);
    EXPECT_GT(paused, 2750000u);
    EXPECT_LE(paused, 2750000u + 128 + 1);
    bool progress = true;
    delete engine.writeChunks(progress);
    EXPECT_FALSE(progress);

    // Everything acknowledged a second later: the window moves on by the
    // larger of what is left of the bandwidth and half of it plus one.
    clock.advanceMillis(1000);
    acknowledge(paused);
    EXPECT_EQ(engine.sendLimit(), paused + 125001);
    pump();
    EXPECT_GT(engine.bytesSent(), paused + 125001 + 2500000);
    EXPECT_LE(engine.bytesSent(), paused + 125001 + 2500000 + 129);

    // Without flow control nothing holds it back.
    engine.setFlowControl(false);
    const uint32_t before = engine.bytesSent();
    pump(1000);
    EXPECT_GT(engine.bytesSent(), before + 100000);
}

TEST_F(RtmpChunkWriter, AnAcknowledgementFarBehindOrAfterThePeersCounterWrapped)
{
    ListSource source;
    const uint32_t paused = sendUntilThePeerMustAcknowledge(source);
    // Far more in flight than the bandwidth: the room is negative (in 32
    // unsigned bits it would be huge), and the limit is what was sent.
    acknowledge(1000);
    EXPECT_EQ(engine.sendLimit(), paused);
    pump();
    const uint32_t second = engine.bytesSent();
    EXPECT_GT(second, paused + 2500000);
    EXPECT_LE(second, paused + 2500000 + 129);
    // A sequence number below the last one: the peer's counter wrapped, and
    // the count of bytes sent restarts from the last acknowledged.
    acknowledge(100);
    EXPECT_EQ(engine.bytesSent(), second - 1000);
    bool progress = false;
    delete engine.writeChunks(progress);
    EXPECT_TRUE(progress);
}

TEST_F(RtmpChunkWriter, WhatTheWriterAnswersToTheReadersEvents)
{
    struct Case {
        RtmpEvent event;
        uint32_t value;
        bool answer;
    };
    const Case cases[] = {
        { RtmpEvent::Version, 3, true }, { RtmpEvent::Version, 2, false }, { RtmpEvent::Version, 0x90, false },
        { RtmpEvent::OldVersion, 0, false }, { RtmpEvent::UserControl, 0, false }, { RtmpEvent::WindowAckSize, 5, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.handleEvent(c.event, { .value = c.value }), c.answer) << int(c.event) << " " << c.value;
}

TEST_F(RtmpChunkWriter, AnAcknowledgementOwedPassesTheGateAndGoesFirst)
{
    ListSource source;
    source.endless = true;
    add(source);
    pump();
    const uint32_t paused = engine.bytesSent();
    auto* acknowledgement = new KmxTag(4);
    qnet::rtmp::storeBig32(acknowledgement->data(), 1234);
    acknowledgement->setDataSize(4);
    EXPECT_TRUE(engine.handleEvent(RtmpEvent::AcknowledgementDue, { .message = acknowledgement }));
    EXPECT_TRUE(engine.acknowledgementPending());
    output.clear();
    pump();
    EXPECT_FALSE(engine.acknowledgementPending());
    ASSERT_GE(output.writes.size(), 2u);
    EXPECT_EQ(output.writes[0], (Bytes { 0x02, 0, 0, 0, 0, 0, 4, 3, 0, 0, 0, 0 }));
    EXPECT_EQ(output.writes[1], (Bytes { 0, 0, 0x04, 0xD2 }));
    // Once it is written the gate holds again.
    EXPECT_LE(engine.bytesSent(), paused + 16 + 2 * (64 + 1));
}

TEST_F(RtmpChunkWriter, SetPeerBandwidthByLimitType)
{
    struct Step {
        uint32_t size;
        uint8_t type;
        uint32_t bandwidth;
        bool announced;
    };
    const Step steps[] = {
        { 300000, 1, 250000, false },   // soft and larger: nothing
        { 500, 0, 1000, true },         // hard, raised to the floor of 1000
        { 5000, 2, 5000, true },        // dynamic after a hard limit
        { 4000, 1, 4000, true },        // soft and smaller
        { 9000, 2, 4000, false },       // dynamic after a soft limit
        { 0, 0, 4000, false },          // nothing at all
    };
    uint32_t limit = engine.sendLimit();
    for (const Step& s : steps) {
        output.clear();
        engine.setPeerBandwidth(s.size, s.type);
        EXPECT_EQ(engine.peerBandwidth(), s.bandwidth) << s.size;
        if (s.announced)
            limit += s.bandwidth;
        EXPECT_EQ(engine.sendLimit(), limit) << s.size;
        pump();
        if (s.announced) {
            ASSERT_EQ(output.writes.size(), 2u) << s.size;
            EXPECT_EQ(output.writes[0][7], 5) << s.size;
            uint8_t expected[4];
            qnet::rtmp::storeBig32(expected, s.bandwidth);
            EXPECT_EQ(output.writes[1], Bytes(expected, expected + 4)) << s.size;
        } else {
            EXPECT_TRUE(output.writes.empty()) << s.size;
        }
    }
    EXPECT_TRUE(engine.handleEvent(RtmpEvent::WindowAckSize, { .value = 77 }));
    EXPECT_EQ(engine.peerWindowSize(), 77u);
    EXPECT_FALSE(engine.handleEvent(RtmpEvent::OldVersion, {}));
    EXPECT_FALSE(engine.handleEvent(RtmpEvent::UserControl, {}));
}

TEST_F(RtmpChunkWriter, UserControlGoesAfterTheOtherControlMessages)
{
    const uint8_t ping[6] = { 0, 6, 1, 2, 3, 4 };
    engine.sendUserControl(6, ping + 2, 4);
    engine.sendWindowAckSize(2500000);
    engine.sendSetChunkSize(4096);
    pump();
    ASSERT_EQ(output.writes.size(), 6u);
    // Control messages carry timestamp 0, so each goes with a full header.
    EXPECT_EQ(output.writes[0][7], 5);
    EXPECT_EQ(output.writes[2][0], 0x02);
    EXPECT_EQ(output.writes[2][7], 1);
    EXPECT_EQ(output.writes[4][0], 0x02);
    EXPECT_EQ(output.writes[4][7], 4);
    EXPECT_EQ(output.writes[5], Bytes(ping, ping + 6));
    EXPECT_EQ(engine.outgoingChunkSize(), 4096u);
    engine.sendUserControl(6, ping + 2, 4);
    engine.clearControlQueues();
    output.clear();
    pump();
    EXPECT_TRUE(output.writes.empty());
}

TEST_F(RtmpChunkWriter, WholeMessagesForATransportThatNeedsNoChunks)
{
    ListSource source;
    source.messages.push_back(makeMessage(20, 500, 3, 0));
    add(source);
    qnet::RtmpMessageSource* owner = nullptr;
    std::unique_ptr<KmxTag> message(engine.takeNextMessage(owner));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->dataSize(), 500u);
    EXPECT_EQ(owner, &source);
    EXPECT_EQ(engine.takeNextMessage(owner), nullptr);
    EXPECT_TRUE(output.writes.empty());
}

} // namespace
