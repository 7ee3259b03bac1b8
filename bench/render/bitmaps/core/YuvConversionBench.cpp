// YUV 4:2:0 to 32-bit pixels through the 8.8 table of a colour matrix,
// against the anchor of a plain loop evaluating the same BT.709 matrix in
// floats per pixel.

#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"
#include "tests/render/bitmaps/core/PackedYuv.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace coreplayer;

namespace {

// Two benchmarks convert the same synthetic planes, one through a converter's table and a row
// routine, the other by evaluating the matrix for each pixel. Each builds its own frame before
// timing starts and rewrites that frame's output on each iteration. Both dimensions must stay
// even, or the plain loop would index past the half-size chroma planes.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 360;

struct Frame {
    // Members initialise in declaration order, so y and u already have their sizes when out and v
    // copy them.
    Frame() : y(size_t(kWidth) * kHeight), u(size_t(kWidth / 2) * (kHeight / 2)), v(u.size()), out(y.size())
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i * 31 + (i >> 9));
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t(i * 17);
            v[i] = uint8_t(255 - i * 7);
        }
    }
    std::vector<uint8_t> y, u, v;
    std::vector<uint32_t> out;
};

void TableConversion(benchmark::State& state)
{
    Frame f;
    render::YuvConverter converter(render::YuvMatrixKind::Bt709, false);
    const render::YuvConversion c = test::packedYuv420(f.y.data(), f.u.data(), f.v.data(), kWidth, kHeight, converter.table());
    for (auto _ : state) {
        render::yuvaRowsToRgb(reinterpret_cast<uint8_t*>(f.out.data()), kWidth * 4, kWidth, c, 0, kHeight);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(TableConversion);

// Adding 0.5 makes the truncating cast round to nearest, so 99.6 gives 100. The clamp must precede
// the cast, since converting a float of -1 or below to unsigned is undefined.
uint32_t clampByte(float v) { return uint32_t(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Anchor.
void PlainFloatLoop(benchmark::State& state)
{
    Frame f;
    for (auto _ : state) {
        for (int32_t row = 0; row < kHeight; ++row)
            for (int32_t x = 0; x < kWidth; ++x) {
                // Each 2 x 2 block shares one chroma sample: row 3, x 5 reads index 1 * 320 + 2 =
                // 322.
                size_t ci = size_t(row / 2) * (kWidth / 2) + size_t(x / 2);
                // Luma 16 to 235 stretches to 0 to 255; a sample of 0 gives about -18.6, which
                // clampByte later brings to 0.
                float l = (f.y[size_t(row) * kWidth + x] - 16) * (255.0f / 219.0f);
                float pb = (f.u[ci] - 128) * (255.0f / 224.0f);
                float pr = (f.v[ci] - 128) * (255.0f / 224.0f);
                uint32_t r = clampByte(l + 1.5748f * pr);
                uint32_t g = clampByte(l - 0.187324f * pb - 0.468124f * pr);
                uint32_t b = clampByte(l + 1.8556f * pb);
                f.out[size_t(row) * kWidth + x] = 0xff000000u | r << 16 | g << 8 | b;
            }
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(PlainFloatLoop);

} // namespace
