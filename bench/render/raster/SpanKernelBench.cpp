// Nanoseconds per pixel of the bilinear and solid span kernels (their
// public entries, vector paths, and the scalar references), next to
// pixman's bilinear and solid OVER composites on spans of the same length,
// colour and walk: the anchor.

#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/tables/RasterTables.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Each benchmark builds its own Fixture, which owns the pixel buffers, and ends in perPixel, so
// kernel and pixman figures share one unit. The bilinear kernels get their walk from params(),
// while PixmanBilinear states the same walk as a transform. The solid pair blends one colour over
// the same starting pixels, held as RPixel on one side and as 32-bit words on the other. A change
// to the walk or the colour on one side has to be made on the other too, or the anchor stops
// matching.
constexpr int kSpan = 256;
constexpr int kSide = 64;
// Steps are 16.16 fixed point. Over 256 pixels x advances 192 source pixels, three times round the
// 64-pixel row, while y advances 24 rows from row 5 and never reaches the last row.
constexpr int32_t kDx = 0xc000;   // three quarters of a source pixel per step
constexpr int32_t kDy = 0x1800;

struct Fixture {
    Fixture()
        : source(size_t(kSide) * kSide)
        , wide(kSpan)
        , packed(kSpan)
    {
        render::rasterInitTables();
        std::mt19937 rng(5);
        for (uint32_t& p : source) {
            // Channels are drawn from 0 up to alpha, which keeps the pixels premultiplied; alpha 0
            // gives an all-zero pixel.
            uint32_t a = rng() & 0xff;
            auto c = [&] { return a ? uint32_t(rng() % (a + 1)) : 0u; };
            p = a << 24 | c() << 16 | c() << 8 | c();
        }
        for (int i = 0; i < kSpan; ++i)
            wide[size_t(i)] = render::RPixel::fromWord(source[size_t(i)]);
    }
    render::BilinearSpanParams params(void* out)
    {
        render::BilinearSpanParams p;
        p.dx = kDx;
        p.dy = kDy;
        p.x = 3 << 16;
        p.y = 5 << 16;
        p.lastColumn = kSide - 1;
        p.lastRow = kSide - 1;
        // The source repeats: right of column 63 lies column 0, 63 pixels back, and below row 63
        // lies row 0, 63 * 256 = 16128 bytes back. The column step counts pixels, the row step
        // bytes.
        p.rightStepAtLastColumn = 1 - kSide;
        p.stride = kSide * 4;
        p.downStepAtLastRow = -(kSide - 1) * p.stride;
        p.pixels = reinterpret_cast<const uint8_t*>(source.data());
        p.count = kSpan;
        p.out = out;
        return p;
    }
    std::vector<uint32_t> source;
    std::vector<render::RPixel> wide;
    std::vector<uint32_t> packed;
};

void perPixel(benchmark::State& state)
{
    // An inverted rate is time per pixel: the library divides elapsed seconds by iterations * 256,
    // and its console output scales the result with a prefix such as n.
    state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * kSpan,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <void (*Kernel)(render::BilinearSpanParams&), bool Simd>
void Bilinear(benchmark::State& state)
{
    Fixture f;
    render::setSimdAvailable(Simd);
    for (auto _ : state) {
        // The kernel takes its parameters by mutable reference, so a fresh set makes each pass
        // start at the same point.
        render::BilinearSpanParams p = f.params(f.packed.data());
        Kernel(p);
        benchmark::DoNotOptimize(f.packed.data());
    }
    // The setting outlives this function, and Solid runs without setting it, so it is left on
    // here.
    render::setSimdAvailable(true);
    perPixel(state);
}

void PixmanBilinear(benchmark::State& state)
{
    Fixture f;
    // Pixman uses these buffers in place, so the Fixture must outlive both images.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, f.source.data(), kSide * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpan, 1, f.packed.data(), kSpan * 4);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = kDx;
    t.matrix[1][0] = kDy;
    t.matrix[0][2] = 3 << 16;
    t.matrix[1][2] = 5 << 16;
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSpan, 1);
        benchmark::DoNotOptimize(f.packed.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    perPixel(state);
}

template <void (*Kernel)(const render::RPixel&, render::RPixel*, int32_t)>
void Solid(benchmark::State& state)
{
    Fixture f;
    const render::RPixel colour { 40, 60, 80, 128 };
    for (auto _ : state) {
        Kernel(colour, f.wide.data(), kSpan);
        benchmark::DoNotOptimize(f.wide.data());
    }
    perPixel(state);
}

void PixmanSolid(benchmark::State& state)
{
    Fixture f;
    std::memcpy(f.packed.data(), f.source.data(), kSpan * 4);
    // Pixman's fields run red, green, blue, alpha with 16 bits each. Multiplying by 257 spreads a
    // byte over the full range: 255 becomes 65535 and 80 becomes 20560.
    pixman_color_t colour { uint16_t(80 * 257), uint16_t(60 * 257), uint16_t(40 * 257), uint16_t(128 * 257) };
    pixman_image_t* src = pixman_image_create_solid_fill(&colour);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSpan, 1, f.packed.data(), kSpan * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kSpan, 1);
        benchmark::DoNotOptimize(f.packed.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    perPixel(state);
}

} // namespace

BENCHMARK(Bilinear<render::bilinearSpanTo32, true>)->Name("bilinearSpanTo32/sse2");
BENCHMARK(Bilinear<render::bilinearSpanTo32Reference, true>)->Name("bilinearSpanTo32/reference");
BENCHMARK(PixmanBilinear)->Name("anchor/pixman_bilinear_src");
BENCHMARK(Solid<render::compositeSolidSpan>)->Name("compositeSolidSpan/sse2");
BENCHMARK(Solid<render::compositeSolidSpanReference>)->Name("compositeSolidSpan/reference");
BENCHMARK(PixmanSolid)->Name("anchor/pixman_solid_over");
