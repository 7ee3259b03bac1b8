// Nanoseconds per pixel of the pixel-row routines the renderer takes under
// its vector flag (the row blend, the opaque row copy, one box-blur pass),
// each with the flag on and off, next to pixman's OVER and SRC on rows of
// the same length and pixels: the anchor.

#include "render/bitmaps/filters/BoxBlur.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <random>
#include <vector>

namespace {

constexpr int kRow = 1024;

// Premultiplied pixels: runs of transparent and of opaque ones among
// translucent ones, as the edges of drawn shapes give them.
struct Rows {
    Rows() : src(kRow), dst(kRow), out(kRow)
    {
        render::rasterInitTables();
        std::mt19937 rng(3);
        for (int i = 0; i < kRow; ++i) {
            const int run = (i / 16) % 4;
            uint32_t a = run == 0 ? 0 : run == 1 ? 255 : (rng() & 0xff);
            auto c = [&] { return a ? uint32_t(rng() % (a + 1)) : 0u; };
            src[size_t(i)] = a << 24 | c() << 16 | c() << 8 | c();
            dst[size_t(i)] = 0xff000000u | (rng() & 0xffffff);
        }
    }
    render::RowProcArgs args(std::vector<uint32_t>& to)
    {
        return { reinterpret_cast<uint8_t*>(to.data()), reinterpret_cast<const uint8_t*>(src.data()), kRow, 0, 0 };
    }
    std::vector<uint32_t> src, dst, out;
};

void perPixel(benchmark::State& state)
{
    state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * kRow,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <void (*Proc)(const render::RowProcArgs&), bool Vector>
void Row(benchmark::State& state)
{
    Rows r;
    render::setSimdAvailable(Vector);
    for (auto _ : state) {
        Proc(r.args(r.dst));
        benchmark::DoNotOptimize(r.dst.data());
    }
    render::setSimdAvailable(true);
    perPixel(state);
}

void BlurPass(benchmark::State& state)
{
    Rows r;
    for (auto _ : state) {
        render::blurRows(reinterpret_cast<const uint8_t*>(r.src.data()), kRow * 4, reinterpret_cast<uint8_t*>(r.out.data()), 4,
                 kRow, 1, 1, 9.0);
        benchmark::DoNotOptimize(r.out.data());
    }
    perPixel(state);
}

void Pixman(benchmark::State& state, pixman_op_t op, pixman_format_code_t sourceFormat)
{
    Rows r;
    pixman_image_t* src = pixman_image_create_bits(sourceFormat, kRow, 1, r.src.data(), kRow * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kRow, 1, r.dst.data(), kRow * 4);
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kRow, 1);
        benchmark::DoNotOptimize(r.dst.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    perPixel(state);
}

void PixmanOver(benchmark::State& state) { Pixman(state, PIXMAN_OP_OVER, PIXMAN_a8r8g8b8); }
// From an opaque format: every pixel's alpha becomes 255, as the opaque copy's.
void PixmanSrc(benchmark::State& state) { Pixman(state, PIXMAN_OP_SRC, PIXMAN_x8r8g8b8); }

} // namespace

BENCHMARK(Row<render::blendRowOver, true>)->Name("blendRowOver/sse2");
BENCHMARK(Row<render::blendRowOver, false>)->Name("blendRowOver/scalar");
BENCHMARK(PixmanOver)->Name("anchor/pixman_over");
BENCHMARK(Row<render::copyRowOpaque, true>)->Name("copyRowOpaque/sse2");
BENCHMARK(Row<render::copyRowOpaque, false>)->Name("copyRowOpaque/scalar");
BENCHMARK(PixmanSrc)->Name("anchor/pixman_src_x8r8g8b8");
BENCHMARK(BlurPass)->Name("blurRows/one_pass_size_9");
