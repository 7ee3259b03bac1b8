// The projection record: defaults, the centre, the valid flag.
#include "render/raster/projection3d/Projection3D.h"

#include <cmath>
#include <gtest/gtest.h>

namespace M3 = render::Matrix3DMath;

TEST(Projection3D, DefaultProjectionIsFiftyFiveDegreesOnFiveHundredPixels)
{
    render::Projection3D p;
    EXPECT_EQ(p.halfWidth, 1000);
    EXPECT_EQ(p.halfHeight, 1000);
    EXPECT_EQ(p.aaFactor, 4.0f);
    EXPECT_EQ(p.valid, 0);
    const double focal = 1000.0 / std::tan(27.5 * 3.141592653589793 / 180.0);
    EXPECT_NEAR(p.focalLength, focal, focal * 1e-6);
    // The centre of the stage maps to the scaled centre; a point at depth
    // focal pixels keeps its pixel size (times the factor).
    const float px = p.focalLength / 4.0f;
    render::Float4 out;
    const float centre[3] = { 0, 0, px };
    M3::projectPoint(p.projection, out, centre);
    EXPECT_FLOAT_EQ(out.x, 1000.0f);
    EXPECT_FLOAT_EQ(out.y, 1000.0f);
    const float off[3] = { 10, -20, px };
    M3::projectPoint(p.projection, out, off);
    EXPECT_NEAR(out.x, 1040.0f, 1e-3);
    EXPECT_NEAR(out.y, 920.0f, 1e-3);
    // The script matrix has the focal length without the centre.
    EXPECT_NEAR(p.scriptMatrix[0], p.focalLength, 1e-2);
    EXPECT_EQ(p.scriptMatrix[8], 0.0f);
}

TEST(Projection3D, ConstructedOnAViewportAndUpdateOnlyWhileInvalid)
{
    render::MATRIX unit;
    render::SRECT viewport { 0, 16000, 0, 8000 };   // 800 x 400 pixels
    render::Projection3D p(90.0, unit, 2, viewport);
    EXPECT_EQ(p.centerX, 400.0f);
    EXPECT_EQ(p.centerY, 200.0f);
    EXPECT_EQ(p.scaledCenterX, 800.0f);
    EXPECT_EQ(p.halfWidth, 800);
    EXPECT_EQ(p.halfHeight, 400);
    EXPECT_NEAR(p.focalLength, 800.0f, 1e-3);   // cot(45) * 800
    EXPECT_EQ(p.valid, 0);

    p.update(20000, 20000, 4, unit);
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.halfWidth, 2000);
    const render::Projection3D before = p;
    p.update(100, 100, 1, unit);   // valid: nothing changes
    EXPECT_EQ(p.halfWidth, before.halfWidth);
    EXPECT_EQ(p.focalLength, before.focalLength);

    render::Projection3D copy;
    copy.copy(&p);
    EXPECT_EQ(copy.valid, 0);
    EXPECT_EQ(copy.halfWidth, 2000);
    EXPECT_EQ(copy.focalLength, p.focalLength);
}
