// The box parser over files written here: waiting for the movie box, the
// sample descriptions of each family, the malformed structures that fail
// the parse and the limits that only make it wait.
#include "media/stream/progressive/mp4/Mp4Demuxer.h"

#include "tests/media/stream/progressive/mp4/Mp4Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace media::stream::mp4::test {

namespace {

// The four sizes all differ, so a wrong sample offset cannot pass by chance. Sync numbers count
// from 1: the first and the third sample.
TrackSpec avcTrack(uint16_t width = 320, uint16_t height = 240)
{
    TrackSpec t;
    t.entries = { visualEntry("avc1", width, height, avcConfig()) };
    t.sizes = { 10, 11, 12, 13 };
    t.sync = { 1, 3 };
    return t;
}

// Channels and rate go into the sample entry, apart from the ones coded in config, so a test can
// make the two disagree and see which is used.
TrackSpec aacTrack(const Bytes& config = { 0x12, 0x10 }, uint16_t channels = 2, uint32_t rate = 44100)
{
    TrackSpec t;
    t.entries = { audioEntry("mp4a", channels, rate, esds(config)) };
    t.sizes = { 5, 6, 7 };
    return t;
}

// The result is checked with EXPECT, so the demuxer is returned even when the parse went wrong,
// and the checks of the caller then report on it as well.
std::unique_ptr<Mp4Demuxer> parsed(const MovieSpec& spec, int expect = 1)
{
    auto d = std::make_unique<Mp4Demuxer>();
    EXPECT_EQ(parseAll(*d, writeMovie(spec).bytes), expect);
    return d;
}

}

TEST(Mp4Demuxer, MovieBoxAfterTheMediaParsesOnceItIsHeld)
{
    const Movie movie = writeMovie(MovieSpec({ avcTrack(), aacTrack() }));
    MemoryByteSource source(movie.bytes);
    Mp4Demuxer d;
    // The three stops lie inside the 24-byte file type box, inside the header of the movie box,
    // and one byte before its end. One demuxer is used for all of them, so each call has to
    // continue from a wait.
    for (size_t held : { size_t(20), size_t(movie.moovStart + 4), size_t(movie.moovEnd - 1) }) {
        source.setAvailable(held);
        // The total passed is the size of the whole file, which tells the parser that the bytes
        // not held are still to come.
        EXPECT_EQ(d.parseBoxes(source, nullptr, int64_t(movie.bytes.size())), 0) << held;
        EXPECT_FALSE(d.failed()) << held;
        EXPECT_FALSE(d.complete()) << held;
    }
    source.setAvailable(movie.moovEnd);
    EXPECT_EQ(d.parseBoxes(source, nullptr, int64_t(movie.bytes.size())), 1);
    EXPECT_TRUE(d.complete());
    EXPECT_EQ(d.moovPosition, int64_t(movie.moovStart));
    EXPECT_EQ(d.trackCount, 2);
    EXPECT_TRUE(d.tracks[0].usable());
    EXPECT_TRUE(d.tracks[1].usable());
    // 4 video and 3 audio samples, the AVC configuration and end, the AAC
    // configuration.
    EXPECT_EQ(d.totalSamples, 10u);
    // This 10 only happens to equal the sample total above; the audio configuration tests expect
    // the same value from tracks with other counts.
    EXPECT_EQ(d.audioKind, 10u);
    EXPECT_TRUE(d.avcVideoChosen);
    EXPECT_EQ(d.tracks[0].avcProfile, 66);
    EXPECT_EQ(d.tracks[0].avcLevel, 30);
    // The sync samples' places, filled after the movie box.
    ASSERT_EQ(d.tracks[0].syncSamples.size(), 2u);
    // The second sync entry is sample 3, at index 2 of the offsets. Its time is 80, as two samples
    // of the default 40 ticks come before it.
    EXPECT_EQ(d.tracks[0].syncSamples[1].offset, movie.offsets[0][2]);
    EXPECT_EQ(d.tracks[0].syncSamples[1].time, 80u);
}

// The movie box's own size is cut to end at its last track's "stsz": the
// sample sizes, chunk offsets and sync table lie past it (inside the track
// and table boxes, whose sizes still hold them). While those bytes arrive,
// a parse of what is held neither fails (a table header read short is no
// proof of a malformed file) nor completes without them; the whole file
// gives the full tables.
TEST(Mp4Demuxer, TablesPastTheMovieBoxAreWaitedForNotCutOrFailed)
{
    // The movie box goes before the media, so there are bytes after its shortened end.
    Movie movie = writeMovie(MovieSpec({ avcTrack() }).movieFirst());
    std::vector<uint8_t>& bytes = movie.bytes;
    const auto found = std::search(bytes.begin() + std::ptrdiff_t(movie.moovStart), bytes.end(), std::begin("stsz"),
        std::begin("stsz") + 4);
    ASSERT_NE(found, bytes.end());
    // The type is found at its first letter; the box starts 4 bytes earlier, with its size.
    const uint64_t tablesAt = uint64_t(found - bytes.begin()) - 4;
    // The new size runs from the start of the movie box up to the "stsz" box, whose header is then
    // the first thing outside.
    const uint32_t cut = uint32_t(tablesAt - movie.moovStart);
    // Writes the size over the old one, high byte first, with shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        bytes[size_t(movie.moovStart) + size_t(i)] = uint8_t(cut >> (24 - 8 * i));
    Mp4Demuxer whole;
    ASSERT_EQ(parseAll(whole, bytes), 1);
    ASSERT_EQ(whole.tracks[0].syncSamples.size(), 2u);
    // Four samples, and two more for the AVC configuration and the end.
    ASSERT_EQ(whole.totalSamples, 4u + 2u);
    // Every length from the shortened end to the real one is tried, each with a new demuxer, so a
    // table is cut at each of its bytes once.
    for (uint64_t held = tablesAt; held <= movie.moovEnd; ++held) {
        MemoryByteSource source(bytes);
        source.setAvailable(size_t(held));
        Mp4Demuxer d;
        // The total of -1 means that it is unknown, so missing bytes cannot be taken for the end
        // of the file.
        const int result = d.parseBoxes(source, nullptr, -1);
        EXPECT_FALSE(d.failed()) << held;
        // Only the last step holds the whole sync table, which trackBox writes as the final table;
        // one byte less still has to wait.
        EXPECT_EQ(result, held == movie.moovEnd ? 1 : 0) << held;
        if (result) {
            EXPECT_EQ(d.tracks[0].syncSamples.size(), 2u);
            EXPECT_EQ(d.totalSamples, whole.totalSamples);
        }
    }
}

TEST(Mp4Demuxer, EndOfDataWithoutAMovieBoxFailsAndStaysFailed)
{
    Bytes file = box("ftyp", Bytes().text("isom").u32(0));
    file.add(box("mdat", Bytes().zeros(100)));
    MemoryByteSource source(file);
    Mp4Demuxer d;
    // While the total is not known the parse waits.
    EXPECT_EQ(d.parseBoxes(source, nullptr, -1), 0);
    EXPECT_FALSE(d.failed());
    // Now the total equals what is held and no movie box was found, so waiting could not help. The
    // return value is 0 as before; only failed() shows the difference.
    EXPECT_EQ(d.parseBoxes(source, nullptr, int64_t(file.size())), 0);
    EXPECT_TRUE(d.failed());
    // Failed holds off every later parse, even of a good file.
    MemoryByteSource good(writeMovie(MovieSpec({ avcTrack() })).bytes);
    EXPECT_EQ(d.parseBoxes(good, nullptr, int64_t(good.bytes().size())), 0);
    // Without the reset, the failed state would also refuse this good file, as the call above
    // shows.
    d.reset();
    EXPECT_EQ(d.parseBoxes(good, nullptr, int64_t(good.bytes().size())), 1);
}

TEST(Mp4Demuxer, MovieBoxCutByTheKnownEndFails)
{
    Movie movie = writeMovie(MovieSpec({ avcTrack() }));
    // The movie box ends the file here, so the cut takes its last 10 bytes and leaves a box whose
    // size reaches past the known total.
    std::vector<uint8_t> cut(movie.bytes.begin(), movie.bytes.end() - 10);
    MemoryByteSource source(cut);
    Mp4Demuxer d;
    EXPECT_EQ(d.parseBoxes(source, nullptr, int64_t(cut.size())), 0);
    EXPECT_TRUE(d.failed());
}

TEST(Mp4Demuxer, AVisualEntryWithAFrameCountOf2LeavesTheTrackDisabled)
{
    TrackSpec video = avcTrack();
    // The second entry proves that parsing goes on after the refused one: both descriptions are
    // expected, and the format of the second is read correctly.
    video.entries = { visualEntry("avc1", 320, 240, avcConfig(), 2), plainEntry("xyz1", Bytes().zeros(4)) };
    auto d = parsed(MovieSpec({ video, aacTrack() }));
    ASSERT_EQ(d->tracks[0].descriptions.size(), 2u);
    EXPECT_FALSE(d->tracks[0].enabled);
    EXPECT_FALSE(d->avcVideoChosen);
    EXPECT_EQ(d->tracks[0].descriptions[1].format, fourCc("xyz1"));
    // The next track parsed as usual.
    EXPECT_TRUE(d->tracks[1].usable());
    EXPECT_EQ(d->totalSamples, 4u); // the audio and its configuration
}

// One configuration with the values it must lead to. The rate is a double because it is compared
// with the demuxer's field as it stands.
struct AudioConfigCase {
    const char* name;
    Bytes config;
    double rate;
    uint16_t channels;
    bool enabled;
};

TEST(Mp4Demuxer, AudioSpecificConfigs)
{
    // A configuration begins with 5 bits of object type, 4 of rate index and 4 of channels. 0x13
    // 0x88 splits into 2, 7 and 1: LC, 22050 and mono. With 0x17 0x80 the index is 15, the next 24
    // bits are 0x00BB80 = 48000, and the channels follow as 2.
    const AudioConfigCase cases[] = {
        { "LC 44100 stereo", { 0x12, 0x10 }, 44100, 2, true },
        { "LC 22050 mono", { 0x13, 0x88 }, 22050, 1, true },
        // Index 15: the rate in the next 24 bits, then the channels.
        { "LC explicit 48000", { 0x17, 0x80, 0x5D, 0xC0, 0x10 }, 48000, 2, true },
        // Object type 29 keeps the sample entry's values and is not played.
        { "type 29", { 0xEA, 0x10 }, 32000, 6, false },
        // Indexes 12 to 14 have no rate.
        { "index 13", { 0x16, 0x90 }, 0, 2, true },
    };
    for (const AudioConfigCase& c : cases) {
        // The sample entry says 6 channels at 32000, values that none of the configurations code,
        // so each result shows where it came from.
        auto d = parsed(MovieSpec({ aacTrack(c.config, 6, 32000) }));
        const Mp4SampleDescription& desc = d->tracks[0].descriptions[0];
        EXPECT_EQ(desc.sampleRate, c.rate) << c.name;
        EXPECT_EQ(desc.channels, c.channels) << c.name;
        EXPECT_EQ(d->tracks[0].enabled, c.enabled) << c.name;
        EXPECT_EQ(d->audioKind, c.enabled ? 10u : 0u) << c.name;
        EXPECT_EQ(desc.configSize, c.config.size()) << c.name;
    }
}

TEST(Mp4Demuxer, TheMatrixTurnsTheDisplayedSize)
{
    struct Case {
        const char* name;
        std::array<int32_t, 9> matrix;
        int32_t width, height;
    };
    // Width is a * w + c * h and height is b * w + d * h, in 16.16 fixed point with half a unit
    // added. For c = -1, -480 becomes -479.5 and is cut towards zero to -479; for 480 the half
    // disappears and 480 stays. The factor 0x8000 is one half: 640 gives 320.
    const Case cases[] = {
        { "identity", { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 }, 640, 480 },
        // The rounding term comes before the truncating division.
        { "b = 1, c = -1", { 0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000 }, -479, 640 },
        { "b = -1, c = 1", { 0, -0x10000, 0, 0x10000, 0, 0, 0, 0, 0x40000000 }, 480, -639 },
        { "half width", { 0x8000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 }, 320, 480 },
    };
    for (const Case& c : cases) {
        TrackSpec t = avcTrack(640, 480);
        t.matrix = c.matrix;
        auto d = parsed(MovieSpec({ t }));
        EXPECT_EQ(d->tracks[0].displayWidth, c.width) << c.name;
        EXPECT_EQ(d->tracks[0].displayHeight, c.height) << c.name;
        // The description takes the turned width too, in place of the coded 640.
        EXPECT_EQ(d->tracks[0].descriptions[0].width, c.width) << c.name;
    }
}

TEST(Mp4Demuxer, MalformedStructuresFail)
{
    Bytes tkhd = fullBox("tkhd", 0, 0, Bytes().zeros(80));
    Bytes chpl = fullBox("chpl", 0, 0, Bytes().zeros(1));
    // A valid movie header: 8 zero bytes, the timescale 1000, a duration of 0 and 80 zero bytes.
    // Each case puts it first, so the failure is due to the box after it.
    Bytes mvhd = fullBox("mvhd", 0, 0, Bytes().zeros(8).u32(1000).u32(0).zeros(80));
    // Puts the given boxes into a movie box behind a short file type box, so that nothing outside
    // the movie box is at fault.
    auto moovWith = [&](const Bytes& inside) {
        Bytes file = box("ftyp", Bytes().text("isom").u32(0));
        file.add(box("moov", inside));
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Containers nested 40 deep.
    Bytes nested = box("free", Bytes());
    for (int i = 0; i < 40; ++i)
        nested = box("udta", nested);
    // Bytes(mvhd) makes a copy because add() changes the object it is called on; without it, one
    // case would leak into the next. A size of 4 is less than the 8 bytes of a box header. A size
    // of 1 announces a 64-bit size, and 1 << 63 is negative when read as signed.
    std::vector<Case> cases = {
        { "tkhd before trak", moovWith(Bytes(mvhd).add(tkhd)) },
        { "containers 40 deep", moovWith(Bytes(mvhd).add(nested)) },
        { "a second mdhd", [&] {
             Bytes mdhd = fullBox("mdhd", 0, 0, Bytes().zeros(8).u32(1000).u32(5).u16(0).u16(0));
             Bytes trak = fullBox("tkhd", 0, 0, Bytes().zeros(80));
             trak.add(box("mdia", Bytes(mdhd).add(mdhd)));
             return moovWith(Bytes(mvhd).add(box("trak", trak)));
         }() },
        { "chpl before trak", moovWith(Bytes(mvhd).add(chpl)) },
        { "a second mvhd", moovWith(Bytes(mvhd).add(mvhd)) },
        { "a box of 4 bytes", moovWith(Bytes(mvhd).u32(4).text("free")) },
        { "a 64-bit size below 0", moovWith(Bytes(mvhd).u32(1).text("free").u64(uint64_t(1) << 63)) },
    };
    for (const Case& c : cases) {
        Mp4Demuxer d;
        EXPECT_EQ(parseAll(d, c.file), 0) << c.name;
        // The result 0 is also what a waiting parse returns, so the failed state has to be checked
        // on its own.
        EXPECT_TRUE(d.failed()) << c.name;
    }
}

TEST(Mp4Demuxer, TablesOutOfRangeFail)
{
    struct Case {
        const char* name;
        TrackSpec track;
    };
    std::vector<Case> cases;
    {
        TrackSpec t = avcTrack();
        // Given runs are written unchanged by trackBox; this one is a single step past the limit.
        t.runs = { { 1, 0x1000000, 1 } };
        cases.push_back({ "samples per chunk summing past 0xFFFFFF", t });
    }
    {
        TrackSpec t = avcTrack();
        t.singleSize = 0x1000000;
        cases.push_back({ "a single sample size past 0xFFFFFF", t });
    }
    {
        TrackSpec t = avcTrack();
        t.times = { { 4, 40 } };
        // The first byte of the configuration is its version. The times set above equal the
        // defaults, so only this byte separates the track from a good one.
        t.entries = { visualEntry("avc1", 16, 16, box("avcC", Bytes { 2, 66, 0, 30 })) };
        cases.push_back({ "an AVC configuration of version 2", t });
    }
    for (const Case& c : cases) {
        Mp4Demuxer d;
        EXPECT_EQ(parseAll(d, writeMovie(MovieSpec({ c.track })).bytes), 0) << c.name;
        EXPECT_TRUE(d.failed()) << c.name;
    }
}

// An entry whose size is below its own fixed fields once made the rest of
// the entry a huge skip or scan; it now fails the parse.
TEST(Mp4Demuxer, ASampleEntrySmallerThanItsFixedFieldsFails)
{
    struct Case {
        const char* name;
        Bytes entry;
        uint32_t size;
    };
    // Each size is below what the format always has, header included: 36 bytes for "mp4a", 86 for
    // "avc1", 46 for "tx3g" and 16 for any entry.
    const Case cases[] = {
        { "mp4a", audioEntry("mp4a", 2, 44100, esds({ 0x12, 0x10 })), 30 },
        { "avc1", visualEntry("avc1", 16, 16, avcConfig()), 80 },
        { "tx3g", timedTextEntry(), 40 },
        { "any format", plainEntry("zzzz", Bytes().zeros(20)), 12 },
    };
    for (const Case& c : cases) {
        TrackSpec t = avcTrack();
        Bytes entry = c.entry;
        // Only the size field is replaced, high byte first. The bytes of the entry stay in place,
        // and the enclosing boxes keep sizes that fit them.
        entry[0] = uint8_t(c.size >> 24);
        entry[1] = uint8_t(c.size >> 16);
        entry[2] = uint8_t(c.size >> 8);
        entry[3] = uint8_t(c.size);
        t.entries = { entry };
        Mp4Demuxer d;
        EXPECT_EQ(parseAll(d, writeMovie(MovieSpec({ t })).bytes), 0) << c.name;
        EXPECT_TRUE(d.failed()) << c.name;
    }
}

TEST(Mp4Demuxer, LimitsThatOnlyWait)
{
    // A 65th track: never accepted, never failed.
    MovieSpec many;
    for (int i = 0; i < 65; ++i)
        many.tracks.push_back(aacTrack());
    Mp4Demuxer d;
    EXPECT_EQ(parseAll(d, writeMovie(many).bytes), 0);
    EXPECT_FALSE(d.failed());
    EXPECT_EQ(d.trackCount, 64);
    // With 64 tracks the same demuxer accepts the file without a reset, since the refusal before
    // it did not count as a failure.
    many.tracks.pop_back();
    EXPECT_EQ(parseAll(d, writeMovie(many).bytes), 1);

    // 2^24 samples: two chunks of 2^23.
    TrackSpec huge;
    huge.entries = { plainEntry("amf0") };
    // Two one-byte samples are all that is written. The total of 0x1000000 comes from the chunk
    // tables, 2 chunks of 0x800000 samples, so the file stays small.
    huge.sizes = { 1, 1 };
    huge.chunks = { 0x800000, 0x800000 };
    huge.singleSize = 1;
    huge.times = { { 0x1000000, 1 } };
    Mp4Demuxer big;
    EXPECT_EQ(parseAll(big, writeMovie(MovieSpec({ huge })).bytes), 0);
    EXPECT_FALSE(big.failed());
    EXPECT_EQ(big.totalSamples, 0x1000000u);
}

TEST(Mp4Demuxer, AnEmptySyncTableIsAcceptedAndRecordsNone)
{
    TrackSpec t = avcTrack();
    t.sync.clear();
    // An empty sync list alone would write no "stss" box; this flag makes trackBox write one with
    // a count of 0.
    t.emptySync = true;
    auto d = parsed(MovieSpec({ t }));
    EXPECT_TRUE(d->tracks[0].usable());
    EXPECT_TRUE(d->tracks[0].syncSamples.empty());
}

TEST(Mp4Demuxer, TimedTextDescription)
{
    TrackSpec t;
    t.entries = { timedTextEntry() };
    t.sizes = { 4 };
    auto d = parsed(MovieSpec({ t }));
    const Mp4SampleDescription& desc = d->tracks[0].descriptions[0];
    EXPECT_TRUE(d->textTrackPresent);
    EXPECT_TRUE(d->tracks[0].usable());
    // The expected values are the constants in timedTextEntry; the two must be changed together.
    // The font comes from the "ftab" box behind the fixed fields.
    EXPECT_EQ(desc.displayFlags, 0x20000000u);
    EXPECT_EQ(desc.verticalJustification, 0xFF);
    EXPECT_EQ(desc.boxBottom, 60);
    EXPECT_EQ(desc.boxRight, 400);
    EXPECT_EQ(desc.fontSize, 18);
    EXPECT_EQ(desc.textColor, 0xFFFFFFFFu);
    ASSERT_EQ(desc.fonts.size(), 1u);
    EXPECT_EQ(desc.fonts[0].name, "Sans");
}

TEST(Mp4Demuxer, ItemsChaptersAndHints)
{
    auto atom = [](const char* key, uint32_t type, const Bytes& payload) {
        Bytes data;
        data.u32(type).u32(0).add(payload);
        return box(key, box("data", data));
    };
    Bytes ilst;
    ilst.add(atom("\xA9nam", 1, Bytes().text("Clip")));
    ilst.add(atom("trkn", 0, Bytes().u16(0).u16(3).u16(12).u16(0)));
    // Two bytes instead of the usual four, for the short value checked below.
    ilst.add(atom("tmpo", 21, Bytes().u16(120)));
    ilst.add(atom("covr", 13, Bytes { 0xFF, 0xD8, 0xFF }));
    // Type 99 is not kept: five items are expected, and the fifth is the title from outside the
    // list.
    ilst.add(atom("xxxx", 99, Bytes { 1 }));
    Bytes meta;
    // A handler box before the list makes the parser pass over another child of "meta" first.
    meta.u32(0).add(fullBox("hdlr", 0, 0, Bytes().u32(0).text("mdir").zeros(13))).add(box("ilst", ilst));
    Bytes chapters;
    // A count of 2, then for each chapter a 64-bit start, an 8-bit title length and the title;
    // zeros(0) adds nothing.
    chapters.zeros(0).u8(2).u64(0).u8(5).text("Start").u64(10000000).u8(3).text("End");
    Bytes udta = box("meta", meta);
    udta.add(fullBox("chpl", 0, 0, chapters));
    udta.add(fullBox("titl", 0, 0, Bytes().u16(0x15C7).text("Title")));
    Bytes hints;
    // Pairs of a rate and an initial delay, with no count before them; the box size says how many
    // there are.
    hints.u32(1000).u32(5).u32(2000).u32(2);
    Movie movie = writeMovie(MovieSpec({ avcTrack() }).withMoovExtra(box("udta", udta)));
    // The hints box sits at the top, before the media and the movie box
    // (the file type box, 24 bytes, written again before it).
    Bytes file(box("ftyp", Bytes().text("isom").u32(0)));
    file.add(fullBox("pdin", 0, 0, hints));
    // The new start takes 16 + 28 bytes in place of 24, so all that follows moves by 20 while the
    // chunk offsets stay as written. Sample positions are therefore not compared here.
    file.insert(file.end(), movie.bytes.begin() + 24, movie.bytes.end());
    Mp4Demuxer d;
    EXPECT_EQ(parseAll(d, file), 1);
    ASSERT_EQ(d.items.size(), 5u);
    EXPECT_EQ(d.items[0].key, fourCc("\xA9nam"));
    EXPECT_EQ(d.items[0].text, "Clip");
    EXPECT_EQ(d.items[1].valueCount, 2u);
    EXPECT_EQ(d.items[1].values[0], 3u);
    EXPECT_EQ(d.items[1].values[1], 12u);
    // A 2-byte rest: one shorter value.
    EXPECT_EQ(d.items[2].valueCount, 1u);
    EXPECT_EQ(d.items[2].values[0], 120u);
    EXPECT_EQ(d.items[3].data, (std::vector<uint8_t> { 0xFF, 0xD8, 0xFF }));
    EXPECT_EQ(d.items[4].key, fourCc("titl"));
    EXPECT_EQ(d.items[4].language, 0x15C7);
    EXPECT_EQ(d.items[4].text, "Title");
    ASSERT_EQ(d.chapters.size(), 2u);
    EXPECT_EQ(d.chapters[1].start, 10000000);
    EXPECT_EQ(d.chapters[1].title, "End");
    ASSERT_EQ(d.hints.size(), 2u);
    EXPECT_EQ(d.hints[1].rate, 2000u);
    EXPECT_EQ(d.hints[1].initialDelay, 2u);
}

TEST(Mp4Demuxer, MetadataBeyond256ItemsIsIgnored)
{
    Bytes ilst;
    for (int i = 0; i < 300; ++i) {
        Bytes data;
        data.u32(1).u32(0).text("v" + std::to_string(i));
        // The literal is split because "c" is a hex digit and would otherwise be read as part of
        // the escape.
        ilst.add(box("\xA9" "cmt", box("data", data)));
    }
    Bytes meta;
    meta.u32(0).add(box("ilst", ilst));
    // And a text item past the limit.
    Bytes udta = box("meta", meta);
    udta.add(fullBox("auth", 0, 0, Bytes().u16(0).text("nobody")));
    auto d = parsed(MovieSpec({ avcTrack() }).withMoovExtra(box("udta", udta)));
    ASSERT_EQ(d->items.size(), 256u);
    // The numbered texts show which items stay: the first 256, v0 to v255. The rest of the list
    // and the later text item are dropped.
    EXPECT_EQ(d->items[255].text, "v255");
}

TEST(Mp4Demuxer, TheStopFlagEndsTheParse)
{
    const Movie movie = writeMovie(MovieSpec({ avcTrack() }));
    MemoryByteSource source(movie.bytes);
    Mp4Demuxer d;
    std::atomic<bool> stop { true };
    // A set flag gives 0 without failing, so the same demuxer can finish once the flag is cleared.
    EXPECT_EQ(d.parseBoxes(source, &stop, int64_t(movie.bytes.size())), 0);
    EXPECT_FALSE(d.failed());
    stop = false;
    EXPECT_EQ(d.parseBoxes(source, &stop, int64_t(movie.bytes.size())), 1);
}

}
