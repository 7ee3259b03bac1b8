// Shape and morph bodies read into cached entries and drawn by the GPU
// renderer on Mesa's software rasteriser, against the same geometry
// painted by the software rasteriser (the scene painter): a ring of curves
// with its hole, two style blocks with strokes, and a morph at 0, 0.3 and
// 1. Bodies are in twips, drawn under a matrix of 1/20.

#include "player/display/renderpass/TransformState.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/shapes/ShapeRecordsToPathSink.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"
#include "tools/qvx/ShapeBodies.h"

#include <gtest/gtest.h>

namespace render::gpu {
namespace {

using namespace softdiff;
using Kind = rasterscene::Segment::Kind;
using qvx::FillStyle;
using qvx::ShapeRecords;
using qvx::StyleArrays;

constexpr int32_t kTwips = 20;
constexpr int32_t kSamples = 4;
constexpr qvx::Rgba kPaint {0x60, 0x80, 0xa0, 0xff};
constexpr uint32_t kPaintArgb = 0xff6080a0u;
// Both within 64 of the background in every channel: the screen has no
// multisampling, so an edge pixel the software covers in part is all in or
// all out on the GPU.
constexpr qvx::Rgba kInk {0x58, 0x20, 0x80, 0xff};
constexpr uint32_t kInkArgb = 0xff582080u;

coreplayer::TransformState twipsToSubSamples() { return twipsToSamples(kSamples); }

// A circle of four curves around (cx, cy) of radius r, in pixels,
// clockwise or not, as records (the pen ends where it started).
void circleRecords(ShapeRecords& out, int32_t cx, int32_t cy, int32_t r, bool reversed)
{
    const int32_t k = r * kTwips;
    ShapeRecords::Change move;
    move.move = std::pair {(cx + r) * kTwips, cy * kTwips};
    out.change(move);
    const int32_t s = reversed ? -1 : 1;
    out.curveBy(0, s * k, -k, 0).curveBy(-k, 0, 0, -s * k).curveBy(0, -s * k, k, 0).curveBy(k, 0, 0, s * k);
}

void circleScene(std::vector<rasterscene::Segment>& path, double cx, double cy, double r, bool reversed)
{
    const double s = reversed ? -1 : 1;
    path.push_back({Kind::Move, cx + r, cy});
    path.push_back({Kind::Quad, cx, cy + s * r, cx + r, cy + s * r});
    path.push_back({Kind::Quad, cx - r, cy, cx - r, cy + s * r});
    path.push_back({Kind::Quad, cx, cy - s * r, cx - r, cy - s * r});
    path.push_back({Kind::Quad, cx + r, cy, cx + r, cy - s * r});
}

template <class Draw>
std::vector<uint32_t> drawnOnGpu(Draw draw)
{
    return drawnAtSamples(kSamples, draw);
}

TEST(ShapeRecordsDiffTest, RingOfCurvesWithItsHole)
{
    StyleArrays styles;
    styles.fills = {FillStyle::solid(kPaint)};
    ShapeRecords r;
    ShapeRecords::Change fill;
    fill.fill0 = 1;
    r.change(fill);
    circleRecords(r, 16, 16, 12, false);
    circleRecords(r, 16, 16, 5, true);
    const std::vector<uint8_t> body = qvx::shapeBody(3, styles, r);
    coreplayer::ShapeParser parser(nullptr, body.data(), 0, int32_t(body.size()), {});
    parser.colorsHaveAlpha = true;
    const std::vector<uint32_t> gpu = drawnOnGpu([&](GpuDisplayRenderer& renderer) {
        std::unique_ptr<CachedShapeEntry> entry = ShapeRecordsToPathSink::sendShape(renderer.pathSink(), parser, 0, false);
        EXPECT_TRUE(entry);
        return entry && entry->draw(renderer, twipsToSubSamples(), nullptr);
    });
    rasterscene::Item item;
    circleScene(item.path, 16, 16, 12, false);
    circleScene(item.path, 16, 16, 5, true);
    item.paint.color = kPaintArgb;
    item.rule = 1;
    const std::vector<uint32_t> software = softwareFrame({item});
    EXPECT_EQ(software[size_t(16 * kSize + 16)], kBackground);
    EXPECT_EQ(software[size_t(16 * kSize + 7)], kPaintArgb);
    EXPECT_EQ(difference(software, gpu), "");
}

TEST(ShapeRecordsDiffTest, StyleBlocksWithStrokes)
{
    StyleArrays first;
    first.fills = {FillStyle::solid(kPaint)};
    StyleArrays second;
    qvx::LineStyle line;
    line.width = 4 * kTwips;
    line.colour = kInk;
    second.lines = {line};
    ShapeRecords r;
    ShapeRecords::Change fill;
    fill.fill0 = 1;
    fill.move = std::pair {4 * kTwips, 4 * kTwips};
    r.change(fill);
    r.lineBy(14 * kTwips, 0).lineBy(0, 14 * kTwips).lineBy(-14 * kTwips, 0).lineBy(0, -14 * kTwips);
    ShapeRecords::Change stroke;
    stroke.styles = second;
    stroke.move = std::pair {12 * kTwips, 26 * kTwips};
    r.change(stroke);
    // Indices in the new-styles record itself are written with the old
    // tables' widths: the line is chosen by a record of its own.
    r.line(1);
    r.lineBy(16 * kTwips, 0);
    const std::vector<uint8_t> body = qvx::shapeBody(3, first, r);
    coreplayer::ShapeParser parser(nullptr, body.data(), 0, int32_t(body.size()), {});
    parser.colorsHaveAlpha = true;
    const std::vector<uint32_t> gpu = drawnOnGpu([&](GpuDisplayRenderer& renderer) {
        std::unique_ptr<CachedShapeEntry> entry = ShapeRecordsToPathSink::sendShape(renderer.pathSink(), parser, 0, false);
        EXPECT_TRUE(entry && entry->shapes().size() == 2u);
        return entry && entry->draw(renderer, twipsToSubSamples(), nullptr);
    });
    rasterscene::Item square = rectangle({4, 4, 18, 18}, kPaintArgb);
    rasterscene::Item bar;
    bar.path = {{Kind::Move, 12, 26}, {Kind::Line, 28, 26}};
    bar.filled = false;
    bar.stroked = true;
    bar.stroke.width = 4;
    bar.stroke.color = kInkArgb;
    const std::vector<uint32_t> software = softwareFrame({square, bar});
    EXPECT_EQ(software[size_t(26 * kSize + 20)], kInkArgb);
    EXPECT_EQ(difference(software, gpu), "");

}

TEST(ShapeRecordsDiffTest, MorphAtThreeRatios)
{
    // An 8-pixel square at (4, 4) growing into an 18-pixel one (11 pixels
    // at 0.3: whole pixels, so that no edge pixel is part covered), its
    // colour going from the paint to the ink.
    qvx::MorphBody morph;
    morph.fills = {{FillStyle::solid(kPaint), FillStyle::solid(kInk)}};
    ShapeRecords::Change fill;
    fill.fill0 = 1;
    fill.move = std::pair {4 * kTwips, 4 * kTwips};
    morph.startEdges.change(fill);
    const int32_t a = 8 * kTwips, b = 18 * kTwips;
    morph.startEdges.lineBy(a, 0).lineBy(0, a).lineBy(-a, 0).lineBy(0, -a);
    ShapeRecords::Change move;
    move.move = fill.move;
    morph.endEdges.change(move);
    morph.endEdges.lineBy(b, 0).lineBy(0, b).lineBy(-b, 0).lineBy(0, -b);
    const std::vector<uint8_t> body = qvx::morphBody(morph, false);
    for (float ratio : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(ratio);
        const std::vector<uint32_t> gpu = drawnOnGpu([&](GpuDisplayRenderer& renderer) {
            MorphPathSink sink(&renderer.pathSink());
            std::unique_ptr<CachedMorphEntry> entry = ShapeRecordsToPathSink::sendMorphShape(sink, nullptr,
                body.data(), int32_t(body.size()), 0, false);
            EXPECT_TRUE(entry);
            return entry && entry->draw(renderer, twipsToSubSamples(), nullptr, ratio);
        });
        const double side = (a + int32_t(ratio * float(b - a))) / double(kTwips);
        rasterscene::Item square;
        square.path = {{Kind::Move, 4, 4}, {Kind::Line, 4 + side, 4}, {Kind::Line, 4 + side, 4 + side},
            {Kind::Line, 4, 4 + side}, {Kind::Close}};
        const uint32_t red = uint32_t(0x60 + int32_t(ratio * (0x58 - 0x60)));
        const uint32_t green = uint32_t(0x80 + int32_t(ratio * (0x20 - 0x80)));
        const uint32_t blue = uint32_t(0xa0 + int32_t(ratio * (0x80 - 0xa0)));
        square.paint.color = 0xff000000u | red << 16 | green << 8 | blue;
        const std::vector<uint32_t> software = softwareFrame({square});
        EXPECT_EQ(difference(software, gpu), "");
    }
}

} // namespace
} // namespace render::gpu
