// One 1280 x 720 camera frame as a player shows it: the BGRA copy of the
// newest frame into the camera's buffer (turned over, as the back camera's
// is), and the conversion of a YUV 4:2:0 frame of that size into 32-bit
// pixels, on the calling thread and over the background workers. Each
// reports ms_per_frame beside budget_ms, the 33.3 ms of a frame at 30 fps;
// the anchor is the scaler library converting the same frame to BGRA. Wall
// time throughout, so the workers' share counts; the counter's figure is in
// milliseconds although the library prints it with an "s".

#include "base/SpinLock.h"
#include "media/capture/devices/CameraFrame.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ProcessorCount.h"
#include "player/video/decoder/VideoDecoderBase.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

using namespace coreplayer;

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr double kBudgetMs = 1000.0 / 30.0;

struct Yuv {
    Yuv() : y(size_t(kWidth) * kHeight), u(size_t(kWidth / 2) * (kHeight / 2)), v(u.size()), out(y.size() * 4)
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i * 31 + (i >> 9));
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 17);
            v[i] = uint8_t(255 - i * 7);
        }
        planes.width = kWidth;
        planes.height = kHeight;
        planes.planes[0] = y.data();
        planes.planes[1] = u.data();
        planes.planes[2] = v.data();
        planes.strides[0] = kWidth;
        planes.strides[1] = planes.strides[2] = kWidth / 2;
    }
    std::vector<uint8_t> y, u, v, out;
    VideoYuvPlanes planes;
};

void report(benchmark::State& state)
{
    state.counters["ms_per_frame"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["budget_ms"] = kBudgetMs;
}

void BgraCopy(benchmark::State& state)
{
    platform::CameraFrameRef frame = platform::SyntheticCameraSource::drawFrame(kWidth, kHeight, 1);
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        platform::copyCentredFrame(*frame, buffer.data(), kWidth, kHeight, true, false);
        benchmark::DoNotOptimize(buffer.data());
    }
    report(state);
}
BENCHMARK(BgraCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void YuvConversion(benchmark::State& state)
{
    Yuv f;
    render::YuvConverter converter(render::YuvMatrixKind::Bt709, false);
    base::SpinLock lock;
    // Arg 0: the calling thread alone; 1: the machine's workers.
    std::unique_ptr<platform::BackgroundThreadManager> pool;
    if (state.range(0))
        pool = std::make_unique<platform::BackgroundThreadManager>(lock, platform::PlatformGetProcessorCount());
    int32_t used = 0;
    for (auto _ : state) {
        used = convertVideoFrame(f.out.data(), kWidth * 4, f.planes, converter.table(), pool.get());
        benchmark::DoNotOptimize(f.out.data());
    }
    report(state);
    state.counters["workers"] = used;
}
BENCHMARK(YuvConversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void CopyAndConversion(benchmark::State& state)
{
    Yuv f;
    render::YuvConverter converter(render::YuvMatrixKind::Bt709, false);
    platform::CameraFrameRef frame = platform::SyntheticCameraSource::drawFrame(kWidth, kHeight, 1);
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        platform::copyCentredFrame(*frame, buffer.data(), kWidth, kHeight, true, false);
        convertVideoFrame(f.out.data(), kWidth * 4, f.planes, converter.table(), nullptr);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(f.out.data());
    }
    report(state);
}
BENCHMARK(CopyAndConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

void Anchor_SwscaleYuvToBgra(benchmark::State& state)
{
    Yuv f;
    SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    if (!context) {
        state.SkipWithError("no scaler context");
        return;
    }
    const uint8_t* source[3] = { f.y.data(), f.u.data(), f.v.data() };
    const int strides[3] = { kWidth, kWidth / 2, kWidth / 2 };
    uint8_t* target[1] = { f.out.data() };
    const int targetStrides[1] = { kWidth * 4 };
    for (auto _ : state) {
        sws_scale(context, source, strides, 0, kHeight, target, targetStrides);
        benchmark::DoNotOptimize(f.out.data());
    }
    sws_freeContext(context);
    report(state);
}
BENCHMARK(Anchor_SwscaleYuvToBgra)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
