// The demo's shapes in gpu mode on Mesa's software rasteriser, in ms a
// frame: tessellated and drawn every frame (0), tessellated once and drawn
// from the cached shapes (1), against the anchor of the software painter
// filling the same outlines into a CPU store of the same size (2). The
// stage is the demo's 1024 x 768 at half size; shapes 2, 4, 5 and 6 sit
// around their origin and are placed across it. Every GPU frame ends with
// a glFinish.

#include "bench/render/gpu/renderer/BenchFrame.h"
#include "bench/render/gpu/tess/DemoShapes.h"
#include "platform/eagl/GlFunctions.h"
#include "player/display/renderpass/TransformState.h"
#include "render/gpu/renderer/GpuShapeDraw.h"
#include "render/gpu/tess/TessPathText.h"
#include "tools/rasterscene/ScenePainter.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kWidth = 512;
constexpr int32_t kSamples = 4;
// Twips to pixels of the half-size stage.
constexpr double kScale = 1.0 / 40;
constexpr uint32_t kColors[] = {0xff2a7a3a, 0xfff0d040, 0xff3a9a4a, 0xffe06040, 0xffc040c0, 0xff4060c0};
// Where each shape's origin lands, in twips of the full stage.
constexpr int32_t kOrigins[][2] = {{0, 0}, {4000, 3000}, {0, 0}, {9000, 4000}, {14000, 3500}, {16000, 8000}};

struct PlacedShape {
    std::unique_ptr<TessellatedShape> shape;
    coreplayer::TransformState state;
};

std::unique_ptr<TessellatedShape> tessellated(size_t i, const std::string& text)
{
    std::unique_ptr<TessellatedShape> shape = readTessPath(text, false).shape;
    auto fill = std::make_unique<GpuFill>();
    fill->argb = kColors[i];
    shape->setFill(1, std::move(fill));
    return shape;
}

coreplayer::TransformState placed(size_t i)
{
    coreplayer::TransformState state = coreplayer::TransformState::identity(true);
    MATRIX::setScaleFloat(float(kScale * kSamples), float(kScale * kSamples), state.matrix);
    state.matrix.tx = int32_t(kOrigins[i][0] * kScale * kSamples);
    state.matrix.ty = int32_t(kOrigins[i][1] * kScale * kSamples);
    return state;
}

// The outline as the scene painter takes it, in pixels of the stage.
rasterscene::Item sceneItem(size_t i, const std::string& text)
{
    using Kind = rasterscene::Segment::Kind;
    rasterscene::Item item;
    item.paint.color = kColors[i];
    std::istringstream in(text);
    std::string command;
    auto px = [&](double v, int axis) { return (v + kOrigins[i][axis]) * kScale; };
    while (in >> command) {
        double a, b, c, d;
        if (command == "M" && in >> a >> b)
            item.path.push_back({Kind::Move, px(a, 0), px(b, 1)});
        else if (command == "L" && in >> a >> b)
            item.path.push_back({Kind::Line, px(a, 0), px(b, 1)});
        else if (command == "Q" && in >> a >> b >> c >> d)
            item.path.push_back({Kind::Quad, px(c, 0), px(d, 1), px(a, 0), px(b, 1)});
    }
    item.path.push_back({Kind::Close});
    return item;
}

void demoFrame(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    const auto paths = bench::demoPaths();
    if (mode == 2) {
        rasterscene::Scene scene;
        scene.width = kWidth;
        scene.height = kWidth * 3 / 4;
        scene.format = 1;
        scene.hasBackground = true;
        scene.background = 0xff87ceeb;
        for (size_t i = 0; i < paths.size(); ++i)
            scene.items.push_back(sceneItem(i, paths[i].text));
        for (auto _ : state)
            benchmark::DoNotOptimize(rasterscene::paintScene(scene).pixels.data());
        return;
    }
    gpu::bench::BenchFrame frame(kWidth, false);
    if (frame.error) {
        state.SkipWithError(frame.error);
        return;
    }
    gpu::GpuDisplayRenderer& renderer = *frame.renderer;
    // Four samples a pixel, as the display list draws: set between frames.
    renderer.endFrame();
    renderer.setAntialiasSamples(kSamples);
    if (!renderer.beginFrame(*frame.screen, SRECT {0, kWidth, 0, kWidth}, false)) {
        state.SkipWithError("no frame at four samples");
        return;
    }
    std::vector<PlacedShape> cached;
    for (size_t i = 0; i < paths.size(); ++i)
        cached.push_back({tessellated(i, paths[i].text), placed(i)});
    for (auto _ : state) {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (mode == 0)
                cached[i].shape = tessellated(i, paths[i].text);
            if (!gpu::drawTessellatedShape(renderer, *cached[i].shape, cached[i].state)) {
                state.SkipWithError("a shape did not draw");
                return;
            }
        }
        gl().glFinish();
    }
    // A frame that could not draw would time nothing.
    if (const GLenum error = gl().glGetError())
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
}

} // namespace

BENCHMARK(demoFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
