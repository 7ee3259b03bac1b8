// The message queues: what they let out and in which order (the handoff
// first, a stream's messages once its id is known), what they keep of what
// arrives, and their bounds.

#include "net/realtime/rtmp/RtmpHandoff.h"
#include "net/realtime/rtmp/RtmpMessageQueue.h"
#include "net/realtime/rtmp/RtmpProtocolEngine.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "tests/net/realtime/rtmp/RtmpTestBytes.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace rtmptest;
using qnet::RtmpMessageQueue;

// The connection and the stream as the queues see them.
class Connection final : public qnet::RtmpQueueConnection {
public:
    Connection() { gate->open(); }
    // Orphans that no stream claimed still belong to the connection, as the one for stream 4 does
    // when its test ends, so what is left of the chain is deleted here.
    ~Connection() { media::stream::deleteTagChain(orphans); }
    qnet::RtmpHandoff& handoff() override { return *gate; }
    void wakeWriter() override { ++wakes; }
    // Moves each message of the given stream from the orphan chain to a new one, keeping their
    // order, and hands that chain to the caller. link holds the address of the pointer that leads
    // to the current message, so taking the first one needs no special case.
    KmxTag* takeOrphans(uint32_t streamId) override
    {
        KmxTag* taken = nullptr;
        KmxTag** tail = &taken;
        KmxTag** link = &orphans;
        while (KmxTag* message = *link) {
            if (message->streamId() != streamId) {
                link = &message->next;
                continue;
            }
            *link = message->next;
            // Cut off here, the message no longer leads into the remaining orphans. With 50
            // (stream 9), 51 (stream 4) and 52 (stream 9), taking stream 9 gives 50, 52 and leaves
            // 51; without this line the taken chain could end in another stream's message.
            message->next = nullptr;
            *tail = message;
            tail = &message->next;
        }
        return taken;
    }

    std::unique_ptr<qnet::RtmpHandoff> gate = std::make_unique<qnet::RtmpHandoff>();
    int wakes = 0;
    KmxTag* orphans = nullptr;
};

class Stream final : public qnet::RtmpQueueStream {
public:
    uint32_t streamId() const override { return id; }
    bool streamIdBound() const override { return bound; }
    bool closing() const override { return isClosing; }
    // Adds up per kind; a kind that was never counted has no entry, which the tests check with
    // count().
    void countSentBytes(uint8_t kind, uint32_t bytes) override { sent[kind] += bytes; }

    uint32_t id = 0;
    bool bound = false;
    bool isClosing = false;
    std::map<uint8_t, uint32_t> sent;
};

// What the writer would take next from the queue.
std::unique_ptr<KmxTag> next(RtmpMessageQueue& queue)
{
    uint32_t id = 0, timestamp = 0;
    qnet::RtmpMessageSource& source = queue;
    return std::unique_ptr<KmxTag>(source.nextMessage(0, id, timestamp));
}

// The queues are given references to connection and stream, so these two are declared first and
// destroyed last. own has no stream and plays the connection's queue; track belongs to the stream.
struct Queues {
    Connection connection;
    Stream stream;
    std::unique_ptr<RtmpMessageQueue> own = std::make_unique<RtmpMessageQueue>(connection);
    std::unique_ptr<RtmpMessageQueue> track = std::make_unique<RtmpMessageQueue>(connection, &stream);
};

TEST(RtmpMessageQueue, AFullQueueLosesItsOldestHalf)
{
    Queues q;
    q.stream.id = 1;
    q.stream.bound = true;
    q.track->setLimit(1000, 500);
    // Runs 1001 times, one more than the limit: timestamps 0 to 499 go and 500 to 1000 stay, 501
    // messages in each direction.
    for (uint32_t i = 0; i <= 1000; ++i) {
        q.track->queueRtmpMessage(makeMessage(9, 4, i, 1));
        q.track->pushIncoming(makeMessage(9, 4, i, 1));
    }
    EXPECT_EQ(q.track->outgoingCount(), 501u);
    EXPECT_EQ(q.track->incomingCount(), 501u);
    for (uint32_t i = 500; i <= 1000; ++i) {
        ASSERT_EQ(next(*q.track)->timestamp(), i);
        ASSERT_EQ(std::unique_ptr<KmxTag>(q.track->takeIncoming(-1))->timestamp(), i);
    }
    EXPECT_EQ(next(*q.track), nullptr);
    EXPECT_EQ(q.connection.wakes, 1001);
    // Bytes are counted as a message is queued, not as it leaves, so the 500 dropped ones are in
    // the sum too.
    EXPECT_EQ(q.stream.sent[9], 1001u * 4);
}

TEST(RtmpMessageQueue, TakingIncomingByKind)
{
    Queues q;
    // 17 arrives before 20 and 15 before 18, so the AMF3 form is the older of each pair and has to
    // be found first.
    for (uint8_t kind : { 9, 17, 20, 15, 18 })
        q.track->pushIncoming(makeMessage(kind, 1, kind, 1));
    struct Take {
        int kind;
        int found;   // -1: nothing
    };
    // AMF0 kinds take their AMF3 forms too, whichever came first.
    const Take takes[] = { { 20, 17 }, { 20, 20 }, { 20, -1 }, { 18, 15 }, { 19, -1 }, { -1, 9 }, { -1, 18 }, { -1, -1 } };
    // The rows run in sequence on one queue, each take removing its message: the second 20 finds
    // kind 20 because 17 has gone, and -1, which takes the oldest of whatever kind, is left with 9
    // and 18.
    for (const Take& t : takes) {
        std::unique_ptr<KmxTag> message(q.track->takeIncoming(t.kind));
        EXPECT_EQ(message ? message->kind() : -1, t.found) << t.kind;
    }
}

TEST(RtmpMessageQueue, TheConnectionsQueueKeepsOnlyWhatItsOwnerTakes)
{
    Queues q;
    const int64_t live = KmxTag::liveTagBytes();
    for (uint8_t kind : { 8, 9, 15, 18, 1, 22 })
        q.own->pushIncoming(makeMessage(kind, 10, 0, 0));
    EXPECT_EQ(q.own->incomingCount(), 0u);
    // The count is back at its start, so the refused messages were deleted: pushIncoming owns what
    // it is given even when it does not keep it.
    EXPECT_EQ(KmxTag::liveTagBytes(), live);
    // Kinds 16 and 20 are kept. One message over the limit costs the oldest 500, so the first one
    // left has timestamp 500.
    for (uint32_t i = 0; i <= RtmpMessageQueue::kConnectionIncomingLimit; ++i)
        q.own->pushIncoming(makeMessage(i % 2 ? 20 : 16, 1, i, 0));
    EXPECT_EQ(q.own->incomingCount(), 501u);
    EXPECT_EQ(std::unique_ptr<KmxTag>(q.own->takeIncoming(-1))->timestamp(), 500u);
}

TEST(RtmpMessageQueue, AudioAndVideoNeedAStreamAndMarkedKindsNeverGo)
{
    Queues q;
    q.stream.id = 3;
    q.stream.bound = true;
    const int64_t live = KmxTag::liveTagBytes();
    q.own->queueRtmpMessage(makeMessage(8, 10, 0, 0));
    q.own->queueRtmpMessage(makeMessage(9, 10, 0, 0));
    // 0x28 and 0x29 are the audio and video kinds 8 and 9 with the bit 0x20 set; having a bound
    // stream does not help them.
    q.track->queueRtmpMessage(makeMessage(0x28, 10, 0, 3));
    q.track->queueRtmpMessage(makeMessage(0x29, 10, 0, 3));
    q.own->queueRtmpMessage(nullptr);
    // The queue has deleted the four messages it refused, and neither they nor the null woke the
    // writer.
    EXPECT_EQ(KmxTag::liveTagBytes(), live);
    EXPECT_EQ(q.connection.wakes, 0);
    // A command on the connection's queue and audio on the stream's go.
    const uint8_t bytes[3] = { 1, 2, 3 };
    rtmpSendMessage(*q.own, 20, bytes, 3, 77);
    rtmpSendMessage(*q.track, 8, bytes, 3, 78);
    rtmpSendMessage(*q.track, 4, bytes, 3, 79);   // control kinds are not counted
    auto command = next(*q.own);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->streamId(), 0u);
    EXPECT_EQ(command->timestamp(), 77u);
    EXPECT_EQ(Bytes(command->data(), command->data() + 3), Bytes(bytes, bytes + 3));
    EXPECT_EQ(next(*q.track)->streamId(), 3u);
    EXPECT_EQ(q.stream.sent[8], 3u);
    EXPECT_EQ(q.stream.sent.count(4), 0u);
}

TEST(RtmpMessageQueue, AStreamsMessagesWaitForItsIdAndItsOrphansJoinIt)
{
    Queues q;
    q.track->queueRtmpMessage(makeMessage(18, 1, 1, 0));
    q.track->queueRtmpMessage(makeMessage(20, 1, 2, 5));   // already names a stream
    q.track->queueRtmpMessage(makeMessage(18, 1, 3, 0));
    // Message 2 overtakes message 1 because it names stream 5; 1 and 3 have stream 0 and wait for
    // the id.
    EXPECT_EQ(next(*q.track)->timestamp(), 2u);
    EXPECT_EQ(next(*q.track), nullptr);

    KmxTag* orphan = makeMessage(18, 1, 50, 9);
    orphan->next = makeMessage(9, 1, 51, 4);
    orphan->next->next = makeMessage(8, 1, 52, 9);
    q.connection.orphans = orphan;
    q.stream.id = 9;
    q.stream.bound = true;
    // Three queued messages have already woken the writer, so the check is relative: binding adds
    // a single wake for everything that was waiting.
    const int wakes = q.connection.wakes;
    // id and bound are set before this call, which fetches the stream's orphans by that id.
    q.track->bindStreamId();
    EXPECT_EQ(q.connection.wakes, wakes + 1);
    for (uint32_t t : { 1u, 3u }) {
        auto message = next(*q.track);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->timestamp(), t);
        EXPECT_EQ(message->streamId(), 9u);
    }
    EXPECT_EQ(std::unique_ptr<KmxTag>(q.track->takeIncoming(-1))->timestamp(), 50u);
    EXPECT_EQ(std::unique_ptr<KmxTag>(q.track->takeIncoming(-1))->timestamp(), 52u);
    EXPECT_EQ(q.track->takeIncoming(-1), nullptr);
    ASSERT_TRUE(q.connection.orphans);
    EXPECT_EQ(q.connection.orphans->streamId(), 4u);
}

TEST(RtmpMessageQueue, TheHandoffComesFirstAndAClosedOneLetsNothingOut)
{
    Queues q;
    q.stream.id = 1;
    q.stream.bound = true;
    q.own->queueRtmpMessage(makeMessage(20, 1, 10, 0));
    q.track->queueRtmpMessage(makeMessage(9, 1, 11, 1));
    q.connection.gate->close();
    EXPECT_EQ(next(*q.own), nullptr);
    EXPECT_EQ(next(*q.track), nullptr);
    // The connect command goes through whichever queue is asked first.
    q.connection.gate->hold(makeMessage(20, 1, 99, 0));
    // The held message goes out through the stream's queue although it is for stream 0, and it
    // leaves the handoff as it goes; the queues' own messages stay behind it.
    EXPECT_EQ(next(*q.track)->timestamp(), 99u);
    EXPECT_EQ(next(*q.own), nullptr) << "closed behind it";
    q.connection.gate->open();
    EXPECT_EQ(next(*q.own)->timestamp(), 10u);
    // A stream being closed sends nothing more.
    q.stream.isClosing = true;
    const int64_t live = KmxTag::liveTagBytes();
    EXPECT_EQ(next(*q.track), nullptr);
    // Asking was enough to delete the waiting message 11; its one byte of data is the difference.
    EXPECT_EQ(KmxTag::liveTagBytes(), live - 1);
    EXPECT_EQ(q.track->outgoingCount(), 0u);
}

TEST(RtmpMessageQueue, OnTheWireTheConnectCommandLeavesBeforeAnythingElse)
{
    base::ManualClock clock;
    CollectingOutput output;
    Connection connection;
    connection.gate->close();
    Stream stream;
    stream.id = 1;
    stream.bound = true;
    auto engine = std::make_unique<qnet::RtmpProtocolEngine>(clock, output);
    {
        // The queues end with this block while the engine lives on, so that their records can be
        // seen leaving it below.
        RtmpMessageQueue own(connection);
        RtmpMessageQueue audio(connection, &stream);
        ASSERT_TRUE(audio.registerWith(*engine, 100, 0));
        ASSERT_TRUE(own.registerWith(*engine, 10, 2));
        EXPECT_FALSE(own.registerWith(*engine, 10, 2));
        EXPECT_EQ(audio.chunkStream().chunkStreamId, 3u);
        EXPECT_EQ(own.chunkStream().chunkStreamId, 4u);
        bool progress = false;
        // The engine writes its handshake before any chunk: C0 and C1 here, then C2, made from an
        // all-zero S1. The output is cleared after that so that writes[0] begins with the first
        // chunk.
        engine->writeChunks(progress);
        const uint8_t s1[1536] {};
        engine->makeC2(s1, 0);
        engine->writeChunks(progress);
        output.clear();
        const uint8_t command[2] = { 2, 0 };
        rtmpSendMessage(audio, 8, command, 2, 5);
        rtmpSendMessage(own, 20, command, 2, 6);
        engine->writeChunks(progress);
        EXPECT_FALSE(progress) << "nothing before the connect command";
        EXPECT_TRUE(audio.chunkStream().drained());
        connection.gate->hold(own.makeRtmpMessage(20, command, 2, 1));
        std::vector<uint32_t> order;
        // A call can move bytes without finishing a message, so the loop ends on missing progress,
        // not on a null result. Finished messages are the caller's to delete.
        do
            if (KmxTag* sent = engine->writeChunks(progress)) {
                order.push_back(sent->timestamp());
                delete sent;
            }
        while (progress);
        EXPECT_EQ(order, std::vector<uint32_t> { 1 });
        // The connect command went on the audio queue's chunk stream, the
        // first the scheduler served.
        ASSERT_FALSE(output.writes.empty());
        // The low six bits of a chunk's first byte hold its chunk stream id, 3 for the audio
        // queue.
        EXPECT_EQ(output.writes[0][0] & 0x3F, 3);
        connection.gate->open();
        do
            if (KmxTag* sent = engine->writeChunks(progress)) {
                order.push_back(sent->timestamp());
                delete sent;
            }
        while (progress);
        // The audio queue had its pick: the connection's queue goes next.
        EXPECT_EQ(order, (std::vector<uint32_t> { 1, 6, 5 }));
    }
    // Both queues closed their records; the engine drops them at its next pick.
    bool progress = false;
    engine->writeChunks(progress);
    EXPECT_EQ(engine->totalWeight(), qnet::RtmpProtocolEngine::kControlWeight);
}

TEST(RtmpMessageQueue, AFreshRecordForTheSameQueue)
{
    base::ManualClock clock;
    CollectingOutput output;
    Connection connection;
    auto engine = std::make_unique<qnet::RtmpProtocolEngine>(clock, output);
    {
        RtmpMessageQueue queue(connection);
        ASSERT_TRUE(queue.registerWith(*engine, 10, 2));
        queue.queueRtmpMessage(makeMessage(20, 1, 1, 0));
        queue.clearOutgoing();
        EXPECT_EQ(queue.outgoingCount(), 0u);
        // The old record leaves the writer at its next pick; the new one is
        // the queue's until registered.
        queue.renewChunkStream();
        bool progress = false;
        engine->writeChunks(progress);
        const uint8_t s1[1536] {};
        engine->makeC2(s1, 0);
        engine->writeChunks(progress);
        EXPECT_EQ(engine->totalWeight(), qnet::RtmpProtocolEngine::kControlWeight);
        EXPECT_EQ(queue.chunkStream().source, &queue);
        // Registering works again because the record is new, and it gets id 3 because the old
        // record gave it up. The total weight rises by 10, not 20.
        ASSERT_TRUE(queue.registerWith(*engine, 10, 2));
        EXPECT_EQ(queue.chunkStream().chunkStreamId, 3u);
        EXPECT_EQ(engine->totalWeight(), qnet::RtmpProtocolEngine::kControlWeight + 10);
        queue.chunkStream().setDrained(true);
        EXPECT_TRUE(queue.chunkStream().drained());
    }
    {
        // Never registered: the queue deletes its own record.
        RtmpMessageQueue unregistered(connection);
        // Both the replaced record and the new one are the queue's to delete. Nothing is asserted
        // here: a leak or a double delete would show under a memory checker.
        unregistered.renewChunkStream();
    }
}

} // namespace
