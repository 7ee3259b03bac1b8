// The reading half after the handshake: basic and message headers of every
// format, messages spread over chunks and interleaved, extended timestamps,
// protocol control messages, acknowledgements, and the limits on what a
// peer can make it hold.

#include "net/realtime/rtmp/RtmpChunkHeader.h"
#include "net/realtime/rtmp/RtmpReaderState.h"
#include "tests/net/realtime/rtmp/RtmpChunkBuilder.h"
#include "tests/net/realtime/rtmp/RtmpTestBytes.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

namespace {

using namespace rtmptest;
using qnet::RtmpEvent;
using qnet::RtmpReaderSettings;
using qnet::RtmpReaderState;

// Puts a reader past the handshake so that each test starts at the first chunk. The reader is
// built from the clock, input and events, so those members are declared before it: members are
// initialized in declaration order.
class RtmpChunkReader : public testing::Test {
protected:
    explicit RtmpChunkReader(RtmpReaderSettings settings = {})
        : input(peerHandshake())
        , reader(clock, input, events, settings)
    {
        // The handshake yields no messages, but its events stay recorded in 'events', ahead of
        // whatever a test causes.
        EXPECT_TRUE(readAll(reader).empty());
        EXPECT_TRUE(reader.handshakeDone());
    }

    std::vector<std::unique_ptr<KmxTag>> feed(const ChunkBuilder& chunks)
    {
        // Input is appended and the reader keeps its state, so a message begun in one call can be
        // finished by a later one.
        input.add(chunks.bytes);
        return readAll(reader);
    }

    base::ManualClock clock;
    PieceInput input;
    RecordingEvents events;
    RtmpReaderState reader;
};

TEST(RtmpBasicHeader, FormsAndChunkStreamIds)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t format, id;
    };
    // The top two bits are the format and the low six the id, except that 0 and 1 there announce
    // one or two more bytes. 0x40 0x05 is format 1 with id 5 + 64 = 69; 0xC1 0x10 0x01 is format 3
    // with the low byte first, 16 + 1 * 256 + 64 = 336.
    const Case cases[] = {
        { { 0x03 }, 0, 3 },
        { { 0x40, 0x05 }, 1, 69 },
        { { 0xC1, 0x10, 0x01 }, 3, 0x10 + 256 + 64 },
        { { 0x3F }, 0, 63 },
        { { 0x00, 0x00 }, 0, 64 },
        { { 0x00, 0xFF }, 0, 319 },
        { { 0x01, 0x00, 0x01 }, 0, 320 },
        { { 0x01, 0xFF, 0xFF }, 0, 65599 },
    };
    for (const Case& c : cases) {
        // The tail is the number of header bytes still to come, known from the first byte alone.
        EXPECT_EQ(qnet::rtmp::basicHeaderTail(c.bytes[0]), c.bytes.size() - 1) << c.id;
        EXPECT_EQ(qnet::rtmp::basicHeaderChunkStream(c.bytes.data()), c.id);
        EXPECT_EQ(uint32_t(c.bytes[0] >> 6), c.format) << c.id;
        uint8_t written[3] {};
        ASSERT_EQ(qnet::rtmp::writeBasicHeader(written, c.format, c.id), c.bytes.size()) << c.id;
        EXPECT_EQ(std::vector<uint8_t>(written, written + c.bytes.size()), c.bytes) << c.id;
    }
    // Every id reads back as written, in the shortest form.
    for (uint32_t id = 2; id <= qnet::rtmp::kLastChunkStream; ++id) {
        // Ids start at 2 because 0 and 1 in the low six bits mark the longer forms.
        uint8_t written[3] {};
        const uint32_t n = qnet::rtmp::writeBasicHeader(written, 2, id);
        // Six bits reach 63, and one extra byte reaches 255 + 64 = 319; higher ids need two.
        ASSERT_EQ(n, id <= 63 ? 1u : id <= 319 ? 2u : 3u) << id;
        ASSERT_EQ(qnet::rtmp::basicHeaderTail(written[0]), n - 1) << id;
        ASSERT_EQ(qnet::rtmp::basicHeaderChunkStream(written), id) << id;
    }
}

TEST_F(RtmpChunkReader, HeadersOfEachFormatBuildOnTheLastOneOfTheirChunkStream)
{
    // Chunk stream 69 needs the two-byte form; the stream id is little-endian.
    ChunkBuilder chunks;
    chunks.basic(0, 69).full(1000, 3, 9, 0x00030201).payload(3, 0x10);
    chunks.basic(1, 69).sameStream(40, 2, 8).payload(2, 0x20);   // new length and type
    chunks.basic(2, 69).big24(5).payload(2, 0x30);               // delta only
    chunks.basic(3, 69).payload(2, 0x40);                         // all repeated: delta 5 again
    // Another chunk stream has a header of its own, so its timestamp of 7 owes nothing to stream
    // 69. Id 336 also exercises the three-byte form.
    chunks.basic(0, 336).full(7, 1, 18, 1).payload(1);
    const auto messages = feed(chunks);
    struct Expected {
        uint8_t kind;
        uint32_t size, timestamp, streamId;
        uint8_t first;
    };
    // On stream 69 the time runs 1000, + 40 = 1040, + 5 = 1045, + 5 = 1050, while the stream id is
    // carried over from the format 0 header. The differing first payload bytes show that each body
    // went with its own header.
    const Expected expected[] = {
        { 9, 3, 1000, 0x030201, 0x10 }, { 8, 2, 1040, 0x030201, 0x20 }, { 8, 2, 1045, 0x030201, 0x30 },
        { 8, 2, 1050, 0x030201, 0x40 }, { 18, 1, 7, 1, 0 },
    };
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i]->kind(), expected[i].kind) << i;
        EXPECT_EQ(messages[i]->dataSize(), expected[i].size) << i;
        EXPECT_EQ(messages[i]->timestamp(), expected[i].timestamp) << i;
        EXPECT_EQ(messages[i]->streamId(), expected[i].streamId) << i;
        EXPECT_EQ(messages[i]->data()[0], expected[i].first) << i;
    }
    EXPECT_FALSE(reader.stopped());
}

TEST_F(RtmpChunkReader, AMessageSpreadOverChunksInterleavedWithAnotherStream)
{
    ChunkBuilder chunks;
    // 300 bytes at the initial chunk size of 128 take three chunks: 128, 128 and 44.
    chunks.basic(0, 3).full(10, 300, 9, 1).payload(128, 0);
    chunks.basic(0, 4).full(20, 2, 8, 1).payload(2, 0xA0);
    chunks.basic(3, 3).payload(128, 128);
    chunks.basic(3, 4).payload(2, 0xB0);   // a new message repeating stream 4's header
    chunks.basic(3, 3).payload(44, 0);
    const auto messages = feed(chunks);
    // Messages come out in the order they complete, so both of stream 4's precede the one that
    // stream 3 began first.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]->timestamp(), 20u);
    // After a format 0 header its timestamp doubles as the delta: 20 + 20 = 40.
    EXPECT_EQ(messages[1]->timestamp(), 40u) << "format 3 starting a message adds the last delta again";
    EXPECT_EQ(messages[1]->data()[0], 0xB0);
    const KmxTag& video = *messages[2];
    ASSERT_EQ(video.dataSize(), 300u);
    // The fills of 0, 128 and 0 make the payload count up and wrap at 256, so a lost or misplaced
    // chunk shows as a wrong byte.
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(video.data()[i], uint8_t(i < 256 ? i : i - 256)) << i;
    EXPECT_EQ(reader.unfinishedBytes(), 0u);
}

TEST_F(RtmpChunkReader, ExtendedTimestampsFollowEveryChunkOfTheirStream)
{
    ChunkBuilder chunks;
    // 0xFFFFFF in the 24-bit field says that the real timestamp follows in 32 bits.
    chunks.basic(0, 5).full(0xFFFFFF, 200, 9, 1).big32(0x12345678).payload(128);
    // A continuation chunk repeats those four bytes. A reader that did not skip them would take
    // them for payload and shift everything after.
    chunks.basic(3, 5).big32(0x12345678).payload(72, 128);
    // The next message repeats the header: the extended delta comes again.
    chunks.basic(3, 5).big32(0x12345678).payload(128);
    const auto messages = feed(chunks);
    // The second message has only 128 of its 200 bytes so far, so just the first is returned.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->timestamp(), 0x12345678u);
    EXPECT_EQ(messages[0]->data()[199], uint8_t(128 + 71));
    chunks.bytes.clear();
    chunks.basic(3, 5).big32(0x12345678).payload(72);
    const auto more = feed(chunks);
    ASSERT_EQ(more.size(), 1u);
    // The extended value is now added as a delta: 0x12345678 twice is 0x2468ACF0.
    EXPECT_EQ(more[0]->timestamp(), 0x2468ACF0u);
}

TEST_F(RtmpChunkReader, AZeroLengthMessageCompletesWithItsHeader)
{
    // There is no payload to wait for, so the message must be handed out on its header alone, not
    // held until another chunk arrives.
    const auto messages = feed(ChunkBuilder().basic(0, 3).full(5, 0, 18, 1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->dataSize(), 0u);
}

TEST_F(RtmpChunkReader, SetChunkSizeWithinRtmpsRange)
{
    ChunkBuilder chunks;
    // The new size applies from the very next chunk, so 300 bytes split into 200 and 100. The
    // control message is consumed by the reader and is not among the messages returned.
    chunks.control(1, 200).basic(0, 3).full(0, 300, 9, 1).payload(200).basic(3, 3).payload(100);
    EXPECT_EQ(feed(chunks).size(), 1u);
    EXPECT_EQ(reader.incomingChunkSize(), 200u);
    // This is the largest legal value, as the top bit of the field must be zero.
    EXPECT_TRUE(feed(ChunkBuilder().control(1, 0x7FFFFFFF)).empty());
    EXPECT_EQ(reader.incomingChunkSize(), 0x7FFFFFFFu);
    EXPECT_FALSE(reader.stopped());
}

TEST_F(RtmpChunkReader, AbortDropsTheHalfReceivedMessage)
{
    ChunkBuilder chunks;
    chunks.basic(0, 3).full(0, 300, 9, 1).payload(128, 1);
    // An Abort (type 2) carries the id of the chunk stream whose partial message is to be dropped.
    chunks.control(2, 3);
    // The next chunk of stream 3 starts a new message.
    chunks.basic(0, 3).full(0, 4, 9, 1).payload(4, 9);
    const int64_t live = KmxTag::liveTagBytes();
    const auto messages = feed(chunks);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->dataSize(), 4u);
    EXPECT_EQ(messages[0]->data()[0], 9);
    EXPECT_EQ(reader.unfinishedBytes(), 0u);
    // Only the 4-byte message still held here is left; the 300 bytes set aside for the aborted one
    // are gone.
    EXPECT_EQ(KmxTag::liveTagBytes(), live + 4);
}

TEST_F(RtmpChunkReader, AnAbortNamingTheControlStreamIsDeletedOnce)
{
    const int64_t live = KmxTag::liveTagBytes();
    // The Abort travels on chunk stream 2 and names stream 2, so the message to drop is the very
    // one giving the order. The live byte count must end where it began.
    EXPECT_TRUE(feed(ChunkBuilder().control(2, 2)).empty());
    EXPECT_FALSE(reader.stopped());
    EXPECT_EQ(KmxTag::liveTagBytes(), live);
}

TEST_F(RtmpChunkReader, ControlMessagesBecomeEvents)
{
    ChunkBuilder chunks;
    chunks.control(3, 777);                                     // Acknowledgement
    // The six payload bytes are a 16-bit event type of 0 (Stream Begin) and the 32-bit stream id
    // 1.
    chunks.basic(0, 2).full(0, 6, 4, 0).big24(0).big24(1);      // User Control
    // Four bytes of size, then one payload byte of 0, the limit type.
    chunks.basic(0, 2).full(0, 5, 6, 0).big32(5000).payload(1); // Set Peer Bandwidth, hard
    chunks.control(5, 2500000);                                 // Window Acknowledgement Size
    EXPECT_TRUE(feed(chunks).empty());
    // The first three come from the handshake read in the fixture's constructor.
    const std::vector<RtmpEvent> expected { RtmpEvent::Version, RtmpEvent::S1Complete, RtmpEvent::S2Complete,
        RtmpEvent::Acknowledgement, RtmpEvent::UserControl, RtmpEvent::PeerBandwidth, RtmpEvent::WindowAckSize };
    EXPECT_EQ(events.events, expected);
    EXPECT_EQ(events.values.back(), 2500000u);
    EXPECT_EQ(reader.windowSize(), 2500000u);
}

TEST_F(RtmpChunkReader, TheFirstAcknowledgementIsDueAfterHalfTheWindow)
{
    // 3073 handshake bytes count; 125,000 is not more than half the window.
    // One message of chunks of 128 (12 header bytes, then 1 a chunk) makes
    // the total exactly 125,000.
    const uint32_t handshake = 1 + 2 * 1536;
    uint32_t length = 0;
    // Every chunk after the first adds a one-byte header, hence the rounded-up division less one.
    // The search ends at 120,970 bytes in 946 chunks: 3073 + 12 + 120,970 + 945 = 125,000.
    while (handshake + 12 + length + (length + 127) / 128 - 1 < 125000)
        ++length;
    ChunkBuilder chunks;
    chunks.basic(0, 3).full(0, length, 9, 1);
    for (uint32_t done = 0; done < length; done += 128) {
        if (done)
            chunks.basic(3, 3);
        chunks.payload(std::min(128u, length - done));
    }
    ASSERT_EQ(feed(chunks).size(), 1u);
    // The exact total matters, since one byte more would already make an acknowledgement due.
    ASSERT_EQ(reader.bytesReceived(), 125000u);
    reader.acknowledgeIfDue(1);
    EXPECT_TRUE(events.acknowledgements.empty());
    // An empty message adds just its 12 header bytes, which takes the total to 125,012 and past
    // half the window.
    feed(ChunkBuilder().basic(0, 4).full(0, 0, 18, 1));
    reader.acknowledgeIfDue(1);
    ASSERT_EQ(events.acknowledgements.size(), 1u);
    EXPECT_EQ(qnet::rtmp::loadBig32(events.acknowledgements[0]->data()), 125012u);
    EXPECT_EQ(reader.lastAcknowledged(), 125012u);
    // Nothing has arrived since the last acknowledgement, so asking again sends no second one.
    reader.acknowledgeIfDue(1);
    EXPECT_EQ(events.acknowledgements.size(), 1u);
}

TEST_F(RtmpChunkReader, AMessageOfTheLargestAllowedLengthIsAccepted)
{
    EXPECT_TRUE(feed(ChunkBuilder().basic(0, 3).full(0, RtmpReaderState::kMaxMessageBytes, 9, 1).payload(10)).empty());
    EXPECT_FALSE(reader.stopped());
    // Only 10 bytes of payload have arrived, yet the full declared length is counted: the charge
    // is made when the header is read.
    EXPECT_EQ(reader.unfinishedBytes(), RtmpReaderState::kMaxMessageBytes);
}

// Each of these stops the reader for good.
TEST(RtmpChunkReaderStops, OnInputAPeerMayNotSend)
{
    struct Case {
        const char* what;
        ChunkBuilder chunks;
    };
    std::vector<Case> cases;
    // The header alone is enough to be refused; no payload needs to arrive.
    cases.push_back({ "a length of 10,485,761", ChunkBuilder().basic(0, 3).full(0, 0xA00001, 9, 1) });
    cases.push_back({ "type 7 on stream 2", ChunkBuilder().control(7, 0) });
    cases.push_back({ "chunk size 0", ChunkBuilder().control(1, 0) });
    // The top bit is set, one past the largest size accepted.
    cases.push_back({ "chunk size 2^31", ChunkBuilder().control(1, 0x80000000) });
    cases.push_back({ "a 3-byte Set Chunk Size", ChunkBuilder().basic(0, 2).full(0, 3, 1, 0).payload(3) });
    // Set Peer Bandwidth needs five bytes; here the limit type is absent.
    cases.push_back({ "a 4-byte Set Peer Bandwidth", ChunkBuilder().basic(0, 2).full(0, 4, 6, 0).big32(9) });
    for (Case& c : cases) {
        // Each case needs a fresh reader, since one that has stopped does not start again.
        base::ManualClock clock;
        PieceInput input(peerHandshake());
        input.add(c.chunks.bytes);
        // A message that follows is never read.
        input.add(ChunkBuilder().basic(0, 9).full(0, 1, 18, 1).payload(1).bytes);
        RecordingEvents events;
        RtmpReaderState reader(clock, input, events);
        EXPECT_TRUE(readAll(reader).empty()) << c.what;
        EXPECT_TRUE(reader.stopped()) << c.what;
        bool more = false;
        // A further call still gives nothing, although the next message is waiting in the input.
        EXPECT_EQ(reader.readerLoop(more), nullptr) << c.what;
    }
}

TEST(RtmpChunkReaderStops, WhenTheInputGivesMoreThanAsked)
{
    class Overfull final : public qnet::RtmpByteInput {
    public:
        size_t read(uint8_t* destination, size_t n, bool& more) override
        {
            // Only one byte is really written, a valid version byte, while the return value claims
            // one more than was asked for. A reader that trusted the count would move past the end
            // of its own buffer.
            destination[0] = 3;
            more = true;
            return n + 1;
        }
    } input;
    base::ManualClock clock;
    RecordingEvents events;
    RtmpReaderState reader(clock, input, events);
    bool more = false;
    EXPECT_EQ(reader.readerLoop(more), nullptr);
    EXPECT_TRUE(reader.stopped());
}

TEST(RtmpChunkReaderBudget, UnfinishedMessagesShareTheBudget)
{
    EXPECT_EQ(RtmpReaderSettings {}.unfinishedMessageBudget, uint64_t(32) << 20);
    base::ManualClock clock;
    PieceInput input(peerHandshake());
    RecordingEvents events;
    RtmpReaderState reader(clock, input, events, RtmpReaderSettings { .unfinishedMessageBudget = 1000 });
    ChunkBuilder chunks;
    chunks.basic(0, 3).full(0, 600, 9, 1).payload(128);
    // Declared lengths are what count, 600 + 400, although only 256 payload bytes have come.
    // Reaching the budget exactly is allowed.
    chunks.basic(0, 4).full(0, 400, 9, 1).payload(128);   // 1000 in all: within
    input.add(chunks.bytes);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_FALSE(reader.stopped());
    EXPECT_EQ(reader.unfinishedBytes(), 1000u);
    // Stream 4's message completes, and its room comes back.
    chunks.bytes.clear();
    // The remaining 272 bytes go as chunks of 128, 128 and 16.
    for (uint32_t done = 128; done < 400; done += 128)
        chunks.basic(3, 4).payload(std::min(128u, 400 - done));
    input.add(chunks.bytes);
    EXPECT_EQ(readAll(reader).size(), 1u);
    EXPECT_EQ(reader.unfinishedBytes(), 600u);
    // Fits only because the finished message gave its 400 back: 600 + 400 is 1000 again.
    input.add(ChunkBuilder().basic(0, 5).full(0, 400, 9, 1).payload(128).bytes);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_FALSE(reader.stopped());
    // A single byte over, 1001, stops the reader on the header.
    input.add(ChunkBuilder().basic(0, 6).full(0, 1, 9, 1).bytes);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_TRUE(reader.stopped());
}

TEST(RtmpChunkReaderBudget, TheDefaultHoldsThreeLargestMessagesAtOnce)
{
    base::ManualClock clock;
    PieceInput input(peerHandshake());
    RecordingEvents events;
    RtmpReaderState reader(clock, input, events);
    // Three lengths of 10,485,760 make 31,457,280, under the default budget of 33,554,432; the
    // fourth below would make 41,943,040.
    for (uint32_t stream = 3; stream < 6; ++stream)
        input.add(ChunkBuilder().basic(0, stream).full(0, RtmpReaderState::kMaxMessageBytes, 9, 1).payload(128).bytes);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_FALSE(reader.stopped());
    input.add(ChunkBuilder().basic(0, 6).full(0, RtmpReaderState::kMaxMessageBytes, 9, 1).bytes);
    EXPECT_TRUE(readAll(reader).empty());
    EXPECT_TRUE(reader.stopped());
    // Clearing also works on a stopped reader, and brings the count of unfinished bytes back to
    // zero.
    reader.clearChunkStreams();
    EXPECT_EQ(reader.unfinishedBytes(), 0u);
}

} // namespace
