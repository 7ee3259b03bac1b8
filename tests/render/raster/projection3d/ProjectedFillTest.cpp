// The texture map of a projected rectangle through the triangle-mapped
// (kind 6) source: the target pixels come from the source pixels the map
// names.
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/projection3d/ProjectedQuad.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace coreplayer;
namespace M3 = coreplayer::Matrix3DMath;

TEST(ProjectedFill, TiltedSurfaceSamplesTheMappedSourcePixels)
{
    constexpr int32_t kSide = 32, kTarget = 96;
    // Red holds the source column, green the row.
    SBitmapCore bitmap;
    bitmap.setup(kBitmap32, kSide, kSide, nullptr, false, false);
    bitmap.lockBits(true);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const uint32_t v = 0xff000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8;
            std::memcpy(bitmap.getBits() + size_t(y) * bitmap.rowBytes() + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);

    // One sub-sample per pixel; the surface tilted about y around its centre.
    coreplayer::testing::Target target(kTarget, kTarget, kStoreArgb, 1);
    Projection3D p(55.0, MATRIX(), 1, SRECT { 0, kTarget * 20, 0, kTarget * 20 });
    p.update(kTarget * 20, kTarget * 20, 1, MATRIX());
    Matrix44 view;
    M3::makeTranslation(view, -kSide / 2.0f, -kSide / 2.0f, 0, M3::kSet);
    M3::axisRotation(view, 1, 0.6f, 0);
    M3::makeTranslation(view, 0, 0, p.focalLength, 0);
    Float4 vertices[ProjectedQuad::kMaxVertices];
    uint8_t count = 0;
    TextureMap3D map;
    SRECT bounds;
    ASSERT_EQ(ProjectedQuad::bounds(view, &p, SRECT { 0, kSide, 0, kSide }, bounds, { kSide, kSide, false }, vertices,
                                    &count, &map),
              1);
    ASSERT_EQ(count, 4);

    RColor source;
    RColor::setKind(source, ColorKind::TriangleBitmap);
    TriangleBitmapData& d = triangleDataOf(source);
    d.style = 0x41;
    d.bitmap = &bitmap;
    d.antialias = 1;
    d.map = map;
    RColor::buildCache(source, &target.context);
    ASSERT_NE(source.fill, nullptr);

    // Rows well inside the quad: every pixel carries the colour of the
    // source pixel the map gives for the pixel, within one column or row.
    int checked = 0;
    for (int32_t y = bounds.ymin + 4; y < bounds.ymax - 4; ++y) {
        const int32_t x0 = bounds.xmin + 8, x1 = bounds.xmax - 8;
        target.context.selectRow(y);
        source.fill(source, x0, x1, true);
        const uint8_t* row = target.store.getPixels() + size_t(y) * target.store.getRowBytes();
        for (int32_t x = x0; x < x1; ++x) {
            const float w = map.m[8] * x + map.m[9] * y + map.m[10];
            const float u = (map.m[0] * x + map.m[1] * y + map.m[2]) / w / 65536.0f;
            const float v = (map.m[4] * x + map.m[5] * y + map.m[6]) / w / 65536.0f;
            if (u < 1 || v < 1 || u > kSide - 2 || v > kSide - 2)
                continue;
            uint32_t px;
            std::memcpy(&px, row + size_t(x) * 4, 4);
            EXPECT_NEAR(double((px >> 16) & 0xff) / 8, u, 1.01) << x << "," << y;
            EXPECT_NEAR(double((px >> 8) & 0xff) / 8, v, 1.01) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);
    RColor::releaseCache(source);
}
