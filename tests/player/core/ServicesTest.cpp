#include "player/core/services/BitmapLimits.h"
#include "player/core/services/ContentCuts.h"
#include "player/core/services/HostNames.h"
#include "player/core/services/RectGap.h"
#include "player/core/services/SoundLatency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

TEST(BitmapLimits, SizeValidityByContentVersion)
{
    struct Case {
        int version;
        int64_t width, height;
        bool valid;
    };
    const Case cases[] = {
        { 9, 2880, 2880, true },
        { 9, 2881, 1, false },
        { 9, 1, 2881, false },
        { 9, 0, 0, true },
        { 10, 8191, 2048, true },      // 16,775,168 pixels
        { 10, 8192, 1, false },
        { 10, 4096, 4096, false },     // exactly 2^24 pixels
        { 12, 8191, 2048, true },
        { 13, 16384, 16384, true },    // 268,435,456 pixels
        { 13, 32768, 16384, false },   // 2^29 pixels
        { 13, 107374182, 1, true },
        { 13, 107374183, 1, false },   // falls back to the 8192 rule
        { 13, 8000, 8000, true },
        { 13, -1, 10, false },
        { 10, 10, -1, false },
        { 9, -1, 0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmapSizeValidForVersion(c.version, c.width, c.height), c.valid)
            << c.version << ": " << c.width << "x" << c.height;
}

TEST(BitmapLimits, LargestSideByContentVersion)
{
    const std::pair<int, int32_t> cases[] = { { 8, 2880 }, { 9, 2880 }, { 10, 8192 }, { 12, 8192 },
        { 13, 107374182 }, { 32, 107374182 } };
    for (auto [version, side] : cases)
        EXPECT_EQ(maxBitmapSideForVersion(version), side) << version;
}

// Cuts count per kind; a kind's line keeps its first cut's words and the
// count, kinds in their order, none for a kind that did not happen.
TEST(ContentCuts, OneLineAKindWithItsFirstWordsAndCount)
{
    ContentCuts cuts;
    EXPECT_EQ(cuts.total(), 0u);
    EXPECT_TRUE(cuts.warningLines().empty());
    cuts.note(ContentCut::ImageSize, "a JPEG of 65500 x 30000 pixels");
    cuts.note(ContentCut::Nesting, "depth 2, first");
    cuts.note(ContentCut::Nesting, "depth 3, second");
    EXPECT_EQ(cuts.count(ContentCut::Nesting), 2u);
    EXPECT_EQ(cuts.count(ContentCut::StageSize), 0u);
    EXPECT_EQ(cuts.total(), 3u);
    const std::vector<std::string> expected = { "a placement was left out: depth 2, first (2 times)",
                                                "an image was left out: a JPEG of 65500 x 30000 pixels (1 time)" };
    EXPECT_EQ(cuts.warningLines(), expected);
}

TEST(SoundLatency, BlockLengthAndLeadCorrection)
{
    EXPECT_EQ(soundBlockMs(576, 3), 13);   // 44 kHz
    EXPECT_EQ(soundBlockMs(576, 0), 104);  // 5.5 kHz: eight times the samples
    // Four ticks 20 ms late, then one 30 ms: S - M = 110 - 30 = 80, in range.
    SoundLatencyRing ring { { 20, 20, 20, 20, 0 }, 4 };
    int32_t frames = soundLatencyFrames(ring, 1030, 1000.0, 1000.0 / 24, 576, 3);
    // (41 + 80 / 4 + 21) / 13 = 6
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(ring.index, 0);
}

TEST(SoundLatency, ZeroLengthBlocksFromMovieDataGiveNoCorrection)
{
    // A stream of 0 samples per frame (or so few that the block is 0 ms)
    // used to divide by zero.
    for (int32_t samples : { 0, 1, -5 }) {
        SoundLatencyRing ring { { 20, 20, 20, 20, 0 }, 4 };
        EXPECT_EQ(soundLatencyFrames(ring, 1030, 1000.0, 40.0, samples, 3), 0) << samples;
        EXPECT_EQ(ring.samples[4], 30) << samples;
    }
}

TEST(SoundLatency, SmallSpreadsClearTheRing)
{
    SoundLatencyRing ring;
    EXPECT_EQ(soundLatencyFrames(ring, 1005, 1000.0, 40.0, 576, 3), 0);
    for (int32_t s : ring.samples)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(ring.index, 1);
}

TEST(HostNames, DomainSuffixNeedsALabelBoundary)
{
    struct Case {
        const char* host;
        const char* suffix;
        bool inside;
    };
    const Case cases[] = {
        { "www.example.com", "example.com", true },
        { "a.b.example.com", "example.com", true },
        { "badexample.com", "example.com", false },   // a plain suffix test said yes
        { "example.com", "example.com", false },      // not longer than the suffix
        { "www.example.com", ".example.com", true },
        { "xexample.com", ".example.com", false },
        { "www.example.org", "example.com", false },
        { "www.example.com", "", false },
        { "", "example.com", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostIsInDomain(c.host, c.suffix), c.inside) << c.host << " in " << c.suffix;
}

TEST(RectGap, DistanceBetweenRangesInSinglePrecision)
{
    struct Case {
        GapRect a, b;
        float distance;
    };
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 5, 14, 20, 30 }, 4.0f },     // x overlaps, y 4 apart
        { { 0, 0, 10, 10 }, { 13, 14, 20, 30 }, 5.0f },    // gaps 3 and 4
        { { 0, 0, 10, 10 }, { 2, 2, 5, 5 }, 0.0f },        // inside
        { { 20, 20, 30, 30 }, { 0, 0, 10, 10 }, 14.142136f },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(rectGapDistance(c.a, c.b), c.distance);
        EXPECT_FLOAT_EQ(rectGapDistance(c.b, c.a), c.distance);
    }
}

} // namespace
} // namespace coreplayer
