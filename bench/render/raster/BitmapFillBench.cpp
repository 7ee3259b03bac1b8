// Nanoseconds per pixel of bilinear bitmap fills (the fill procedure into a
// 32-bit target, and the span procedure into wide pixels) at 1:1 with a
// half-pixel offset, at 0.5x and rotated by 30 degrees, next to pixman's
// bilinear SRC composite of the same bitmap under the same transform.

#include "base/SpinLock.h"
#include "bench/render/raster/BitmapBenchSupport.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace coreplayer;

namespace {

constexpr int32_t kTarget = 256;
constexpr int32_t kSide = 512;

using bench::Host;

// Maps target pixels to source pixels in 16.16 fixed point: x' = a*x + c*y + tx and y' = b*x + d*y
// + ty. Both benchmarks read it in this direction, so neither inverts it.
struct Transform {
    int32_t a, b, c, d, tx, ty;
};

Transform transformOf(int index)
{
    switch (index) {
    // 0x8000 is half a pixel, which makes the bilinear filter blend neighbours even though the
    // scale is 1.
    case 0: return { 0x10000, 0, 0, 0x10000, 0x8000, 0x8000 };
    // A step of two source pixels per target pixel halves the picture; 256 target pixels then
    // cross the bitmap's 512 exactly.
    case 1: return { 0x20000, 0, 0, 0x20000, 0, 0 };
    default: {
        double r = 30 * M_PI / 180;
        int32_t cs = int32_t(std::lround(std::cos(r) * 65536)), sn = int32_t(std::lround(std::sin(r) * 65536));
        // cos 30° gives 56756 and sin 30° gives 32768. Target pixel (0, 255) lands at x = 100 -
        // 127.5 = -27.5, left of the bitmap, so this case also depends on how the source repeats.
        return { cs, sn, -sn, cs, 100 << 16, 20 << 16 };
    }
    }
}

const char* const kNames[] = { "1:1", "0.5x", "rotated_30" };

// The store stays locked from the constructor to the destructor, so the fills can write at any
// time between. The lock and host are declared before the store and context that are built from
// them, and must stay so.
struct Fixture {
    Fixture()
        : store(lock, kTarget, kTarget, render::kStoreArgb)
        , context(&host)
    {
        bench::fillRandomOpaque(bitmap, kSide, 7);
        store.lock(nullptr, 0);
        context.attachTarget(&store, nullptr, 2);
    }
    ~Fixture() { store.unlock(false); }

    base::SpinLock lock;
    Host host;
    render::CpuPixelStore store;
    render::RasterContext context;
    render::SBitmapCore bitmap;
};

void perPixel(benchmark::State& state)
{
    // The rate is pixels per second and kInvert turns it into seconds per pixel, so one nanosecond
    // is stored as 1e-9.
    state.counters["ns/px"] = benchmark::Counter(double(state.iterations()) * kTarget * kTarget,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <bool Span>
void Fill(benchmark::State& state)
{
    Fixture f;
    Transform t = transformOf(int(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    render::RColor source;
    render::setupBitmap(source, nullptr, &f.bitmap, render::MATRIX(), false, true);
    // The inverse is written directly, before buildCache, so the fill uses the very numbers that
    // Pixman puts in its own matrix.
    render::MATRIX& m = render::bitmapDataOf(source).inverse;
    m.fx = { t.a, t.b, t.c, t.d };
    m.tx = t.tx;
    m.ty = t.ty;
    m.type = render::MATRIX::kFixedInverse;
    render::RColor::buildCache(source, &f.context);
    // There is no return here: after an error the timing loop runs zero times and the cache is
    // still released below.
    if (!(render::bitmapDataOf(source).sampling & render::BitmapFillData::kBilinear))
        state.SkipWithError("not a bilinear fill");
    std::vector<render::RPixel> wide(kTarget);
    for (auto _ : state) {
        for (int32_t y = 0; y < kTarget; ++y) {
            // The fill and span calls take only an x range; the row they work on comes from the
            // context.
            f.context.selectRow(y);
            if (Span)
                source.span(source, 0, kTarget, wide.data());
            else
                source.fill(source, 0, kTarget, true);
        }
        benchmark::DoNotOptimize(f.store.getPixels());
        benchmark::DoNotOptimize(wide.data());
    }
    render::RColor::releaseCache(source);
    perPixel(state);
}

void Pixman(benchmark::State& state)
{
    Fixture f;
    Transform t = transformOf(int(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    // The pixman image borrows these bits without copying them, so the lock is held until the
    // image is released.
    f.bitmap.lockBits(false);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
        reinterpret_cast<uint32_t*>(f.bitmap.getBits()), f.bitmap.rowBytes());
    std::vector<uint32_t> out(size_t(kTarget) * kTarget);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTarget, kTarget, out.data(), kTarget * 4);
    pixman_transform_t m;
    pixman_transform_init_identity(&m);
    // Pixman's matrix is indexed by row, so c, not b, goes beside a. It transforms pixel centres:
    // with tx = 0x8000, centre 0.5 becomes 1.0, halfway between the centres of source pixels 0 and
    // 1.
    m.matrix[0][0] = t.a;
    m.matrix[0][1] = t.c;
    m.matrix[0][2] = t.tx;
    m.matrix[1][0] = t.b;
    m.matrix[1][1] = t.d;
    m.matrix[1][2] = t.ty;
    pixman_image_set_transform(src, &m);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kTarget, kTarget);
        benchmark::DoNotOptimize(out.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    f.bitmap.unlockBits();
    perPixel(state);
}

} // namespace

BENCHMARK(Fill<false>)->Name("bitmapFill/fill_32")->DenseRange(0, 2);
BENCHMARK(Fill<true>)->Name("bitmapFill/span_wide")->DenseRange(0, 2);
BENCHMARK(Pixman)->Name("anchor/pixman_bilinear_src")->DenseRange(0, 2);
