// Shapes sent through the renderer's path sink and drawn as tessellated
// shapes on Mesa's software rasteriser, against the same paths painted by
// the software rasteriser (the scene painter): curved fills with holes
// under both rules, strokes with every cap and joint, hairlines, and
// triangle meshes. Paths are in twentieths of a pixel, drawn under a
// matrix of 1/20.

#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuShapeDraw.h"
#include "render/gpu/tess/TessPathSink.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace render::gpu {
namespace {

using namespace softdiff;
using Kind = rasterscene::Segment::Kind;

// The stage's screen has no multisampling: a slanted edge pixel is all in
// or all out where the software rasteriser covers part of it, so paints
// stay within 64 of the background in every channel and the interiors
// (every pixel whose neighbourhood is flat) carry the comparison.
constexpr uint32_t kPaint = 0xff6080a0u;
constexpr int32_t kTwips = 20;
constexpr int32_t kSamples = 4;

struct Seg {
    Kind kind;
    int32_t x, y, cx = 0, cy = 0;   // pixels
};

coreplayer::TransformState twipsToSubSamples()
{
    coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    MATRIX::setScaleFloat(float(kSamples) / kTwips, float(kSamples) / kTwips, state.matrix);
    return state;
}

// The path through the sink (fill 1 and line 1 as asked) and as a scene item.
std::unique_ptr<TessellatedShape> sinkPath(const std::vector<Seg>& path, bool fill, bool evenOdd, bool line)
{
    render::TessPathSink sink;
    sink.begin(fill ? 1 : 0, line ? 1 : 0);
    if (fill)
        sink.setFill0(1, evenOdd);
    if (line)
        sink.setLine(1);
    for (const Seg& s : path) {
        if (s.kind == Kind::Move)
            sink.moveTo(s.x * kTwips, s.y * kTwips);
        else if (s.kind == Kind::Line)
            sink.lineTo(s.x * kTwips, s.y * kTwips);
        else if (s.kind == Kind::Quad)
            sink.curveTo(s.cx * kTwips, s.cy * kTwips, s.x * kTwips, s.y * kTwips);
    }
    return sink.endShape();
}

rasterscene::Item sceneItem(const std::vector<Seg>& path)
{
    rasterscene::Item item;
    for (const Seg& s : path)
        item.path.push_back({s.kind, double(s.x), double(s.y), double(s.cx), double(s.cy)});
    return item;
}

// The shape drawn with four samples a pixel, as the display list draws
// in gpu mode: coordinates in sub-samples.
std::vector<uint32_t> drawnOnGpu(TessellatedShape& shape)
{
    return drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        return drawTessellatedShape(renderer, shape, twipsToSubSamples());
    });
}

std::unique_ptr<render::GpuFill> solid(uint32_t argb)
{
    auto f = std::make_unique<render::GpuFill>();
    f->argb = argb;
    return f;
}

// A disc of four curves (radius 12 around the middle) with a disc of
// radius 5 inside it, the inner one drawn the same way round or the other.
std::vector<Seg> ring(bool innerReversed)
{
    std::vector<Seg> p = {{Kind::Move, 28, 16}, {Kind::Quad, 16, 28, 28, 28}, {Kind::Quad, 4, 16, 4, 28},
        {Kind::Quad, 16, 4, 4, 4}, {Kind::Quad, 28, 16, 28, 4}};
    if (innerReversed) {
        p.insert(p.end(), {{Kind::Move, 21, 16}, {Kind::Quad, 16, 11, 21, 11}, {Kind::Quad, 11, 16, 11, 11},
            {Kind::Quad, 16, 21, 11, 21}, {Kind::Quad, 21, 16, 21, 21}});
    } else {
        p.insert(p.end(), {{Kind::Move, 21, 16}, {Kind::Quad, 16, 21, 21, 21}, {Kind::Quad, 11, 16, 11, 21},
            {Kind::Quad, 16, 11, 11, 11}, {Kind::Quad, 21, 16, 21, 11}});
    }
    return p;
}

TEST(ShapeDiffTest, CurvedFillsWithHolesUnderBothRules)
{
    struct Case {
        bool evenOdd;
        bool innerReversed;
        bool hole;
    } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "even-odd " << c.evenOdd << " reversed " << c.innerReversed);
        const std::vector<Seg> path = ring(c.innerReversed);
        auto shape = sinkPath(path, true, c.evenOdd, false);
        shape->setFill(1, solid(kPaint));
        const std::vector<uint32_t> gpu = drawnOnGpu(*shape);
        rasterscene::Item item = sceneItem(path);
        item.paint.color = kPaint;
        item.rule = c.evenOdd ? 1 : 2;
        const std::vector<uint32_t> software = softwareFrame({item});
        EXPECT_EQ(software[size_t(16 * kSize + 16)] == kBackground, c.hole);
        EXPECT_NE(software[size_t(16 * kSize + 6)], kBackground);
        EXPECT_EQ(difference(software, gpu), "");
    }
}

// One shape drawn with fill overrides (as clip masks are) and then with its
// own fill: each draw shows the fill it was given, never one made for an
// earlier draw of the shape.
TEST(ShapeDiffTest, FillOverridesFollowEachDraw)
{
    const std::vector<Seg> path = ring(false);
    auto shape = sinkPath(path, true, true, false);
    shape->setFill(1, solid(kPaint));
    const auto software = [&](uint32_t color) {
        rasterscene::Item item = sceneItem(path);
        item.paint.color = color;
        item.rule = 1;
        return softwareFrame({item});
    };
    const auto withOverride = [&](const render::GpuFill* fill) {
        return drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
            return drawTessellatedShape(renderer, *shape, twipsToSubSamples(), nullptr, fill);
        });
    };
    const auto first = solid(0xff5040a0u);
    const auto second = solid(0xff207050u);
    struct Step {
        const char* name;
        const render::GpuFill* fill;
        uint32_t color;
    } steps[] = {{"first override", first.get(), 0xff5040a0u}, {"second override", second.get(), 0xff207050u},
        {"first again", first.get(), 0xff5040a0u}, {"own fill", nullptr, kPaint}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::vector<uint32_t> gpu = withOverride(step.fill);
        EXPECT_EQ(difference(software(step.color), gpu), "");
        EXPECT_EQ(gpu[size_t(16 * kSize + 6)], step.color);
    }
    // The record changed in place is another override.
    first->argb = 0xff405080u;
    EXPECT_EQ(difference(software(0xff405080u), withOverride(first.get())), "");
}

// A zigzag open path and a closed triangle, stroked 6 pixels wide.
const std::vector<Seg> kZigzag = {{Kind::Move, 6, 8}, {Kind::Line, 14, 24}, {Kind::Line, 20, 10},
    {Kind::Quad, 26, 26, 24, 10}};
const std::vector<Seg> kTriangle = {{Kind::Move, 8, 8}, {Kind::Line, 24, 12}, {Kind::Line, 12, 24},
    {Kind::Line, 8, 8}};

TEST(ShapeDiffTest, StrokesWithEveryCapAndJoint)
{
    struct Case {
        const char* name;
        int32_t caps, joints;
        uint16_t flags;
    } cases[] = {
        {"round", 0, 0, 0},
        {"no caps, bevel", 1, 1, rasterscene::Stroke::kCapsNone | rasterscene::Stroke::kJoinBevel},
        {"square caps, miter", 2, 2, rasterscene::Stroke::kCapsSquare | rasterscene::Stroke::kJoinMiter},
    };
    for (const std::vector<Seg>* path : {&kZigzag, &kTriangle}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (path == &kTriangle ? " closed" : " open"));
            auto shape = sinkPath(*path, false, false, true);
            auto stroke = std::make_unique<render::GpuStroke>();
            stroke->width = 6 * kTwips;
            stroke->startCaps = stroke->endCaps = c.caps;
            stroke->joints = c.joints;
            stroke->miterLimit = 3;
            stroke->fill = solid(kPaint);
            shape->setStroke(1, std::move(stroke));
            const std::vector<uint32_t> gpu = drawnOnGpu(*shape);
            rasterscene::Item item = sceneItem(*path);
            item.filled = false;
            item.stroked = true;
            item.stroke.width = 6;
            item.stroke.color = kPaint;
            item.stroke.flags = c.flags;
            item.stroke.miterLimit = 3;
            const std::vector<uint32_t> software = softwareFrame({item});
            EXPECT_EQ(difference(software, gpu), "");
        }
    }
}

std::unique_ptr<TessellatedShape> strokedPath(const std::vector<Seg>& path, float pixels)
{
    auto shape = sinkPath(path, false, false, true);
    auto stroke = std::make_unique<render::GpuStroke>();
    stroke->width = pixels * kTwips;
    stroke->fill = solid(kPaint);
    shape->setStroke(1, std::move(stroke));
    return shape;
}

rasterscene::Item strokedItem(const std::vector<Seg>& path, double pixels)
{
    rasterscene::Item item = sceneItem(path);
    item.filled = false;
    item.stroked = true;
    item.stroke.width = pixels;
    item.stroke.color = kPaint;
    return item;
}

TEST(ShapeDiffTest, HairlinesAreGlLinesOnTheSoftwareLine)
{
    const std::vector<Seg> path = {{Kind::Move, 4, 6}, {Kind::Line, 28, 6}, {Kind::Line, 28, 26},
        {Kind::Line, 6, 20}};
    auto shape = strokedPath(path, 1);
    const std::vector<uint32_t> gpu = drawnOnGpu(*shape);
    ASSERT_FALSE(shape->lineGroups()[1]->hairlines().empty());
    EXPECT_TRUE(shape->lineGroups()[1]->triangles().empty());
    const std::vector<uint32_t> software = softwareFrame({strokedItem(path, 1)});
    EXPECT_EQ(difference(software, gpu), "");
}

TEST(ShapeDiffTest, ReleasedBuffersAreMadeAgainForTheNextDraw)
{
    testing::RendererStage s(kSize, kSize);
    ASSERT_TRUE(s.renderer);
    s.renderer->setAntialiasSamples(kSamples);
    const std::vector<Seg> path = ring(true);
    auto shape = sinkPath(path, true, false, false);
    shape->setFill(1, solid(kPaint));
    rasterscene::Item item = sceneItem(path);
    item.paint.color = kPaint;
    const std::vector<uint32_t> software = softwareFrame({item});
    const SRECT bounds {0, kSize, 0, kSize};
    for (int32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground));
        EXPECT_TRUE(drawTessellatedShape(*s.renderer, *shape, twipsToSubSamples()));
        s.renderer->endFrame();
        EXPECT_EQ(difference(software, s.pixels()), "");
        ASSERT_TRUE(shape->pointBuffer());
        EXPECT_TRUE(shape->pointBuffer()->isValid());
        // Everything the renderer holds goes, as on a context loss.
        s.renderer->releaseAll();
        EXPECT_FALSE(shape->pointBuffer()->isValid());
    }
}

TEST(ShapeDiffTest, GraphicsDrawingsAndPathBuffersDrawThroughTheRenderersSink)
{
    testing::RendererStage s(kSize, kSize);
    ASSERT_TRUE(s.renderer);
    s.renderer->setAntialiasSamples(kSamples);
    // A curved ring (twips) filled under the even-odd rule, a path buffer
    // triangle (pixels) and a stroked polyline.
    coreplayer::DrawingList list(nullptr);
    list.beginFill(kPaint & 0xffffff, 100, false);
    const std::vector<Seg> path = ring(false);
    for (const Seg& seg : path) {
        if (seg.kind == Kind::Move)
            list.moveTo(seg.x * kTwips, seg.y * kTwips);
        else
            list.curveTo(seg.cx * kTwips, seg.cy * kTwips, seg.x * kTwips, seg.y * kTwips);
    }
    list.endFill();
    list.beginFill(kPaint & 0xffffff, 100, false);
    const int32_t commands[] = {1, 2, 2};
    const double triangle[] = {2, 30, 10, 30, 2, 24};
    list.drawPath(commands, 3, triangle, 6, 1);
    list.endFill();
    list.lineStyle(4, kPaint & 0xffffff, 100, false, 0, 3 * 256);
    list.moveTo(22 * kTwips, 30 * kTwips);
    list.lineTo(30 * kTwips, 30 * kTwips);
    list.lineTo(30 * kTwips, 22 * kTwips);

    coreplayer::PathBufferSender sender;
    std::unique_ptr<coreplayer::GpuPaths> paths = buildGpuPaths(list, s.renderer->pathSink(), &sender);
    ASSERT_TRUE(paths);
    ASSERT_FALSE(paths->paths.empty());
    const SRECT bounds {0, kSize, 0, kSize};
    ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground));
    for (const auto& shape : paths->paths)
        EXPECT_TRUE(drawTessellatedShape(*s.renderer, static_cast<TessellatedShape&>(*shape), twipsToSubSamples()));
    s.renderer->endFrame();
    const std::vector<uint32_t> gpu = s.pixels();

    rasterscene::Item fill = sceneItem(path);
    fill.paint.color = kPaint;
    fill.rule = 1;
    rasterscene::Item pathBuffer = sceneItem({{Kind::Move, 2, 30}, {Kind::Line, 10, 30}, {Kind::Line, 2, 24},
        {Kind::Line, 2, 30}});
    pathBuffer.paint.color = kPaint;
    rasterscene::Item line = strokedItem({{Kind::Move, 22, 30}, {Kind::Line, 30, 30}, {Kind::Line, 30, 22}}, 4);
    const std::vector<uint32_t> software = softwareFrame({fill, pathBuffer, line});
    // The ring's hole, the triangle and the line's corner are all there.
    EXPECT_EQ(software[size_t(16 * kSize + 16)], kBackground);
    EXPECT_NE(software[size_t(29 * kSize + 4)], kBackground);
    EXPECT_EQ(difference(software, gpu), "");
}

TEST(ShapeDiffTest, ATranslucentStrokeBlendsOnceWhereItOverlapsItself)
{
    // A polyline that crosses itself, with round joins over its body: each
    // pixel of the stroke is covered once, as the software stroke covers it.
    constexpr uint32_t kTranslucent = 0x80a0c0e0u;
    const std::vector<Seg> path = {{Kind::Move, 4, 8}, {Kind::Line, 28, 24}, {Kind::Line, 28, 8},
        {Kind::Line, 4, 24}};
    auto shape = sinkPath(path, false, false, true);
    auto stroke = std::make_unique<render::GpuStroke>();
    stroke->width = 6 * kTwips;
    stroke->fill = solid(kTranslucent);
    shape->setStroke(1, std::move(stroke));
    const std::vector<uint32_t> gpu = drawnOnGpu(*shape);
    rasterscene::Item item = sceneItem(path);
    item.filled = false;
    item.stroked = true;
    item.stroke.width = 6;
    item.stroke.color = kTranslucent;
    const std::vector<uint32_t> software = softwareFrame({item});
    // The crossing in the middle is drawn once, as the rest of the line is.
    EXPECT_EQ(gpu[size_t(16 * kSize + 16)], gpu[size_t(11 * kSize + 10)]);
    EXPECT_EQ(difference(software, gpu), "");
}

TEST(ShapeDiffTest, StrokeScaleModesUnderAStretchedMatrix)
{
    // x is stretched twice as much as y: a horizontal line of 80 twips
    // without caps is as thick as its scale mode's stroke scale says.
    struct Case {
        int32_t scaleMode;
        double pixels;
    } cases[] = {
        {0, 80 * 0.5 * std::sqrt(2 * (0.4 * 0.4 + 0.2 * 0.2)) / kSamples},
        {2, 8},
        {4, 4},
        // None: a fixed scale of 0.05 a sample.
        {6, 4},
    };
    coreplayer::TransformState stretched = coreplayer::TransformState::identity(true);
    MATRIX::setScaleFloat(2.0f * kSamples / kTwips, float(kSamples) / kTwips, stretched.matrix);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleMode);
        render::TessPathSink sink;
        sink.begin(0, 1);
        sink.setLine(1);
        sink.moveTo(4 * kTwips / 2, 16 * kTwips);
        sink.lineTo(28 * kTwips / 2, 16 * kTwips);
        auto shape = sink.endShape();
        auto stroke = std::make_unique<render::GpuStroke>();
        stroke->width = 80;
        stroke->startCaps = stroke->endCaps = 1;
        stroke->scaleMode = c.scaleMode;
        stroke->fill = solid(kPaint);
        shape->setStroke(1, std::move(stroke));
        testing::RendererStage s(kSize, kSize);
        ASSERT_TRUE(s.renderer);
        s.renderer->setAntialiasSamples(kSamples);
        const SRECT bounds {0, kSize, 0, kSize};
        ASSERT_TRUE(s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground));
        EXPECT_TRUE(drawTessellatedShape(*s.renderer, *shape, stretched));
        s.renderer->endFrame();
        const double half = c.pixels / 2;
        rasterscene::Item band;
        band.path = {{Kind::Move, 4, 16 - half}, {Kind::Line, 28, 16 - half}, {Kind::Line, 28, 16 + half},
            {Kind::Line, 4, 16 + half}, {Kind::Close}};
        band.paint.color = kPaint;
        EXPECT_EQ(difference(softwareFrame({band}), s.pixels()), "");
    }
}

// A 5 x 4 picture whose texels step by 12, so that magnified its inside
// is interior to the comparison and a shift of a texel shows.
uint32_t gentleTexel(int32_t x, int32_t y)
{
    return 0xff000000u | uint32_t(60 + 12 * x) << 16 | uint32_t(80 + 12 * y) << 8 | uint32_t(150 - 12 * x);
}

// The frame of the renderer's mesh of 'input' drawn under 'state'.
std::vector<uint32_t> meshFrame(const render::GpuMeshInput& input, const coreplayer::TransformState& state)
{
    return drawnAtSamples(kSamples, [&](GpuDisplayRenderer& renderer) {
        std::unique_ptr<render::GpuTriangleMesh> built = renderer.meshBuilder().build(input);
        return built && drawTriangleMesh(renderer, static_cast<TessTriangleMesh&>(*built), state);
    });
}

TEST(ShapeDiffTest, BitmapTriangleMeshesWithUvAndUvt)
{
    SBitmapCore picture;
    ASSERT_TRUE(picture.setup(kBitmap32, 5, 4, nullptr, false, true));
    picture.lockBits(true);
    for (int32_t y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.getBits() + size_t(y) * size_t(picture.rowBytes()));
        for (int32_t x = 0; x < 5; ++x)
            row[x] = gentleTexel(x, y);
    }
    picture.unlockBits();
    // A quad from (4, 4) to (29, 24) pixels as two indexed triangles, the
    // picture stretched over it: 5 pixels a texel.
    const std::vector<float> positions {4 * kTwips, 4 * kTwips, 29 * kTwips, 4 * kTwips, 4 * kTwips, 24 * kTwips,
        29 * kTwips, 24 * kTwips};
    const std::vector<uint32_t> indices {0, 1, 2, 1, 3, 2};
    // Triangles map u and v from 0 to 1 onto texel positions 0 to 4 and 0
    // to 3, read at each pixel's top left corner and rounded: these put
    // texel i on pixels 4 + 5i to 8 + 5i across (and so down), where the
    // fill's matrix puts it.
    const float u0 = -0.1f, u1 = 1.15f, v0 = -0.4f / 3, v1 = 1.2f;
    const std::vector<float> uv {u0, v0, u1, v0, u0, v1, u1, v1};
    const std::vector<float> uvt {u0, v0, 1, u1, v0, 1, u0, v1, 1, u1, v1, 1};
    render::GpuFill fill;
    fill.kind = render::GpuFill::Kind::Bitmap;
    fill.bitmap = &picture;
    // Without texture coordinates the fill's own matrix (picture pixels
    // to twips) places it the same way.
    MATRIX::setIdentity(fill.matrix, true);
    MATRIX::setA(fill.matrix, 5 * kTwips);
    MATRIX::setD(fill.matrix, 5 * kTwips);
    fill.matrix.tx = 4 * kTwips;
    fill.matrix.ty = 4 * kTwips;
    rasterscene::Item item = sceneItem({{Kind::Move, 4, 4}, {Kind::Line, 29, 4}, {Kind::Line, 29, 24},
        {Kind::Line, 4, 24}, {Kind::Line, 4, 4}});
    item.paint.kind = rasterscene::Paint::Kind::Bitmap;
    item.paint.bitmap = &picture;
    const double placement[6] = {5, 0, 0, 5, 4, 4};
    std::copy(placement, placement + 6, item.paint.matrix);
    item.paint.repeat = false;
    item.paint.smooth = false;
    const std::vector<uint32_t> software = softwareFrame({item});
    struct Case {
        const char* name;
        const std::vector<float>* coordinates;
        int32_t stride;
    } cases[] = {{"uv", &uv, 2}, {"uvt", &uvt, 3}, {"fill matrix", nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        render::GpuMeshInput input;
        input.vertices = positions.data();
        input.vertexCount = 4;
        input.indices = indices.data();
        input.indexCount = 6;
        input.uvt = c.coordinates ? c.coordinates->data() : nullptr;
        input.uvtStride = c.stride;
        input.fill = &fill;
        EXPECT_EQ(difference(software, meshFrame(input, twipsToSubSamples())), "");
    }
}

// A mesh's triangles are culled as the rasteriser culls them, by how their
// corners turn on the target: two triangles wound opposite ways, one each
// side of the frame, under culling either way and under a matrix that
// mirrors them across the frame (which turns each the other way round and
// puts it on the other side).
TEST(ShapeDiffTest, MeshTrianglesAreCulledByTheirCornersOnTheTarget)
{
    constexpr uint32_t kInk = 0xffc03050u;
    SBitmapCore picture;
    ASSERT_TRUE(picture.setup(kBitmap32, 2, 2, nullptr, false, true));
    picture.lockBits(true);
    for (int32_t y = 0; y < 2; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(picture.getBits() + size_t(y) * size_t(picture.rowBytes())), 2, kInk);
    picture.unlockBits();
    // Left: clockwise on the screen; right: anticlockwise.
    const std::vector<float> positions {2 * kTwips, 2 * kTwips, 14 * kTwips, 2 * kTwips, 2 * kTwips, 28 * kTwips,
        18 * kTwips, 2 * kTwips, 18 * kTwips, 28 * kTwips, 30 * kTwips, 2 * kTwips};
    const std::vector<float> uv(12, 0.5f);
    render::GpuFill fill;
    fill.kind = render::GpuFill::Kind::Bitmap;
    fill.bitmap = &picture;
    const struct {
        int32_t culling;
        bool mirrored;
        bool left, right; // drawn on the frame's left and right
    } cases[] = {
        {0, false, true, true},
        {1, false, false, true},
        {-1, false, true, false},
        {1, true, false, true},
        {-1, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.culling) + (c.mirrored ? " mirrored" : ""));
        render::GpuMeshInput input;
        input.vertices = positions.data();
        input.vertexCount = 6;
        input.uvt = uv.data();
        input.uvtStride = 2;
        input.culling = c.culling;
        input.fill = &fill;
        coreplayer::TransformState state = twipsToSubSamples();
        if (c.mirrored) {
            MATRIX::setScaleFloat(-float(kSamples) / kTwips, float(kSamples) / kTwips, state.matrix);
            state.matrix.tx = kSize * kSamples;
        }
        const std::vector<uint32_t> frame = meshFrame(input, state);
        ASSERT_EQ(frame.size(), size_t(kSize) * kSize);
        EXPECT_EQ(frame[size_t(8) * kSize + 6], c.left ? kInk : kBackground);
        EXPECT_EQ(frame[size_t(8) * kSize + 25], c.right ? kInk : kBackground);
    }
}

// A grid whose composite and root matrices are the identity and whose
// right-hand column of slices moves 100 units right: points right of x =
// 50 move, the others stay.
GpuNineSlice rightColumnMoved()
{
    GpuNineSlice grid;
    grid.inner = {0, 0, 50, 1000};
    for (MATRIX& m : grid.matrices)
        MATRIX::setIdentity(m, true);
    for (int32_t row = 0; row < 3; ++row)
        grid.matrices[size_t(3 * row + 2)].tx = 100;
    return grid;
}

TEST(ShapeDiffTest, NineSliceMappingsOfFillAndStrokeBounds)
{
    testing::RendererStage s(kSize, kSize);
    ASSERT_TRUE(s.renderer);
    const GpuNineSlice grid = rightColumnMoved();
    const coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    float x, y;
    nineSlicePoint(grid, 80, 10, x, y);
    EXPECT_EQ(x, 180);
    nineSlicePoint(grid, 20, 10, x, y);
    EXPECT_EQ(x, 20);
    GpuShapeDraw draw(*s.renderer, state, &grid);
    std::array<float, 16> mapping {};
    // Bounds from x 0 to 80: the right side moves by 100, the left stays,
    // so x stretches by 180 / 80 about x = 0.
    const float bounds[4] = {0, 0, 80, 40};
    ASSERT_TRUE(draw.nineSliceCornerMapping(bounds, mapping));
    EXPECT_FLOAT_EQ(mapping[0], 180.0f / 80);
    EXPECT_FLOAT_EQ(mapping[5], 1);
    EXPECT_FLOAT_EQ(mapping[12], 0);
    ASSERT_TRUE(draw.nineSliceBoundsMapping(bounds, mapping));
    EXPECT_FLOAT_EQ(mapping[0], 180.0f / 80);
    EXPECT_FLOAT_EQ(mapping[13], 0);
    // Bounds that lie in one column map as the matrix does: no mapping.
    const float left[4] = {0, 0, 40, 40};
    EXPECT_FALSE(draw.nineSliceCornerMapping(left, mapping));
    EXPECT_FALSE(draw.nineSliceBoundsMapping(left, mapping));
    // Without a grid there is never one.
    GpuShapeDraw plain(*s.renderer, state, nullptr);
    EXPECT_FALSE(plain.nineSliceCornerMapping(bounds, mapping));
}

} // namespace
} // namespace render::gpu
