// The walk over the usable tracks and the sample index built from it: the
// order by time, the configuration records on description changes, the end
// of sequence, keyframes, the growth of the index and the seek.
#include "media/stream/progressive/mp4/Mp4SampleIndex.h"

#include "tests/media/stream/progressive/mp4/Mp4Fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace media::stream::mp4::test {

namespace {

using Record = std::tuple<int32_t, uint32_t, uint8_t, uint8_t>; // time, kind, track, sync

std::vector<Record> walk(Mp4Demuxer& d)
{
    std::vector<Record> out;
    Mp4Sample s;
    while (out.size() < 1000 && d.nextSample(s))
        out.emplace_back(s.time, s.kind, s.track, s.sync);
    return out;
}

std::unique_ptr<Mp4Demuxer> parsed(const MovieSpec& spec)
{
    auto d = std::make_unique<Mp4Demuxer>();
    EXPECT_EQ(parseAll(*d, writeMovie(spec).bytes), 1);
    return d;
}

TrackSpec dataTrack(const char* format, std::vector<uint32_t> sizes, uint32_t timescale, uint32_t delta)
{
    TrackSpec t;
    t.entries = { plainEntry(format) };
    t.sizes = std::move(sizes);
    t.timescale = timescale;
    t.times = { { uint32_t(t.sizes.size()), delta } };
    return t;
}

// Only the first data track is played: a second track is MP3.
TrackSpec mp3Track(std::vector<uint32_t> sizes, uint32_t timescale, uint32_t delta)
{
    TrackSpec t;
    t.entries = { audioEntry(".mp3", 2, 44100) };
    t.sizes = std::move(sizes);
    t.timescale = timescale;
    t.times = { { uint32_t(t.sizes.size()), delta } };
    return t;
}

}

TEST(Mp4Sequencing, EqualTimesServeTheLowerTrackFirst)
{
    // 0.5 s a sample on both tracks, in different timescales.
    auto d = parsed(MovieSpec({ dataTrack("amf0", { 3, 3, 3 }, 1000, 500), mp3Track({ 4, 4, 4 }, 90000, 45000) }));
    const std::vector<Record> want = {
        { 0, kKindAmf0, 0, 0 }, { 0, kKindMp3, 1, 0 }, { 500, kKindAmf0, 0, 0 },
        { 500, kKindMp3, 1, 0 }, { 1000, kKindAmf0, 0, 0 }, { 1000, kKindMp3, 1, 0 },
    };
    EXPECT_EQ(walk(*d), want);
}

TEST(Mp4Sequencing, KindsAndSyncBitsByFormat)
{
    struct Case {
        const char* name;
        Bytes entry;
        std::vector<Record> records; // of one sample marked as a sync sample
    };
    const Case cases[] = {
        { "VP60", visualEntry("VP60", 16, 16), { { 0, kKindVp6, 0, kSyncVideoKey } } },
        { "VP62", visualEntry("VP62", 16, 16), { { 0, kKindVp6, 0, kSyncVideoKey } } },
        { "VP6F", visualEntry("VP6F", 16, 16), { { 0, kKindVp6, 0, kSyncVideoKey } } },
        { "VP6A", visualEntry("VP6A", 16, 16), { { 0, kKindVp6Alpha, 0, kSyncVideoKey } } },
        { "avc1", visualEntry("avc1", 16, 16, avcConfig()),
            { { 0, kKindAvcConfig, 0, kSyncVideoKey }, { 0, kKindAvc, 0, kSyncVideoKey }, { 40, kKindAvcEnd, 0, kSyncVideoKey } } },
        // Without an AVC configuration record the configuration sample is
        // empty, and no end of sequence follows (AVC video was not chosen).
        { "H264", visualEntry("H264", 16, 16), { { 0, kKindAvcConfig, 0, kSyncVideoKey }, { 0, kKindAvc, 0, kSyncVideoKey } } },
        { "png", plainEntry("png "), { { 0, kKindImage, 0, kSyncVideoKey } } },
        { "jpeg", plainEntry("jpeg"), { { 0, kKindImage, 0, kSyncVideoKey } } },
        { "gif", plainEntry("gif "), { { 0, kKindImage, 0, kSyncVideoKey } } },
        { "text", plainEntry("text"), { { 0, kKindText, 0, kSyncOther } } },
        { "tx3g", timedTextEntry(), { { 0, kKindText, 0, kSyncOther } } },
        { "amf0", plainEntry("amf0"), { { 0, kKindAmf0, 0, kSyncOther } } },
        { "amf3", plainEntry("amf3"), { { 0, kKindAmf3, 0, kSyncOther } } },
        { ".mp3", audioEntry(".mp3", 2, 44100), { { 0, kKindMp3, 0, kSyncOther } } },
        { "mp4a", audioEntry("mp4a", 2, 44100, esds({ 0x12, 0x10 })),
            { { 0, kKindAacConfig, 0, kSyncOther }, { 0, kKindAac, 0, kSyncOther } } },
    };
    for (const Case& c : cases) {
        TrackSpec t;
        t.entries = { c.entry };
        t.sizes = { 3 };
        t.sync = { 1 };
        auto d = parsed(MovieSpec({ t }));
        EXPECT_EQ(walk(*d), c.records) << c.name;
    }
}

TEST(Mp4Sequencing, ADescriptionChangeSendsAConfigurationFirst)
{
    TrackSpec t;
    t.entries = { audioEntry("mp4a", 2, 44100, esds({ 0x12, 0x10 })), audioEntry("mp4a", 1, 22050, esds({ 0x13, 0x88 })) };
    t.sizes = { 5, 5, 5, 5, 5, 5 };
    t.chunks = { 1, 1, 1, 1, 1, 1 };
    t.runs = { { 1, 1, 1 }, { 5, 1, 2 } };
    t.sync = { 1, 2, 3, 4, 5, 6 };
    auto d = parsed(MovieSpec({ t }));
    // The configuration samples point at each description's config.
    const std::vector<Record> want = {
        { 0, kKindAacConfig, 0, kSyncOther }, { 0, kKindAac, 0, kSyncOther }, { 40, kKindAac, 0, kSyncOther },
        { 80, kKindAac, 0, kSyncOther }, { 120, kKindAac, 0, kSyncOther }, { 160, kKindAacConfig, 0, kSyncOther },
        { 160, kKindAac, 0, kSyncOther }, { 200, kKindAac, 0, kSyncOther },
    };
    EXPECT_EQ(walk(*d), want);
    // The count holds one configuration: the index keeps that many records.
    EXPECT_EQ(d->totalSamples, 7u);
    auto again = parsed(MovieSpec({ t }));
    Mp4SampleIndex index;
    index.build(*again);
    ASSERT_EQ(index.count(), 7u);
    EXPECT_EQ(index[5].kind, kKindAacConfig);
    EXPECT_EQ(index[5].offset, uint64_t(again->tracks[0].descriptions[1].configPosition));
    EXPECT_EQ(index[5].size, 2u);
    EXPECT_EQ(index[6].time, 160u);
}

TEST(Mp4Sequencing, AvcTrackEndsWithAnEndOfSequenceRecord)
{
    TrackSpec video;
    video.entries = { visualEntry("avc1", 32, 32, avcConfig()) };
    video.sizes = { 9, 3, 3 };
    video.composition = { { 1, 80 }, { 2, 40 } };
    // No sync table: only the first AVC sample is a keyframe.
    auto d = parsed(MovieSpec({ video }));
    const std::vector<Record> want = {
        { 0, kKindAvcConfig, 0, kSyncVideoKey }, { 0, kKindAvc, 0, kSyncVideoKey }, { 40, kKindAvc, 0, 0 },
        { 80, kKindAvc, 0, 0 }, { 120, kKindAvcEnd, 0, kSyncVideoKey },
    };
    EXPECT_EQ(walk(*d), want);
    auto again = parsed(MovieSpec({ video }));
    Mp4SampleIndex index;
    index.build(*again);
    ASSERT_EQ(index.count(), 5u);
    EXPECT_EQ(index[1].compositionOffset, 80);
    EXPECT_EQ(index[2].compositionOffset, 40);
    EXPECT_EQ(index[1].flags, 4);
    EXPECT_EQ(index[0].flags, 4);
}

TEST(Mp4Sequencing, Vp6WithoutASyncTableHasNoKeyframes)
{
    TrackSpec video;
    video.entries = { visualEntry("VP6F", 32, 32) };
    video.sizes = { 9, 3 };
    auto d = parsed(MovieSpec({ video }));
    const std::vector<Record> want = { { 0, kKindVp6, 0, 0 }, { 40, kKindVp6, 0, 0 } };
    EXPECT_EQ(walk(*d), want);
}

TEST(Mp4Sequencing, ADecodingTimeTableShortOfTheChunksEndsTheSequence)
{
    TrackSpec a = dataTrack("amf0", { 1, 1, 1, 1 }, 1000, 100);
    a.times = { { 2, 100 }, { 0, 100 } };
    TrackSpec b = mp3Track({ 1, 1, 1, 1 }, 1000, 100);
    auto d = parsed(MovieSpec({ a, b }));
    // Track 0 runs out at its third sample: the walk ends there for both.
    const std::vector<Record> want = { { 0, kKindAmf0, 0, 0 }, { 0, kKindMp3, 1, 0 }, { 100, kKindAmf0, 0, 0 },
        { 100, kKindMp3, 1, 0 } };
    EXPECT_EQ(walk(*d), want);
}

TEST(Mp4Sequencing, UnplayableSamplesAreLeftOut)
{
    TrackSpec odd = dataTrack("zzzz", { 1, 1 }, 1000, 10);
    odd.entries.push_back(plainEntry("amf0"));
    odd.chunks = { 1, 1 };
    odd.runs = { { 1, 1, 1 }, { 2, 1, 2 } };
    // A track of an unknown format is not enabled; make it usable with a
    // second description the walk reaches at chunk 2.
    auto d = std::make_unique<Mp4Demuxer>();
    ASSERT_EQ(parseAll(*d, writeMovie(MovieSpec({ odd })).bytes), 1);
    ASSERT_TRUE(d->tracks[0].usable());
    const std::vector<Record> want = { { 10, kKindAmf0, 0, 0 } };
    EXPECT_EQ(walk(*d), want);
}

// The index once took 32 bytes for every announced sample at once; it now
// grows as samples come, and holds the same records.
TEST(Mp4SampleIndex, GrowsAsSamplesComeAndKeepsTheWalksRecords)
{
    // 2^24 - 16 announced samples, two of them listed.
    TrackSpec t = dataTrack("amf0", { 7, 9 }, 1000, 40);
    t.chunks = { 0xFFFFF0 };
    t.times = { { 0xFFFFF0, 40 } };
    const Movie movie = writeMovie(MovieSpec({ t }));
    EXPECT_LT(movie.bytes.size(), 1000u);
    Mp4Demuxer d;
    ASSERT_EQ(parseAll(d, movie.bytes), 1);
    EXPECT_EQ(d.totalSamples, 0xFFFFF0u);
    Mp4SampleIndex index;
    index.build(d);
    EXPECT_EQ(index.count(), 2u);
    EXPECT_LE(index.capacity(), 1024u);
    EXPECT_EQ(index[1].offset, movie.offsets[0][1]);
    EXPECT_EQ(index[1].size, 9u);

    // Many samples: the index doubles past its first room and matches the
    // walk record for record.
    TrackSpec longTrack = dataTrack("amf0", std::vector<uint32_t>(5000, 2), 1000, 40);
    longTrack.chunks = std::vector<uint32_t>(50, 100);
    TrackSpec other = mp3Track(std::vector<uint32_t>(3000, 1), 1000, 67);
    const Movie big = writeMovie(MovieSpec({ longTrack, other }));
    Mp4Demuxer first, second;
    ASSERT_EQ(parseAll(first, big.bytes), 1);
    ASSERT_EQ(parseAll(second, big.bytes), 1);
    Mp4SampleIndex built;
    built.build(first);
    ASSERT_EQ(built.count(), 8000u);
    EXPECT_GE(built.capacity(), 8000u);
    Mp4Sample s;
    for (uint32_t i = 0; i < built.count(); ++i) {
        ASSERT_TRUE(second.nextSample(s));
        const Mp4IndexEntry& e = built[i];
        ASSERT_EQ(std::make_tuple(int32_t(e.time), e.offset, e.size, uint32_t(e.kind), e.track),
            std::make_tuple(s.time, s.offset, s.size, s.kind, s.track))
            << i;
    }
    EXPECT_FALSE(second.nextSample(s));
}

TEST(Mp4SampleIndex, SeekLandsOnTheKeyframeAtOrBefore)
{
    TrackSpec video;
    video.entries = { visualEntry("avc1", 32, 32, avcConfig()) };
    video.sizes = std::vector<uint32_t>(10, 4);
    video.sync = { 3, 7 };
    TrackSpec audio = dataTrack("amf0", std::vector<uint32_t>(10, 2), 1000, 40);
    auto d = parsed(MovieSpec({ video, audio }));
    Mp4SampleIndex index;
    index.build(*d);
    // Entries: the AVC configuration at 0, then video and data by turns,
    // the end of sequence last.
    ASSERT_EQ(index.count(), 22u);
    struct Case {
        uint32_t target;
        bool video;
        int64_t entry;
    };
    const Case cases[] = {
        // Before the first keyframe (sample 3 at 80 ms): entry 0.
        { 0, true, 0 },
        { 50, true, 0 },
        // The keyframe at 80 ms is entry 5 (config, v0, d0, v1, d1, v2).
        { 80, true, 5 },
        { 200, true, 5 },
        // Sample 7 at 240 ms.
        { 250, true, 13 },
        // Without video: the last entry at or before, back over equal times.
        { 50, false, 3 },
        { 80, false, 5 },
        // The end of sequence at 400 ms is the last entry (and marked as a
        // keyframe); past it the seek fails.
        { 400, true, 21 },
        { 401, true, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(index.seekEntry(c.target, c.video), c.entry) << c.target << (c.video ? " video" : "");
}

}
