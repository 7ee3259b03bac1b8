// A receiving flow: its record of what arrived, its reassembly and
// delivery modes, what it holds at most, and its acknowledgement.

#include "tests/net/realtime/rtmfp/session/RecvFlowFixture.h"

#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One arriving fragment. Flags of 0 make it a whole message of its own; a longer message runs from
// kDataBegin to kDataEnd.
struct Fragment {
    uint64_t sequence;
    uint8_t flags;
    std::string data;
    // The forward sequence number it came with (0: none past the start).
    uint64_t forward = 0;
};

struct RtmfpRecvFlowTest : RecvFlowFixture {
    RtmfpRecvFlowTest() : RecvFlowFixture(7) {}
    // List order is arrival order. Nothing is checked here, so a fragment the flow turns away
    // shows only in its state afterwards.
    static void feed(RtmfpRecvFlow* flow, const std::vector<Fragment>& fragments)
    {
        for (const Fragment& f : fragments)
            flow->take(f.flags, reinterpret_cast<const uint8_t*>(f.data.data()), f.data.size(), f.sequence, f.forward);
    }
};

TEST_F(RtmfpRecvFlowTest, ReassemblyAndDeliveryModes)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<Fragment> fragments;
        std::vector<std::string> messages;
        uint64_t cumulative;
        int32_t kept;
    };
    // Modes are 0 in order, 1 as complete, 2 hold. With 1, 5 and 6 arrived, both delivering modes
    // stay at cumulative 1, but mode 0 keeps two fragments while mode 1 passes "56" on and keeps
    // none. In the row with forward number 7, fragments 4 and 5 are dropped and the cumulative
    // point jumps to 7; 10 stays queued because 8 and 9 are still missing, hence kept 1.
    const std::vector<Case> cases = {
        { "one message from 1, 3, 2", 0, { { 1, kDataBegin, "ab" }, { 3, kDataEnd, "ef" }, { 2, kDataMiddle, "cd" } },
          { "abcdef" }, 3, 0 },
        { "in order waits for the gap", 0, { { 1, 0, "1" }, { 5, kDataBegin, "5" }, { 6, kDataEnd, "6" } }, { "1" }, 1, 2 },
        { "the gap filled delivers in order", 0,
          { { 1, 0, "1" }, { 3, kDataBegin, "3" }, { 4, kDataEnd, "4" }, { 2, 0, "2" } }, { "1", "2", "34" }, 4, 0 },
        { "as complete delivers past the gap", 1, { { 1, 0, "1" }, { 5, kDataBegin, "5" }, { 6, kDataEnd, "6" } },
          { "1", "56" }, 1, 0 },
        { "a forward number drops a partial message below it", 0,
          { { 4, kDataBegin, "4" }, { 5, kDataMiddle, "5" }, { 10, 0, "x", 7 } }, {}, 7, 1 },
        { "a message whose start the forward number passed goes at the cumulative point", 0,
          { { 5, kDataMiddle, "5", 4 }, { 6, kDataEnd, "6", 4 } }, {}, 6, 0 },
        { "an abandoned fragment drops its message whole", 0,
          { { 1, kDataBegin, "a" }, { 2, kDataMiddle | kDataAbandoned, "", 2 }, { 3, 0, "c", 2 } }, { "c" }, 3, 0 },
        { "duplicates are taken once", 0, { { 1, 0, "1" }, { 1, 0, "1" }, { 3, 0, "3" }, { 3, 0, "3" }, { 2, 0, "2" } },
          { "1", "2", "3" }, 3, 0 },
        { "hold delivers nothing", 2, { { 1, 0, "1" }, { 2, 0, "2" } }, {}, 2, 2 },
    };
    for (const Case& c : cases) {
        // The listener outlives the row, so earlier messages would count against this one; a new
        // flow starts its numbering afresh.
        listener.messages.clear();
        RtmfpRecvFlow* flow = makeFlow(c.mode);
        feed(flow, c.fragments);
        EXPECT_EQ(delivered(), c.messages) << c.name;
        EXPECT_EQ(flow->cumulative(), c.cumulative) << c.name;
        EXPECT_EQ(flow->queuedFragments(), c.kept) << c.name;
    }
}

TEST_F(RtmfpRecvFlowTest, MessagesCarryTheirFirstNumberAndCountAndHeldOnesGoOnAModeChange)
{
    RtmfpRecvFlow* flow = makeFlow(RtmfpRecvFlow::kHold);
    feed(flow, { { 1, 0, "one" }, { 2, kDataBegin, "tw" }, { 3, kDataEnd, "o" } });
    EXPECT_TRUE(listener.messages.empty());
    ASSERT_TRUE(flow->setDeliveryMode(RtmfpRecvFlow::kInOrder));
    // The change is a step of the host's.
    EXPECT_TRUE(listener.messages.empty());
    // Draining runs the queued step, which hands over what was held: number 1 as a message of one
    // fragment, 2 and 3 joined into one message that carries the number 2.
    peer->host.drain(peer->instance);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[0].sequence, 1u);
    EXPECT_EQ(listener.messages[0].fragments, 1u);
    EXPECT_EQ(listener.messages[1].bytes, "two");
    EXPECT_EQ(listener.messages[1].sequence, 2u);
    EXPECT_EQ(listener.messages[1].fragments, 2u);
    EXPECT_EQ(flow->queuedBytes(), 0u);
}

TEST_F(RtmfpRecvFlowTest, TheFinalFragmentCompletesTheFlowOnceNothingIsMissing)
{
    RtmfpRecvFlow* flow = makeFlow(RtmfpRecvFlow::kInOrder);
    // The end is known from here on, but number 1 is missing, so the flow may neither deliver "b"
    // nor count as complete.
    feed(flow, { { 2, kDataFinal, "b" } });
    EXPECT_FALSE(flow->complete());
    // Nothing past the final number is taken.
    feed(flow, { { 3, 0, "c" } });
    EXPECT_FALSE(flow->received().contains(3));
    // Filling the gap brings the cumulative point to the final number 2, which delivers both
    // messages and ends the flow with reason 0.
    feed(flow, { { 1, 0, "a" } });
    EXPECT_TRUE(flow->complete());
    EXPECT_EQ(delivered(), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(listener.ended, std::vector<int> { 0 });
    EXPECT_FALSE(flow->isOpen());

    // The last message lost its start: the flow still ends, without it.
    listener.ended.clear();
    RtmfpRecvFlow* headless = makeFlow(RtmfpRecvFlow::kInOrder);
    // Forward number 2 gives up fragment 2, where the last message began. Fragments 3 and 4 then
    // have no start and are dropped, yet they still carry the cumulative point to the final number
    // 4.
    feed(headless, { { 1, 0, "a" }, { 3, kDataMiddle, "c", 2 }, { 4, kDataEnd | kDataFinal, "d", 2 } });
    EXPECT_TRUE(headless->complete());
    // The messages were not cleared, so the first two are the earlier flow's and the last "a" is
    // this one's.
    EXPECT_EQ(delivered(), (std::vector<std::string> { "a", "b", "a" }));
    EXPECT_EQ(headless->queuedFragments(), 0);
    EXPECT_EQ(listener.ended, std::vector<int> { 0 });
}

TEST_F(RtmfpRecvFlowTest, BufferBlocksAvailable)
{
    struct Case {
        uint32_t capacity;
        int mode;
        int kilobytesQueued;
        uint32_t blocks;
    };
    // Blocks are 1024 bytes: 16776192 is 16383 blocks, less 5 queued gives 16378. With 3 KB queued
    // against 2 KB, in-order mode still offers 1 block so that the unfinished message can go on,
    // while hold mode offers 0. 1500 bytes count as 2 blocks, but the largest capacity reports
    // 0x3FFFFF, not the 0x400000 that rounding up would give.
    for (const Case& c : std::vector<Case> { { 16776192, 0, 5, 16378 },
                                             { 2048, 0, 3, 1 },
                                             { 2048, 2, 3, 0 },
                                             { 0xFFFFFFFFu, 0, 0, 0x3FFFFF },
                                             { 1500, 0, 0, 2 } }) {
        RtmfpRecvFlow* flow = makeFlow(c.mode, c.capacity);
        // In order but never ended: kept whatever the capacity.
        const std::string kilobyte(1024, 'k');
        for (int k = 0; k < c.kilobytesQueued; ++k)
            feed(flow, { { uint64_t(k + 1), uint8_t(k ? kDataMiddle : kDataBegin), kilobyte } });
        EXPECT_EQ(flow->queuedBytes(), uint64_t(c.kilobytesQueued) * 1024) << c.capacity;
        EXPECT_EQ(flow->bufferBlocksAvailable(), c.blocks) << c.capacity << " mode " << c.mode;
    }
}

TEST_F(RtmfpRecvFlowTest, TheAcknowledgementNamesTheReceivedRangesPastTheCumulativePoint)
{
    RtmfpRecvFlow* flow = makeFlow(RtmfpRecvFlow::kInOrder);
    // Forward number 10 moves the cumulative point to 10 at once. Past it 11 and 14 to 19 are
    // missing, and both counts of a pair are written less one: (1-1, 2-1) for 12 to 13, then (6-1,
    // 1-1) for 20.
    feed(flow, { { 10, 0, "x", 10 }, { 12, kDataBegin, "a" }, { 13, kDataMiddle, "b" }, { 20, 0, "c" } });
    ASSERT_EQ(flow->cumulative(), 10u);
    const auto chunks = acknowledgementOf(flow);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].type, 0x51);
    const uint32_t blocks = flow->bufferBlocksAvailable();
    // From 0x4000 on, the count would take a third VLU byte and the expected bytes below would not
    // fit.
    ASSERT_LT(blocks, 0x4000u);
    // Flow 9, the blocks (two-byte VLU), cumulative 10, pairs (0, 1), (5, 0).
    EXPECT_EQ(chunks[0].value, (std::vector<uint8_t> { 9, uint8_t(0x80 | blocks >> 7), uint8_t(blocks & 0x7f), 10, 0, 1, 5, 0 }));
    EXPECT_EQ(flow->lastAdvertisedBlocks(), blocks);

    // What the sending side reads from it.
    RtmfpAckChunk ack;
    ASSERT_TRUE(decodeAckChunk(chunks[0].type, chunks[0].value.data(), chunks[0].value.size(), &ack));
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    ASSERT_TRUE(forEachAcknowledgedRange(
        ack,
        [](uint64_t first, uint64_t last, void* user) {
            static_cast<std::vector<std::pair<uint64_t, uint64_t>>*>(user)->emplace_back(first, last);
            return true;
        },
        &ranges));
    EXPECT_EQ(ranges, (std::vector<std::pair<uint64_t, uint64_t>> { { 12, 13 }, { 20, 20 } }));

    // Ranges that do not fit are left out; a head that does not fit is
    // not written.
    const auto small = acknowledgementOf(flow, 3 + 4 + 3);
    // The limit of 10 is 3 bytes of chunk header, 4 of head (flow, two for blocks, cumulative) and
    // 3 for ranges: one pair takes 2, and the byte left cannot hold another.
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].value, (std::vector<uint8_t> { 9, uint8_t(0x80 | blocks >> 7), uint8_t(blocks & 0x7f), 10, 0, 1 }));
    RtmfpPacket tiny;
    // Header and head need 7 bytes, so a limit of 5 must leave the packet empty.
    tiny.beginPacket(5, false);
    EXPECT_FALSE(flow->writeAcknowledgement(tiny));
    EXPECT_EQ(tiny.payloadLength(), 0u);
}

TEST_F(RtmfpRecvFlowTest, AFlowNotAcceptedReportsAnExceptionBeforeEachAcknowledgement)
{
    // One flow was never accepted, the other was accepted and then closed by the receiver, which
    // its listener hears as reason 1 rather than the 0 of a completed flow.
    auto* waiting = new RtmfpRecvFlow(peer->instance, 4);
    flows.push_back(waiting);
    auto* rejected = makeFlow(RtmfpRecvFlow::kInOrder);
    rejected->close();
    EXPECT_TRUE(rejected->rejected());
    EXPECT_EQ(listener.ended, std::vector<int> { 1 });
    // A second close and a second reject change nothing.
    rejected->close();
    rejected->reject();
    EXPECT_EQ(listener.ended, std::vector<int> { 1 });
    for (RtmfpRecvFlow* flow : { waiting, rejected }) {
        feed(flow, { { 1, 0, "data" } });
        EXPECT_EQ(flow->queuedFragments(), 0);
        // The data is thrown away but its number is still recorded, so the acknowledgement covers
        // it.
        EXPECT_EQ(flow->cumulative(), 1u);
        const auto chunks = acknowledgementOf(flow);
        ASSERT_EQ(chunks.size(), 2u);
        EXPECT_EQ(chunks[0].type, 0x5e);
        EXPECT_EQ(chunks[0].value, (std::vector<uint8_t> { uint8_t(flow->flowId()), 0 }));
        RtmfpAckChunk ack;
        ASSERT_TRUE(decodeAckChunk(chunks[1].type, chunks[1].value.data(), chunks[1].value.size(), &ack));
        EXPECT_EQ(ack.flowId, flow->flowId());
        EXPECT_EQ(ack.cumulative, 1u);
    }
    EXPECT_TRUE(listener.messages.empty());
}

TEST_F(RtmfpRecvFlowTest, WhatASenderMayMakeItHoldIsBounded)
{
    // Isolated numbers up to the range limit; one more is not taken, but
    // one that joins a range is.
    RtmfpRecvFlow* flow = makeFlow(RtmfpRecvFlow::kInOrder, 0xFFFFFFFFu);
    // The numbers 3, 5, 7 and so on never touch, so each makes a range of its own. Empty data
    // keeps the byte capacity out of the test.
    for (int32_t k = 0; k < RtmfpRecvFlow::kMaxReceivedRanges; ++k)
        feed(flow, { { uint64_t(3 + 2 * k), 0, "" } });
    ASSERT_EQ(flow->received().rangeCount(), RtmfpRecvFlow::kMaxReceivedRanges);
    // This lies 12 past the last number fed, so it could only open a new range. Number 4 instead
    // joins 3 and 5, which lowers the count by one.
    const uint64_t past = 3 + 2 * uint64_t(RtmfpRecvFlow::kMaxReceivedRanges) + 10;
    feed(flow, { { past, 0, "" }, { 4, 0, "" } });
    EXPECT_FALSE(flow->received().contains(past));
    EXPECT_TRUE(flow->received().contains(4));
    EXPECT_EQ(flow->received().rangeCount(), RtmfpRecvFlow::kMaxReceivedRanges - 1);
    // The next number in order is always taken.
    feed(flow, { { 1, 0, "" }, { 2, 0, "" } });
    EXPECT_EQ(flow->cumulative(), 5u);

    // Out of order, the kept bytes stay within the capacity; in order they
    // may pass it (the message is the sender's, and its head goes on).
    RtmfpRecvFlow* small = makeFlow(RtmfpRecvFlow::kInOrder, 2048);
    const std::string kilobyte(1024, 'k');
    feed(small, { { 3, kDataMiddle, kilobyte }, { 4, kDataMiddle, kilobyte }, { 5, kDataMiddle, kilobyte } });
    // Fragments 3 and 4 fill the 2048 bytes. Fragment 5 is refused and also left out of the
    // record, so no acknowledgement claims it.
    EXPECT_EQ(small->queuedBytes(), 2048u);
    EXPECT_FALSE(small->received().contains(5));
    feed(small, { { 1, kDataBegin, kilobyte }, { 2, kDataMiddle, kilobyte } });
    // Numbers 1 and 2 were next in order and taken although the queue was full, which doubles the
    // capacity; the cumulative point stops at 4 because 5 was refused.
    EXPECT_EQ(small->queuedBytes(), 4096u);
    EXPECT_EQ(small->cumulative(), 4u);
}

}
