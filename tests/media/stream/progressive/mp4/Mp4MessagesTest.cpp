// Index entries turned into media messages: the header of each kind, the
// data messages before the first sample, what a seek re-sends, and the
// entries that give no message.
#include "media/stream/progressive/mp4/Mp4TagProducer.h"

#include "tests/media/stream/progressive/mp4/Mp4Fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace media::stream::mp4::test {

namespace {

struct Played {
    std::unique_ptr<Mp4Demuxer> demuxer = std::make_unique<Mp4Demuxer>();
    Mp4SampleIndex index;
    XmpScanner xmp;
    Movie movie;
};

// 'knownEnd': the parse knows the file's length (sample sizes are then
// capped at it).
std::unique_ptr<Played> play(const MovieSpec& spec, bool knownEnd = true)
{
    auto p = std::make_unique<Played>();
    p->movie = writeMovie(spec);
    MemoryByteSource whole(p->movie.bytes);
    EXPECT_EQ(p->demuxer->parseBoxes(whole, nullptr, knownEnd ? int64_t(p->movie.bytes.size()) : -1), 1);
    p->index.build(*p->demuxer);
    MemoryByteSource source(p->movie.bytes);
    p->xmp.scan(source, nullptr, int64_t(p->movie.bytes.size()));
    return p;
}

std::vector<uint8_t> head(const KmxTag& tag, uint32_t count)
{
    return std::vector<uint8_t>(tag.data(), tag.data() + std::min(count, tag.dataSize()));
}

TrackSpec avcTrack(std::vector<uint32_t> sizes, std::vector<uint32_t> sync)
{
    TrackSpec t;
    t.entries = { visualEntry("avc1", 320, 240, avcConfig()) };
    t.sizes = std::move(sizes);
    t.sync = std::move(sync);
    return t;
}

TrackSpec aacTrack(std::vector<uint32_t> sizes)
{
    TrackSpec t;
    t.entries = { audioEntry("mp4a", 2, 44100, esds({ 0x12, 0x10 })) };
    t.sizes = std::move(sizes);
    return t;
}

TagList playAll(Played& p, Mp4TagProducer& producer, bool knownEnd = true)
{
    MemoryByteSource source(p.movie.bytes);
    TagList tags;
    const int64_t total = knownEnd ? int64_t(p.movie.bytes.size()) : -1;
    for (int i = 0; i < 1000 && producer.produceNext(source, total, tags) == Mp4TagProducer::Step::kProduced;
         ++i) {
    }
    return tags;
}

}

TEST(Mp4TagProducer, HeadersByKind)
{
    TrackSpec video = avcTrack({ 0, 3, 4 }, { 1 });
    // -40 ms, then +80 ms.
    video.composition = { { 1, -40 }, { 2, 80 } };
    TrackSpec vp6;
    vp6.entries = { visualEntry("VP6F", 321, 243) };
    vp6.sizes = { 2 };
    vp6.sync = { 1 };
    TrackSpec mp3;
    mp3.entries = { audioEntry(".mp3", 2, 44100) };
    mp3.sizes = { 3 };
    TrackSpec data;
    data.entries = { plainEntry("amf0") };
    data.sizes = { 2 };
    auto p = play(MovieSpec({ video, vp6, mp3, data }));
    Mp4TagProducer producer(*p->demuxer, p->index, nullptr, false);
    TagList tags = playAll(*p, producer);
    EXPECT_TRUE(producer.endOfData());
    // onMetaData, the AVC configuration, the samples at 0 by track, then
    // the later AVC samples and the end of sequence.
    ASSERT_EQ(tags.size(), 9u);
    struct Want {
        uint8_t type;
        uint32_t time;
        uint32_t size;
        std::vector<uint8_t> head;
    };
    const std::vector<uint8_t> config(p->movie.bytes.begin() + p->demuxer->tracks[0].descriptions[0].configPosition,
        p->movie.bytes.begin() + p->demuxer->tracks[0].descriptions[0].configPosition + 4);
    // The VP6 adjustment byte: the complement of (321 & 15) << 4 | (243 & 15).
    const uint8_t adjust = uint8_t(~(1 << 4 | 3));
    const std::vector<Want> want = {
        { 18, 0, 0, { 0x02, 0, 10, 'o', 'n' } },
        { 9, 0, 5 + 17, { 0x17, 0, 0, 0, 0, config[0], config[1], config[2], config[3] } },
        // A 0-byte AVC sample: the 5 header bytes alone; -40 ms as FF FF D8.
        { 9, 0, 5, { 0x17, 1, 0xFF, 0xFF, 0xD8 } },
        { 9, 0, 4, { 0x14, adjust, 0x10, 0x10 } },
        { 8, 0, 4, { 0x2F, 0x20, 0x20, 0x20 } },
        { 18, 0, 2, { 0x30, 0x30 } },
        { 9, 40, 8, { 0x27, 1, 0, 0, 80, 1, 1, 1 } },
        { 9, 80, 9, { 0x27, 1, 0, 0, 80, 2, 2, 2, 2 } },
        { 9, 120, 5, { 0x17, 2, 0, 0, 0 } },
    };
    for (size_t i = 0; i < want.size(); ++i) {
        const KmxTag& tag = *tags[i];
        EXPECT_EQ(tag.kind(), want[i].type) << i;
        EXPECT_EQ(tag.timestamp(), want[i].time) << i;
        if (i > 0) {
            EXPECT_EQ(tag.dataSize(), want[i].size) << i;
        }
        EXPECT_EQ(head(tag, uint32_t(want[i].head.size())), want[i].head) << i;
        EXPECT_EQ(tag.streamId(), 0u) << i;
    }
}

TEST(Mp4TagProducer, DataMessagesInTheAmf3Form)
{
    TrackSpec data;
    data.entries = { plainEntry("amf3") };
    data.sizes = { 2 };
    auto p = play(MovieSpec({ data }));
    Mp4TagProducer producer(*p->demuxer, p->index, nullptr, true);
    TagList tags = playAll(*p, producer);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0]->kind(), 15);
    EXPECT_EQ(head(*tags[0], 2), (std::vector<uint8_t> { 0, 2 }));
    EXPECT_EQ(tags[1]->kind(), 15);
    EXPECT_EQ(tags[1]->dataSize(), 2u);
}

TEST(Mp4TagProducer, TheFirstSampleWaitsForItsBytesBehindTheDataMessages)
{
    TrackSpec data;
    data.entries = { plainEntry("amf0") };
    data.sizes = { 20, 3 };
    Bytes xmpId { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC };
    auto p = play(MovieSpec({ data }).movieFirst().withAfter(box("uuid", Bytes(xmpId).text("<x/>"))));
    ASSERT_FALSE(p->xmp.found()); // after the media: not looked for
    // With the packet directly after the movie box.
    MovieSpec spec = MovieSpec({ data }).withAfter(box("uuid", Bytes(xmpId).text("<x/>")));
    p = play(spec);
    ASSERT_TRUE(p->xmp.found());
    MemoryByteSource source(p->movie.bytes);
    source.setAvailable(size_t(p->movie.offsets[0][0] + 10));
    Mp4TagProducer producer(*p->demuxer, p->index, &p->xmp, false);
    TagList tags;
    const int64_t total = int64_t(p->movie.bytes.size());
    // While the sample cannot be read, no pass queues anything: onMetaData
    // and onXMPData come once, with the sample.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(producer.produceNext(source, total, tags), Mp4TagProducer::Step::kNotYet);
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(producer.current(), 0u);
    source.setAvailable(p->movie.bytes.size());
    EXPECT_EQ(producer.produceNext(source, total, tags), Mp4TagProducer::Step::kProduced);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(head(*tags[0], 13), (std::vector<uint8_t> { 0x02, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a' }));
    EXPECT_EQ(head(*tags[1], 12), (std::vector<uint8_t> { 0x02, 0, 9, 'o', 'n', 'X', 'M', 'P', 'D', 'a', 't', 'a' }));
    EXPECT_EQ(tags[2]->dataSize(), 20u);
    EXPECT_EQ(producer.current(), 1u);
    // The file ends short of the last sample: the end of data.
    std::vector<uint8_t> cut(p->movie.bytes.begin(), p->movie.bytes.begin() + std::ptrdiff_t(p->movie.offsets[0][1] + 1));
    MemoryByteSource shortSource(cut);
    EXPECT_EQ(producer.produceNext(shortSource, int64_t(cut.size()), tags), Mp4TagProducer::Step::kEnd);
    EXPECT_TRUE(producer.endOfData());
}

// A sample may be up to 2^24 bytes, but its message adds a header in a
// 24-bit size that would wrap: such an entry is skipped.
TEST(Mp4TagProducer, ASampleTooLargeForItsMessageIsSkipped)
{
    // The huge samples are not written: each sample has its own chunk, and
    // the file's length is not known (it would cap the sizes).
    TrackSpec video = avcTrack({ 0xFFFFFB, 3 }, { 1, 2 });
    video.chunks = { 1, 1 };
    TrackSpec mp3;
    mp3.entries = { audioEntry(".mp3", 2, 44100) };
    mp3.sizes = { 0xFFFFFF, 2 };
    mp3.chunks = { 1, 1 };
    mp3.times = { { 2, 50 } };
    auto p = play(MovieSpec({ video, mp3 }), false);
    EXPECT_EQ(p->index[1].size, 0xFFFFFBu);
    Mp4TagProducer producer(*p->demuxer, p->index, nullptr, false);
    TagList tags = playAll(*p, producer, false);
    EXPECT_TRUE(producer.endOfData());
    // onMetaData, the configuration, the second video and audio samples,
    // the end of sequence.
    std::vector<std::pair<uint8_t, uint32_t>> got;
    for (const auto& tag : tags)
        got.emplace_back(tag->kind(), tag->timestamp());
    const std::vector<std::pair<uint8_t, uint32_t>> want = { { 18, 0 }, { 9, 0 }, { 9, 40 }, { 8, 50 }, { 9, 80 } };
    EXPECT_EQ(got, want);
    // 0xFFFFFA bytes and 5 header bytes still fit.
    EXPECT_EQ(Mp4TagProducer::headerSize(kKindAvc) + 0xFFFFFAu, KmxTag::kMaxDataSize);
}

TEST(Mp4TagProducer, ASeekOntoAnAvcKeyframeResendsTheConfigurationsAndTheText)
{
    TrackSpec video = avcTrack({ 5, 5, 5, 5, 5, 5 }, { 1, 4 });
    TrackSpec audio = aacTrack({ 3, 3, 3, 3, 3, 3 });
    TrackSpec text;
    text.entries = { timedTextEntry() };
    text.sizes = { 4, 5 };
    text.times = { { 1, 60 }, { 1, 200 } };
    auto p = play(MovieSpec({ video, audio, text }));
    Mp4TagProducer producer(*p->demuxer, p->index, nullptr, false);
    playAll(*p, producer);
    ASSERT_TRUE(producer.hasVideo());
    MemoryByteSource source(p->movie.bytes);
    const int64_t total = int64_t(p->movie.bytes.size());
    // 130 ms: the keyframe at 120 ms (sample 4).
    ASSERT_TRUE(producer.seek(130));
    const Mp4IndexEntry& entry = p->index[producer.current()];
    EXPECT_EQ(entry.kind, kKindAvc);
    EXPECT_EQ(entry.time, 120u);
    EXPECT_EQ(entry.flags, 4);
    // While the keyframe's bytes have not arrived nothing goes out; the
    // configurations and the text still come with it once they have.
    MemoryByteSource partial(p->movie.bytes);
    partial.setAvailable(size_t(entry.offset + 2));
    TagList tags;
    EXPECT_EQ(producer.produceNext(partial, -1, tags), Mp4TagProducer::Step::kNotYet);
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(producer.produceNext(source, total, tags), Mp4TagProducer::Step::kProduced);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[0]->kind(), 9);
    EXPECT_EQ(head(*tags[0], 2), (std::vector<uint8_t> { 0x17, 0 }));
    EXPECT_EQ(tags[1]->kind(), 8);
    EXPECT_EQ(head(*tags[1], 4), (std::vector<uint8_t> { 0xAF, 0, 0x12, 0x10 }));
    // The text in force (the sample at 60 ms), stamped with the keyframe's
    // time.
    EXPECT_EQ(tags[2]->kind(), 18);
    EXPECT_EQ(head(*tags[2], 13), (std::vector<uint8_t> { 0x02, 0, 10, 'o', 'n', 'T', 'e', 'x', 't', 'D', 'a', 't', 'a' }));
    EXPECT_EQ(tags[3]->kind(), 9);
    EXPECT_EQ(head(*tags[3], 2), (std::vector<uint8_t> { 0x17, 1 }));
    for (const auto& tag : tags)
        EXPECT_EQ(tag->timestamp(), 120u);
    // Played on, nothing is sent again.
    tags.clear();
    EXPECT_EQ(producer.produceNext(source, total, tags), Mp4TagProducer::Step::kProduced);
    ASSERT_EQ(tags.size(), 1u);

    // Before the first keyframe: entry 0; beyond the end: refused, with the
    // end of data.
    EXPECT_TRUE(producer.seek(0));
    EXPECT_EQ(producer.current(), 0u);
    EXPECT_FALSE(producer.seek(5000));
    EXPECT_TRUE(producer.endOfData());
}

}
