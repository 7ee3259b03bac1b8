// Nanoseconds per texel of the 2 x 2 halving of a 1024-square texture image
// in each texel layout a dropped level is reduced in (bgra, 565, 4444, half
// floats, floats), as a cube or 2D texture over the device's size limit
// reduces its uncompressed levels. Anchor: the bitmap code's own 2 x 2
// downsample of a 32-bit image of the same edge called directly.

#include "render/3d/core/TextureHalving.h"
#include "render/bitmaps/core/MipLevels.h"
#include "render/bitmaps/core/PixelFormat.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kEdge = 1024;

std::vector<uint8_t> patterned(size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    uint32_t x = 12345;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return out;
}

// 'format' is the base format code; 'texelBytes' its size.
void BM_HalveTexels(benchmark::State& state, int32_t format, int32_t texelBytes)
{
    std::vector<uint8_t> source = patterned(size_t(kEdge) * kEdge * size_t(texelBytes));
    if (format == 2 || format == 4) {
        // Finite numbers: the patterned bytes would make NaNs and infinities.
        for (size_t i = 0; i < source.size(); i += 4) {
            if (format == 4) {
                const float v = float(source[i]) / 255.0f;
                std::memcpy(&source[i], &v, 4);
            } else {
                source[i + 1] &= 0x3B;
                source[i + 3] &= 0x3B;
            }
        }
    }
    std::vector<uint8_t> half(source.size() / 4);
    for (auto _ : state) {
        if (!render::halveTexels(source.data(), kEdge, format, half.data()))
            state.SkipWithError("the format has no texel layout");
        benchmark::DoNotOptimize(half.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdge * kEdge);
}
BENCHMARK_CAPTURE(BM_HalveTexels, bgra, 1, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HalveTexels, bgrPacked565, 9, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HalveTexels, bgraPacked4444, 10, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HalveTexels, rgbaHalfFloat, 2, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HalveTexels, rgbaFloat, 4, 16)->Unit(benchmark::kMicrosecond);

void BM_AnchorBitmapDownsample(benchmark::State& state)
{
    const std::vector<uint8_t> source = patterned(size_t(kEdge) * kEdge * 4);
    std::vector<uint8_t> half(source.size() / 4);
    for (auto _ : state) {
        render::downsample2x2(source.data(), kEdge * 4, render::kBitmap32, half.data(), (kEdge / 2) * 4,
                              { 0, kEdge / 2, 0, kEdge / 2 }, nullptr);
        benchmark::DoNotOptimize(half.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdge * kEdge);
}
BENCHMARK(BM_AnchorBitmapDownsample)->Unit(benchmark::kMicrosecond);

} // namespace
