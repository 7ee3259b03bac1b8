// Milliseconds per 1280 x 720 YUV 4:2:0 frame through a GL video plane on
// Mesa's software rasteriser: the picture delivered into the frame's
// planes, their upload, and the conversion drawn over the screen (the
// screen plane) or into the plane's RGBA texture (the 3D context's texture
// plane), each frame ending with glFinish. The anchor is the software
// plane's conversion of the same picture into its bitmap on the calling
// thread. Run with the tests' Mesa variables (set here when missing).
// One run, load about 5 (wall time; the player thread's own CPU time is
// about 0.5 ms, the rest is the rasteriser's threads):
//   screen plane    12.9 ms
//   texture plane   13.5 ms
//   software plane   3.1 ms (the anchor)
// Another, load about 13, with the decoder's way (delivery into a plane
// attached to the direct context, then a present drawing it under the
// blended screen):
//   screen plane    10.3 ms
//   texture plane   10.7 ms
//   delivered and presented 10.4 ms (0.76 ms CPU)
//   software plane   2.5 ms (the anchor)
// Another, load about 17, with a 3D video texture (delivery into its
// input, a clear and a draw sampling it over a 1280 x 720 back buffer):
//   screen plane    15.5 ms
//   texture plane   16.5 ms
//   delivered and presented 15.9 ms
//   video texture drawn     11.2 ms (0.47 ms CPU)
//   software plane   2.45 ms (the anchor)

#include "platform/eagl/GlFunctions.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/gpu/display/GLVideoPlane.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLVideoTexture3D.h"
#include "render/gpu/display/GLVideoTexturePlane.h"
#include "render/gpu/display/Stage3DPlane.h"
#include "tests/render/3d/gl/Quad3D.h"
#include "tests/render/gpu/display/GlModeStage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace render;
using eagl::gl;

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;

struct Picture {
    Picture()
        : luma(size_t(kWidth) * kHeight)
        , u(size_t(kWidth / 2) * (kHeight / 2))
        , v(u.size())
    {
        for (size_t i = 0; i < luma.size(); ++i)
            luma[i] = uint8_t(16 + i * 7 % 220);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(16 + i * 3 % 224);
            v[i] = uint8_t(240 - i * 5 % 224);
        }
    }
    YuvPlanes planes() const
    {
        YuvPlanes p;
        p.luma = luma.data();
        p.chromaU = u.data();
        p.chromaV = v.data();
        p.lumaStride = kWidth;
        p.chromaStride = kWidth / 2;
        return p;
    }
    coreplayer::YuvFrameData frameData() const
    {
        coreplayer::YuvFrameData data;
        data.planes[0] = luma.data();
        data.planes[1] = u.data();
        data.planes[2] = v.data();
        data.strides[0] = kWidth;
        data.strides[1] = data.strides[2] = kWidth / 2;
        return data;
    }
    std::vector<uint8_t> luma, u, v;
};

// BT.601 video range, rows red, green, blue over Y, U, V.
const PlaneProgramSet::ColorMatrix kBt601 { 1.164f, 0, 1.596f, 1.164f, -0.392f, -0.813f, 1.164f, 2.017f, 0 };
constexpr float kLumaOffset = 16;

// 0: the screen plane drawn over the screen; 1: the texture plane's conversion.
void glVideoPlane(benchmark::State& state)
{
    const bool screenPlane = state.range(0) == 0;
    testing::GlModeStage<DirectModeDisplayContext> stage(kWidth, kHeight, 0x000000);
    if (!stage.platform || !stage.context->initialize()) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    const Picture picture;
    GLVideoPlane screen(*stage.context);
    GLVideoTexturePlane texture(*stage.context);
    GLVideoRingPlane& plane = screenPlane ? static_cast<GLVideoRingPlane&>(screen) : texture;
    GLVideoFrame* frame = plane.createFrame(0, kWidth, kHeight);
    if (!frame) {
        state.SkipWithError("no frame");
        return;
    }
    screen.setDestination({ 0, kWidth, 0, kHeight });
    screen.setColorMatrix(kBt601, kLumaOffset);
    PlaneProgramSet programs;
    const PlaneProgramSet::Projection projection { 2.0f / kWidth, -2.0f / kHeight, -1, 1 };
    const eagl::GlFunctions& g = gl();
    for (auto _ : state) {
        frame->lock(0);
        frame->deliverYuv(picture.planes(), 0, kHeight);
        frame->unlock();
        plane.showFrame(frame);
        if (screenPlane) {
            stage.context->bindScreen(false, nullptr, true);
            screen.draw(programs, projection);
        } else {
            bool converted = false;
            texture.renderCurrentFrame(kBt601, kLumaOffset, converted);
        }
        g.glFinish();
    }
    programs.release();
    state.SetLabel(screenPlane ? "screen plane: delivery, upload, converting draw" : "texture plane: delivery, upload, conversion");
}
BENCHMARK(glVideoPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The decoder's way: the picture handed to a plane attached to the direct
// context (a ring slot filled under its lock), then a present that draws
// the plane and blends the screen texture over it.
void deliveredAndPresented(benchmark::State& state)
{
    testing::GlModeStage<DirectModeDisplayContext> stage(kWidth, kHeight, 0x000000);
    if (!stage.platform || !stage.context->initialize()) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    const Picture picture;
    std::unique_ptr<coreplayer::VideoPlane> made = stage.context->createVideoPlane();
    auto* plane = static_cast<GLVideoPlane*>(made.get());
    plane->setDestination({ 0, kWidth, 0, kHeight });
    stage.context->attachPlane(0, plane);
    const coreplayer::YuvFrameData data = picture.frameData();
    const coreplayer::DecodedFrameColour colour = coreplayer::DecodedFrameColour::forMatrix(0, false);
    const eagl::GlFunctions& g = gl();
    for (auto _ : state) {
        plane->deliverDecodedFrame(data, kWidth, kHeight, colour);
        stage.context->present();
        g.glFinish();
    }
    if (stage.context->videoPlanesDrawn() != 1)
        state.SkipWithError("the attached plane was not drawn");
    state.SetLabel("delivered to an attached plane, presented under the screen");
}
BENCHMARK(deliveredAndPresented)->Unit(benchmark::kMillisecond);

// The 3D context's way: the picture handed to a video texture's input in
// direct mode, then a clear and a draw over a 1280 x 720 back buffer
// sampling it (the draw takes the newest frame, which the texture's plane
// converts first).
void videoTextureDrawn(benchmark::State& state)
{
    testing::GlModeStage<DirectModeDisplayContext> stage(kWidth, kHeight, 0x000000);
    if (!stage.platform || !stage.context->initialize()) {
        state.SkipWithError("no GL ES context on the surfaceless display");
        return;
    }
    const Picture picture;
    Stage3DPlane plane(*stage.context, 0);
    plane.setDrawsOnScreen(false);
    GLRenderContext3D context(plane, -1);
    FloatTriple unit;
    unit.set(1, 1);
    test::KeptResources3D kept;
    test::Quad3D quad;
    if (!context.initialize() || !context.configureBackBuffer(kWidth, kHeight, 0, false, unit)
        || !quad.make(context, kept, "attribute vec4 va0; varying vec2 uv; void main() { gl_Position = va0; uv = va0.xy * 0.5 + 0.5; }",
                      "precision mediump float; uniform sampler2D s0; varying vec2 uv; void main() { gl_FragColor = texture2D(s0, uv); }")
        || !context.reserve(ResourceKind::kVideoTexture, 1)) {
        state.SkipWithError("no 3D context");
        return;
    }
    quad.program->usage().samplers[0].registerType = SamplerToken::kSamplerRegister;
    quad.use(context);
    auto* video = kept.keep(static_cast<GLVideoTexture3D*>(context.createVideoTexture()));
    const coreplayer::DecodedFrameColour colour = coreplayer::DecodedFrameColour::forMatrix(0, false);
    video->setColourConversion(colour.matrix, colour.lumaOffset, 0);
    context.setTexture(0, video, nullptr);
    if (!video->attachPlane()) {
        state.SkipWithError("no plane");
        return;
    }
    const eagl::GlFunctions& g = gl();
    bool drawn = true;
    for (auto _ : state) {
        VideoFrameSink* input = video->frameInput();
        input->lock(0);
        input->resize(kWidth, kHeight);
        input->deliverYuv(picture.planes(), 0, kHeight);
        input->unlock();
        drawn = context.clear(0, 0, 0, 1, 0, 1, 7, false) && context.drawTriangles(quad.indices, 2, 0, false, 0, false) && drawn;
        g.glFinish();
    }
    if (!drawn)
        state.SkipWithError("a draw was refused");
    state.SetLabel("video texture: delivery, conversion at the draw, sampling draw");
}
BENCHMARK(videoTextureDrawn)->Unit(benchmark::kMillisecond);

// The anchor: the software plane's conversion of the same picture.
void softwarePlaneAnchor(benchmark::State& state)
{
    const Picture picture;
    coreplayer::SoftwareVideoPlane plane;
    coreplayer::SoftwareVideoFrame* frame = plane.createFrame(0, kWidth, kHeight);
    const coreplayer::YuvFrameData data = picture.frameData();
    for (auto _ : state) {
        frame->setSource(data);
        frame->convertRows(0, kHeight, nullptr);
        benchmark::DoNotOptimize(frame->bitmap());
    }
    state.SetLabel("software plane conversion (the anchor)");
}
BENCHMARK(softwarePlaneAnchor)->Unit(benchmark::kMillisecond);

} // namespace
