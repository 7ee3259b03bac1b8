// The appended-bytes reader over KMX files written here around ffmpeg's
// and lame's packets: the same tags whatever the pieces, partial headers
// and payloads across appends, retiming after a reset, seek points with
// their positions, failure on foreign data, the end of the data (with its
// Buffer.Flush through a real tag queue), and resets made from the script
// a seek point runs.

#include "media/stream/play/AppendedBytesReader.h"

#include "media/stream/buffer/BufferNotices.h"
#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/StreamStatus.h"
#include "tests/media/stream/play/KmxFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media::stream::test {
namespace {

// Seconds are compared exactly. That holds because a millisecond time divided by 1000.0 rounds to
// the same double as the literal: 160 / 1000.0 is 0.16.
struct SeekPoint {
    double seconds;
    uint64_t position;
    bool operator==(const SeekPoint& other) const { return seconds == other.seconds && position == other.position; }
};

// What a tag came out as: its header fields and payload.
struct Out {
    uint8_t kind;
    uint32_t time;
    uint32_t streamId;
    Bytes payload;
    bool operator==(const Out& other) const
    {
        return kind == other.kind && time == other.time && streamId == other.streamId && payload == other.payload;
    }
};

// Copies what the reader delivers, since the tag itself is destroyed when receiveAppendedTag
// returns.
class Sink final : public AppendedTagSink {
public:
    void receiveAppendedTag(std::unique_ptr<KmxTag> tag) override
    {
        ASSERT_LE(tag->dataSize(), tag->capacity());
        tags.push_back({ tag->kind(), tag->timestamp(), tag->streamId(), Bytes(tag->data(), tag->data() + tag->dataSize()) });
    }
    void seekPoint(double seconds, uint64_t position) override
    {
        // Recorded before the hook runs, so a hook that looks at seekPoints.size() counts the
        // point being reported.
        seekPoints.push_back({ seconds, position });
        if (onSeekPoint)
            onSeekPoint();
    }
    void endOfAppendedInput() override { ++ends; }
    // Differs from the stream id 1 that the tags built by video() and audio() carry by default, so
    // an id taken from the sink can be told from one read out of the file.
    uint32_t appendedStreamId() const override { return 5; }

    std::vector<Out> tags;
    std::vector<SeekPoint> seekPoints;
    int ends = 0;
    std::function<void()> onSeekPoint;
};

// The tags are expected to come out with the time, stream id and payload they were written with,
// so this suits only readers that have not been rebased to another time.
std::vector<Out> expected(const std::vector<FileTag>& tags)
{
    std::vector<Out> out;
    for (const FileTag& t : tags)
        out.push_back({ t.kind, t.time, t.streamId, t.payload });
    return out;
}

// 'piece' must not be 0 or the loop would not advance. The last piece is cut to what is left, and
// a failure prints the offset of the piece that caused it.
void appendInPieces(AppendedBytesReader& reader, const Bytes& file, size_t piece)
{
    for (size_t at = 0; at < file.size(); at += piece)
        EXPECT_EQ(reader.feed(file.data() + at, std::min(piece, file.size() - at)), AppendedBytesReader::FeedResult::Fed) << at;
}

// The payload is 3 bytes, and 'first' decides the picture type: 0x12 is a keyframe and 0x22 is
// not. Audio payloads are 4 bytes. The sizes and positions worked out in the tests below rest on
// these lengths.
FileTag video(uint32_t time, uint8_t first, uint32_t streamId = 1) { return { 9, time, streamId, { first, 0xA5, 0x5A } }; }
FileTag audio(uint32_t time) { return { 8, time, 1, { 0x2A, 1, 2, 3 } }; }

TEST(AppendedBytesReader, EncodedFileGivesTheSameTagsInPiecesOfAnySize)
{
    const std::vector<FileTag> tags = interleave(encodedAudioTags("tone", 500), encodedVideoTags("pattern", 12));
    ASSERT_GT(tags.size(), 20u);
    const Bytes file = writeKmxFile(tags, 5);
    // One byte at a time cuts every header and payload, 7 cuts them at shifting places, and the
    // file's own size delivers everything in a single call.
    for (size_t piece : { size_t(1), size_t(7), size_t(4096), file.size() }) {
        SCOPED_TRACE(piece);
        Sink sink;
        AppendedBytesReader reader(sink);
        appendInPieces(reader, file, piece);
        EXPECT_EQ(sink.tags, expected(tags));
        // Keyframes only (every fourth picture), each at its header.
        ASSERT_EQ(sink.seekPoints.size(), 3u);
        EXPECT_EQ(sink.seekPoints[0].seconds, 0.0);
        // Pictures are 40 ms apart and every fourth is a keyframe, so the second seek point is at
        // 4 * 40 = 160 ms.
        EXPECT_EQ(sink.seekPoints[1].seconds, 0.16);
        EXPECT_EQ(sink.seekPoints[2].seconds, 0.32);
        for (const SeekPoint& point : sink.seekPoints) {
            ASSERT_LT(point.position + 11, file.size());
            // The position must land on the tag's type byte, 9 for video. The payload starts after
            // the 11-byte tag header, and its first byte marks the keyframe.
            EXPECT_EQ(file[point.position], 9);
            EXPECT_EQ(file[point.position + 11], 0x12);
        }
    }
}

TEST(AppendedBytesReader, HeaderAndPayloadWaitForTheirLastByte)
{
    // "KMX", version 1, flags 5, header length 9, the first previous size,
    // then one tag.
    const Bytes file = writeKmxFile({ video(0, 0x12) }, 5);
    ASSERT_EQ(file.size(), 9u + 4 + 11 + 3 + 4);
    Sink sink;
    AppendedBytesReader reader(sink);
    for (size_t at = 0; at < file.size(); ++at) {
        reader.feed(&file[at], 1);
        // Index 26 of a 31-byte file. The tag comes out as soon as its payload is complete,
        // without waiting for the 4-byte size that follows it.
        const size_t lastPayloadByte = 9 + 4 + 11 + 3 - 1;
        EXPECT_EQ(sink.tags.size(), at >= lastPayloadByte ? 1u : 0u) << at;
    }
    EXPECT_EQ(sink.tags, expected({ video(0, 0x12) }));

    // A longer header is skipped, however it is cut.
    for (size_t piece : { size_t(1), size_t(3), size_t(100) }) {
        Sink longer;
        AppendedBytesReader second(longer);
        appendInPieces(second, writeKmxFile({ audio(7), video(9, 0x22) }, 1, 40), piece);
        EXPECT_EQ(longer.tags, expected({ audio(7), video(9, 0x22) })) << piece;
    }
}

// The first tag after a reset lands on the reset's time and later ones keep their distance from
// it: 5000 and 5040 rebased to 0 give 0 and 40. A tag stamped before the first, 4990, comes out as
// 0 instead of wrapping round to a huge unsigned time. Results above 24 bits are kept whole.
TEST(AppendedBytesReader, ResetRebasesTheNextTagsOntoItsTime)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> stamped;
        uint32_t rebaseTo;
        std::vector<uint32_t> out;
    };
    const Case cases[] = {
        { "later", { 0, 40 }, 10000, { 10000, 10040 } },
        { "earlier", { 5000, 5040, 4990 }, 0, { 0, 40, 0 } },
        { "same", { 300, 340 }, 300, { 300, 340 } },
        { "past 2^24", { 0, 1000 }, 0x01000000, { 0x01000000, 0x010003E8 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        AppendedBytesReader reader(sink);
        std::vector<FileTag> tags;
        for (uint32_t time : c.stamped)
            tags.push_back(audio(time));
        const Bytes file = writeKmxFile(tags, 0);
        // The header first, so that the container is chosen; then a reset
        // that keeps it, and the tags on their own.
        reader.reset(true, 77);
        // 13 bytes are the 9-byte file header and the first 4-byte previous size, so the next feed
        // begins exactly at a tag.
        reader.feed(file.data(), 13);
        reader.reset(false, c.rebaseTo);
        reader.feed(file.data() + 13, file.size() - 13);
        std::vector<uint32_t> out;
        for (const Out& tag : sink.tags)
            out.push_back(tag.time);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(reader.lastTime(), c.out.back());
    }

    // A reset that names a new container reads a whole new file, the
    // unread rest of the old one dropped.
    Sink sink;
    AppendedBytesReader reader(sink);
    const Bytes first = writeKmxFile({ audio(0), audio(40) }, 0);
    // The 5 bytes held back are the closing size and the last payload byte, so the tag at 40 is
    // incomplete. It must not appear later, which is why 3 tags are expected and not 4.
    reader.feed(first.data(), first.size() - 5);
    reader.reset(true, 2000);
    const Bytes second = writeKmxFile({ audio(100), audio(140) }, 0);
    reader.feed(second.data(), second.size());
    ASSERT_EQ(sink.tags.size(), 3u);
    EXPECT_EQ(sink.tags[1].time, 2000u);
    EXPECT_EQ(sink.tags[2].time, 2040u);
}

// The ninth byte completes the header and settles the question. From then on the failure sticks:
// even a good file is refused, and endSequence() reports no end to the sink. Only a reset makes
// the reader usable again.
TEST(AppendedBytesReader, ForeignDataFailsUntilAReset)
{
    const Bytes good = writeKmxFile({ audio(0) }, 0);
    Sink sink;
    AppendedBytesReader reader(sink);
    const Bytes foreign = { 'K', 'M', 'Y', 1, 0, 0, 0, 0, 9, 0, 0, 0, 0 };
    // Fewer than 9 bytes cannot tell yet.
    EXPECT_EQ(reader.feed(foreign.data(), 8), AppendedBytesReader::FeedResult::Fed);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.feed(foreign.data() + 8, foreign.size() - 8), AppendedBytesReader::FeedResult::Failed);
    EXPECT_EQ(reader.feed(good.data(), good.size()), AppendedBytesReader::FeedResult::Failed);
    reader.endSequence();
    EXPECT_TRUE(sink.tags.empty());
    EXPECT_EQ(sink.ends, 0);

    reader.reset(true, 0);
    EXPECT_EQ(reader.feed(good.data(), good.size()), AppendedBytesReader::FeedResult::Fed);
    EXPECT_EQ(sink.tags, expected({ audio(0) }));
}

// Without the video flag, audio tags give seek points until the first video tag arrives, and from
// then on only keyframes do. In the first case audio at 0 and 1500 counts, the inter frame at 2000
// ends that, audio at 2500 gives nothing, and the keyframe at 3000 counts. With the flag set,
// audio gives none from the start. An empty video tag has no first byte to mark a keyframe, so it
// gives no point.
TEST(AppendedBytesReader, SeekPointsFollowTheVideoFlagUntilVideoComes)
{
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<FileTag> tags;
        std::vector<double> seconds;
    };
    const Case cases[] = {
        { "audio-only file", 0, { audio(0), audio(1500), video(2000, 0x22), audio(2500), video(3000, 0x12) }, { 0, 1.5, 3 } },
        { "video file", 1, { audio(0), video(0, 0x12), audio(40), video(40, 0x22), video(80, 0x12) }, { 0, 0.08 } },
        { "first video a keyframe", 0, { audio(0), video(500, 0x12) }, { 0, 0.5 } },
        { "empty video tag", 1, { { 9, 10, 1, {} }, video(20, 0x12) }, { 0.02 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink sink;
        AppendedBytesReader reader(sink);
        const Bytes file = writeKmxFile(c.tags, c.flags);
        appendInPieces(reader, file, 3);
        std::vector<double> seconds;
        for (const SeekPoint& point : sink.seekPoints)
            seconds.push_back(point.seconds);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(sink.tags.size(), c.tags.size());
    }
    // Positions count every appended byte, across files.
    Sink sink;
    AppendedBytesReader reader(sink);
    const Bytes file = writeKmxFile({ audio(0), audio(40) }, 0);
    reader.feed(file.data(), file.size());
    reader.reset(true, 0);
    reader.feed(file.data(), file.size());
    // An audio tag takes 11 + 4 bytes and its size field 4 more, so the second tag starts at 13 +
    // 19 = 32 and the file is 51 bytes long. The reset does not restart the count: the second
    // file's points are at 51 + 13 and 51 + 32.
    const std::vector<SeekPoint> positions = { { 0, 13 }, { 0.04, 13 + 15 + 4 }, { 0, file.size() + 13 }, { 0.04, file.size() + 32 } };
    EXPECT_EQ(sink.seekPoints, positions);
}

TEST(AppendedBytesReader, EndOfTheDataCloseTheSequenceThenFlush)
{
    class Host final : public StreamPlayHost, public StreamStatusTarget {
    public:
        uint32_t playerTime() const override { return clock; }
        bool dispatchStatus(const StreamStatus& status) override
        {
            codes.push_back(status.code);
            return true;
        }
        uint32_t clock = 1000;
        std::vector<std::string> codes;
    };
    // Connects the reader to a real queue, so the closing tags and the end of input take effect
    // there and can be read back from its tracks.
    class QueueSink final : public AppendedTagSink {
    public:
        QueueSink(KmxTagQueue& queue) : m_queue(queue) { }
        void receiveAppendedTag(std::unique_ptr<KmxTag> tag) override { m_queue.receiveTag(std::move(tag), true); }
        void seekPoint(double, uint64_t) override { }
        void endOfAppendedInput() override { m_queue.markEndOfInput(); }
        uint32_t appendedStreamId() const override { return 5; }

    private:
        KmxTagQueue& m_queue;
    };
    // 'added' lists the tags that endSequence() contributes. After AVC that is a video tag closing
    // the sequence, at the last time, 40, with the video's own stream id 3. Both cases also get an
    // empty audio tag at the last time with the sink's id 5. H.263 needs no closing video tag.
    struct Case {
        const char* name;
        std::vector<FileTag> tags;
        std::vector<Out> added;
    };
    const Case cases[] = {
        { "avc", { audio(0), { 9, 0, 3, { 0x17, 0, 0, 0, 0, 1, 2 } }, { 9, 40, 3, { 0x27, 1, 0, 0, 0, 7 } } },
          { { 9, 40, 3, { 0x17, 0x02, 0, 0, 0, 0 } }, { 8, 40, 5, {} } } },
        { "h.263", { video(0, 0x12), audio(60) }, { { 8, 60, 5, {} } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamPlayState state;
        state.appendedBytes = true;
        Host host;
        KmxTagQueue queue(state, host);
        // 100 seconds, far more than the 40 or 60 ms queued, so the buffer is nowhere near full
        // when the input ends.
        queue.setBufferTime(100000);
        QueueSink sink(queue);
        AppendedBytesReader reader(sink);
        const Bytes file = writeKmxFile(c.tags, 5);
        reader.feed(file.data(), file.size());
        reader.endSequence();
        EXPECT_TRUE(queue.endOfInput());

        std::vector<Out> tracks;
        for (int track : { KmxTag::kVideoTrack, KmxTag::kAudioTrack })
            for (const KmxTag* t = queue.forward(track).head(); t; t = t->next)
                tracks.push_back({ t->kind(), t->timestamp(), t->streamId(), Bytes(t->data(), t->data() + t->dataSize()) });
        std::vector<Out> want;
        // Video first and then audio, with the file's tags before the added ones, to match the
        // order in which the two tracks were read above.
        for (int kind : { 9, 8 }) {
            for (const FileTag& t : c.tags)
                if (t.kind == kind)
                    want.push_back({ t.kind, t.time, t.streamId, t.payload });
            for (const Out& t : c.added)
                if (t.kind == kind)
                    want.push_back(t);
        }
        EXPECT_EQ(tracks, want);
        postPending(queue, state, host.clock, host);
        ASSERT_FALSE(host.codes.empty());
        EXPECT_EQ(host.codes.back(), "NetStream.Buffer.Flush");
    }
}

TEST(AppendedBytesReader, ScriptAtASeekPointCannotReenterButMayReset)
{
    const Bytes file = writeKmxFile({ audio(0), audio(40), audio(80) }, 0);
    const Bytes other = writeKmxFile({ audio(900) }, 0);
    {
        // An append from the seek point is refused; the feed goes on.
        Sink sink;
        AppendedBytesReader reader(sink);
        // The file has no video flag, so all three audio tags report a seek point and the refusal
        // is checked three times. The refused bytes must leave no mark on the feed in progress.
        sink.onSeekPoint = [&] { EXPECT_EQ(reader.feed(other.data(), other.size()), AppendedBytesReader::FeedResult::Busy); };
        reader.feed(file.data(), file.size());
        EXPECT_EQ(sink.tags, expected({ audio(0), audio(40), audio(80) }));
    }
    {
        // A reset there drops the tag that reported it and the rest of the
        // append; the next file lands on the reset's time.
        Sink sink;
        AppendedBytesReader reader(sink);
        sink.onSeekPoint = [&] {
            // The second point belongs to the tag at 40. A point is reported before its tag is
            // delivered, so resetting here loses that tag as well as the one at 80, and only the
            // tag at 0 remains.
            if (sink.seekPoints.size() == 2)
                reader.reset(true, 5000);
        };
        reader.feed(file.data(), file.size());
        EXPECT_EQ(sink.tags, expected({ audio(0) }));
        sink.onSeekPoint = nullptr;
        reader.feed(other.data(), other.size());
        ASSERT_EQ(sink.tags.size(), 2u);
        // The tag stamped 900 is the first after the reset, so it takes the reset's time.
        EXPECT_EQ(sink.tags[1].time, 5000u);
    }
}

}
}
