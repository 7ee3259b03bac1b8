// The blur filter on a 1024 x 1024 image at blur 16, quality 3, beside
// ImageMagick's -blur on the same image (its sigma 8 is the standard
// deviation of three 16-pixel boxes; the process, file reading and writing
// are timed too, so a plain copy through convert is timed alongside), and
// the colour transform of a pixel store in Mpixel/s with no, 1 and 4
// workers besides the calling thread; 3 x 3 and 15 x 15 convolution and the
// colour matrix's fixed-point and float paths in ms, with the background
// workers off and on (the process's pool, of the device's processors).

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/bands/ManagerBandWorkers.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/raster/primitives/ColorTransform.h"
#include "tests/render/bitmaps/ThreadBandWorkers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace coreplayer;

namespace {

constexpr int32_t kSide = 1024;

base::SpinLock g_lock;

class BenchHost final : public render::FilterHost {
public:
    explicit BenchHost(render::BandWorkers* workers = nullptr) : m_workers(workers) { }
    int32_t contentVersion() const override { return 32; }
    bool isBitmapSizeAllowed(int32_t, int32_t) const override { return true; }
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t w, int32_t h, int32_t format, int32_t) override
    {
        return std::make_unique<render::CpuPixelStore>(g_lock, w, h, format);
    }
    render::BandWorkers* bandWorkers() override { return m_workers; }

private:
    render::BandWorkers* m_workers;
};

std::unique_ptr<render::CpuPixelStore> makeImage()
{
    auto store = std::make_unique<render::CpuPixelStore>(g_lock, kSide, kSide, render::kStoreArgb);
    store->lock(nullptr, 0);
    std::mt19937 rng(7);
    for (int32_t y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(store->getPixels() + int64_t(y) * store->getRowBytes());
        for (int32_t x = 0; x < kSide; ++x) {
            uint32_t a = ((x / 64 + y / 64) & 1) ? 255 : rng() & 0xff;
            auto c = [&] { return a ? uint32_t(rng() % (a + 1)) : 0u; };
            row[x] = a << 24 | c() << 16 | c() << 8 | c();
        }
    }
    store->unlock(false);
    return store;
}

void BM_Blur16Quality3(benchmark::State& state)
{
    auto src = makeImage();
    render::CpuPixelStore dst(g_lock, kSide, kSide, render::kStoreArgb);
    BenchHost host;
    render::BlurParams params { 16, 16, 3 };
    for (auto _ : state)
        render::blurRect(host, params, *src, render::storeBounds(*src), dst, { 0, 0 }, {});
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Blur16Quality3)->Unit(benchmark::kMillisecond);

// The same image as a PAM file for ImageMagick.
std::string writeImageFile()
{
    std::string path = "/tmp/qx_filter_bench_" + std::to_string(getpid()) + ".pam";
    auto store = makeImage();
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << kSide << "\nHEIGHT " << kSide << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    store->lock(nullptr, 0);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint32_t p;
            memcpy(&p, store->getPixels() + int64_t(y) * store->getRowBytes() + 4 * x, 4);
            uint32_t a = p >> 24;
            auto straight = [a](uint32_t c) { return char(a ? std::min<uint32_t>(c * 255 / a, 255) : 0); };
            char rgba[4] = { straight((p >> 16) & 0xff), straight((p >> 8) & 0xff), straight(p & 0xff), char(a) };
            out.write(rgba, 4);
        }
    store->unlock(false);
    return path;
}

void runConvert(benchmark::State& state, const char* operation)
{
    std::string in = writeImageFile(), out = in + ".out.pam";
    std::string command = std::string("convert-im6.q16 ") + in + " " + operation + " " + out + " 2>/dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert-im6.q16 is not available");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    unlink(in.c_str());
    unlink(out.c_str());
}

void BM_ImageMagickBlurSigma8(benchmark::State& state) { runConvert(state, "-blur 0x8"); }
BENCHMARK(BM_ImageMagickBlurSigma8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImageMagickCopyOnly(benchmark::State& state) { runConvert(state, ""); }
BENCHMARK(BM_ImageMagickCopyOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Workers besides the calling thread: 0 (none), 1 and 4.
void BM_ColorTransform(benchmark::State& state)
{
    auto store = makeImage();
    render::ColorTransform ct;
    ct.kind = 3;
    ct.terms = { 230, 0, 300, 10, 128, -5, 256, 20 };
    int32_t workers = int32_t(state.range(0));
    test::ThreadBandWorkers pool(workers);   // all taken: none kept back
    for (auto _ : state)
        render::applyColorTransform(*store, render::storeBounds(*store), ct, workers ? &pool : nullptr);
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ColorTransform)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's pool of the device's processors, made once.
render::BandWorkers* backgroundWorkers()
{
    static base::SpinLock lock;
    static platform::BackgroundThreadManager manager(lock);
    static render::ManagerBandWorkers workers(manager);
    return &workers;
}

// Applies 'effect' to the whole image; state.range(0) 1 runs its bands on
// the background workers.
void applyWhole(benchmark::State& state, render::FilterEffect& effect)
{
    auto src = makeImage();
    render::CpuPixelStore dst(g_lock, kSide, kSide, render::kStoreArgb);
    BenchHost host(state.range(0) ? backgroundWorkers() : nullptr);
    render::SRECT bounds = render::storeBounds(*src);
    for (auto _ : state)
        if (!effect.applyToStores(host, src.get(), bounds, &dst, bounds, bounds, {})) {
            state.SkipWithError("the filter refused the image");
            break;
        }
    state.SetLabel(state.range(0) ? "workers on" : "workers off");
}

void convolution(benchmark::State& state, int32_t side)
{
    render::ConvolutionEffect e;
    std::vector<float> kernel(size_t(side) * side);
    for (size_t i = 0; i < kernel.size(); ++i)
        kernel[i] = float(int(i % 7) - 2);
    e.setMatrix(side, side, kernel.data(), int32_t(kernel.size()));
    e.divisor = 9;
    e.bias = 4;
    e.preserveAlpha = 0;
    applyWhole(state, e);
}

void BM_Convolution3x3(benchmark::State& state) { convolution(state, 3); }
BENCHMARK(BM_Convolution3x3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Convolution15x15(benchmark::State& state) { convolution(state, 15); }
BENCHMARK(BM_Convolution15x15)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A sepia-like matrix fits the fixed form; scaling every term by 20 makes
// the rows reach too far for it, so the float path runs.
void colorMatrix(benchmark::State& state, float scale, bool fixed)
{
    render::ColorMatrixEffect e;
    const float sepia[render::ColorMatrixEffect::kValues] = { 0.393f, 0.769f, 0.189f, 0, 10, 0.349f, 0.686f, 0.168f, 0, 5,
                                                      0.272f, 0.534f, 0.131f, 0, -5, 0, 0, 0, 0.9f, 0 };
    for (int k = 0; k < render::ColorMatrixEffect::kValues; ++k)
        e.matrix[k] = sepia[k] * scale;
    e.analyse();
    if (bool(e.fixedReady) != fixed || e.alphaOnly) {
        state.SkipWithError("the matrix did not take the intended path");
        return;
    }
    applyWhole(state, e);
}

void BM_ColorMatrixFixed(benchmark::State& state) { colorMatrix(state, 1, true); }
BENCHMARK(BM_ColorMatrixFixed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorMatrixFloat(benchmark::State& state) { colorMatrix(state, 20, false); }
BENCHMARK(BM_ColorMatrixFloat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
