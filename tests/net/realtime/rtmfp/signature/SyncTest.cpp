// Synchronised receiving flows are held until the announced number of
// them has joined, then released together; and the sync message a stream
// sends on its flows.

#include "tests/net/realtime/rtmfp/session/RecvFlowFixture.h"

#include "net/realtime/rtmfp/signature/FlowSyncTable.h"
#include "net/realtime/rtmfp/signature/StreamSync.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FlowSyncTest : RecvFlowFixture {
    FlowSyncTest() : RecvFlowFixture(11) {}
    // One whole message into the flow, and the events it posts completed.
    void deliver(RtmfpRecvFlow* flow, const char* text)
    {
        flow->take(0, reinterpret_cast<const uint8_t*>(text), std::strlen(text), 1, 0);
        peer->settle();
    }
};

TEST_F(FlowSyncTest, ThreeFlowsAreReleasedTogetherAndTheEntryGoes)
{
    auto* table = new FlowSyncTable(3);
    RtmfpRecvFlow* a = makeFlow(RtmfpRecvFlow::kInOrder);
    RtmfpRecvFlow* b = makeFlow(RtmfpRecvFlow::kInOrder);
    RtmfpRecvFlow* c = makeFlow(RtmfpRecvFlow::kInOrder);

    ASSERT_TRUE(table->add(a, 40, 0, 3));
    deliver(a, "a");
    ASSERT_TRUE(table->add(b, 40, 0, 3));
    deliver(b, "b");
    EXPECT_EQ(a->deliveryMode(), RtmfpRecvFlow::kHold);
    EXPECT_EQ(b->deliveryMode(), RtmfpRecvFlow::kHold);
    EXPECT_EQ(table->waiting(40), 2);
    EXPECT_TRUE(delivered().empty());
    // The members hold their flows.
    EXPECT_EQ(a->referenceCount(), 2);

    ASSERT_TRUE(table->add(c, 40, 0, 3));
    EXPECT_EQ(table->entryCount(), 0);
    peer->settle();
    EXPECT_EQ(delivered(), (std::vector<std::string> { "a", "b" }));
    deliver(c, "c");
    EXPECT_EQ(delivered(), (std::vector<std::string> { "a", "b", "c" }));
    for (RtmfpRecvFlow* f : { a, b, c }) {
        EXPECT_EQ(f->deliveryMode(), RtmfpRecvFlow::kInOrder);
        EXPECT_EQ(f->referenceCount(), 1);
    }

    // A fourth flow naming the same id starts a new entry, with its own
    // needed count.
    RtmfpRecvFlow* d = makeFlow(RtmfpRecvFlow::kInOrder);
    ASSERT_TRUE(table->add(d, 40, 0, 2));
    EXPECT_EQ(table->waiting(40), 1);
    EXPECT_EQ(d->deliveryMode(), RtmfpRecvFlow::kHold);
    // Letting the table go gives the held flow its mode back (the mode
    // change's job holds the flow until it has run).
    table->release();
    peer->settle();
    EXPECT_EQ(d->deliveryMode(), RtmfpRecvFlow::kInOrder);
    EXPECT_EQ(d->referenceCount(), 1);
}

TEST_F(FlowSyncTest, ModesOtherThanInOrderAreNotHeldAndIdsStayApart)
{
    auto* table = new FlowSyncTable(5);
    RtmfpRecvFlow* complete = makeFlow(RtmfpRecvFlow::kWhenComplete);
    ASSERT_TRUE(table->add(complete, 7, 0, 2));
    EXPECT_EQ(complete->deliveryMode(), RtmfpRecvFlow::kWhenComplete);
    deliver(complete, "x");
    EXPECT_EQ(delivered(), std::vector<std::string> { "x" });

    // Another id, and the same id under another high word, are entries of
    // their own.
    RtmfpRecvFlow* e = makeFlow(RtmfpRecvFlow::kInOrder);
    RtmfpRecvFlow* f = makeFlow(RtmfpRecvFlow::kInOrder);
    ASSERT_TRUE(table->add(e, 8, 0, 2));
    ASSERT_TRUE(table->add(f, 7, 1, 2));
    EXPECT_EQ(table->entryCount(), 3);
    EXPECT_EQ(table->waiting(7), 1);
    EXPECT_EQ(table->waiting(7, 1), 1);

    // A held flow whose mode someone else changed keeps that mode.
    e->setDeliveryMode(RtmfpRecvFlow::kWhenComplete);
    ASSERT_TRUE(table->add(makeFlow(RtmfpRecvFlow::kInOrder), 8, 0, 2));
    EXPECT_EQ(e->deliveryMode(), RtmfpRecvFlow::kWhenComplete);
    EXPECT_EQ(table->entryCount(), 2);

    // A needed count of one releases the flow at once.
    RtmfpRecvFlow* single = makeFlow(RtmfpRecvFlow::kInOrder);
    ASSERT_TRUE(table->add(single, 9, 0, 1));
    EXPECT_EQ(single->deliveryMode(), RtmfpRecvFlow::kInOrder);
    EXPECT_EQ(table->waiting(9), 0);
    EXPECT_FALSE(table->add(nullptr, 9, 0, 2));

    // Letting the table go releases the two still waiting.
    table->release();
    peer->settle();
    EXPECT_EQ(complete->referenceCount(), 1);
    EXPECT_EQ(complete->deliveryMode(), RtmfpRecvFlow::kWhenComplete);
    EXPECT_EQ(f->referenceCount(), 1);
    EXPECT_EQ(f->deliveryMode(), RtmfpRecvFlow::kInOrder);
}

TEST(StreamSync, OnlyWithTwoOrMoreFlowsAndTheIdRises)
{
    StreamSyncCounter counter(41);
    uint8_t message[kStreamSyncLength];
    EXPECT_FALSE(counter.compose(0, message));
    EXPECT_FALSE(counter.compose(1, message));
    EXPECT_EQ(counter.next(), 41u);

    const uint8_t first[kStreamSyncLength] = { 0x04, 0, 0, 0, 0, 0x00, 0x22, 0, 0, 0, 41, 0, 0, 0, 2 };
    ASSERT_TRUE(counter.compose(2, message));
    EXPECT_EQ(std::vector<uint8_t>(message, message + kStreamSyncLength), std::vector<uint8_t>(first, first + kStreamSyncLength));
    for (uint32_t flows = 3; flows <= 4; ++flows) {
        ASSERT_TRUE(counter.compose(int32_t(flows), message));
        uint32_t id = 0, count = 0;
        // The receiver reads the payload behind the type and timestamp.
        ASSERT_TRUE(readStreamSync(message + 5, kStreamSyncLength - 5, &id, &count));
        EXPECT_EQ(id, 39 + flows);
        EXPECT_EQ(count, flows);
    }

    uint32_t id = 0, count = 0;
    EXPECT_FALSE(readStreamSync(message + 5, 9, &id, &count));
    const uint8_t keepalive[10] = { 0x00, 0x29, 0, 0, 0x03, 0xe8, 0, 0, 0x03, 0xe8 };
    EXPECT_FALSE(readStreamSync(keepalive, sizeof keepalive, &id, &count));
}

} // namespace
