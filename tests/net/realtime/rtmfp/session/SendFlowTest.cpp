// A sending flow on an open session: fragments and their chunks, the
// deadlines of partially reliable messages, both acknowledgement forms,
// the Buffer Probe schedule, closing, and a whole transfer to a receiving
// flow through the chunk codecs with seeded loss and reordering.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/session/FlowChunks.h"
#include "tests/net/realtime/rtmfp/session/PeerPair.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

namespace {

// Starts from a session already open between two peers and plays the session's part by hand: it
// asks flows for their chunks and feeds them acknowledgements. SetUp does not check the session,
// so the tests assert it first.
struct RtmfpSendFlowTest : RtmfpHeapTest {
    void SetUp() override
    {
        RtmfpHeapTest::SetUp();
        pair = std::make_unique<PeerPair>();
        session = pair->open();
    }
    void TearDown() override
    {
        // The flows were built on the pair's instance and are bound to its session, so they go
        // before the pair does.
        for (RtmfpSendFlow* f : flows)
            f->release();
        pair.reset();
        RtmfpHeapTest::TearDown();
    }
    // The id is set by hand because the session is not told of the flow here; flows made this way
    // share the id 3 until addFlow numbers them. An unbound flow serves to show that writing needs
    // a session.
    RtmfpSendFlow* makeFlow(bool bound = true)
    {
        auto* flow = new RtmfpSendFlow(pair->a.instance, 1 << 20, 1);
        flow->setFlowId(3);
        if (bound)
            flow->bindSession(session);
        flows.push_back(flow);
        return flow;
    }
    // Asks the flow for one packet's worth of chunks and returns them parsed. A lower limit makes
    // the flow stop earlier, and result receives sendDue's own answer, which tells a packet with
    // chunks from one with nothing due.
    static std::vector<WrittenChunk> send(RtmfpSendFlow* flow, int* result = nullptr, uint32_t limit = RtmfpPacket::kMaxPayload)
    {
        RtmfpPacket packet;
        packet.beginPacket(limit, false);
        const int r = flow->sendDue(packet);
        if (result)
            *result = r;
        return writtenChunks(packet);
    }
    // Encodes an acknowledgement as the far end would and passes it through the real decoder. The
    // result is false if either the decoder or the flow refuses it, so a test cannot tell which of
    // the two did.
    static bool acknowledge(RtmfpSendFlow* flow, uint8_t type, uint64_t blocks, uint64_t cumulative, const std::vector<uint64_t>& rest)
    {
        std::vector<uint8_t> value;
        uint8_t vlu[kVluMaxBytes];
        for (uint64_t v : { uint64_t(flow->flowId()), blocks, cumulative })
            value.insert(value.end(), vlu, vlu + vluEncode(v, vlu));
        for (uint64_t v : rest) {
            // The bitmap form carries raw bytes after the head, the range form VLU pairs, so the
            // same list of numbers is written differently for each type.
            if (type == 0x50)
                value.push_back(uint8_t(v));
            else
                value.insert(value.end(), vlu, vlu + vluEncode(v, vlu));
        }
        RtmfpAckChunk ack;
        return decodeAckChunk(type, value.data(), value.size(), &ack) && flow->onAcknowledgement(ack);
    }
    // Lists what the flow still holds, in flight or not yet sent; fragmentAt ends the walk by
    // returning null past the last one.
    static std::vector<uint64_t> queuedNumbers(const RtmfpSendFlow* flow)
    {
        std::vector<uint64_t> out;
        for (int32_t k = 0; const RtmfpSendFragment* f = flow->fragmentAt(k); ++k)
            out.push_back(f->sequence);
        return out;
    }

    std::unique_ptr<PeerPair> pair;
    RtmfpSession* session = nullptr;
    std::vector<RtmfpSendFlow*> flows;
};

TEST_F(RtmfpSendFlowTest, MessagesAreCutIntoFragmentsAndSentAsUserDataChunks)
{
    ASSERT_NE(session, nullptr);
    struct Case {
        size_t optionValue;
        size_t length;
        std::vector<uint8_t> flags;
        std::vector<size_t> sizes;
    };
    // A fragment holds 1164 bytes of data without options, so 3000 bytes are cut into 1164, 1164
    // and 672. With options the limit falls by 11, the 10 bytes of the list and one more that ends
    // it, to 1153. An empty message still takes one fragment, since its number is what tells the
    // receiver of it.
    const std::vector<Case> cases = {
        { 0, 1164, { kDataWhole }, { 1164 } },
        { 0, 1165, { kDataBegin, kDataEnd }, { 1164, 1 } },
        { 0, 3000, { kDataBegin, kDataMiddle, kDataEnd }, { 1164, 1164, 672 } },
        // 10 bytes of options (length, type, 8 bytes): 1153 a fragment.
        { 8, 1153, { kDataWhole }, { 1153 } },
        { 8, 1154, { kDataBegin, kDataEnd }, { 1153, 1 } },
        { 0, 0, { kDataWhole }, { 0 } },
    };
    for (const Case& c : cases) {
        RtmfpSendFlow* flow = makeFlow();
        const std::vector<uint8_t> option(c.optionValue, 0xab);
        if (c.optionValue) {
            ASSERT_TRUE(flow->addOption(5, option.data(), option.size()));
        }
        ASSERT_EQ(flow->options().length(), c.optionValue ? c.optionValue + 2 : 0);
        std::vector<uint8_t> message(c.length);
        // A changing pattern, so that fragments joined in the wrong order would not compare equal.
        for (size_t k = 0; k < message.size(); ++k)
            message[k] = uint8_t(k * 7);
        ASSERT_TRUE(flow->write(c.length ? message.data() : nullptr, c.length));
        ASSERT_EQ(queuedNumbers(flow).size(), c.flags.size()) << c.length;

        int result = 0;
        const auto chunks = send(flow, &result);
        EXPECT_EQ(result, RtmfpSendFlow::kWrote);
        ASSERT_EQ(chunks.size(), c.flags.size());
        std::vector<uint8_t> joined;
        for (size_t k = 0; k < chunks.size(); ++k) {
            // The first chunk names the flow and the numbers; the following
            // ones, one higher each, are Next User Data.
            EXPECT_EQ(chunks[k].type, k ? 0x11 : 0x10);
            RtmfpUserDataHeader header;
            ASSERT_TRUE(decodeUserData(chunks[k].value.data(), chunks[k].value.size(), k > 0, &header));
            // Options travel in the first chunk alone; a Next User Data chunk leans on the one
            // before it for the flow as well as the number.
            const bool options = k == 0 && c.optionValue;
            EXPECT_EQ(header.flags, uint8_t(c.flags[k] | (options ? kDataOptions : 0))) << c.length << " " << k;
            EXPECT_EQ(header.dataLength, c.sizes[k]);
            // The length in the header counts the end marker too: 8 bytes of value, 2 of length
            // and type, 1 of marker.
            EXPECT_EQ(header.optionsLength, options ? c.optionValue + 3 : 0);
            if (k == 0) {
                EXPECT_EQ(header.flowId, 3u);
                EXPECT_EQ(header.sequence, 1u);
                // The offset is counted back from the sequence number: 1 less 1 gives forward
                // number 0, nothing given up yet.
                EXPECT_EQ(header.forwardOffset, 1u);
            }
            joined.insert(joined.end(), header.data, header.data + header.dataLength);
        }
        EXPECT_EQ(joined, message);
        // Payload alone is counted, without chunk headers or options, so the empty message leaves
        // this at 0.
        EXPECT_EQ(flow->bytesInFlight(), c.length);
        // Nothing more goes until an acknowledgement or a loss.
        EXPECT_TRUE(send(flow).empty());
        // Options are allowed only before the first send.
        EXPECT_FALSE(flow->addOption(6, nullptr, 0));
    }
}

TEST_F(RtmfpSendFlowTest, WritesNeedAnOpenFlowOnAnOpenSession)
{
    ASSERT_NE(session, nullptr);
    RtmfpSendFlow* unbound = makeFlow(false);
    const uint8_t byte = 1;
    EXPECT_FALSE(unbound->write(&byte, 1));
    RtmfpSendFlow* flow = makeFlow();
    // A null pointer is refused when a length comes with it; an empty message may be written with
    // null.
    EXPECT_FALSE(flow->write(nullptr, 1));
    EXPECT_TRUE(flow->write(&byte, 1));
    flow->close();
    EXPECT_FALSE(flow->write(&byte, 1));
    // The refused write left nothing behind, and closing marked the waiting fragment instead of
    // adding another.
    EXPECT_EQ(flow->queuedFragments(), 1);
}

TEST_F(RtmfpSendFlowTest, BothAcknowledgementFormsRemoveWhatTheyName)
{
    ASSERT_NE(session, nullptr);
    struct Case {
        const char* name;
        uint8_t type;
        uint64_t cumulative;
        std::vector<uint64_t> rest;
        bool taken;
        std::vector<uint64_t> left;
    };
    // Bit k of a bitmap stands for cumulative + 2 + k, as cumulative + 1 is known to be missing:
    // with 5 and 0x05, numbers 7 and 9 go and 6 and 8 stay. A range pair gives missing and
    // received counts less one: after 10, (0, 1) skips 11 and takes 12 and 13. Ranges beyond the
    // last number sent are tolerated, but a cumulative number beyond it is not.
    const std::vector<Case> cases = {
        { "bitmap", 0x50, 5, { 0x05 }, true, { 6, 8, 10, 11, 12, 13, 14 } },
        { "bitmap of eight", 0x50, 0, { 0xff }, true, { 1, 10, 11, 12, 13, 14 } },
        { "ranges", 0x51, 10, { 0, 1 }, true, { 11, 14 } },
        { "ranges past the last number", 0x51, 12, { 0, 0, 100, 5 }, true, { 13 } },
        { "an end past 64 bits", 0x51, 2, { 0, 0, UINT64_MAX - 4, 0 }, false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } },
        { "a bitmap past 64 bits", 0x50, UINT64_MAX - 3, { 0xff }, false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } },
        { "a cumulative ack not yet sent", 0x51, 15, {}, false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } },
    };
    for (const Case& c : cases) {
        RtmfpSendFlow* flow = makeFlow();
        // Without an option there would be nothing for the first acknowledgement to drop.
        ASSERT_TRUE(flow->addOption(5, nullptr, 0));
        for (uint8_t k = 1; k <= 14; ++k)
            ASSERT_TRUE(flow->write(&k, 1));
        // Fourteen messages of one byte, so the bytes in flight below equal the count of fragments
        // left.
        ASSERT_EQ(send(flow).size(), 14u);
        // A refused acknowledgement must change nothing. In the row whose second range overflows,
        // the first range names 4, a number really sent, and 4 still stays queued.
        EXPECT_EQ(acknowledge(flow, c.type, 7, c.cumulative, c.rest), c.taken) << c.name;
        EXPECT_EQ(queuedNumbers(flow), c.left) << c.name;
        EXPECT_EQ(flow->bytesInFlight(), c.left.size()) << c.name;
        // The window is given in blocks of 1024 bytes, so 7 blocks make 7168; a refused one leaves
        // the initial window standing.
        EXPECT_EQ(flow->peerWindow(), c.taken ? 7u * 1024 : RtmfpSendFlow::kInitialWindow) << c.name;
        // The first acknowledgement taken drops the options.
        EXPECT_EQ(flow->optionsAcknowledged(), c.taken) << c.name;
        // The forward number follows the cumulative point, not the highest number named: fragments
        // missing below a later range may still be sent again.
        EXPECT_EQ(flow->forwardSequence(), c.taken ? c.cumulative : 0) << c.name;
    }
}

TEST_F(RtmfpSendFlowTest, AClosedWindowStopsSendingAndProbesBackOff)
{
    ASSERT_NE(session, nullptr);
    RtmfpSendFlow* flow = makeFlow();
    const uint8_t byte = 1;
    ASSERT_TRUE(flow->write(&byte, 1));
    ASSERT_EQ(send(flow).size(), 1u);
    // Everything is acknowledged but 0 blocks are offered, which closes the window and makes the
    // flow want a probe even with an empty queue.
    ASSERT_TRUE(acknowledge(flow, 0x51, 0, 1, {}));
    EXPECT_EQ(flow->peerWindow(), 0u);
    EXPECT_TRUE(flow->wantsProbe());
    ASSERT_TRUE(flow->write(&byte, 1));
    int result = -1;
    // The new message stays queued; sendDue reports that nothing was written rather than going
    // past the window.
    EXPECT_TRUE(send(flow, &result).empty());
    EXPECT_EQ(result, RtmfpSendFlow::kNothing);

    // From 0: 1000, then × 1.414 with the fraction dropped, at most 60 s,
    // never below the retransmission timeout.
    std::vector<int32_t> fast { 0 };
    std::vector<int32_t> slow { 0 };
    // Fourteen steps are enough to reach the limit: the thirteenth would be about 1000 × 1.414^12,
    // near 64000, and is cut to 60000. The fractions are dropped at each step, as in 1414 × 1.414
    // = 1999.396, which goes on as 1999.
    for (int k = 0; k < 14; ++k) {
        fast.push_back(RtmfpSendFlow::nextProbeInterval(fast.back(), 250));
        slow.push_back(RtmfpSendFlow::nextProbeInterval(slow.back(), 3000));
    }
    EXPECT_EQ(std::vector<int32_t>(fast.begin(), fast.begin() + 6), (std::vector<int32_t> { 0, 1000, 1414, 1999, 2826, 3995 }));
    EXPECT_EQ(fast.back(), 60000);
    EXPECT_EQ(std::vector<int32_t>(slow.begin(), slow.begin() + 4), (std::vector<int32_t> { 0, 3000, 4242, 5998 }));
    EXPECT_EQ(slow.back(), 60000);

    // A window again: the message goes.
    ASSERT_TRUE(acknowledge(flow, 0x51, 4, 1, {}));
    // The acknowledgement repeated cumulative 1 and so removed nothing; the 4 blocks it offers are
    // what let the second message out.
    EXPECT_EQ(send(flow).size(), 1u);
}

TEST_F(RtmfpSendFlowTest, MessagesPastTheirDeadlineAreAbandoned)
{
    ASSERT_NE(session, nullptr);
    // A reference to the host's manual clock, so time passes only where the test adds to it.
    int32_t& clock = pair->a.host.clock;
    // At the head: an empty abandoned chunk carries the new forward number.
    RtmfpSendFlow* flow = makeFlow();
    const uint8_t bytes[2000] = {};
    // The 0 allows no time for starting, so one tick later the message is too old. Its 2000 bytes
    // make two fragments, neither of them sent yet.
    ASSERT_TRUE(flow->write(bytes, 2000, 0));
    clock += 1;
    auto chunks = send(flow);
    ASSERT_EQ(chunks.size(), 1u);
    RtmfpUserDataHeader header;
    ASSERT_TRUE(decodeUserData(chunks[0].value.data(), chunks[0].value.size(), false, &header));
    // One chunk stands for both fragments: it carries the last number, 2, with offset 0, which
    // makes the forward number 2 and lets the receiver skip the whole message.
    EXPECT_EQ(header.flags, kDataEnd | kDataAbandoned);
    EXPECT_EQ(header.sequence, 2u);
    EXPECT_EQ(header.forwardOffset, 0u);
    EXPECT_EQ(header.dataLength, 0u);
    // An abandoned fragment that does not end the flow leaves the queue as soon as it is
    // announced, without waiting for an acknowledgement.
    EXPECT_EQ(flow->queuedFragments(), 0);
    EXPECT_EQ(flow->forwardSequence(), 2u);

    // Behind a fragment in flight it waits, unsent, for the head.
    RtmfpSendFlow* behind = makeFlow();
    ASSERT_TRUE(behind->write(bytes, 10));
    ASSERT_EQ(send(behind).size(), 1u);
    ASSERT_TRUE(behind->write(bytes, 10, 0));
    clock += 1;
    EXPECT_TRUE(send(behind).empty());
    // Number 1 may still arrive, so the forward number cannot pass it; the abandoned number 2 has
    // to stay queued until 1 is acknowledged.
    EXPECT_EQ(behind->queuedFragments(), 2);
    ASSERT_TRUE(acknowledge(behind, 0x51, 64, 1, {}));
    chunks = send(behind);
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_TRUE(decodeUserData(chunks[0].value.data(), chunks[0].value.size(), false, &header));
    EXPECT_EQ(header.flags, kDataAbandoned);
    EXPECT_EQ(header.sequence, 2u);

    // finishWithin counts from the first send: a lost fragment past it is
    // not sent again; one within it is.
    RtmfpSendFlow* resent = makeFlow();
    ASSERT_TRUE(resent->write(bytes, 10, RtmfpMessageLimits::kNoLimit, 100));
    ASSERT_EQ(send(resent).size(), 1u);
    // Exactly 100 after the first sending still counts as in time, so the lost fragment goes again
    // with its data; at 101 it is replaced by an empty abandoned chunk.
    clock += 100;
    resent->onFragmentLost(1);
    // A loss takes the bytes out of flight at once, before the fragment is sent again.
    EXPECT_EQ(resent->bytesInFlight(), 0u);
    ASSERT_EQ(send(resent).size(), 1u);
    EXPECT_EQ(resent->bytesInFlight(), 10u);
    clock += 1;
    resent->onFragmentLost(1);
    chunks = send(resent);
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_TRUE(decodeUserData(chunks[0].value.data(), chunks[0].value.size(), false, &header));
    EXPECT_EQ(header.flags, kDataAbandoned);
    EXPECT_EQ(header.dataLength, 0u);
    // Counted once as lost.
    EXPECT_LT(resent->deliveryRatio(), 1.0);
}

TEST_F(RtmfpSendFlowTest, AnAbandonedFinalFragmentGoesAgainUntilAcknowledged)
{
    ASSERT_NE(session, nullptr);
    int32_t& clock = pair->a.host.clock;
    // A message that must finish within the millisecond of its first
    // sending, the flow closed behind it: its fragment carries the end.
    RtmfpSendFlow* flow = makeFlow();
    const uint8_t bytes[10] = {};
    ASSERT_TRUE(flow->write(bytes, 10, RtmfpMessageLimits::kNoLimit, 0));
    // The fragment is still unsent, so closing marks it final, and number 1 now carries both the
    // message and the end of the flow.
    flow->close();
    ASSERT_EQ(send(flow).size(), 1u);
    clock += 1;
    // Lost twice past the deadline: each time the end goes again, empty.
    for (int round = 0; round < 2; ++round) {
        // The deadline has passed, so the data is given up, but the receiver cannot finish without
        // learning the final number, so that part must go again after each loss.
        flow->onFragmentLost(1);
        const auto chunks = send(flow);
        ASSERT_EQ(chunks.size(), 1u);
        RtmfpUserDataHeader header;
        ASSERT_TRUE(decodeUserData(chunks[0].value.data(), chunks[0].value.size(), false, &header));
        EXPECT_EQ(header.flags & (kDataFinal | kDataAbandoned), kDataFinal | kDataAbandoned);
        EXPECT_EQ(header.sequence, 1u);
        EXPECT_EQ(header.dataLength, 0u);
        // Being final keeps it queued after sending, where other abandoned fragments leave at
        // once; an acknowledgement is what removes it.
        EXPECT_EQ(flow->queuedFragments(), 1);
        clock += 1;
    }
    // Acknowledged, it is done.
    ASSERT_TRUE(acknowledge(flow, 0x51, 64, 1, {}));
    EXPECT_EQ(flow->queuedFragments(), 0);
    EXPECT_TRUE(send(flow).empty());
}

TEST_F(RtmfpSendFlowTest, ClosingMarksTheEndOfTheStream)
{
    ASSERT_NE(session, nullptr);
    const uint8_t byte = 1;
    // The last fragment still unsent becomes final.
    RtmfpSendFlow* unsent = makeFlow();
    ASSERT_TRUE(unsent->write(&byte, 1));
    unsent->close();
    EXPECT_FALSE(unsent->isOpen());
    ASSERT_EQ(unsent->queuedFragments(), 1);
    // The whole-message flags are zero, so kDataFinal stands alone.
    EXPECT_EQ(unsent->fragmentAt(0)->flags, kDataFinal);
    // Once sent, an empty final abandoned fragment follows.
    RtmfpSendFlow* sent = makeFlow();
    ASSERT_TRUE(sent->write(&byte, 1));
    ASSERT_EQ(send(sent).size(), 1u);
    sent->close();
    // A fragment already sent can no longer be marked, so the end takes a number of its own, 2,
    // with no data for the receiver to deliver.
    ASSERT_EQ(sent->queuedFragments(), 2);
    EXPECT_EQ(sent->fragmentAt(1)->flags, kDataFinal | kDataAbandoned);
    EXPECT_EQ(sent->fragmentAt(1)->sequence, 2u);
    // Nothing ever queued: nothing to mark.
    RtmfpSendFlow* idle = makeFlow();
    idle->close();
    EXPECT_EQ(idle->queuedFragments(), 0);

    // The receiver's exception report: the listener hears it once, and
    // what was queued is abandoned.
    SendNoticeListener listener;
    RtmfpSendFlow* failed = makeFlow();
    failed->setListener(&listener);
    // Once a listener is set the flow refuses another, null included.
    EXPECT_FALSE(failed->setListener(nullptr));
    ASSERT_TRUE(failed->write(&byte, 1));
    failed->fail(7);
    failed->fail(8);
    // The second report is ignored along with its reason, so the listener hears 7 and never 8.
    EXPECT_EQ(listener.reasons, std::vector<uint32_t> { 7 });
    const auto chunks = send(failed);
    ASSERT_EQ(chunks.size(), 1u);
    // The flags are the first byte of a User Data chunk's value. After a failure even this final
    // fragment leaves the queue once it is sent, unlike the one a plain close leaves behind.
    EXPECT_EQ(chunks[0].value[0], kDataFinal | kDataAbandoned);
    EXPECT_EQ(failed->queuedFragments(), 0);
}

TEST_F(RtmfpSendFlowTest, TheSessionHandsItsSendingFlowsTheirAcknowledgementsAndReports)
{
    ASSERT_NE(session, nullptr);
    RtmfpSession* far = pair->responder();
    ASSERT_NE(far, nullptr);
    RtmfpSendFlow* flow = makeFlow();
    // Here the session numbers the flow and enters it in its table, which is what lets arriving
    // chunks find it.
    ASSERT_TRUE(session->addFlow(flow));
    const uint32_t id = flow->flowId();
    EXPECT_EQ(session->sendingFlow(id), flow);
    RtmfpSendFlow* other = makeFlow();
    ASSERT_TRUE(session->addFlow(other));
    EXPECT_NE(other->flowId(), id);
    for (uint8_t k = 0; k < 3; ++k)
        ASSERT_TRUE(flow->write(&k, 1));
    ASSERT_EQ(send(flow).size(), 3u);
    // From the far end, sealed with its keys, in the responder's mode.
    auto arrive = [&](std::initializer_list<Bytes> chunks) {
        // The leading 0x02 is the packet's flags byte. The far session's keys do the sealing,
        // while the id is the near session's own, since a packet is addressed by the id its
        // receiver knows.
        const Bytes datagram = seal(pair->b.crypto, cat({ { 0x02 }, cat(chunks) }), session->id(), far->keys());
        pair->a.instance->onDatagram(datagram.data(), datagram.size(), *pair->b.address, pair->a.slot);
    };
    // An acknowledgement for a flow the session does not have is passed
    // over; the packet goes on.
    arrive({ chunk(0x51, cat({ vlu(77), vlu(1), vlu(3) })), chunk(0x51, cat({ vlu(id), vlu(4), vlu(2) })) });
    // Flow 77 is unknown and skipped; the second chunk then takes 1 and 2 off the queue and offers
    // 4 blocks, 4096 bytes.
    EXPECT_EQ(queuedNumbers(flow), std::vector<uint64_t> { 3 });
    EXPECT_EQ(flow->peerWindow(), 4096u);
    // A malformed one ends the packet there.
    arrive({ chunk(0x51, cat({ vlu(id) })), chunk(0x51, cat({ vlu(id), vlu(4), vlu(3) })) });
    // The first chunk stops after the flow id, so the valid acknowledgement of 3 behind it is
    // never read and 3 stays queued.
    EXPECT_EQ(flow->queuedFragments(), 1);
    // A zero bitmap is well formed and names nothing past cumulative 2, so the packet goes on and
    // the chunk after it removes 3.
    arrive({ chunk(0x50, cat({ vlu(id), vlu(4), vlu(2), { 0x00 } })), chunk(0x51, cat({ vlu(id), vlu(4), vlu(3) })) });
    EXPECT_EQ(flow->queuedFragments(), 0);

    SendNoticeListener listener;
    other->setListener(&listener);
    arrive({ chunk(0x5e, cat({ vlu(other->flowId()), vlu(9) })) });
    EXPECT_EQ(listener.reasons, std::vector<uint32_t> { 9 });
    EXPECT_FALSE(other->isOpen());
    // It had queued nothing, so closing ended it and freed its entry.
    EXPECT_EQ(session->sendingFlow(other->flowId()), nullptr);
    // An ended flow's entry is free; another flow's is not touched.
    session->flowEnded(other, id);
    // The id belongs to a different flow than the one passed in, so the entry stays; the same id
    // with its own flow frees it.
    EXPECT_EQ(session->sendingFlow(id), flow);
    session->flowEnded(flow, id);
    EXPECT_EQ(session->sendingFlow(id), nullptr);
}

// A session's share of the work, done by the test: the chunks of each
// packet to the receiving flow (each Next User Data one higher than the
// chunk before), its acknowledgement back, and what is still in flight
// after it declared lost.
TEST_F(RtmfpSendFlowTest, AWholeTransferThroughTheCodecsSurvivesLossAndReordering)
{
    ASSERT_NE(session, nullptr);
    // Both variants run on the same messages, as the generator is seeded anew and draws them
    // first. The reliable one must deliver all, the other may give up what is not through within
    // one tick of its first sending.
    struct Variant {
        const char* name;
        int32_t finishWithin;
    };
    for (const Variant& v : { Variant { "reliable", RtmfpMessageLimits::kNoLimit }, Variant { "partially reliable", 1 } }) {
        std::mt19937 random(11);
        RtmfpSendFlow* flow = makeFlow();
        RecordingListener listener;
        // Built by hand on the far instance with the sender's flow id; no session carries the
        // chunks, so their path is entirely the loop below.
        auto* receiver = new RtmfpRecvFlow(pair->b.instance, flow->flowId());
        receiver->setListener(&listener);
        ASSERT_TRUE(receiver->accept(64 * 1024, nullptr, RtmfpRecvFlow::kInOrder));
        std::vector<std::string> messages;
        for (int k = 0; k < 300; ++k) {
            std::string m(1 + random() % 5000, '\0');
            for (char& ch : m)
                ch = char(random());
            messages.push_back(m);
        }
        size_t written = 0;
        // Packets are lost or held back one round whole, as on the wire.
        std::vector<std::vector<WrittenChunk>> late;
        int rounds = 0;
        uint64_t mostKept = 0;
        // Ends once all messages are written and the queue has drained, which also means the last
        // ones were acknowledged or given up. The count of rounds is there to stop a transfer that
        // no longer moves.
        for (; rounds < 20000 && !(written == messages.size() && !flow->queuedFragments()); ++rounds) {
            // Tops the queue up to about 32 KB; the last message written may carry it past that,
            // as the size is checked before the write.
            while (written < messages.size() && flow->queuedBytes() < 32 * 1024) {
                const std::string& m = messages[written++];
                ASSERT_TRUE(flow->write(reinterpret_cast<const uint8_t*>(m.data()), m.size(), RtmfpMessageLimits::kNoLimit,
                                        v.finishWithin));
            }
            std::vector<std::vector<WrittenChunk>> arriving;
            // Packets held back last round arrive in this one, and the emptied list is free to
            // take this round's.
            std::swap(arriving, late);
            for (int p = 0; p < 8; ++p) {
                // The limit varies from 1200 to 7199 bytes, so fragments are grouped differently
                // each time and some packets hold several chunks.
                auto packet = send(flow, nullptr, 1200 + random() % 6000);
                if (packet.empty())
                    break;
                // Of a hundred values, 0 to 4 lose the packet, 5 to 9 hold it back for a round and
                // the rest let it arrive now.
                const unsigned fate = random() % 100;
                if (fate >= 5)
                    (fate < 10 ? late : arriving).push_back(std::move(packet));
            }
            // Whole packets change places, but the chunks inside one must keep their order, since
            // a Next User Data chunk takes its number from the one before it.
            std::shuffle(arriving.begin(), arriving.end(), random);
            for (const auto& packet : arriving) {
                uint64_t sequence = 0;
                uint64_t forward = 0;
                for (const WrittenChunk& c : packet) {
                    const bool next = c.type == 0x11;
                    RtmfpUserDataHeader header;
                    ASSERT_TRUE(decodeUserData(c.value.data(), c.value.size(), next, &header));
                    // A first chunk with sequence 8 and offset 3 sets forward number 5, and the
                    // Next User Data chunks behind it become 9, 10 and so on under the same
                    // forward number.
                    sequence = next ? sequence + 1 : header.sequence;
                    if (!next)
                        forward = header.sequence - header.forwardOffset;
                    receiver->take(header.flags, header.data, header.dataLength, sequence, forward);
                    mostKept = std::max(mostKept, receiver->queuedBytes());
                }
            }
            const auto acks = acknowledgementOf(receiver);
            ASSERT_EQ(acks.size(), 1u);
            // Acknowledgements are lost too, one in twenty. Nothing resends them: a later round's
            // acknowledgement states the receiver's whole position again.
            if (random() % 100 >= 5) {
                RtmfpAckChunk ack;
                ASSERT_TRUE(decodeAckChunk(acks[0].type, acks[0].value.data(), acks[0].value.size(), &ack));
                flow->onAcknowledgement(ack);
            }
            // What this round's acknowledgement did not name is declared lost at once, packets
            // merely held back included. Their fragments go out again and may then arrive twice,
            // which puts the receiver's handling of duplicates to work.
            for (int32_t k = 0; const RtmfpSendFragment* f = flow->fragmentAt(k); ++k)
                if (f->inFlight)
                    flow->onFragmentLost(f->sequence);
            ASSERT_EQ(flow->bytesInFlight(), 0u);
            // One tick a round: with a finishing time of 1, a fragment gets its first sending and
            // one more in the next round before its message is abandoned.
            pair->a.host.clock += 1;
        }
        EXPECT_LT(rounds, 20000) << v.name;
        // Out of order within the capacity; in order at most one message
        // more.
        EXPECT_LE(mostKept, 64u * 1024 + 5000) << v.name;
        // Keeps the upper bound from passing on a receiver that never queued anything.
        EXPECT_GT(mostKept, 0u) << v.name;
        // In order, each whole; the reliable flow loses none.
        size_t at = 0;
        // Walks both lists together, skipping sent messages that never came. A damaged, repeated
        // or misplaced message finds no match further on and runs the index off the end.
        for (const auto& got : listener.messages) {
            while (at < messages.size() && messages[at] != got.bytes)
                ++at;
            ASSERT_LT(at, messages.size()) << v.name << ": a message out of order or damaged, " << got.bytes.size() << " bytes at "
                                           << got.sequence << " in " << got.fragments << " after " << (&got - listener.messages.data());
            ++at;
        }
        if (v.finishWithin == RtmfpMessageLimits::kNoLimit)
            EXPECT_EQ(listener.messages.size(), messages.size()) << v.name;
        else {
            // Some messages must have been given up, or the deadline was never put to the test,
            // yet more than 75 of the 300 must get through.
            EXPECT_LT(listener.messages.size(), messages.size()) << v.name;
            EXPECT_GT(listener.messages.size(), messages.size() / 4) << v.name;
        }
        // Released while its listener, local to this variant, still exists.
        receiver->release();
    }
}

}
