// The perspective-mapped draw of a 512 x 512 bitmap: a surface turned by 30
// degrees about y under a 55-degree projection, its rows filled by the
// triangle-mapped (kind 6) source through the texture map of the projected
// rectangle, in Mpixel/s; next to pixman's nearest SRC composite under the
// same projective transform (the anchor), and the cost per million pixels
// of the emulated reciprocal estimate the perspective walk divides with,
// against a plain float division.

#include "base/SpinLock.h"
#include "bench/render/raster/BitmapBenchSupport.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/primitives/NeonOps.h"
#include "render/raster/projection3d/ProjectedQuad.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace coreplayer;
namespace M3 = render::Matrix3DMath;

namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kTarget = 640;

using bench::Host;

// One row's run of pixels; x1 is exclusive.
struct Span {
    int32_t y, x0, x1;
};

// Sets up the target, the bitmap and the projected view that both draws share. One call to
// ProjectedQuad::bounds yields the polygon, its box and the texture map, so the spans, the pixman
// rectangle and both mappings come from the same geometry.
struct Fixture {
    Fixture()
        : store(lock, kTarget, kTarget, render::kStoreArgb)
        , context(&host)
        , projection(55.0, render::MATRIX(), 1, render::SRECT { 0, kTarget * 20, 0, kTarget * 20 })
    {
        bench::fillRandomOpaque(bitmap, kSide, 7);
        store.lock(nullptr, 0);
        context.attachTarget(&store, nullptr, 1);

        // One pixel per sub-sample; the surface centred on the stage, turned.
        projection.update(kTarget * 20, kTarget * 20, 1, render::MATRIX());
        render::Matrix44 view;
        // The order matters: the bitmap's centre is first moved to the origin by (-256, -256), so
        // that the rotation turns the surface about its middle, and only then is it pushed away by
        // the focal length. kSet starts the matrix and the later calls, passed 0, add to it.
        M3::makeTranslation(view, -kSide / 2.0f, -kSide / 2.0f, 0, M3::kSet);
        M3::axisRotation(view, 1, 30.0f * 3.14159265f / 180.0f, 0);
        M3::makeTranslation(view, 0, 0, projection.focalLength, 0);
        render::Float4 vertices[render::ProjectedQuad::kMaxVertices];
        uint8_t count = 0;
        render::SRECT bounds;
        render::ProjectedQuad::bounds(view, &projection, render::SRECT { 0, kSide, 0, kSide }, bounds, { kSide, kSide, false },
                              vertices, &count, &map);
        spansOf(vertices, count);
        box = bounds;
    }
    ~Fixture() { store.unlock(false); }

    // The rows of the convex polygon, sampled at pixel centres.
    void spansOf(const render::Float4* v, int n)
    {
        float top = v[0].y, bottom = v[0].y;
        for (int i = 1; i < n; ++i) {
            top = std::min(top, v[i].y);
            bottom = std::max(bottom, v[i].y);
        }
        // Starts at the first row whose centre is not above the polygon: a top of 10.2 gives row
        // 10 (centre 10.5), and 10.7 gives row 11.
        for (int32_t y = std::max(0, int32_t(std::ceil(top - 0.5f))); y < std::min(kTarget, int32_t(bottom)); ++y) {
            const float yc = y + 0.5f;
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < n; ++i) {
                const render::Float4& a = v[i];
                const render::Float4& b = v[(i + 1) % n];
                // An edge counts only when exactly one end lies at or above the row's centre. This
                // skips horizontal edges, which would divide by zero below, and counts a vertex
                // lying exactly on the centre line once where the outline passes through it.
                if ((a.y <= yc) == (b.y <= yc))
                    continue;
                const float x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            // Rounding keeps the pixels whose centres are inside: lo = 10.6 starts at 11, and hi =
            // 20.4 ends before 20. If no edge crossed the row, lo clamps to kTarget and hi to 0,
            // so the test below drops it.
            const int32_t x0 = std::clamp(int32_t(std::lround(lo)), 0, kTarget);
            const int32_t x1 = std::clamp(int32_t(std::lround(hi)), 0, kTarget);
            if (x1 > x0) {
                spans.push_back({ y, x0, x1 });
                // Counts the pixels really filled in one pass, which ProjectedDraw reports as its
                // work.
                pixels += x1 - x0;
            }
        }
    }

    base::SpinLock lock;
    Host host;
    render::CpuPixelStore store;
    render::RasterContext context;
    render::SBitmapCore bitmap;
    render::Projection3D projection;
    render::TextureMap3D map;
    render::SRECT box;
    std::vector<Span> spans;
    int64_t pixels = 0;
};

void megapixels(benchmark::State& state, int64_t perIteration)
{
    state.counters["Mpx/s"] = benchmark::Counter(double(state.iterations()) * double(perIteration) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void ProjectedDraw(benchmark::State& state)
{
    Fixture f;
    render::RColor source;
    render::RColor::setKind(source, render::ColorKind::TriangleBitmap);
    render::TriangleBitmapData& d = render::triangleDataOf(source);
    d.style = 0x41;
    d.bitmap = &f.bitmap;
    d.antialias = 1;
    // The map and the other fields must be set before buildCache, which prepares the fill from
    // them.
    d.map = f.map;
    render::RColor::buildCache(source, &f.context);
    // After this error the timing loop does not run, so the empty fill pointer is never called.
    if (!source.fill)
        state.SkipWithError("the triangle-mapped source did not build");
    for (auto _ : state) {
        for (const Span& s : f.spans) {
            f.context.selectRow(s.y);
            source.fill(source, s.x0, s.x1, true);
        }
        benchmark::DoNotOptimize(f.store.getPixels());
    }
    render::RColor::releaseCache(source);
    megapixels(state, f.pixels);
}

void PixmanProjective(benchmark::State& state)
{
    Fixture f;
    f.bitmap.lockBits(false);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide,
        reinterpret_cast<uint32_t*>(f.bitmap.getBits()), f.bitmap.rowBytes());
    std::vector<uint32_t> out(size_t(kTarget) * kTarget);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTarget, kTarget, out.data(), kTarget * 4);
    // The map in source pixels, scaled so that w is 1 at the origin.
    const float* m = f.map.m;
    // Dividing by unit and multiplying by kSide - 1 leaves a plain division by 65536, which takes
    // the first two rows of the map to source pixels. Multiplying all nine entries by k does not
    // change x/w or y/w, but makes the last entry 1, which suits pixman's 16.16 numbers with their
    // limit of about 32768.
    const double k = 1.0 / m[10], unit = (kSide - 1) * 65536.0;
    pixman_transform_t t;
    const double rows[3][3] = { { m[0] / unit * (kSide - 1), m[1] / unit * (kSide - 1), m[2] / unit * (kSide - 1) },
                                { m[4] / unit * (kSide - 1), m[5] / unit * (kSide - 1), m[6] / unit * (kSide - 1) },
                                { m[8], m[9], m[10] } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.matrix[r][c] = pixman_double_to_fixed(rows[r][c] * k);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    const int32_t w = f.box.xmax - f.box.xmin, h = f.box.ymax - f.box.ymin;
    for (auto _ : state) {
        // The box's corner is passed as both source and destination origin, so the transform
        // receives target coordinates, as the map expects.
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, f.box.xmin, f.box.ymin, 0, 0, f.box.xmin,
                                 f.box.ymin, w, h);
        benchmark::DoNotOptimize(out.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    f.bitmap.unlockBits();
    // Pixman paints the whole box, including pixels outside the polygon, so its rate is taken over
    // w * h and not over the fixture's pixel count.
    megapixels(state, int64_t(w) * h);
}

// One iteration is a million pixels (one reciprocal of w each): its time is
// the cost per million pixels.
template <bool Emulated>
void Reciprocal(benchmark::State& state)
{
    // The inputs are made before the timing starts and stay between 0.5 and 4, so no division
    // meets zero.
    std::vector<float> w(1000000);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(0.5f, 4.0f);
    for (float& x : w)
        x = dist(rng);
    for (auto _ : state) {
        float sum = 0;
        for (float x : w) {
            float r;
            if (Emulated) {
                r = render::neon::recipEstimate(x);
                // One Newton-Raphson step, r * (2 - x * r), squares the relative error: for x = 2
                // and an estimate of 0.498 it gives 0.498 * 1.004 = 0.499992.
                r = render::neon::mul(r, render::neon::sub(2.0f, render::neon::mul(x, r)));
            } else {
                r = 1.0f / x;
            }
            // Summing makes each reciprocal count towards a result that is kept, so the compiler
            // cannot drop the work.
            sum += r;
        }
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(ProjectedDraw)->Name("projectedDraw/kind6_512")->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanProjective)->Name("anchor/pixman_projective_nearest_512")->Unit(benchmark::kMillisecond);
BENCHMARK(Reciprocal<true>)->Name("projectedDraw/emulated_estimate_per_Mpx")->Unit(benchmark::kMillisecond);
BENCHMARK(Reciprocal<false>)->Name("anchor/float_division_per_Mpx")->Unit(benchmark::kMillisecond);
