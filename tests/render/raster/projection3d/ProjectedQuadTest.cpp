// Projection of a node's rectangle: glm as the oracle of the corners, the
// near-plane and guard-box clips, the bounds and the texture map.
#include "render/raster/projection3d/ProjectedQuad.h"

#include <cmath>
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace M3 = render::Matrix3DMath;
namespace PQ = render::ProjectedQuad;

namespace {

// Content in stage pixels to the default projection's eye space: the
// projection centre at the origin, the stage plane at the focal length.
render::Matrix44 viewOf(const render::Projection3D& p, const render::Matrix44& model)
{
    render::Matrix44 v = model;
    // The last argument 0, in place of kSet, adds this move to the model instead of replacing it.
    // Content at model z 0 ends at a depth of focalLength / aaFactor, where one stage pixel covers
    // aaFactor projected units.
    M3::makeTranslation(v, -p.centerX, -p.centerY, p.focalLength / p.aaFactor, 0);
    return v;
}

// Gathers what one PQ::bounds call writes. Vertices are in projected units, four to a pixel at the
// factor 4 most tests use, and entries from count upward are not part of the polygon.
struct Projected {
    int result;
    render::SRECT bounds;
    render::Float4 vertices[PQ::kMaxVertices];
    uint8_t count;
    render::TextureMap3D map;
};

Projected projectRect(const render::Matrix44& view, render::Projection3D& p, const render::SRECT& rect, PQ::Source source = {})
{
    // Value-initialised, so result and count hold zero rather than garbage if the call leaves them
    // alone.
    Projected r {};
    r.result = PQ::bounds(view, &p, rect, r.bounds, source, r.vertices, &r.count, &r.map);
    return r;
}

// Applies the map as a homogeneous 3x3 transform whose rows start at m[0], m[4] and m[8]; m[3] and
// m[7] take no part. The division by w makes the lookup perspective-correct, so w must not be zero
// at the point asked for. Callers choose the units of x and y to suit the kind of map.
void sourceOf(const render::TextureMap3D& map, float x, float y, float& u, float& v)
{
    const float w = map.m[8] * x + map.m[9] * y + map.m[10];
    u = (map.m[0] * x + map.m[1] * y + map.m[2]) / w;
    v = (map.m[4] * x + map.m[5] * y + map.m[6]) / w;
}

} // namespace

TEST(ProjectedQuad, RotatedSpriteCornersMatchGlmProject)
{
    render::Projection3D p;
    p.update(10000, 10000, 4, render::MATRIX());
    render::Matrix44 model;
    // kSet overwrites the matrix and the translation below is added after it, so the sprite turns
    // about its own left edge and then moves. The other order would swing the offset of 120 around
    // as well.
    M3::axisRotation(model, 1, static_cast<float>(45.0 * 3.141592653589793 / 180.0), M3::kSet);
    M3::makeTranslation(model, 120, 80, 0, 0);
    const Projected r = projectRect(viewOf(p, model), p, render::SRECT { 0, 100, 0, 100 });
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.count, 4);

    // glm: a camera on the stage normal looking along +z, screen up = -y.
    const float focalPx = p.focalLength / 4.0f;
    // The eye sits one focal length in front of the stage centre, which gives the oracle the same
    // perspective as viewOf.
    const glm::mat4 camera = glm::lookAt(glm::vec3(250, 250, -focalPx), glm::vec3(250, 250, 0), glm::vec3(0, -1, 0));
    // glm takes the angle in radians. The aspect ratio is 1 because the stage is 500 by 500, and
    // the near and far distances affect depth but not the x and y compared here.
    const glm::mat4 proj = glm::perspective(static_cast<float>(p.fieldOfView), 1.0f, 1.0f, 10000.0f);
    const glm::mat4 world = glm::make_mat4(model.m);
    const glm::vec4 viewport(0, 0, 500, 500);
    // The order PQ::bounds returns an unclipped quad in: (xmin, ymax), (xmax, ymax), (xmax, ymin),
    // (xmin, ymin). The expected texture coordinates in the other tests follow it too.
    const int cornerX[4] = { 0, 100, 100, 0 }, cornerY[4] = { 100, 100, 0, 0 };
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 win = glm::project(glm::vec3(cornerX[i], cornerY[i], 0), camera * world, proj, viewport);
        EXPECT_NEAR(r.vertices[i].x / 4.0f, win.x, 1.0) << i;
        // glm measures window y from the bottom and the projection measures it from the top, hence
        // 500 - win.y.
        EXPECT_NEAR(r.vertices[i].y / 4.0f, 500.0f - win.y, 1.0) << i;
    }
    // The sprite is foreshortened, not just moved.
    EXPECT_LT(r.vertices[1].x - r.vertices[0].x, 4.0f * 90.0f);

    // The map sends the projected corners back to the source's corners.
    const int32_t sw = 100, sh = 100;
    const Projected m = projectRect(viewOf(p, model), p, render::SRECT { 0, 100, 0, 100 }, { sw, sh, false });
    // Corners map to the first and last texel, not to the size: 100 texels give 0 to 99, in 16.16
    // fixed point.
    const float expectU[4] = { 0, 99, 99, 0 }, expectV[4] = { 99, 99, 0, 0 };
    for (int i = 0; i < 4; ++i) {
        float u, v;
        sourceOf(m.map, m.vertices[i].x / 4.0f, m.vertices[i].y / 4.0f, u, v);
        EXPECT_NEAR(u / 65536.0f, expectU[i], 0.05) << i;
        EXPECT_NEAR(v / 65536.0f, expectV[i], 0.05) << i;
    }
    // One step below the last texel in fixed point: 99 * 65536 - 1 = 6488063.
    EXPECT_EQ(m.map.W, 99 * 65536 - 1);
}

TEST(ProjectedQuad, ParallelQuadMapsCornersToSourceCornersInFixedPoint)
{
    render::Projection3D p;
    p.update(10000, 10000, 4, render::MATRIX());
    render::Matrix44 model;
    M3::makeTranslation(model, 30, 40, 200, M3::kSet);   // further away: smaller
    const Projected r = projectRect(viewOf(p, model), p, render::SRECT { 0, 64, 0, 32 }, { 64, 32, false });
    ASSERT_EQ(r.count, 4);
    const float expectU[4] = { 0, 63, 63, 0 }, expectV[4] = { 31, 31, 0, 0 };
    for (int i = 0; i < 4; ++i) {
        float u, v;
        sourceOf(r.map, r.vertices[i].x / 4.0f, r.vertices[i].y / 4.0f, u, v);
        // 64 of 65536 is about a thousandth of a texel, much tighter than the rotated case, since
        // depth is constant over this quad.
        EXPECT_NEAR(u, expectU[i] * 65536.0f, 64.0f) << i;
        EXPECT_NEAR(v, expectV[i] * 65536.0f, 64.0f) << i;
    }
    // A GPU renderer gets the unscaled map over the projection's own units.
    const Projected g = projectRect(viewOf(p, model), p, render::SRECT { 0, 64, 0, 32 }, { 64, 32, true });
    float u, v;
    // No division by 4 here, unlike the fixed-point map above; corner 1 (xmax, ymax) must land on
    // (1, 1).
    sourceOf(g.map, g.vertices[1].x, g.vertices[1].y, u, v);
    EXPECT_NEAR(u, 1.0f, 1e-4);
    EXPECT_NEAR(v, 1.0f, 1e-4);
}

TEST(ProjectedQuad, NearPlaneCutsCornersWithoutSpikes)
{
    render::Projection3D p;
    p.update(10000, 10000, 4, render::MATRIX());
    const float nearPlane = p.focalLength / 20.0f;
    // Eye space directly: a rectangle tilted in depth so that z runs from
    // below the near plane to well in front of it.
    struct Case {
        const char* name;
        float zAtCorner[4];   // corners 0 (xmin, ymax), 1, 2, 3 (xmin, ymin)
        // Clipping replaces a run of hidden corners with two crossings: one hidden gives 4 - 1 + 2
        // = 5 vertices, two give 4 - 2 + 2 = 4. A corner exactly on the plane counts as visible
        // and stays, so 4.
        int expected;
    } cases[] = {
        { "one corner behind", { 500, 500, 500, nearPlane - 40 }, 5 },
        { "two corners behind", { 500, 500, nearPlane - 40, nearPlane - 40 }, 4 },
        { "corner on the plane", { 500, 500, 500, nearPlane }, 4 },
    };
    for (const Case& c : cases) {
        // An affine map sending rect corners to the chosen depths needs
        // z = z3 + (z2 - z3) x / w + (z0 - z3) y / h; choose the fourth
        // corner consistently (a plane).
        const float w = 100, h = 100;
        const float z3 = c.zAtCorner[3], z2 = c.zAtCorner[2], z0 = c.zAtCorner[0];
        render::Matrix44 view = M3::identity();
        // Elements 2 and 6 feed x and y into z. Corner 1 gets z2 + z0 - z3; with the near plane at
        // about 96, the first case has z3 near 56 and corner 1 near 944.
        view[2] = (z2 - z3) / w;
        view[6] = (z0 - z3) / h;
        view[14] = z3;
        // Centres the rectangle on the view axis, so x and y run from -50 to 50.
        view[12] = -50;
        view[13] = -50;
        const Projected r = projectRect(view, p, render::SRECT { 0, 100, 0, 100 });
        EXPECT_EQ(r.count, c.expected) << c.name;
        EXPECT_EQ(r.result, 1) << c.name;
        for (int i = 0; i < r.count; ++i) {
            // No tolerance: a crossing rounded to just below the plane would fail.
            EXPECT_GE(r.vertices[i].z, nearPlane) << c.name;
            EXPECT_LE(std::fabs(r.vertices[i].x), PQ::kGuard) << c.name;
            EXPECT_LE(std::fabs(r.vertices[i].y), PQ::kGuard) << c.name;
        }
        EXPECT_GE(r.bounds.xmin, -16384);
        EXPECT_LE(r.bounds.xmax, 16384);
    }

    render::Matrix44 behind;
    M3::makeTranslation(behind, 0, 0, nearPlane - 1, M3::kSet);
    const Projected r = projectRect(behind, p, render::SRECT { 0, 100, 0, 100 });
    // A fully hidden rectangle still returns 1, so a caller must look at count, not just the
    // result, before using vertices.
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.bounds, (render::SRECT { 0, 0, 0, 0 }));
}

TEST(ProjectedQuad, FarOffScreenIsHeldToTheGuardBox)
{
    render::Projection3D p;
    p.update(10000, 10000, 4, render::MATRIX());
    render::Matrix44 model;
    M3::makeScale(model, 400, 400, 1, M3::kSet);   // 40000 pixels wide
    // Spans -20000 to 20000 pixels, or -80000 to 80000 projected units, so the quad passes the box
    // on all four sides.
    M3::makeTranslation(model, -20000, -20000, 0, 0);
    const Projected r = projectRect(viewOf(p, model), p, render::SRECT { 0, 100, 0, 100 });
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.bounds, (render::SRECT { -16384, 16384, -16384, 16384 }));
    for (int i = 0; i < r.count; ++i) {
        EXPECT_LE(std::fabs(r.vertices[i].x), PQ::kGuard);
        EXPECT_LE(std::fabs(r.vertices[i].y), PQ::kGuard);
    }
}

TEST(ProjectedQuad, BoundsSnapOutwardAndDegenerateInputIsEmpty)
{
    render::Projection3D p;
    render::Float4 v[3] = { { 10.4f, 3, 7, 0 }, { 21.6f, 5, 9, 0 }, { 15, 12.5f, -2, 0 } };
    render::SRECT out;
    EXPECT_EQ(PQ::boundsPass(v, 3, out, p), 0u);
    // Edges are rounded to the nearest integer, then widened to multiples of four: 10.4 becomes 10
    // and then 8, 21.6 becomes 22 and then 24. Rounding 12.5 up to 13 would have given 16 for
    // ymax.
    EXPECT_EQ(out.xmin, 8);
    EXPECT_EQ(out.xmax, 24);
    EXPECT_EQ(out.ymin, 0);
    EXPECT_EQ(out.ymax, 12);   // nearest(12.5) = 12, even
    // The pass also records the depth range in the projection, taken from z as given, negative
    // values included.
    EXPECT_EQ(p.minDepth, -2.0f);
    EXPECT_EQ(p.maxDepth, 9.0f);
    v[0].x = -20000;
    v[2].y = 16383;
    // Two sides reach the limit, so two bits come back; 16383 is already enough to raise one.
    EXPECT_EQ(PQ::boundsPass(v, 3, out, p), 1u | 8u);

    p.update(10000, 10000, 4, render::MATRIX());
    render::SRECT r;
    // Zero width (xmin equals xmax) returns 0 and must also empty the output rectangle. The null
    // arguments show that vertices, count and map are optional.
    EXPECT_EQ(PQ::bounds(M3::identity(), &p, render::SRECT { 5, 5, 0, 10 }, r, {}, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(PQ::bounds(M3::identity(), nullptr, render::SRECT { 0, 5, 0, 10 }, r, {}, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(r.isEmpty());
    // Edge-on: the projected polygon has no width.
    render::Matrix44 edgeOn;
    M3::axisRotation(edgeOn, 1, static_cast<float>(3.141592653589793 / 2), M3::kSet);
    // Depth 500 keeps the whole rectangle beyond the near plane, so the empty result comes from
    // the missing width and not from clipping.
    M3::makeTranslation(edgeOn, 0, 0, 500, 0);
    EXPECT_EQ(PQ::bounds(edgeOn, &p, render::SRECT { 0, 100, 0, 100 }, r, {}, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(r.isEmpty());
}

TEST(ProjectedQuad, PolygonsWithNonFiniteCoordinatesAreDropped)
{
    render::Projection3D p;
    p.update(10000, 10000, 4, render::MATRIX());
    render::Matrix44 huge;
    M3::makeScale(huge, 3e38f, 3e38f, 1, M3::kSet);
    // At depth 500 the near plane removes nothing, which leaves the overflowed coordinates as the
    // reason for dropping the polygon.
    M3::makeTranslation(huge, 0, 0, 500, 0);
    huge[4] = 3e38f;   // x + y overflows
    const Projected r = projectRect(huge, p, render::SRECT { 0, 100, 0, 100 });
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.bounds, (render::SRECT { 0, 0, 0, 0 }));
}

TEST(ProjectedQuad, CrossingsOfHugeEdgesStayInsideTheGuardBox)
{
    // Found by the fuzzer: an x crossing that rounds a step past the box.
    render::Projection3D p(1.0, render::MATRIX(), 2, render::SRECT { 0, 11000, 0, 8000 });
    p.update(11000, 8000, 2, render::MATRIX());
    // Hexadecimal literals keep the exact bits of each float; rounded decimals might not reproduce
    // the crossing.
    const render::Matrix44 view = { { 0x0p+0f, 0x1p+61f, 0x1.bcc4bcp+61f, 0x1.00008p-109f, 0x1.bcbcp+61f, 0x1.bcbcbcp+91f,
                              -0x1.bcbcbcp-33f, 0x1.78p-135f, 0x1.037p-127f, 0x1p-129f, 0x1.fffffep-118f, 0x0p+0f,
                              0x1p+61f, 0x1.bcbcbcp+61f, 0x0p+0f, 0x1p-127f } };
    const Projected r = projectRect(view, p, render::SRECT { -1010, 31487, -162, 220 });
    // Without this a dropped polygon would pass, as the loop below would check nothing.
    ASSERT_GT(r.count, 0);
    for (int i = 0; i < r.count; ++i) {
        EXPECT_LE(std::fabs(r.vertices[i].x), PQ::kGuard) << i;
        EXPECT_LE(std::fabs(r.vertices[i].y), PQ::kGuard) << i;
    }
}

TEST(ProjectedQuad, MovedToAnotherTargetThePolygonStillMapsToTheSourceCorners)
{
    render::Projection3D p;
    p.update(10000, 10000, 4, render::MATRIX());
    render::Matrix44 model;
    M3::axisRotation(model, 1, static_cast<float>(-50.0 * 3.141592653589793 / 180.0), M3::kSet);
    M3::makeTranslation(model, 120, 80, 0, 0);
    const float expectU[4] = { 0, 99, 99, 0 }, expectV[4] = { 99, 99, 0, 0 };
    struct Target {
        // Used as x' = a x + c y + tx and y' = b x + d y + ty, with tx and ty in projected units
        // rather than pixels.
        double a, b, c, d;
        int32_t tx, ty;
    };
    // A cached surface's origin; twice its scale; turned a quarter and moved.
    const Target targets[] = { { 1, 0, 0, 1, -437, -251 }, { 2, 0, 0, 2, -870, 13 }, { 0, 1.5, -1.5, 0, 2000, -300 } };
    for (const Target& t : targets) {
        render::MATRIX m;
        render::MATRIX::setIdentity(m, true);
        render::MATRIX::set(m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        // Projected afresh for each target, because moveToTarget changes the vertices and the map
        // in place.
        Projected r = projectRect(viewOf(p, model), p, render::SRECT { 0, 100, 0, 100 }, { 100, 100, false });
        ASSERT_EQ(r.count, 4);
        const render::Float4 before = r.vertices[1];
        // Vertices and map must move together: the map has to undo the target matrix to find the
        // same texel. With the second target a vertex at x 400 goes to 2 * 400 - 870 = -70, and
        // looking up -70 must give what 400 gave before.
        ASSERT_TRUE(PQ::moveToTarget(m, p.aaFactor, r.vertices, r.count, r.map));
        EXPECT_NEAR(r.vertices[1].x, t.a * before.x + t.c * before.y + t.tx, 0.01);
        EXPECT_NEAR(r.vertices[1].y, t.b * before.x + t.d * before.y + t.ty, 0.01);
        for (int i = 0; i < 4; ++i) {
            float u, v;
            sourceOf(r.map, r.vertices[i].x / 4.0f, r.vertices[i].y / 4.0f, u, v);
            EXPECT_NEAR(u / 65536.0f, expectU[i], 0.05) << t.a << " " << i;
            EXPECT_NEAR(v / 65536.0f, expectV[i], 0.05) << t.a << " " << i;
        }
    }
    // A target without an inverse is refused and nothing moves.
    Projected r = projectRect(viewOf(p, model), p, render::SRECT { 0, 100, 0, 100 }, { 100, 100, false });
    const Projected kept = r;
    render::MATRIX flat;
    render::MATRIX::setIdentity(flat, true);
    // The determinant is 1 * 4 - 2 * 2 = 0, so no inverse exists for the map.
    render::MATRIX::set(flat, 1, 2, 2, 4, 5, 5);
    EXPECT_FALSE(PQ::moveToTarget(flat, p.aaFactor, r.vertices, r.count, r.map));
    // Compared exactly with the copy: the refusal has to come before anything is written.
    EXPECT_EQ(r.vertices[2].x, kept.vertices[2].x);
    EXPECT_EQ(r.map.m[2], kept.map.m[2]);
}
