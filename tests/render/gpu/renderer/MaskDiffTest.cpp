// Stencil clips, stencil fills and depth ordering drawn by the renderer
// against the software rasteriser painting the shape they stand for: a
// rotated clip rectangle is its rotated rectangle, a mask is its content,
// nested masks their intersection, a stencil fill the path under its fill
// rule, and a depth-ordered mesh its outline filled once.

#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/raster/primitives/Matrix.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace render::gpu {
namespace {

using namespace softdiff;
using Kind = rasterscene::Segment::Kind;

// The renderer draws without multisampling here, so a slanted edge pixel
// is all in or all out where the software rasteriser covers part of it:
// the paint stays within 96 of the background in every channel, which
// keeps such a pixel within the edge bound; the interiors must agree.
constexpr uint32_t kPaint = 0xff80a0a0u;
constexpr uint32_t kTranslucentPaint = 0xa0a0c0c0u;
const SRECT kWhole {0, kSize, 0, kSize};

struct Point {
    double x, y;
};

// A closed path of the polygons, each its own sub-path.
rasterscene::Item polygons(const std::vector<std::vector<Point>>& shapes, uint32_t color, uint8_t rule)
{
    rasterscene::Item item;
    for (const std::vector<Point>& shape : shapes) {
        item.path.push_back({Kind::Move, shape[0].x, shape[0].y});
        for (size_t i = 1; i < shape.size(); ++i)
            item.path.push_back({Kind::Line, shape[i].x, shape[i].y});
        item.path.push_back({Kind::Close});
    }
    item.paint.color = color;
    item.rule = rule;
    return item;
}

// Each polygon as a fan from its first point: counted in the stencil, a
// fan gives the polygon's winding at every pixel.
struct Fans {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
};

Fans fans(const std::vector<std::vector<Point>>& shapes)
{
    Fans out;
    for (const std::vector<Point>& shape : shapes) {
        const auto first = uint16_t(out.positions.size() / 2);
        for (const Point& p : shape) {
            out.positions.push_back(float(p.x));
            out.positions.push_back(float(p.y));
        }
        for (size_t i = 1; i + 1 < shape.size(); ++i)
            out.indices.insert(out.indices.end(), {first, uint16_t(first + i), uint16_t(first + i + 1)});
    }
    return out;
}

void fillQuad(GpuDisplayRenderer& r, uint32_t color, const SRECT& rect)
{
    SolidColorFill fill(color);
    if (r.prepareFill(coreplayer::TransformState::identity(false), nullptr, 0, fill, nullptr, 0, nullptr))
        r.drawQuad(float(rect.xmin), float(rect.ymin), float(rect.xmax), float(rect.ymax));
}

// The polygons filled through the stencil: bounds, fans, bounds.
void stencilFill(GpuDisplayRenderer& r, const std::vector<std::vector<Point>>& shapes, bool evenOdd, uint32_t color)
{
    const Fans mesh = fans(shapes);
    const coreplayer::TransformState state = coreplayer::TransformState::identity(false);
    SolidColorFill fill(color);
    r.beginStencilFill(evenOdd);
    if (r.prepareFill(state, nullptr, 0, fill, nullptr, 0, nullptr))
        r.drawQuad(0, 0, kSize, kSize);
    r.writeStencilFill();
    if (r.prepareFill(state, nullptr, 0, fill, nullptr, 0, nullptr))
        r.drawIndexedTriangles(mesh.positions.data(), nullptr, mesh.indices.data(), int32_t(mesh.indices.size()));
    r.testStencilFill();
    if (r.prepareFill(state, nullptr, 0, fill, nullptr, 0, nullptr))
        r.drawQuad(0, 0, kSize, kSize);
    r.endStencilFill();
}

TEST(MaskDiffTest, RotatedClipRectangle)
{
    // 25 degrees, then moved into the frame.
    const double c = std::cos(25 * M_PI / 180);
    const double s = std::sin(25 * M_PI / 180);
    MATRIX m;
    MATRIX::set(m, c, s, -s, c, 14, 3);
    const SRECT rect {2, 20, 3, 14};
    std::vector<Point> corners;
    for (const Point& p : {Point {2, 3}, Point {20, 3}, Point {20, 14}, Point {2, 14}})
        corners.push_back({MATRIX::getA(m) * p.x + MATRIX::getC(m) * p.y + 14, MATRIX::getB(m) * p.x + MATRIX::getD(m) * p.y + 3});

    GpuFrame frame;
    ASSERT_TRUE(frame.started);
    GpuDisplayRenderer& r = *frame.s.renderer;
    r.pushStencilClip(rect, &m);
    EXPECT_EQ(frame.s.screen->maskTestBits, 0x40u);
    fillQuad(r, kPaint, kWhole);
    r.popStencilClip();
    EXPECT_EQ(difference(softwareFrame({polygons({corners}, kPaint, 2)}), frame.finish()), "");
}

// A five-pointed star drawn as one self-crossing polygon: under even-odd
// its middle pentagon is outside the mask. The fill under the mask is
// translucent, so that mask content showing through would change it.
TEST(MaskDiffTest, EvenOddStarMask)
{
    std::vector<Point> star;
    for (int32_t i = 0; i < 5; ++i) {
        const double angle = (-90 + 144 * i) * M_PI / 180;
        star.push_back({16 + 14 * std::cos(angle), 17 + 14 * std::sin(angle)});
    }
    GpuFrame frame;
    ASSERT_TRUE(frame.started);
    GpuDisplayRenderer& r = *frame.s.renderer;
    r.beginClipMask(kWhole);
    stencilFill(r, {star}, true, 0xff0000ffu);
    r.endClipMask();
    fillQuad(r, kTranslucentPaint, kWhole);
    r.popStencilClip();
    const std::vector<uint32_t> software = softwareFrame({polygons({star}, kTranslucentPaint, 1)});
    EXPECT_EQ(software[size_t(17 * kSize + 16)], kBackground) << "the oracle has the hole";
    EXPECT_EQ(difference(software, frame.finish()), "");
}

// Odd levels narrow the columns, even levels the rows, so every level
// open shows in the intersection.
TEST(MaskDiffTest, NestedMasks)
{
    for (int32_t depth = 1; depth <= 7; ++depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        GpuFrame frame;
        ASSERT_TRUE(frame.started);
        GpuDisplayRenderer& r = *frame.s.renderer;
        SRECT inside = kWhole;
        for (int32_t level = 1; level <= depth; ++level) {
            const int32_t k = 2 * level;
            const SRECT content = level % 2 ? SRECT {k, kSize - level, 0, kSize} : SRECT {0, kSize, k - 1, kSize - level};
            SRECT::intersect(inside, inside, content);
            r.beginClipMask(kWhole);
            fillQuad(r, 0xff0000ffu, content);
            r.endClipMask();
        }
        fillQuad(r, kPaint, kWhole);
        for (int32_t level = 1; level <= depth; ++level)
            r.popStencilClip();
        const Rect area {inside.xmin, inside.ymin, inside.xmax, inside.ymax};
        EXPECT_EQ(difference(softwareFrame({rectangle(area, kPaint)}), frame.finish()), "");
    }
}

// Two overlapping triangles filled through the stencil: their overlap
// is a hole unless they turn the same way under the non-zero rule.
TEST(MaskDiffTest, OverlappingTrianglesUnderBothRules)
{
    const std::vector<Point> first {{2, 4}, {26, 6}, {8, 28}};
    const std::vector<Point> turning {{30, 26}, {6, 24}, {24, 2}};
    const std::vector<Point> reversed {{30, 26}, {24, 2}, {6, 24}};
    struct Case {
        const char* name;
        const std::vector<Point>* second;
        bool evenOdd;
        bool overlapFilled;
    } cases[] = {
        {"same turn, non-zero", &turning, false, true},
        {"opposite turn, non-zero", &reversed, false, false},
        {"same turn, even-odd", &turning, true, false},
        {"opposite turn, even-odd", &reversed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpuFrame frame;
        ASSERT_TRUE(frame.started);
        stencilFill(*frame.s.renderer, {first, *c.second}, c.evenOdd, kPaint);
        const std::vector<uint32_t> software = softwareFrame({polygons({first, *c.second}, kPaint, c.evenOdd ? 1 : 2)});
        EXPECT_EQ(software[size_t(15 * kSize + 16)] == kPaint, c.overlapFilled) << "the oracle's overlap";
        EXPECT_EQ(difference(software, frame.finish()), "");
    }
}

// A translucent mesh of two overlapping triangles: depth-ordered it
// blends once where it overlaps itself, as its outline filled once does,
// and a second depth-ordered object over it blends once more; drawn
// plainly the overlap blends twice. The second object must take a depth
// of its own however the order starts: in a layer (whose depth clear, made
// at the first object's draw, once restarted the order under that object,
// so the second took the first's depth and was never drawn over it), with
// each fill prepared before its order begins (as a shape's fills are), and
// after the order runs out of depths and starts again.
TEST(MaskDiffTest, DepthOrderedMeshBlendsOnceWhereItOverlaps)
{
    const std::vector<Point> first {{2, 4}, {26, 6}, {8, 28}};
    const std::vector<Point> second {{30, 26}, {6, 24}, {24, 2}};
    const uint32_t translucent = 0x90a08070u;
    const Fans mesh = fans({first, second});
    const rasterscene::Item outline = polygons({first, second}, translucent, 2);
    struct Case {
        const char* name;
        bool ordered;
        int32_t objects;
        bool matches;
        bool inLayer = false;
        bool preparedFirst = false;
        bool outOfDepths = false;
    } cases[] = {
        {"one depth-ordered object", true, 1, true},
        {"two depth-ordered objects", true, 2, true},
        {"drawn plainly", false, 1, false},
        {"two in a layer", true, 2, true, true},
        {"two, each fill prepared before its order", true, 2, true, false, true},
        {"two in a layer, each fill prepared before its order", true, 2, true, true, true},
        {"two, the order out of depths before the second", true, 2, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpuFrame frame;
        ASSERT_TRUE(frame.started);
        GpuDisplayRenderer& r = *frame.s.renderer;
        if (c.inLayer) {
            ASSERT_TRUE(r.beginLayer(nullptr));
        }
        for (int32_t object = 0; object < c.objects; ++object) {
            if (c.outOfDepths && object > 0)
                r.currentTarget()->currentDepth = -1.0f + 0.5f * r.currentTarget()->depthStep;
            SolidColorFill fill(translucent);
            const auto prepare = [&] {
                return r.prepareFill(coreplayer::TransformState::identity(false), nullptr, 0, fill, nullptr, 0, nullptr);
            };
            if (c.preparedFirst) {
                ASSERT_TRUE(prepare());
            }
            if (c.ordered)
                r.beginDepthOrdered();
            if (!c.preparedFirst) {
                ASSERT_TRUE(prepare());
            }
            r.drawIndexedTriangles(mesh.positions.data(), nullptr, mesh.indices.data(), int32_t(mesh.indices.size()));
            if (c.ordered)
                r.endDepthOrdered();
        }
        if (c.inLayer)
            r.endLayer(1);
        const std::vector<uint32_t> software = softwareFrame(std::vector<rasterscene::Item>(size_t(c.objects), outline));
        const std::string diff = difference(software, frame.finish());
        if (c.matches) {
            EXPECT_EQ(diff, "");
        } else {
            EXPECT_NE(diff, "") << "the overlap blends twice";
        }
    }
}

} // namespace
} // namespace render::gpu
