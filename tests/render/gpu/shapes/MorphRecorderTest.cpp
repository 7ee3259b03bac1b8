// The morph recorder: its command stream's two forms of style index, the
// replay in between start and end (with differences past 32 bits), and the
// one shape it keeps per ratio.

#include "render/gpu/shapes/MorphShapeRecorder.h"
#include "render/gpu/tess/TessPathSink.h"
#include "tests/render/gpu/shapes/FilledArea.h"
#include "tests/render/gpu/shapes/RecordingPathSink.h"

#include <gtest/gtest.h>

namespace render::gpu {
namespace {

using test::RecordingPathSink;
using Strings = std::vector<std::string>;

// Replays into a fresh sink on every call, so the list holds the calls of this one ratio, in
// recorded order.
Strings replayed(const MorphShapeRecorder& recorder, float ratio)
{
    RecordingPathSink sink;
    recorder.replay(sink, ratio);
    return sink.calls;
}

// The sink records, end() hands the recorder over, and the stream is checked both as raw bytes and
// by replaying it.
TEST(MorphShapeRecorder, StyleIndicesBelow256TakeOneByteAndAboveFour)
{
    MorphPathSink sink(nullptr);
    sink.begin(300, 70000);
    sink.setFill0(255);
    sink.setFill1(256);
    sink.setLine(70000);
    sink.setFill0(0);
    std::unique_ptr<MorphShapeRecorder> recorder = sink.end();
    ASSERT_TRUE(recorder);
    // Each command is a code followed by its index. 255 still fits the one-byte form (3, 255),
    // while 256 takes a different code and four bytes, low byte first (7, then 0 1 0 0). 70000 is
    // 0x11170, hence 0x70 0x11 0x01 0.
    EXPECT_EQ(recorder->commands(), (std::vector<uint8_t> {3, 255, 7, 0, 1, 0, 0, 8, 0x70, 0x11, 0x01, 0, 3, 0}));
    const Strings expected {"fill0 255 evenodd", "fill1 256 evenodd", "line 70000", "fill0 0 evenodd"};
    EXPECT_EQ(replayed(*recorder, 0), expected);
    // Style changes have no start and end to blend, so a ratio in between must give the same
    // calls.
    EXPECT_EQ(replayed(*recorder, 0.6f), expected);
    EXPECT_EQ(recorder->fillStyleCount(), 300);
    EXPECT_EQ(recorder->lineStyleCount(), 70000);
    // Calls without a begun recorder are dropped.
    sink.setFill0(1);
    EXPECT_EQ(sink.end(), nullptr);
}

TEST(MorphShapeRecorder, ReplaysPointsInBetween)
{
    MorphPathSink sink(nullptr);
    sink.begin(1, 0);
    // Points come in pairs, start shape first, then end shape; a curve gives control and anchor
    // for the start, then both for the end.
    sink.moveTo({0, 0}, {100, -100});
    sink.lineTo({7, 7}, {7, 7});
    sink.curveTo({10, 20}, {30, 40}, {50, 60}, {70, 80});
    // Wide coordinates: the difference is 4e9, past 32 bits.
    sink.lineTo({-2000000000, 2000000000}, {2000000000, -2000000000});
    std::unique_ptr<MorphShapeRecorder> recorder = sink.end();
    ASSERT_TRUE(recorder);
    struct Case {
        float ratio;
        Strings calls;
    };
    const Case cases[] = {
        {0, {"move 0 0", "line to 7 7", "curve 10 20 30 40", "line to -2000000000 2000000000"}},
        {1, {"move 100 -100", "line to 7 7", "curve 50 60 70 80", "line to 2000000000 -2000000000"}},
        {0.5f, {"move 50 -50", "line to 7 7", "curve 30 40 50 60", "line to 0 0"}},
        // Products truncate toward zero on both sides of the start.
        {0.25f, {"move 25 -25", "line to 7 7", "curve 20 30 40 50", "line to -1000000000 1000000000"}},
        {0.003f, {"move 0 0", "line to 7 7", "curve 10 20 30 40", "line to -1988000000 1988000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        Strings calls = replayed(*recorder, c.ratio);
        ASSERT_EQ(calls.size(), c.calls.size());
        // The first three calls have small coordinates and must match exactly; the fourth is
        // parsed and compared with a tolerance.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(calls[i], c.calls[i]);
        // The wide line within float precision of the exact value.
        long long x = 0, y = 0;
        ASSERT_EQ(std::sscanf(calls[3].c_str(), "line to %lld %lld", &x, &y), 2);
        long long ex = 0, ey = 0;
        std::sscanf(c.calls[3].c_str(), "line to %lld %lld", &ex, &ey);
        // Floats between 2^31 and 2^32 lie 256 apart, so 512 allows two such steps.
        EXPECT_NEAR(double(x), double(ex), 512);
        EXPECT_NEAR(double(y), double(ey), 512);
        // A difference wrapped to 32 bits would turn 4000000000 into -294967296 and carry x below
        // its start value.
        EXPECT_GE(x, -2000000000LL);
        EXPECT_LE(x, 2000000000LL);
    }
}

TEST(MorphShapeRecorder, KeepsOneShapePerRatio)
{
    TessPathSink target;
    MorphPathSink sink(&target);
    sink.begin(1, 0);
    sink.setFill0(1);
    sink.moveTo({0, 0}, {0, 0});
    sink.lineTo({1000, 0}, {2000, 0});
    sink.lineTo({1000, 1000}, {2000, 2000});
    sink.lineTo({0, 1000}, {0, 2000});
    // Returns to the first point in both shapes, so the outline is closed at every ratio.
    sink.lineTo({0, 0}, {0, 0});
    std::unique_ptr<MorphShapeRecorder> recorder = sink.end();
    ASSERT_TRUE(recorder);
    auto fill = std::make_unique<MorphFill>();
    fill->start.argb = 0xff000000;
    fill->end.argb = 0xffff0000;
    // The index matches the setFill0(1) recorded above. The style is handed over after recording
    // but before the first shapeAt, whose shape is expected to carry it.
    recorder->setFillStyle(1, std::move(fill));

    TessellatedShape* quarter = recorder->shapeAt(0.25f);
    ASSERT_TRUE(quarter);
    EXPECT_EQ(recorder->shapesBuilt(), 1);
    EXPECT_FALSE(quarter->isEmpty());
    // A quarter of the way from 1000 to 2000 twips square.
    EXPECT_NEAR(test::filledArea(*quarter), 1250.0 * 1250.0, 1.0);
    ASSERT_TRUE(quarter->fillStyle(1));
    // A quarter of 255 is 63.75, so both the truncated and the rounded result pass.
    const uint32_t red = (quarter->fillStyle(1)->argb >> 16) & 0xff;
    EXPECT_TRUE(red == 63 || red == 64) << red;
    EXPECT_EQ(quarter->fillStyle(1)->argb & 0xff00ffffu, 0xff000000u);
    EXPECT_TRUE(quarter->noGpuBuffers());

    // Asking again for the same ratio must return the same object without another build.
    EXPECT_EQ(recorder->shapeAt(0.25f), quarter);
    EXPECT_EQ(recorder->shapesBuilt(), 1);
    TessellatedShape* half = recorder->shapeAt(0.5f);
    ASSERT_TRUE(half);
    EXPECT_EQ(recorder->shapesBuilt(), 2);
    EXPECT_NEAR(test::filledArea(*half), 1500.0 * 1500.0, 1.0);
    // The target is back to making shapes with GPU buffers.
    target.begin(0, 0);
    EXPECT_FALSE(target.shape()->noGpuBuffers());
    // The recorder's size has to count more than the shape it built last.
    EXPECT_GT(recorder->memorySize(), half->memorySize());
}

} // namespace
} // namespace render::gpu
