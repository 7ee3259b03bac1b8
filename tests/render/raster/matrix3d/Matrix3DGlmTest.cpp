// Matrix3DMath against glm on a table of matrices: rotations, scales,
// shears, translations and badly conditioned ones.
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

namespace M3 = render::Matrix3DMath;

namespace {

// Both are column-major with the same index order.
glm::mat4 toGlm(const render::Matrix44& m)
{
    return glm::make_mat4(m.m);
}

// Largest difference relative to the largest magnitude of the reference.
double relativeError(const float* ours, const float* ref, int n)
{
    // Every element is judged against the largest reference element, not against itself: beside a
    // translation of 2000.5, a limit of 1e-5 allows about 0.02 in each of the other elements.
    double scale = 0, diff = 0;
    for (int i = 0; i < n; ++i) {
        scale = std::max(scale, std::fabs(static_cast<double>(ref[i])));
        diff = std::max(diff, std::fabs(static_cast<double>(ours[i]) - ref[i]));
    }
    // An all-zero reference gives no scale to divide by, so the absolute difference is returned.
    return scale == 0 ? diff : diff / scale;
}

struct Case {
    std::string name;
    render::Matrix44 m;
};

// Builds the matrices afresh on each call and returns them by value, so a test can call it again
// inside its own loop.
std::vector<Case> table()
{
    std::vector<Case> cases;
    // Each builder starts from the identity. That is what lets the shear entries poke single
    // elements and then append to them.
    auto add = [&cases](std::string name, auto build) {
        render::Matrix44 m = M3::identity();
        build(m);
        cases.push_back({ std::move(name), m });
    };
    add("rotateX", [](render::Matrix44& m) { M3::axisRotation(m, 0, 0.7f, M3::kSet); });
    add("rotateY", [](render::Matrix44& m) { M3::axisRotation(m, 1, -2.1f, M3::kSet); });
    add("rotateZ", [](render::Matrix44& m) { M3::axisRotation(m, 2, 3.0f, M3::kSet); });
    // The axis has unit length: 0.2304 + 0.36 + 0.4096 = 1.
    add("axisAngle", [](render::Matrix44& m) {
        const float axis[3] = { 0.48f, 0.6f, 0.64f };
        M3::axisAngleRotation(m, 1.234, axis, M3::kSet);
    });
    add("scale", [](render::Matrix44& m) { M3::makeScale(m, 2.5f, 0.25f, 7.0f, M3::kSet); });
    // kSet replaces the matrix and 0 appends to it. The scale comes first, so the columns keep the
    // lengths 3, 2 and 0.5 through both rotations; the translation comes last, so it is neither
    // scaled nor turned.
    add("rotateScaleTranslate", [](render::Matrix44& m) {
        M3::makeScale(m, 3, 2, 0.5f, M3::kSet);
        M3::axisRotation(m, 1, 0.9f, 0);
        M3::axisRotation(m, 0, -0.4f, 0);
        M3::makeTranslation(m, 120, -35.5f, 800, 0);
    });
    add("shearXY", [](render::Matrix44& m) {
        // Written into the identity; the steps after it must append with 0, since kSet would wipe
        // out the shear.
        m[4] = 0.75f;   // x += 0.75 y
        M3::axisRotation(m, 2, 0.3f, 0);
        M3::makeTranslation(m, 5, 6, 7, 0);
    });
    add("shearZ", [](render::Matrix44& m) {
        // Elements 8 and 9 are rows 0 and 1 of column 2: x -= 0.5 z and y += 0.25 z.
        m[8] = -0.5f;
        m[9] = 0.25f;
        M3::makeScale(m, 1.5f, 1.5f, 2, 0);
        M3::axisRotation(m, 0, 1.1f, 0);
    });
    add("translation", [](render::Matrix44& m) { M3::makeTranslation(m, -1000, 2000.5f, 0.125f, M3::kSet); });
    add("nearSingularScale", [](render::Matrix44& m) {
        M3::makeScale(m, 1, 1, 1e-3f, M3::kSet);
        M3::axisRotation(m, 1, 0.5f, 0);
    });
    add("nearSingularShear", [](render::Matrix44& m) {
        // Once its part along x is removed, only 0.1 of the y axis is left, so the inverse holds
        // elements near 10.
        m[4] = 0.99f;   // the y axis almost on the x axis
        m[5] = 0.1f;
        M3::makeTranslation(m, 3, 4, 5, 0);
    });
    return cases;
}

} // namespace

TEST(Matrix3DGlm, InverseMatchesOnTheTable)
{
    for (const Case& c : table()) {
        // invert works in place, so it gets a copy and c.m stays available for the reference.
        render::Matrix44 inv = c.m;
        ASSERT_EQ(M3::invert(inv), 1) << c.name;
        const glm::mat4 ref = glm::inverse(toGlm(c.m));
        // Scaled by the condition of the matrix: far from singular it is 1.
        const glm::dmat4 d = glm::dmat4(toGlm(c.m));
        // The condition is estimated in double, so that rounding in a float inverse does not feed
        // into the tolerance.
        const glm::dmat4 di = glm::inverse(d);
        double norm = 0, normInv = 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                norm = std::max(norm, std::fabs(d[i][j]));
                normInv = std::max(normInv, std::fabs(di[i][j]));
            }
        }
        // The product of the largest elements, over 16 and never below 1. A pure rotation gives
        // 1/16, raised to 1; nearSingularScale gives about 1 * 878 / 16 = 55, which widens the
        // limit to about 5.5e-4.
        const double condition = std::max(1.0, norm * normInv / 16.0);
        EXPECT_LT(relativeError(inv.m, glm::value_ptr(ref), 16), 1e-5 * condition) << c.name;
    }
}

TEST(Matrix3DGlm, DecomposeMatchesOnTheTable)
{
    for (const Case& c : table()) {
        render::Float4 t, s;
        render::Matrix44 r;
        ASSERT_EQ(M3::decompose(c.m, t, r, s), 1) << c.name;
        // glm::decompose needs skew and perspective as outputs; they are not compared.
        glm::vec3 scale, translation, skew;
        glm::quat orientation;
        glm::vec4 perspective;
        ASSERT_TRUE(glm::decompose(toGlm(c.m), scale, orientation, translation, skew, perspective)) << c.name;
        const float ourScale[3] = { s.x, s.y, s.z };
        // The scales agree on sheared matrices only if both sides orthogonalise the axes in the
        // same order, x first. In shearXY the y column is 1.25 long, but its scale is 1 once the
        // part along x is taken out.
        EXPECT_LT(relativeError(ourScale, glm::value_ptr(scale), 3), 1e-5) << c.name;
        const float ourT[3] = { t.x, t.y, t.z };
        EXPECT_LT(relativeError(ourT, glm::value_ptr(translation), 3), 1e-5) << c.name;
        // glm's orientation is the conjugate of the rotation's quaternion.
        const glm::mat4 rot = glm::mat4_cast(glm::conjugate(orientation));
        const glm::mat4 rotAlt = glm::mat4_cast(orientation);
        // The smaller error counts, so a match with either the orientation or its conjugate
        // passes.
        const double err = std::min(relativeError(r.m, glm::value_ptr(rot), 16),
                                    relativeError(r.m, glm::value_ptr(rotAlt), 16));
        EXPECT_LT(err, 1e-5) << c.name;

        // Our quaternion of the rotation gives the same rotation back.
        render::Float4 q;
        M3::toQuaternion(q, r, 1);
        // The glm::quat constructor takes w first, while Float4 keeps it last. Matrices are
        // compared rather than components because q and -q are the same rotation.
        const glm::mat4 fromOurs = glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
        EXPECT_LT(relativeError(r.m, glm::value_ptr(fromOurs), 16), 1e-5) << c.name;
        render::Matrix44 back;
        M3::fromQuaternion(back, q, M3::kSet);
        EXPECT_LT(relativeError(back.m, glm::value_ptr(fromOurs), 16), 1e-5) << c.name;
    }
}

TEST(Matrix3DGlm, SlerpMatches)
{
    struct Pair {
        glm::quat a, b;
    };
    // In the second pair the half angles -1.25 and 1.45 are 2.7 apart, so d = cos 2.7, about -0.9,
    // and the shorter arc needs one end negated. The third starts at the identity, w being the
    // first argument.
    const Pair pairs[] = {
        { glm::angleAxis(0.2f, glm::vec3(1, 0, 0)), glm::angleAxis(1.7f, glm::vec3(0, 0.6f, 0.8f)) },
        { glm::angleAxis(-2.5f, glm::vec3(0, 1, 0)), glm::angleAxis(2.9f, glm::vec3(0, 1, 0)) },   // d < 0
        { glm::quat(1, 0, 0, 0), glm::angleAxis(3.0f, glm::vec3(0.48f, 0.64f, 0.6f)) },
    };
    for (const Pair& p : pairs) {
        for (float t : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f }) {
            const glm::quat ref = glm::slerp(p.a, p.b, t);
            render::Float4 out;
            M3::slerp(out, { p.a.x, p.a.y, p.a.z, p.a.w }, { p.b.x, p.b.y, p.b.z, p.b.w }, t);
            const float ours[4] = { out.x, out.y, out.z, out.w };
            const float theirs[4] = { ref.x, ref.y, ref.z, ref.w };
            // Components are compared, so the sign matters too: for d < 0 glm negates the second
            // quaternion and reaches -b at t = 1, and ours has to do the same.
            EXPECT_LT(relativeError(ours, theirs, 4), 1e-5) << t;
        }
    }
}

TEST(Matrix3DGlm, PerspectiveMatches)
{
    for (double fovDeg : { 10.0, 55.0, 90.0, 150.0 }) {
        const double fov = fovDeg * 0.017453292519943295;
        for (float aspect : { 1.0f, 0.75f, 1.6f }) {
            const float a = 1000.0f, b = a / aspect;
            render::Matrix44 m;
            // The field of view spans a, our x axis. At 90 degrees the cotangent of the half angle
            // is 1, so focal is 1000; with aspect 1.6, b is 625 and m[5] is 1.6.
            const float focal = M3::makePerspective(m, a, b, fov, M3::kSet);
            // glm's y scale is the cotangent; its x scale the cotangent over
            // the aspect, which is ours along y.
            const glm::mat4 ref = glm::perspective(static_cast<float>(fov), b / a, 1.0f, 100.0f);
            EXPECT_NEAR(m[0], ref[1][1], 1e-5 * ref[1][1]) << fovDeg;
            EXPECT_NEAR(m[5], ref[0][0], 1e-5 * ref[0][0]) << fovDeg;
            EXPECT_NEAR(focal, ref[1][1] * a, 1e-5 * ref[1][1] * a);
            // Elements 10, 11 and 15 are fixed whatever the angle: w' = z, so the later division
            // is by depth. glm's near and far planes affect only elements that are not compared.
            EXPECT_EQ(m[10], 1.0f);
            EXPECT_EQ(m[11], 1.0f);
            EXPECT_EQ(m[15], 0.0f);
        }
    }
}

TEST(Matrix3DGlm, RotationsAndProductsMatch)
{
    for (const Case& c : table()) {
        for (const Case& d : table()) {
            render::Matrix44 p;
            M3::multiply(p, c.m, d.m);
            // multiply applies its first operand first, while glm's product applies the right-hand
            // one first, hence the swapped order.
            const glm::mat4 ref = toGlm(d.m) * toGlm(c.m);
            EXPECT_LT(relativeError(p.m, glm::value_ptr(ref), 16), 1e-5) << c.name << " " << d.name;
        }
    }
    const float axis[3] = { 0.48f, 0.6f, 0.64f };
    render::Matrix44 r;
    M3::axisAngleRotation(r, 1.234, axis, M3::kSet);
    const glm::mat4 ref = glm::rotate(glm::mat4(1.0f), 1.234f, glm::vec3(axis[0], axis[1], axis[2]));
    EXPECT_LT(relativeError(r.m, glm::value_ptr(ref), 16), 1e-5);
}
