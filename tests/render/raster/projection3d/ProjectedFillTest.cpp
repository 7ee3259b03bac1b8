// The texture map of a projected rectangle through the triangle-mapped
// (kind 6) source: the target pixels come from the source pixels the map
// names, and on random quads they equal, bit for bit, a scalar walk of the
// map that divides by the reciprocal estimate refined once.
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/projection3d/ProjectedQuad.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/primitives/NeonOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace coreplayer;
namespace M3 = render::Matrix3DMath;

namespace {

// A 32-bit source of random opaque pixels.
void fillRandom(render::SBitmapCore& bitmap, int32_t w, int32_t h, std::mt19937& rng)
{
    bitmap.setup(render::kBitmap32, w, h, nullptr, false, false);
    bitmap.lockBits(true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Each pixel takes one draw from the shared generator, so a change of bitmap size also
            // changes the quads and spans drawn afterwards.
            const uint32_t v = 0xff000000u | (rng() & 0xffffffu);
            std::memcpy(bitmap.getBits() + size_t(y) * bitmap.rowBytes() + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);
}

// Reads four bytes with no range check; column and row must already lie inside the bitmap. The
// cast is there because getBits is called on a const reference.
uint32_t sourcePixel(const render::SBitmapCore& b, int32_t column, int32_t row)
{
    uint32_t v;
    std::memcpy(&v, const_cast<render::SBitmapCore&>(b).getBits() + size_t(row) * b.rowBytes() + size_t(column) * 4, 4);
    return v;
}

uint16_t channel(uint32_t v, int shift) { return uint16_t((v >> shift) & 0xff); }

// lerp(a, b, f) = a + floor((b - a) * (f >> 1) * 2 / 65536).
uint16_t lerp(int32_t a, int32_t b, int32_t f)
{
    // The fraction loses its lowest bit, and floor rounds falling ramps down too. With f = 0x8000,
    // going from 0 to 255 gives floor(127.5) = 127, and from 255 to 0 gives 255 + floor(-127.5) =
    // 127. Even f = 0xffff stops short of b: 0 to 255 ends at 254.
    return uint16_t(a + int32_t(std::floor(double(b - a) * double(f >> 1) * 2.0 / 65536.0)));
}

// The span of pixels x0..x0 + n of row y, one pixel at a time: lane k of
// the first group at u + k du, each later group 4 du further; U = trunc(u
// times the estimate of 1 / w refined once), clamped to 0..W (16.16).
std::vector<render::RPixel> referenceSpan(const render::TextureMap3D& map, const render::SBitmapCore& b, int32_t y, int32_t x0, int32_t n,
                                  bool bilinear)
{
    using namespace render::neon;
    // The arithmetic goes through the neon helpers one operation at a time. With plain operators a
    // compiler may fuse a multiply and an add, which rounds once instead of twice and can change
    // the last bit.
    const float X = add(float(x0), map.ox), Y = add(float(y), map.oy);
    const float u = add(add(mul(map.m[0], X), mul(map.m[1], Y)), map.m[2]);
    const float v = add(add(mul(map.m[4], X), mul(map.m[5], Y)), map.m[6]);
    const float w = add(add(mul(map.m[8], X), mul(map.m[9], Y)), map.m[10]);
    std::vector<render::RPixel> out;
    for (int32_t i = 0; i < n; ++i) {
        float lu = u, lv = v, lw = w;
        if (n > 1) {
            const float k = float(i % 4);
            lu = add(u, mul(k, map.m[0]));
            lv = add(v, mul(k, map.m[4]));
            lw = add(w, mul(k, map.m[8]));
            // The group step is added repeatedly, not multiplied out, because the rounding errors
            // must build up as they do in the walk being checked. Pixel 9 is lane 1 plus two steps
            // of 4 du; u + 9 du could differ in the last bit.
            for (int32_t g = 0; g < i / 4; ++g) {
                lu = add(lu, mul(4.0f, map.m[0]));
                lv = add(lv, mul(4.0f, map.m[4]));
                lw = add(lw, mul(4.0f, map.m[8]));
            }
        }
        float r = recipEstimate(lw);
        // One Newton step: an estimate with relative error e becomes one with error about e
        // squared. An exact division here would be more accurate and would break the bit-for-bit
        // match.
        r = mul(r, sub(2.0f, mul(lw, r)));
        // The clamp comes before the split into column and fraction, so positions off the quad
        // repeat the edge instead of indexing outside the source.
        const int32_t U = std::clamp(cvtF32ToS32(mul(lu, r)), 0, map.W);
        const int32_t V = std::clamp(cvtF32ToS32(mul(lv, r)), 0, map.H);
        if (!bilinear) {
            // Adding 0x7fff rather than 0x8000 sends exact halves down: 0x18000, which is 1.5,
            // gives column 1, and 0x18001 gives column 2. The sum is made in 64 bits so that a
            // large coordinate cannot overflow.
            const uint32_t p = sourcePixel(b, int32_t((int64_t(U) + 0x7fff) >> 16), int32_t((int64_t(V) + 0x7fff) >> 16));
            out.push_back({channel(p, 0), channel(p, 8), channel(p, 16), channel(p, 24)});
            continue;
        }
        const int32_t c = U >> 16, row = V >> 16, fx = U & 0xffff, fy = V & 0xffff;
        // With no fraction the neighbour is the pixel itself. A coordinate clamped to a whole last
        // column or row then reads nothing beyond it.
        const int32_t right = fx ? 1 : 0, down = fy ? 1 : 0;
        const uint32_t p00 = sourcePixel(b, c, row), p10 = sourcePixel(b, c + right, row);
        const uint32_t p01 = sourcePixel(b, c, row + down), p11 = sourcePixel(b, c + right, row + down);
        render::RPixel px;
        uint16_t* channels[4] = {&px.blue, &px.green, &px.red, &px.alpha};
        for (int k = 0; k < 4; ++k) {
            // Columns are blended vertically first and the two results horizontally. Each lerp
            // floors, so swapping the order could change the low bit of a channel.
            const uint16_t left = lerp(channel(p00, 8 * k), channel(p01, 8 * k), fy);
            const uint16_t rightValue = lerp(channel(p10, 8 * k), channel(p11, 8 * k), fy);
            *channels[k] = lerp(left, rightValue, fx);
        }
        out.push_back(px);
    }
    return out;
}

// 'source' as a triangle-bitmap colour over 'bitmap' through 'map', its
// cache built for 'context'.
void projectedSource(render::RColor& source, render::SBitmapCore& bitmap, const render::TextureMap3D& map, render::RasterContext& context)
{
    // The kind is set before its data is fetched, and the cache is built last, once style, bitmap
    // and map are in place. The source holds a pointer to the bitmap, which must outlive it, and
    // the caller pairs this call with releaseCache.
    render::RColor::setKind(source, render::ColorKind::TriangleBitmap);
    render::TriangleBitmapData& d = render::triangleDataOf(source);
    d.style = 0x41;
    d.bitmap = &bitmap;
    d.antialias = 1;
    d.map = map;
    render::RColor::buildCache(source, &context);
}

} // namespace

TEST(ProjectedFill, TiltedSurfaceSamplesTheMappedSourcePixels)
{
    constexpr int32_t kSide = 32, kTarget = 96;
    // Red holds the source column, green the row.
    render::SBitmapCore bitmap;
    bitmap.setup(render::kBitmap32, kSide, kSide, nullptr, false, false);
    bitmap.lockBits(true);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            // Steps of 8 keep the largest value, 31 * 8 = 248, inside a byte, and dividing a
            // channel by 8 gives back the column or row.
            const uint32_t v = 0xff000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8;
            std::memcpy(bitmap.getBits() + size_t(y) * bitmap.rowBytes() + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);

    // One sub-sample per pixel; the surface tilted about y around its centre.
    coreplayer::testing::Target target(kTarget, kTarget, render::kStoreArgb, 1);
    // The view rectangle is given at 20 units to the pixel, so 96 pixels become 1920.
    render::Projection3D p(55.0, render::MATRIX(), 1, render::SRECT { 0, kTarget * 20, 0, kTarget * 20 });
    p.update(kTarget * 20, kTarget * 20, 1, render::MATRIX());
    render::Matrix44 view;
    // The order matters: the first call sets the matrix and moves the centre, (16, 16), to the
    // origin, so that the rotation tilts the square about its middle. The push out to the focal
    // length follows; before the rotation it would swing the square around the viewpoint.
    M3::makeTranslation(view, -kSide / 2.0f, -kSide / 2.0f, 0, M3::kSet);
    M3::axisRotation(view, 1, 0.6f, 0);
    M3::makeTranslation(view, 0, 0, p.focalLength, 0);
    render::Float4 vertices[render::ProjectedQuad::kMaxVertices];
    uint8_t count = 0;
    render::TextureMap3D map;
    render::SRECT bounds;
    // Fills the bounds, the vertices and the map together. The assertions stop the test here,
    // because the later steps read those outputs.
    ASSERT_EQ(render::ProjectedQuad::bounds(view, &p, render::SRECT { 0, kSide, 0, kSide }, bounds, { kSide, kSide, false }, vertices,
                                    &count, &map),
              1);
    ASSERT_EQ(count, 4);

    render::RColor source;
    projectedSource(source, bitmap, map, target.context);
    // The fill is called through this pointer below, so a null one must end the test.
    ASSERT_NE(source.fill, nullptr);

    // Rows well inside the quad: every pixel carries the colour of the
    // source pixel the map gives for the pixel, within one column or row.
    int checked = 0;
    for (int32_t y = bounds.ymin + 4; y < bounds.ymax - 4; ++y) {
        const int32_t x0 = bounds.xmin + 8, x1 = bounds.xmax - 8;
        // The row is chosen on the context first; the fill itself receives only a horizontal
        // range.
        target.context.selectRow(y);
        source.fill(source, x0, x1, true);
        const uint8_t* row = target.store.getPixels() + size_t(y) * target.store.getRowBytes();
        for (int32_t x = x0; x < x1; ++x) {
            // Repeats the map in plain floats: u and v are divided by w for the perspective, then
            // by 65536 to leave 16.16. It leaves out the map's ox and oy offsets, which the
            // tolerance of about one source pixel has to absorb.
            const float w = map.m[8] * x + map.m[9] * y + map.m[10];
            const float u = (map.m[0] * x + map.m[1] * y + map.m[2]) / w / 65536.0f;
            const float v = (map.m[4] * x + map.m[5] * y + map.m[6]) / w / 65536.0f;
            // Leaves out positions within a pixel of the source's edge, where clamping would
            // affect the comparison.
            if (u < 1 || v < 1 || u > kSide - 2 || v > kSide - 2)
                continue;
            uint32_t px;
            std::memcpy(&px, row + size_t(x) * 4, 4);
            EXPECT_NEAR(double((px >> 16) & 0xff) / 8, u, 1.01) << x << "," << y;
            EXPECT_NEAR(double((px >> 8) & 0xff) / 8, v, 1.01) << x << "," << y;
            ++checked;
        }
    }
    // Guards against a pass with nothing compared, should the margins or the edge test skip nearly
    // everything.
    EXPECT_GT(checked, 200);
    render::RColor::releaseCache(source);
}

TEST(ProjectedFill, RandomQuadsEqualTheScalarWalkBitForBit)
{
    constexpr int32_t kSide = 40, kTarget = 160;
    // One fixed seed feeds pixels, poses and spans in turn, so an extra draw anywhere changes
    // whatever comes after it.
    std::mt19937 rng(68);
    render::SBitmapCore bitmap;
    fillRandom(bitmap, kSide, kSide, rng);
    coreplayer::testing::Target target(kTarget, kTarget, render::kStoreArgb, 1);
    render::Projection3D p(55.0, render::MATRIX(), 1, render::SRECT { 0, kTarget * 20, 0, kTarget * 20 });
    p.update(kTarget * 20, kTarget * 20, 1, render::MATRIX());
    std::uniform_real_distribution<float> angle(-1.4f, 1.4f), shift(-30.0f, 30.0f), depth(-40.0f, 200.0f);
    int quads = 0, spans = 0;
    // Poses that project to nothing useful are thrown away, hence up to 400 attempts for 60 quads;
    // the count is checked at the end.
    for (int attempt = 0; attempt < 400 && quads < 60; ++attempt) {
        render::Matrix44 view;
        M3::makeTranslation(view, -kSide / 2.0f, -kSide / 2.0f, 0, M3::kSet);
        M3::axisRotation(view, 0, angle(rng), 0);
        M3::axisRotation(view, 1, angle(rng), 0);
        M3::axisRotation(view, 2, angle(rng), 0);
        M3::makeTranslation(view, shift(rng), shift(rng), p.focalLength + depth(rng), 0);
        render::Float4 vertices[render::ProjectedQuad::kMaxVertices];
        uint8_t count = 0;
        render::TextureMap3D map;
        render::SRECT bounds;
        if (render::ProjectedQuad::bounds(view, &p, render::SRECT { 0, kSide, 0, kSide }, bounds, { kSide, kSide, false }, vertices,
                                  &count, &map) != 1 || count < 3)
            continue;
        // The box is cut to the target, and at least two pixels must remain each way. That also
        // keeps the modulo divisors below from being zero.
        const int32_t xmin = std::max(bounds.xmin, 0), xmax = std::min(bounds.xmax, kTarget);
        const int32_t ymin = std::max(bounds.ymin, 0), ymax = std::min(bounds.ymax, kTarget);
        if (xmax - xmin < 2 || ymax - ymin < 2)
            continue;
        ++quads;
        for (bool bilinear : { false, true }) {
            // Smoothing is chosen before projectedSource runs, because the cache is built from
            // this context. Each mode therefore gets its own source and its own release.
            target.context.settings().qualityFlags = bilinear ? render::kQualitySmoothing : 0;
            render::RColor source;
            projectedSource(source, bitmap, map, target.context);
            ASSERT_NE(source.span, nullptr);
            // Spans of every length class over random rows of the quad's
            // box: positions outside the quad clamp to the source's edges.
            for (int i = 0; i < 6; ++i, ++spans) {
                const int32_t y = ymin + int32_t(rng() % uint32_t(ymax - ymin));
                const int32_t x0 = xmin + int32_t(rng() % uint32_t(xmax - xmin));
                // The length runs from 1 to the smaller of the room left and kMaxSpan, so x0 + n
                // never passes xmax. With xmax = 160 and x0 = 150 it is 1 to 10, which covers
                // single pixels, partial groups of four and whole ones.
                const int32_t n = 1 + int32_t(rng() % uint32_t(std::min(xmax - x0, render::kMaxSpan)));
                target.context.selectRow(y);
                // One extra pixel with a recognisable value sits behind the span, so a write of a
                // whole group past the end would show.
                std::vector<render::RPixel> made(size_t(n) + 1, render::RPixel { 1, 2, 3, 4 });
                source.span(source, x0, x0 + n, made.data());
                const std::vector<render::RPixel> expected = referenceSpan(map, bitmap, y, x0, n, bilinear);
                for (int32_t k = 0; k < n; ++k)
                    ASSERT_EQ(made[size_t(k)], expected[size_t(k)])
                        << "quad " << quads << (bilinear ? " bilinear" : " nearest") << " row " << y << " x " << x0 + k;
                EXPECT_EQ(made[size_t(n)], (render::RPixel { 1, 2, 3, 4 })) << "nothing past the span";
            }
            render::RColor::releaseCache(source);
        }
    }
    EXPECT_EQ(quads, 60);
    // Two filter modes with six spans each make 12 per quad, 720 in all.
    EXPECT_EQ(spans, 60 * 12);
}
