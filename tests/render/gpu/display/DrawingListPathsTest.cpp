// A drawing list turned into the GPU renderer's paths: kept on the list and
// in the renderer's resource cache between draws, dropped by the list's
// next command, forgotten by the list when the cache empties, made again at
// every draw when a bitmap fills, and refused where the renderer would not
// draw the list as the rasteriser does (a shader fill, bitmap-filled
// triangles in a list that strokes). Bitmap-filled triangles are drawn as
// meshes among the paths.

#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/drawinglist/DrawingList.h"
#include "render/gpu/display/DrawingListPaths.h"
#include "render/gpu/renderer/GpuResourceCache.h"
#include "tests/render/gpu/renderer/RendererStage.h"

#include <gtest/gtest.h>

#include <functional>

namespace render::gpu {
namespace {

using coreplayer::DrawingList;

constexpr int32_t kTwips = 20;

void square(DrawingList& list)
{
    list.moveTo(2 * kTwips, 2 * kTwips);
    list.lineTo(20 * kTwips, 2 * kTwips);
    list.lineTo(20 * kTwips, 20 * kTwips);
    list.lineTo(2 * kTwips, 20 * kTwips);
    list.endFill();
}

TEST(DrawingListPathsTest, KeptUntilTheListChangesOrTheCacheLetsThemGo)
{
    testing::RendererStage s(32, 32);
    ASSERT_TRUE(s.renderer);
    GpuResourceCache& cache = s.renderer->resourceCache();
    DrawingList list(nullptr);
    list.beginFill(0x6080a0, 100, false);
    square(list);

    coreplayer::GpuPaths* first = drawingListPaths(list, *s.renderer, render::MATRIX(), 4, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->paths.size(), 1u);
    EXPECT_EQ(list.gpuPaths(0), first);
    EXPECT_GT(cache.totalSize(), 0u);
    EXPECT_EQ(drawingListPaths(list, *s.renderer, render::MATRIX(), 4, nullptr), first);

    // A command drops the paths, and their bytes leave the cache.
    list.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
    EXPECT_EQ(list.gpuPaths(0), nullptr);
    EXPECT_EQ(cache.totalSize(), 0u);
    list.moveTo(4 * kTwips, 4 * kTwips);
    list.lineTo(10 * kTwips, 10 * kTwips);
    coreplayer::GpuPaths* second = drawingListPaths(list, *s.renderer, render::MATRIX(), 4, nullptr);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->paths.empty());

    // The cache emptying itself (as before a GPU release) leaves the list
    // without them; the next draw makes them again.
    cache.clear();
    EXPECT_EQ(list.gpuPaths(0), nullptr);
    EXPECT_TRUE(drawingListPaths(list, *s.renderer, render::MATRIX(), 4, nullptr));
    EXPECT_EQ(cache.newest(), dynamic_cast<GpuCacheEntry*>(list.gpuPaths(0)));
}

TEST(DrawingListPathsTest, WhatTheRendererDrawsAndWhatItKeeps)
{
    testing::RendererStage s(32, 32);
    ASSERT_TRUE(s.renderer);
    render::MATRIX scale;
    render::MATRIX::setScaleFloat(20, 20, scale);
    const double vertices[] = {0, 0, 10, 0, 0, 10};
    const int32_t indices[] = {2, 1, 0};
    const double uvt[] = {0, 0, 1, 0, 0, 1};
    const struct Case {
        const char* name;
        std::function<void(DrawingList&)> draw;
        bool drawn;
        bool kept; // the same paths at the next draw
    } cases[] = {
        {"solid fill", [](DrawingList& l) { l.beginFill(0x6080a0, 100, false); square(l); }, true, true},
        {"gradient fill", [&](DrawingList& l) {
             const uint32_t colors[] = {0xff0000, 0x0000ff};
             double alphas[] = {1, 1};
             const uint32_t ratios[] = {0, 255};
             ASSERT_TRUE(l.beginGradientFill(0, 2, colors, alphas, ratios, scale, false, 0, false));
             square(l);
         }, true, true},
        {"solid triangles", [&](DrawingList& l) {
             l.beginFill(0x6080a0, 100, false);
             l.drawTriangles(vertices, 6, indices, 3, nullptr, 0, 0);
         }, true, true},
        {"bitmap fill", [&](DrawingList& l) { l.beginBitmapFill(nullptr, scale, true, false, false); square(l); }, true, false},
        {"shader fill", [](DrawingList& l) { l.beginShaderFill(nullptr, nullptr, render::MATRIX(), false); square(l); }, false, true},
        {"bitmap triangles", [&](DrawingList& l) {
             l.beginBitmapFill(nullptr, scale, true, false, false);
             l.drawTriangles(vertices, 6, indices, 3, uvt, 6, -1);
         }, true, false},
        // Its strokes would be the renderer's own, not the edges'.
        {"bitmap triangles and a stroke", [&](DrawingList& l) {
             l.beginBitmapFill(nullptr, scale, true, false, false);
             l.drawTriangles(vertices, 6, indices, 3, uvt, 6, -1);
             l.endFill();
             l.lineStyle(2, 0xffffff, 100, false, 0, 3 * 256);
             l.moveTo(0, 0);
             l.lineTo(10 * kTwips, 10 * kTwips);
         }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingList list(nullptr);
        c.draw(list);
        coreplayer::GpuPaths* first = drawingListPaths(list, *s.renderer, render::MATRIX(), 4, nullptr);
        EXPECT_EQ(first != nullptr, c.drawn);
        const coreplayer::GpuPaths* held = list.gpuPaths(0);
        ASSERT_TRUE(held);
        if (first) {
            EXPECT_FALSE(first->paths.empty() && first->textured.empty());
        }
        // Kept paths come back; remade ones are new while the old still
        // stand, so they cannot share an address.
        drawingListPaths(list, *s.renderer, render::MATRIX(), 4, nullptr);
        EXPECT_EQ(list.gpuPaths(0) == held, c.kept);
    }
}

} // namespace
} // namespace render::gpu
