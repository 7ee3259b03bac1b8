// Byte arrays between workers: a shareable array's storage is seen by both
// workers; any other array arrives as a copy taken when it was sent.

#include "tests/vm/exec/workers/AggregateTestSupport.h"
#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "vm/builtins/bytes/ByteArrayBuffer.h"
#include "vm/builtins/bytes/ByteArrayTransfer.h"
#include "vm/exec/workers/Channel.h"

#include <gtest/gtest.h>

#include <atomic>

namespace qorex::test {
namespace {

struct Seen {
    uint8_t receiverFirst = 0;    // byte 0 as the receiver found it
    uint8_t senderFirst = 0;      // byte 0 as the sender finds it after the reply
    uint8_t senderSecond = 0;     // byte 1, which only the receiver wrote
    bool sameBytes = false;       // the receiver's bytes are the sender's
};

// A writes 'a' at 0 and sends the array, then writes 'c' at 0; B reads
// byte 0, writes 'b' at 1 and replies; A then reads both bytes.
Seen exchangeArray(bool shareable)
{
    AggregateFixture fixture;
    FixedHeapRef<Isolate> a = fixture.create();
    FixedHeapRef<Isolate> b = fixture.create();
    FixedHeapRef<Channel> toB { Channel::create(1, a->id(), b->id()) };
    FixedHeapRef<Channel> toA { Channel::create(2, b->id(), a->id()) };
    Seen seen;
    std::atomic<const uint8_t*> senderBytes { nullptr };

    fixture.start(*b, [&](Isolate& isolate, OxmCore& core) {
        MessageItem item;
        if (!toB->receive(true, &isolate.waitState(), item) || item.sharedKind() != SharedItemKind::ByteArray)
            return;
        auto buffer = static_cast<ByteArrayTransfer*>(item.sharedObject())->materialize(&core);
        seen.receiverFirst = buffer->getData()[0];
        seen.sameBytes = buffer->getData() == senderBytes.load();
        buffer->getWritableData()[1] = 'b';
        (void)toA->send(MessageItem::boolean(true), -1, &isolate.waitState());
    });
    fixture.start(*a, [&](Isolate& isolate, OxmCore& core) {
        ByteArrayBuffer buffer(&core);
        buffer.setShareable(shareable);
        buffer.setLength(2048);
        buffer.getWritableData()[0] = 'a';
        senderBytes.store(buffer.getData());
        KKgc::FixedHeapRef<ByteArrayTransfer> transfer { ByteArrayTransfer::create(buffer) };
        if (!toB->send(MessageItem::shared(SharedItemKind::ByteArray, transfer.get()), -1, &isolate.waitState()))
            return;
        transfer.reset();
        MessageItem reply;
        if (!toA->receive(true, &isolate.waitState(), reply))
            return;
        buffer.getWritableData()[0] = 'c';
        seen.senderFirst = buffer.getData()[0];
        seen.senderSecond = buffer.getData()[1];
    });
    EXPECT_TRUE(eventually([&] { return isEndState(a->state()) && isEndState(b->state()); }));
    fixture.finish();
    return seen;
}

TEST(ByteArrayTransfer, SharedStorageIsSeenByBothWorkers)
{
    Seen seen = exchangeArray(true);
    EXPECT_TRUE(seen.sameBytes);
    EXPECT_EQ(seen.receiverFirst, 'a');
    EXPECT_EQ(seen.senderSecond, 'b');
    EXPECT_EQ(seen.senderFirst, 'c');
}

TEST(ByteArrayTransfer, OtherArraysArriveAsACopy)
{
    Seen seen = exchangeArray(false);
    EXPECT_FALSE(seen.sameBytes);
    EXPECT_EQ(seen.receiverFirst, 'a');
    EXPECT_EQ(seen.senderSecond, 0);
    EXPECT_EQ(seen.senderFirst, 'c');
}

} // namespace
} // namespace qorex::test
