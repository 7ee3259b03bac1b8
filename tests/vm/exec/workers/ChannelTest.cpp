// Message channels: two workers exchanging many messages both ways, the
// close states, queue limits, listeners, and the natives' errors.

#include "tests/vm/exec/workers/AggregateTestSupport.h"
#include "tests/vm/exec/workers/WorkersTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/telemetry/Telemetry.h"
#include "vm/exec/workers/Channel.h"
#include "vm/exec/workers/ChannelNatives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qorex::test {
namespace {

// Exercises channels at two levels: directly through send, receive and close with MessageItem
// values, and through the natives sendMessage and receiveMessage, which work on atoms and raise
// script errors. A channel has one sender and one receiver id, so traffic both ways takes two
// channels. The direct tests use plain threads or just the test thread and pass null for the wait
// state; the tests with workers pass the worker, so that its termination can end a wait. In a
// send, a limit of -1 returns without waiting for the receiver, while 0 or more can block.
FixedHeapRef<Channel> makeChannel(AggregateFixture& fixture, const Isolate& sender, const Isolate& receiver)
{
    return FixedHeapRef<Channel>(Channel::create(fixture.aggregate().nextChannelId(), sender.id(), receiver.id()));
}

// A sends 0 .. n-1 on one channel; B takes each and sends back k + 0.5 on
// the other, blocking while 16 replies wait. A never blocks on its sends
// and drains the replies as they come, so the loop cannot deadlock.
TEST(Channel, TwoWorkersExchangeMessagesBothWaysWithNothingLostOrDuplicated)
{
    constexpr int32_t kMessages = 100000;
    AggregateFixture fixture;
    FixedHeapRef<Isolate> a = fixture.create();
    FixedHeapRef<Isolate> b = fixture.create();
    FixedHeapRef<Channel> toB = makeChannel(fixture, *a, *b);
    FixedHeapRef<Channel> toA = makeChannel(fixture, *b, *a);
    std::atomic<int32_t> bMismatches { 0 }, aMismatches { 0 }, aReceived { 0 }, bReceived { 0 };

    fixture.start(*b, [&](Isolate& isolate, OxmCore& core) {
        for (int32_t k = 0; k < kMessages; ++k) {
            Atom value = receiveMessage(&core, *toB, isolate, true);
            // Messages must arrive in the order sent, so the loop counter is the expected value.
            // After a lost or repeated message the following ones would mismatch as well.
            if (!isIntegerAtom(value) || integerAtomValue(value) != k)
                bMismatches.fetch_add(1);
            bReceived.fetch_add(1);
            // The added half makes each reply a double atom, so the two directions cover both
            // number kinds. Values such as 99999.5 are exact in a double, which is why the other
            // side may compare with !=.
            sendMessage(&core, *toA, isolate, core.doubleToAtom(k + 0.5), 16);
        }
    });
    fixture.start(*a, [&](Isolate& isolate, OxmCore& core) {
        int32_t next = 0;
        // Takes one reply and checks it against the next expected value. Returns false on
        // undefined, which means an empty queue when not blocking, and in a blocking call that the
        // wait ended without a message.
        auto take = [&](bool block) {
            Atom value = receiveMessage(&core, *toA, isolate, block);
            if (value == kUndefinedAtom)
                return false;
            if (!isDoubleAtom(value) || boxedDoubleValue(value) != next + 0.5)
                aMismatches.fetch_add(1);
            ++next;
            return true;
        };
        for (int32_t k = 0; k < kMessages; ++k) {
            sendMessage(&core, *toB, isolate, core.intToAtom(k));
            while (take(false)) { }
        }
        // Replies may still be on their way after the last send, so the rest are taken with
        // blocking calls. Testing the count first keeps the worker from blocking for a message
        // that will never come.
        while (next < kMessages && take(true)) { }
        aReceived.store(next);
    });
    ASSERT_TRUE(eventually([&] { return isEndState(a->state()) && isEndState(b->state()); },
                           std::chrono::seconds(300)));
    EXPECT_EQ(a->state(), IsolateState::Terminated);
    EXPECT_EQ(b->state(), IsolateState::Terminated);
    EXPECT_EQ(bReceived.load(), kMessages);
    EXPECT_EQ(aReceived.load(), kMessages);
    EXPECT_EQ(bMismatches.load(), 0);
    EXPECT_EQ(aMismatches.load(), 0);
    // The counts above cannot show a surplus message, since both loops stop at kMessages; a
    // duplicate would still be sitting in a queue here.
    EXPECT_FALSE(toA->messageAvailable());
    EXPECT_FALSE(toB->messageAvailable());
}

// Keeps messages and state changes in one list, so their order relative to each other can be
// checked. The list has no lock; the test that uses it works on a single thread.
struct RecordingListener final : ChannelListener {
    void messageArrived(Channel&) override { events.push_back("message"); }
    void stateChanged(Channel&, ChannelState state) override { events.push_back("state " + std::to_string(int(state))); }
    std::vector<std::string> events;
};

TEST(Channel, ClosingWithQueuedMessagesReportsClosingUntilTheLastIsTaken)
{
    FixedHeapRef<Channel> channel { Channel::create(1, 1, 2) };
    RecordingListener listener;
    channel->addListener(&listener);
    ASSERT_TRUE(channel->send(MessageItem::integer(1), -1, nullptr));
    ASSERT_TRUE(channel->send(MessageItem::integer(2), -1, nullptr));
    channel->close();
    EXPECT_EQ(channel->state(), ChannelState::Closing);
    // Closing already refuses new messages, though the two queued ones can still be received.
    EXPECT_FALSE(channel->send(MessageItem::integer(3), -1, nullptr));
    MessageItem item;
    ASSERT_TRUE(channel->receive(true, nullptr, item));
    EXPECT_EQ(item.intValue(), 1);
    EXPECT_EQ(channel->state(), ChannelState::Closing);
    ASSERT_TRUE(channel->receive(true, nullptr, item));
    EXPECT_EQ(item.intValue(), 2);
    EXPECT_EQ(channel->state(), ChannelState::Closed);
    // Closed and empty: even a blocking receive returns at once.
    EXPECT_FALSE(channel->receive(true, nullptr, item));
    EXPECT_TRUE(item.isUndefined());
    // The channel was given a plain pointer, and the listener, declared later, is destroyed first,
    // so it is removed before the test ends. The second close therefore goes unrecorded.
    channel->removeListener(&listener);
    channel->close();
    // The first close gives state 1 and taking the last message gives state 2. The refused send
    // leaves no entry.
    EXPECT_EQ(listener.events, (std::vector<std::string> { "message", "message", "state 1", "state 2" }));
}

// Every change wakes all waiters; a blocked receiver that finds the queue
// empty again keeps waiting instead of returning with nothing.
TEST(Channel, ABlockingReceiveWokenWithoutAMessageKeepsWaiting)
{
    FixedHeapRef<Channel> channel { Channel::create(1, 1, 2) };
    std::atomic<int> returned { 0 }, received { 0 };
    auto receiver = [&] {
        MessageItem item;
        if (channel->receive(true, nullptr, item))
            received.fetch_add(item.intValue());
        returned.fetch_add(1);
    };
    std::thread first(receiver), second(receiver);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(channel->send(MessageItem::integer(1), -1, nullptr));
    ASSERT_TRUE(eventually([&] { return returned.load() == 1; }));
    // Gives the other receiver time to return wrongly. One message was sent for two waiters, so
    // the count must still be 1 after the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(returned.load(), 1);
    ASSERT_TRUE(channel->send(MessageItem::integer(2), -1, nullptr));
    first.join();
    second.join();
    // 1 + 2: each message was taken once, whichever thread got it.
    EXPECT_EQ(received.load(), 3);
}

TEST(Channel, NonBlockingReceiveOnAnEmptyChannelTakesNothing)
{
    FixedHeapRef<Channel> channel { Channel::create(1, 1, 2) };
    // Starts with a value, to show that a failed receive resets the item to undefined instead of
    // leaving the old content.
    MessageItem item = MessageItem::integer(5);
    EXPECT_FALSE(channel->receive(false, nullptr, item));
    EXPECT_TRUE(item.isUndefined());
    EXPECT_EQ(channel->state(), ChannelState::Open);
    channel->close();
    // With nothing queued, closing skips Closing and goes straight to Closed.
    EXPECT_EQ(channel->state(), ChannelState::Closed);
}

TEST(Channel, QueueLimitsBlockTheSender)
{
    FixedHeapRef<Channel> channel { Channel::create(1, 1, 2) };
    // Limit 2: the third send waits while two messages are queued.
    ASSERT_TRUE(channel->send(MessageItem::integer(1), 2, nullptr));
    ASSERT_TRUE(channel->send(MessageItem::integer(2), 2, nullptr));
    std::atomic<bool> thirdSent { false };
    std::thread sender([&] { thirdSent.store(channel->send(MessageItem::integer(3), 2, nullptr)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(thirdSent.load());
    EXPECT_EQ(channel->queueLength(), 2u);
    MessageItem item;
    ASSERT_TRUE(channel->receive(false, nullptr, item));
    // Taking message 1 makes room, so the waiting send finishes and the queue holds 2 and 3, again
    // two messages.
    sender.join();
    EXPECT_TRUE(thirdSent.load());
    EXPECT_EQ(channel->queueLength(), 2u);

    // Limit 0: the send returns only once the receiver took everything.
    std::atomic<bool> delivered { false };
    std::thread waitingSender([&] { delivered.store(channel->send(MessageItem::integer(4), 0, nullptr)); });
    for (int32_t expected = 2; expected <= 4; ++expected) {
        // Blocking, because message 4 is sent by another thread and may not be queued yet when the
        // loop gets to it.
        ASSERT_TRUE(channel->receive(true, nullptr, item));
        EXPECT_EQ(item.intValue(), expected);
        // Not checked after message 4: from then on the sender may return at any moment. Before
        // that, with 4 still waiting, it must not have returned.
        if (expected < 4) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_FALSE(delivered.load());
        }
    }
    waitingSender.join();
    EXPECT_TRUE(delivered.load());
}

TEST(Channel, ClosingReleasesABlockedSender)
{
    FixedHeapRef<Channel> channel { Channel::create(1, 1, 2) };
    // An int, not a bool, so that -1 for a send that has not returned differs from 0 for one that
    // returned false.
    std::atomic<int> result { -1 };
    std::thread sender([&] { result.store(channel->send(MessageItem::integer(1), 0, nullptr)); });
    // The close must come after the message is queued. A close that came first would refuse the
    // send and leave the channel Closed, not Closing.
    ASSERT_TRUE(eventually([&] { return channel->queueLength() == 1; }));
    channel->close();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(channel->state(), ChannelState::Closing);
}

// Stores span labels with a begin or end prefix, so a test can check that spans are paired and in
// order.
class SpanRecorder final : public Telemetry {
public:
    bool isActive() const override { return true; }
    void writeText(const char*, const char*, int32_t) override { }
    void writeValue(const char*, int64_t) override { }
    void beginSpan(const char* label) override { spans.push_back(std::string("begin ") + label); }
    void endSpan(const char* label) override { spans.push_back(std::string("end ") + label); }
    std::vector<std::string> spans;
};

TEST(ChannelNatives, SendAndReceiveCheckTheEndsAndTheState)
{
    AggregateFixture fixture;
    OxmCore* core = fixture.core();
    Isolate& self = fixture.primordial();
    FixedHeapRef<Isolate> other = fixture.create();
    FixedHeapRef<Channel> outgoing = makeChannel(fixture, self, *other);
    FixedHeapRef<Channel> incoming = makeChannel(fixture, *other, self);
    SpanRecorder telemetry;
    core->setTelemetry(&telemetry);

    EXPECT_TRUE(sendMessage(core, *outgoing, self, kTrueAtom));
    EXPECT_EQ(telemetry.spans, (std::vector<std::string> { "begin .player.message.send", "end .player.message.send" }));
    // The natives check which end the caller holds: this worker is only the receiver of incoming,
    // so sending on it fails, and receiving on outgoing fails with its own error id.
    expectScriptError(core, [&] { sendMessage(core, *incoming, self, kTrueAtom); }, BuiltinClassId::ArgumentError, 3736);
    expectScriptError(core, [&] { receiveMessage(core, *outgoing, self, false); }, BuiltinClassId::ArgumentError, 3737);
    // An empty open channel is no error for a non-blocking receive; it gives undefined, and the
    // span is still ended.
    EXPECT_EQ(receiveMessage(core, *incoming, self, false), kUndefinedAtom);
    EXPECT_EQ(telemetry.spans.back(), "end .player.message.receive");

    // Sent on the channel object itself, which bypasses the natives' check of the ends, so the
    // test thread can play the other worker.
    ASSERT_TRUE(incoming->send(MessageItem::number(1.5), -1, nullptr));
    incoming->close();
    // The channel is Closing with one message left, so this receive still succeeds. It empties the
    // queue, and the next receive meets a Closed channel and raises the error instead of blocking.
    Atom value = receiveMessage(core, *incoming, self, true);
    ASSERT_TRUE(isDoubleAtom(value));
    EXPECT_EQ(boxedDoubleValue(value), 1.5);
    expectScriptError(core, [&] { receiveMessage(core, *incoming, self, true); }, BuiltinClassId::IOError, 3738);
    // The first message sent on outgoing was never taken, so the channel is only Closing here;
    // sending raises the same error in that state.
    outgoing->close();
    expectScriptError(core, [&] { sendMessage(core, *outgoing, self, kTrueAtom); }, BuiltinClassId::IOError, 3738);
    // The recorder is declared after the fixture and destroyed before it, so the core must let go
    // of the pointer first.
    core->setTelemetry(nullptr);
}

// A worker that is being terminated gets nothing, silently.
TEST(ChannelNatives, AFinishingWorkerGetsUndefinedWithoutAnError)
{
    AggregateFixture fixture;
    FixedHeapRef<Isolate> worker = fixture.create();
    FixedHeapRef<Channel> channel = makeChannel(fixture, fixture.primordial(), *worker);
    std::atomic<bool> blocked { false }, undefinedResult { false }, raised { false };
    fixture.start(*worker, [&](Isolate& isolate, OxmCore& core) {
        // Set just before the receive, so termination may arrive before the wait begins or during
        // it; the result must be undefined either way.
        blocked.store(true);
        try {
            undefinedResult.store(receiveMessage(&core, *channel, isolate, true) == kUndefinedAtom);
            channel->close();
            // On a closed, empty channel this call would raise error 3738 for a worker that goes
            // on running. For a terminated one the interrupt takes precedence, so it gives
            // undefined again.
            undefinedResult.store(undefinedResult.load() && receiveMessage(&core, *channel, isolate, true) == kUndefinedAtom);
        } catch (const ScriptException&) {
            raised.store(true);
        }
    });
    ASSERT_TRUE(eventually([&] { return blocked.load(); }));
    EXPECT_TRUE(fixture.aggregate().terminateIsolate(worker->id(), fixture.core()));
    ASSERT_TRUE(eventually([&] { return isEndState(worker->state()); }));
    EXPECT_TRUE(undefinedResult.load());
    EXPECT_FALSE(raised.load());
}

} // namespace
} // namespace qorex::test
