// The S3TC block encoder on a 1024 x 1024 image, in megapixels a second
// (items/s), with no pool and with pools that lend it 1 and 7 workers,
// beside the anchor: libsquish's CompressImage with its fastest (range
// fit) colour search on the same pixels.

#include "render/3d/core/TextureBlockEncoder.h"

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kSide = 1024;

const std::vector<uint8_t>& picture()
{
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kSide) * kSide * 4);
        uint32_t state = 7;
        for (size_t i = 0; i < p.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            const size_t pixel = i / 4;
            p[i] = uint8_t((pixel % kSide) / 4 + (pixel / kSide) / (i % 4 + 1) + ((state >> 24) & 15));
        }
        return p;
    }();
    return pixels;
}

base::SpinLock& lock()
{
    static base::SpinLock l;
    return l;
}

// Pools that lend the encoder 0 (none), 1 or 7 workers (one is kept back).
platform::BackgroundThreadManager* pool(int64_t workers)
{
    static platform::BackgroundThreadManager two(lock(), 2), eight(lock(), 8);
    return workers == 0 ? nullptr : workers == 1 ? &two : &eight;
}

void encoder(benchmark::State& state, int32_t format)
{
    const std::vector<uint8_t>& pixels = picture();
    platform::BackgroundThreadManager* workers = pool(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out;
        uint32_t length = 0;
        render::TextureBlockEncoder::encode(pixels.data(), kSide, kSide, kSide * 4, format, out, length, workers);
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_EncoderDxt1(benchmark::State& state) { encoder(state, render::TextureBlockEncoder::kDxt1); }
void BM_EncoderDxt5(benchmark::State& state) { encoder(state, render::TextureBlockEncoder::kDxt5); }

void squishAnchor(benchmark::State& state, int flags)
{
    // libsquish reads RGBA; the byte order does not change its work.
    const std::vector<uint8_t>& pixels = picture();
    std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(kSide, kSide, flags)));
    for (auto _ : state) {
        squish::CompressImage(pixels.data(), kSide, kSide, blocks.data(), flags | squish::kColourRangeFit);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.counters["MP/s"] = benchmark::Counter(double(kSide) * kSide / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_AnchorSquishDxt1(benchmark::State& state) { squishAnchor(state, squish::kDxt1); }
void BM_AnchorSquishDxt5(benchmark::State& state) { squishAnchor(state, squish::kDxt5); }

BENCHMARK(BM_EncoderDxt1)->ArgName("workers")->Arg(0)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncoderDxt5)->ArgName("workers")->Arg(0)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorSquishDxt1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorSquishDxt5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
