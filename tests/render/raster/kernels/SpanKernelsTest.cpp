#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/rows/RowProcs.h"
#include "render/raster/tables/RasterTables.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <functional>
#include <random>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::testing;

namespace {

// A premultiplied random pixel.
uint32_t randomPixel(std::mt19937& rng)
{
    uint32_t a = rng() & 0xff;
    if ((rng() & 7) == 0)
        a = 255;
    if ((rng() & 7) == 1)
        a = 0;
    auto c = [&] { return a ? uint32_t(rng() % (a + 1)) : 0u; };
    return a << 24 | c() << 16 | c() << 8 | c();
}

render::RPixel randomWide(std::mt19937& rng) { return render::RPixel::fromWord(randomPixel(rng)); }

struct Source {
    int32_t w, h;
    std::vector<uint32_t> pixels;
    Source(int32_t width, int32_t height, std::mt19937& rng)
        : w(width)
        , h(height)
        , pixels(size_t(width) * size_t(height))
    {
        for (uint32_t& p : pixels)
            p = randomPixel(rng);
    }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels.data()); }
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
};

// Repeat edges, the callers' choice.
render::BilinearSpanParams repeatParams(const Source& s, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t count, void* out)
{
    render::BilinearSpanParams p;
    p.x = x;
    p.y = y;
    p.dx = dx;
    p.dy = dy;
    p.lastColumn = s.w - 1;
    p.lastRow = s.h - 1;
    p.rightStepAtLastColumn = 1 - s.w;
    p.stride = s.w * 4;
    p.downStepAtLastRow = -(s.h - 1) * p.stride;
    p.pixels = s.bytes();
    p.count = count;
    p.out = out;
    return p;
}

// Each kernel's public entry (vector flag set) against its reference, on
// random spans of every length up to 70, for every target format whose
// procedures have a vector path (the 16-bit rows have none; the composites
// work on wide pixels whatever the target).
constexpr int32_t kAnyFormat = -1;
TEST(SpanKernelsTest, FastPathsEqualTheirReferencesOnRandomSpans)
{
    SimdFlag restore;
    std::mt19937 rng(1234);
    Source src(7, 5, rng);
    struct Kernel {
        const char* name;
        std::vector<int32_t> formats;
        // Runs the kernel once with the flag as set; returns the bytes made.
        std::function<std::vector<uint8_t>(std::mt19937&, int32_t format, int32_t n)> run;
    };
    auto wideBytes = [](const std::vector<render::RPixel>& v) {
        std::vector<uint8_t> b(v.size() * sizeof(render::RPixel));
        if (!b.empty())   // an empty vector's data() may be null
            std::memcpy(b.data(), v.data(), b.size());
        return b;
    };
    const Kernel kernels[] = {
        { "bilinearSpanToWide", { render::kStoreArgb },
            [&](std::mt19937& r, int32_t, int32_t n) {
                std::vector<render::RPixel> out(static_cast<size_t>(n) + 1);
                int32_t x = int32_t(r() % uint32_t(src.w << 16)), y = int32_t(r() % uint32_t(src.h << 16));
                int32_t dx = int32_t(r() % 0x18000) - 0xc000, dy = int32_t(r() % 0x8000) - 0x4000;
                // Keep the walk inside the source.
                if (x + int64_t(dx) * n < 0 || x + int64_t(dx) * n >= int64_t(src.w) << 16)
                    dx = 0;
                if (y + int64_t(dy) * n < 0 || y + int64_t(dy) * n >= int64_t(src.h) << 16)
                    dy = 0;
                render::BilinearSpanParams p = repeatParams(src, x, y, dx, dy, n, out.data());
                render::bilinearSpanToWide(p);
                std::vector<uint8_t> b = wideBytes(out);
                b.resize(b.size() + 8);
                std::memcpy(b.data() + b.size() - 8, &p.endX, 4);
                std::memcpy(b.data() + b.size() - 4, &p.endY, 4);
                return b;
            } },
        { "bilinearSpanTo32", { render::kStoreArgbOpaque, render::kStoreArgb },
            [&](std::mt19937& r, int32_t, int32_t n) {
                std::vector<uint32_t> out(static_cast<size_t>(n) + 1);
                int32_t x = int32_t(r() % uint32_t(src.w << 16)), y = int32_t(r() % uint32_t(src.h << 16));
                render::BilinearSpanParams p = repeatParams(src, x, y, 0, 0, n, out.data());
                p.dx = int32_t(r() % 0x2000);
                if (x + int64_t(p.dx) * n >= int64_t(src.w) << 16)
                    p.dx = 0;
                render::bilinearSpanTo32(p);
                std::vector<uint8_t> b(out.size() * 4);
                std::memcpy(b.data(), out.data(), b.size());
                return b;
            } },
        { "compositeSolidSpan", { kAnyFormat },
            [&](std::mt19937& r, int32_t, int32_t n) {
                std::vector<render::RPixel> span(static_cast<size_t>(n));
                for (render::RPixel& p : span)
                    p = randomWide(r);
                render::compositeSolidSpan(randomWide(r), span.data(), n);
                return wideBytes(span);
            } },
        { "compositeOver", { kAnyFormat },
            [&](std::mt19937& r, int32_t, int32_t n) {
                std::vector<render::RPixel> s(static_cast<size_t>(n)), d(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                    s[size_t(i)] = randomWide(r);
                    d[size_t(i)] = randomWide(r);
                }
                render::compositeOver(s.data(), d.data(), n);
                return wideBytes(d);
            } },
        { "rowWriter", { render::kStoreArgbOpaque, render::kStoreArgb },
            [&](std::mt19937& r, int32_t format, int32_t n) {
                Target t(80, 4, format);
                t.context.selectRow(int32_t(r() & 3));
                std::vector<render::RPixel> in(static_cast<size_t>(n));
                for (render::RPixel& p : in)
                    p = randomWide(r);
                int32_t x0 = int32_t(r() % 8);
                t.context.row().writer(t.context.row(), x0, x0 + n, in.data(), (r() & 1) != 0);
                const uint8_t* row = t.context.row().pixels;
                return std::vector<uint8_t>(row, row + t.store.getRowBytes());
            } },
        { "rowReader", { render::kStoreArgbOpaque, render::kStoreArgb },
            [&](std::mt19937& r, int32_t format, int32_t n) {
                Target t(80, 1, format);
                for (int32_t i = 0; i < t.store.getRowBytes(); ++i)
                    t.store.getPixels()[i] = uint8_t(r());
                t.context.selectRow(0);
                t.context.settings().layeredColorsPresent = (r() & 1) != 0;
                std::vector<render::RPixel> out(static_cast<size_t>(n));
                t.context.row().reader(t.context.row(), 3, 3 + n, out.data());
                return wideBytes(out);
            } },
    };
    for (const Kernel& k : kernels)
        for (int32_t format : k.formats)
            for (int32_t n = 0; n <= 70; ++n) {
                uint32_t seed = uint32_t(n * 7919 + format);
                std::mt19937 a(seed), b(seed);
                render::setSimdAvailable(true);
                std::vector<uint8_t> fast = k.run(a, format, n);
                render::setSimdAvailable(false);
                std::vector<uint8_t> reference = k.run(b, format, n);
                ASSERT_EQ(fast, reference) << k.name << " format " << format << " n " << n;
            }
}

// The solid fills' word store: every length 0..70 at every start offset
// within a vector, with the vector flag set and clear: exactly the words
// asked for are written, the neighbours on both sides untouched.
TEST(SpanKernelsTest, FillRow32WritesExactlyItsWords)
{
    SimdFlag flag;
    for (bool vector : { true, false }) {
        render::setSimdAvailable(vector);
        for (int32_t offset = 0; offset < 4; ++offset) {
            for (int32_t n = 0; n <= 70; ++n) {
                std::vector<uint32_t> row(80, 0x5a5a5a5au);
                render::fillRow32(row.data() + 1 + offset, n, 0xff102030u);
                for (int32_t i = 0; i < 80; ++i) {
                    bool inside = i >= 1 + offset && i < 1 + offset + n;
                    ASSERT_EQ(row[i], inside ? 0xff102030u : 0x5a5a5a5au)
                        << "n " << n << " offset " << offset << " at " << i << " vector " << vector;
                }
            }
        }
    }
}

// The 32-bit row writer against toWord: lanes of any 16 bits (their low
// bytes stored), opaque or not, every length to 13 from several columns
// (the four, two and one pixel stores), the words beside the run kept.
TEST(SpanKernelsTest, TheRowWriterStoresTheLowByteOfEachLane)
{
    SimdFlag restore;
    std::mt19937 random(2194);
    for (bool vector : { false, true }) {
        render::setSimdAvailable(vector);
        for (int32_t x0 = 0; x0 < 4; ++x0)
            for (int32_t n = 0; n <= 13; ++n)
                for (bool opaque : { false, true }) {
                    Target t(24, 1, render::kStoreArgb);
                    t.context.selectRow(0);
                    uint32_t* row = reinterpret_cast<uint32_t*>(t.context.row().pixels);
                    std::fill(row, row + 24, 0x5a5a5a5au);
                    std::vector<render::RPixel> in(static_cast<size_t>(n));
                    for (render::RPixel& p : in)
                        p = { uint16_t(random()), uint16_t(random()), uint16_t(random()), uint16_t(random()) };
                    t.context.row().writer(t.context.row(), x0, x0 + n, in.data(), opaque);
                    for (int32_t x = 0; x < 24; ++x) {
                        bool inside = x >= x0 && x < x0 + n;
                        uint32_t want = inside ? in[size_t(x - x0)].toWord() | (opaque ? 0xff000000u : 0) : 0x5a5a5a5au;
                        ASSERT_EQ(row[x], want) << "x0 " << x0 << " n " << n << " at " << x << " vector " << vector;
                    }
                }
    }
}

TEST(SpanKernelsTest, BilinearEdgeCases)
{
    std::mt19937 rng(7);
    Source src(4, 3, rng);
    for (bool fast : { false, true }) {
        uint32_t out[4] = { 0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef };
        auto run = [&](render::BilinearSpanParams& p) { fast ? render::bilinearSpanTo32(p) : render::bilinearSpanTo32Reference(p); };
        // Count 0 writes nothing and ends where it started.
        render::BilinearSpanParams p = repeatParams(src, 0x12345, 0x10000, 0x100, 0, 0, out);
        run(p);
        EXPECT_EQ(out[0], 0xdeadbeefu);
        EXPECT_EQ(p.endX, 0x12345);
        EXPECT_EQ(p.endY, 0x10000);
        // fx = fy = 0 is p00 exactly.
        p = repeatParams(src, 2 << 16, 1 << 16, 0, 0, 1, out);
        run(p);
        EXPECT_EQ(out[0], src.at(2, 1));
        // fx = 255, fy = 0 at the last column: the right neighbour wraps to
        // column 0 and w00 = 1.
        p = repeatParams(src, (3 << 16) | 0xff00, 2 << 16, 0, 0, 1, out);
        run(p);
        uint32_t expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t c00 = (src.at(3, 2) >> shift) & 0xff, c10 = (src.at(0, 2) >> shift) & 0xff;
            expected |= ((c00 + 255 * c10) >> 8) << shift;
        }
        EXPECT_EQ(out[0], expected) << (fast ? "fast" : "reference");
        // The lower neighbour of the last row wraps to row 0.
        p = repeatParams(src, 1 << 16, (2 << 16) | 0x8000, 0, 0, 1, out);
        run(p);
        expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t c00 = (src.at(1, 2) >> shift) & 0xff, c01 = (src.at(1, 0) >> shift) & 0xff;
            expected |= ((c00 * 128 + c01 * 128) >> 8) << shift;
        }
        EXPECT_EQ(out[0], expected);
    }
}

// A span of seven pixels (three leading, then one step of four) at the
// half fractions along the last row, over every column up to the last:
// each byte is the four taps weighted 64 each, the neighbours below come
// from row 0 and those right of the last column from column 0, and the
// span ends at x + 7 steps.
TEST(SpanKernelsTest, BilinearSevenPixelsAtHalfFractionsAcrossTheEdges)
{
    SimdFlag keep;
    std::mt19937 rng(11);
    Source src(7, 4, rng);
    const int32_t x0 = 0x8080, y0 = (3 << 16) | 0x8000, dx = 0x10000, dy = 0x10;
    for (bool fast : { false, true }) {
        render::setSimdAvailable(fast);
        uint32_t out[8];
        std::fill(std::begin(out), std::end(out), 0xdeadbeefu);
        render::BilinearSpanParams p = repeatParams(src, x0, y0, dx, dy, 7, out);
        render::bilinearSpanTo32(p);
        EXPECT_EQ(p.endX, x0 + 7 * dx);
        EXPECT_EQ(p.endY, y0 + 7 * dy);
        EXPECT_EQ(out[7], 0xdeadbeefu);
        for (int32_t column = 0; column < 7; ++column) {
            const int32_t right = column == 6 ? 0 : column + 1;
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto c = [&](int32_t cx, int32_t cy) { return (src.at(cx, cy) >> shift) & 0xff; };
                expected |= ((c(column, 3) * 64 + c(right, 3) * 64 + c(column, 0) * 64 + c(right, 0) * 64) >> 8) << shift;
            }
            EXPECT_EQ(out[column], expected) << (fast ? "vector " : "scalar ") << column;
        }
    }
}

// The source-over runs against compositeOverPixel on every lane: sources
// with an alpha of 0 and colour left in (kept below), of 255, of 1, with
// channels above their alpha or above 255 and 16-bit alphas (k of 0 and
// wrapping), over destinations whose channels exceed 255 (a kept pixel
// keeps them, a composited one wraps its product to 16 bits); every length
// to 11 from every start within two vectors, guard pixels untouched.
TEST(SpanKernelsTest, SourceOverRunsEqualThePixelRuleOnEveryLane)
{
    SimdFlag restore;
    const render::RPixel sources[] = {
        { 0, 0, 0, 0 }, { 0x7f, 0xff, 1, 0 }, { 10, 20, 30, 255 }, { 0, 1, 0, 1 }, { 200, 150, 255, 128 },
        { 0x1ff, 0x100, 0xffff, 0x80 }, { 5, 6, 7, 0x100 }, { 1, 2, 3, 0xffff }, { 0xff, 0xff, 0xff, 0xff },
    };
    const uint16_t lanes[] = { 0, 1, 0x7f, 0xff, 0x100, 0x1ff, 0x8000, 0xffff };
    std::mt19937 random(2191);
    auto destination = [&] {
        auto c = [&] { return (random() & 3) ? lanes[random() % std::size(lanes)] : uint16_t(random()); };
        return render::RPixel { c(), c(), c(), c() };
    };
    const render::RPixel guard { 0xdead, 0xbeef, 0xdead, 0xbeef };
    for (bool vector : { false, true }) {
        render::setSimdAvailable(vector);
        for (int32_t offset = 0; offset < 4; ++offset)
            for (int32_t n = 0; n <= 11; ++n)
                for (int round = 0; round < 40; ++round) {
                    std::vector<render::RPixel> below(static_cast<size_t>(n + 6), guard), source(static_cast<size_t>(n));
                    for (int32_t i = 0; i < n; ++i) {
                        below[size_t(offset + 1 + i)] = destination();
                        source[size_t(i)] = (random() & 1) ? sources[random() % std::size(sources)] : randomWide(random);
                    }
                    // A run over a run.
                    std::vector<render::RPixel> want = below, got = below;
                    for (int32_t i = 0; i < n; ++i)
                        render::compositeOverPixel(source[size_t(i)], want[size_t(offset + 1 + i)]);
                    if (vector)
                        render::compositeOverVector(source.data(), got.data() + offset + 1, n);
                    else
                        render::compositeOver(source.data(), got.data() + offset + 1, n);
                    ASSERT_EQ(got, want) << "run over run, n " << n << " offset " << offset << " vector " << vector;
                    // One colour over a run.
                    const render::RPixel colour = sources[size_t(round) % std::size(sources)];
                    want = below;
                    got = below;
                    for (int32_t i = 0; i < n; ++i)
                        render::compositeOverPixel(colour, want[size_t(offset + 1 + i)]);
                    render::compositeOverColour(colour, got.data() + offset + 1, n);
                    ASSERT_EQ(got, want) << "colour " << colour.blue << "," << colour.green << "," << colour.red << ","
                                         << colour.alpha << " n " << n << " offset " << offset << " vector " << vector;
                }
    }
}

TEST(SpanKernelsTest, SolidCompositeOfOpaqueAndEmptyColours)
{
    std::mt19937 rng(3);
    std::vector<render::RPixel> span(19), copy;
    for (render::RPixel& p : span)
        p = randomWide(rng);
    copy = span;
    render::compositeSolidSpan(render::RPixel {}, span.data(), 19);
    EXPECT_EQ(span, copy);
    const render::RPixel colour { 1, 2, 3, 255 };
    render::compositeSolidSpan(colour, span.data(), 19);
    for (const render::RPixel& p : span)
        EXPECT_EQ(p, colour);
}

// A 16-bit source whose pixel at column c, row r holds c in blue and r in green.
std::vector<uint16_t> coordinateSource16(int32_t w, int32_t h)
{
    std::vector<uint16_t> s(size_t(w) * size_t(h));
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
            s[size_t(r * w + c)] = uint16_t(r << 5 | c);
    return s;
}

// Column and row of a sample of the coordinate source.
std::pair<int, int> where(const render::RPixel& p) { return { p.blue >> 3, p.green >> 3 }; }

TEST(PerspectiveSpanTest, AffineMapsSampleTheExpectedColumns)
{
    const int32_t w = 8, h = 4;
    auto src = coordinateSource16(w, h);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src.data());
    struct Case {
        const char* name;
        float u0, du;   // u = u0 + du * X, v = 0x8000 (row 0.5 of 65536 units), w = 1
        bool repeat;
        std::vector<int> columns;
    };
    // Repeat: W = 7, column = (7 * (U & 0xffff) + 0x7fff) >> 16.
    // Clamp: W = 7 * 65536 - 1, column = (clamp(U) + 0x7fff) >> 16.
    // With w = 1 the refined estimate is 1 - 2^-18, so U is u truncated
    // after that scaling (65536 gives 65535); the steps keep clear of
    // column boundaries.
    const Case cases[] = {
        { "repeat wraps past 65535", 0, 10000, true, { 0, 1, 2, 3, 4, 5, 6, 0 } },
        { "repeat of negatives", -10000, -10000, true, { 6, 5, 4, 3, 2, 1, 7 } },
        { "clamp below and beyond", -131072, 131072, false, { 0, 0, 2, 4, 6, 7, 7, 7 } },
    };
    for (const Case& c : cases) {
        render::TextureMap3D map;
        map.m[0] = c.du;
        map.m[2] = c.u0;
        map.m[6] = c.repeat ? 0.0f : 65536.0f;
        map.m[10] = 1.0f;
        map.W = c.repeat ? w - 1 : (w - 1) * 65536 - 1;
        map.H = c.repeat ? h - 1 : (h - 1) * 65536 - 1;
        ASSERT_EQ(render::perspectiveRepeats(map), c.repeat);
        render::PerspectiveSpanState s;
        render::perspectiveSpanStart(map, 0.0f, 0.0f, s);
        std::vector<render::RPixel> out(c.columns.size());
        render::perspectiveSpan16(s, bytes, w * 2, int32_t(out.size()), out.data(), c.repeat);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(where(out[i]).first, c.columns[i]) << c.name << " pixel " << i;
        EXPECT_EQ(s.u, c.u0 + c.du * float(out.size()));
    }
}

TEST(PerspectiveSpanTest, AZeroWSamplesPositionZeroAndTheWalkGoesOn)
{
    const int32_t w = 4, h = 4;
    auto src = coordinateSource16(w, h);
    for (bool repeat : { true, false }) {
        render::TextureMap3D map;
        map.m[0] = 65536.0f;    // u = 65536 X
        map.m[5] = 65536.0f;    // v = 65536 Y
        map.m[8] = 0.5f;        // w = X / 2: zero at X = 0
        map.W = repeat ? w - 1 : (w - 1) * 65536 - 1;
        map.H = repeat ? h - 1 : (h - 1) * 65536 - 1;
        render::PerspectiveSpanState s;
        render::perspectiveSpanStart(map, 1.0f, 0.0f, s);
        render::RPixel out[3];
        render::perspectiveSpan16(s, reinterpret_cast<const uint8_t*>(src.data()), w * 2, 3, out, repeat);
        EXPECT_EQ(where(out[0]), std::make_pair(0, 0)) << repeat;
        // X = 1: u/w is 131072 less the estimate's 2^-18, so U = 131071:
        // U16 = 65535, the last column; clamped, column 2.
        EXPECT_EQ(where(out[1]).first, repeat ? 3 : 2);
    }
}

TEST(PerspectiveSpanTest, BilinearLerpsByTheDoublingMultiply)
{
    // A 2x2 32-bit source; sampling at fx = fy = 0x8000.
    const uint32_t src[4] = { 0x00000000u, 0xff0000ffu, 0x00ff0000u, 0xffffffffu };
    render::TextureMap3D map;
    map.m[2] = 32768.0f;
    map.m[6] = 32768.0f;
    map.m[10] = 1.0f;
    map.W = 2 * 65536 - 1;
    map.H = 2 * 65536 - 1;
    render::PerspectiveSpanState s;
    render::perspectiveSpanStart(map, 0.0f, 0.0f, s);
    render::RPixel out[1];
    render::perspectiveSpan32(s, reinterpret_cast<const uint8_t*>(src), 8, 1, out, true, false);
    // U = V = 32767 (the estimate), so lerp(a, b, f) = a + floor((b - a) *
    // 16383 * 2 / 65536): 255 up gives 127, and green's 0 -> 127 gives 63.
    EXPECT_EQ(out[0], (render::RPixel { 127, 63, 127, 127 }));
}

} // namespace
