// 2,000 glyphs a frame through the quad atlas on Mesa's software
// rasteriser, in ms a frame: 40 lines of 50 glyphs of 64 different 7 x 10
// coverage images, packed and uploaded in the first frame and drawn from
// the page after (0), against the anchor of the software painter filling
// the same 2,000 glyph boxes in their colours into a CPU store of the same
// size (1). Every GPU frame ends with a glFinish. Run with the tests' Mesa
// variables (they are set here when missing).

#include "bench/render/gpu/renderer/BenchFrame.h"
#include "platform/eagl/GlFunctions.h"
#include "render/gpu/atlas/GpuQuadAtlas.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "tools/rasterscene/ScenePainter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kWidth = 512;
constexpr int32_t kColumns = 50, kLines = 40, kImages = 64;
constexpr int32_t kGlyphWidth = 7, kGlyphHeight = 10, kAdvance = 8, kLineHeight = 12;

uint32_t colorOf(int32_t i) { return 0xff000000u | uint32_t(i * 2654435761u >> 8); }

struct Glyphs {
    Glyphs()
    {
        for (int32_t i = 0; i < kImages; ++i) {
            std::vector<uint8_t>& c = coverage[size_t(i)];
            c.resize(kGlyphWidth * kGlyphHeight);
            for (size_t p = 0; p < c.size(); ++p)
                c[p] = uint8_t((p * 37 + size_t(i) * 11) & 0xff);
            images[size_t(i)].width = kGlyphWidth;
            images[size_t(i)].height = kGlyphHeight;
            images[size_t(i)].pixels = c.data();
        }
    }
    std::vector<uint8_t> coverage[kImages];
    GlyphImage images[kImages];
};

void glyphFrame(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    if (mode == 1) {
        using Kind = rasterscene::Segment::Kind;
        rasterscene::Scene scene;
        scene.width = scene.height = kWidth;
        scene.format = 1;
        scene.hasBackground = true;
        scene.background = 0xffffffffu;
        for (int32_t line = 0; line < kLines; ++line)
            for (int32_t col = 0; col < kColumns; ++col) {
                const double x = 4 + col * kAdvance, y = 4 + line * kLineHeight;
                rasterscene::Item item;
                item.path = {{Kind::Move, x, y}, {Kind::Line, x + kGlyphWidth, y},
                    {Kind::Line, x + kGlyphWidth, y + kGlyphHeight}, {Kind::Line, x, y + kGlyphHeight}, {Kind::Close}};
                item.paint.color = colorOf(line * kColumns + col);
                scene.items.push_back(std::move(item));
            }
        for (auto _ : state)
            benchmark::DoNotOptimize(rasterscene::paintScene(scene).pixels.data());
        state.SetLabel("software painter, 2000 glyph boxes");
        return;
    }
    gpu::bench::BenchFrame frame(kWidth, true);
    if (frame.error) {
        state.SkipWithError(frame.error);
        return;
    }
    gpu::GpuDisplayRenderer& renderer = *frame.renderer;
    static Glyphs glyphs;
    gpu::GpuQuadAtlas atlas(renderer);
    for (auto _ : state) {
        for (int32_t line = 0; line < kLines; ++line)
            for (int32_t col = 0; col < kColumns; ++col) {
                const int32_t i = line * kColumns + col;
                const int32_t x = 4 + col * kAdvance, y = 4 + line * kLineHeight;
                atlas.addQuad(&glyphs.images[size_t(i % kImages)], nullptr, {x, x + kGlyphWidth, y, y + kGlyphHeight},
                    colorOf(i));
            }
        atlas.flush();
        atlas.endFrame();
        gl().glFinish();
    }
    if (const GLenum error = gl().glGetError())
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
    state.SetLabel("quad atlas, 2000 glyphs, " + std::to_string(atlas.pageCount()) + " page, "
        + std::to_string(atlas.uploads()) + " uploads, " + testing::glDriverLine());
}

} // namespace

BENCHMARK(glyphFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
