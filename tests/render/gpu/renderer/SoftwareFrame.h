#pragma once
// A GPU frame and a software frame of the same scene, and their
// comparison as framediff makes it: interior pixels within 2 per channel,
// edge pixels within 64. The software frame is painted by the scene
// painter into a CPU store over the same background.

#include "player/display/renderpass/TransformState.h"
#include "render/gpu/context/FrameCompare.h"
#include "tests/render/gpu/renderer/RendererStage.h"
#include "tools/rasterscene/ScenePainter.h"

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace render::gpu::softdiff {

constexpr int32_t kSize = 32;
constexpr uint32_t kBackground = 0xff204060u;

struct Rect {
    int32_t x0, y0, x1, y1;
};

inline rasterscene::Item rectangle(const Rect& r, uint32_t color)
{
    using Kind = rasterscene::Segment::Kind;
    rasterscene::Item item;
    item.path = {{Kind::Move, double(r.x0), double(r.y0)},
        {Kind::Line, double(r.x1), double(r.y0)},
        {Kind::Line, double(r.x1), double(r.y1)},
        {Kind::Line, double(r.x0), double(r.y1)},
        {Kind::Close}};
    item.paint.color = color;
    return item;
}

// 'item' inside a group of blend mode 'blend' (above 1), or as it is.
inline rasterscene::Item blended(rasterscene::Item item, int32_t blend)
{
    if (blend <= 1)
        return item;
    rasterscene::Item group;
    group.isGroup = true;
    group.blend = uint8_t(blend);
    group.children.push_back(std::move(item));
    return group;
}

// The software frame of the items over the background, 0xAARRGGBB rows.
inline std::vector<uint32_t> softwareFrame(std::vector<rasterscene::Item> items)
{
    rasterscene::Scene scene;
    scene.width = scene.height = kSize;
    scene.format = 1;
    scene.hasBackground = true;
    scene.background = kBackground;
    scene.items = std::move(items);
    const rasterscene::PaintResult painted = rasterscene::paintScene(scene);
    std::vector<uint32_t> out(size_t(kSize) * kSize);
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
            out[size_t(y) * kSize + x] = painted.pixel(x, y);
    return out;
}

// Twips (20 a pixel) to 'samples' sub-samples a pixel, as a display
// list's matrix maps them.
inline coreplayer::TransformState twipsToSamples(int32_t samples)
{
    constexpr float kTwipsPerPixel = 20;
    coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    MATRIX::setScaleFloat(float(samples) / kTwipsPerPixel, float(samples) / kTwipsPerPixel, state.matrix);
    return state;
}

// A renderer in a frame over the background.
struct GpuFrame {
    explicit GpuFrame(bool fetch = false)
        : s(kSize, kSize)
    {
        if (!s.renderer)
            return;
        s.renderer->useExtFramebufferFetch(fetch);
        const SRECT bounds {0, kSize, 0, kSize};
        started = s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground);
    }
    std::vector<uint32_t> finish()
    {
        s.renderer->endFrame();
        return s.pixels();
    }
    testing::RendererStage s;
    bool started = false;
};

// The frame of what 'draw' draws (given the renderer; false: it failed)
// with 'samples' sub-samples a pixel over the background; empty without a
// renderer.
template <class Draw>
std::vector<uint32_t> drawnAtSamples(int32_t samples, Draw draw)
{
    testing::RendererStage s(kSize, kSize);
    EXPECT_TRUE(s.renderer);
    if (!s.renderer)
        return {};
    s.renderer->setAntialiasSamples(samples);
    const SRECT bounds {0, kSize, 0, kSize};
    EXPECT_TRUE(s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground));
    EXPECT_TRUE(draw(*s.renderer));
    s.renderer->endFrame();
    return s.pixels();
}

// Empty when the frames agree within the bounds, else what differs.
inline std::string difference(const std::vector<uint32_t>& software, const std::vector<uint32_t>& gpu)
{
    if (software.size() != gpu.size())
        return "no GPU frame";
    FrameComparison result;
    std::string error;
    if (!compareFrames({kSize, kSize, software}, {kSize, kSize, gpu}, 2, 64, result, error))
        return error;
    if (result.withinBounds())
        return {};
    std::ostringstream out;
    out << "interior " << result.maxInteriorDelta << " (" << result.interiorOver << " over), edge " << result.maxEdgeDelta
        << " (" << result.edgeOver << " over); row 16 gpu" << std::hex;
    for (int32_t x : {4, 10, 20, 27})
        out << " " << gpu[size_t(16 * kSize + x)];
    out << " software";
    for (int32_t x : {4, 10, 20, 27})
        out << " " << software[size_t(16 * kSize + x)];
    return out.str();
}


// The cases of a blend-mode comparison: the modes of 'exact' through the
// GL blend unit and those of 'every' with the shader reading the
// destination (EXT fetch), each over an opaque and a translucent colour.
template<typename Body>
void forEachBlendCase(const std::vector<int32_t>& exact, const std::vector<int32_t>& every, Body body)
{
    for (bool fetch : {false, true}) {
        for (uint32_t over : {0xff3080c0u, 0xa0c04020u}) {
            for (int32_t mode : fetch ? every : exact) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " colour " << std::hex << over << " fetch " << fetch);
                body(fetch, over, mode);
            }
        }
    }
}

} // namespace render::gpu::softdiff
