/*
 * Maps points between a projected node's plane and the target with one combined matrix.
 * projectionOf builds it for both directions: unprojectToNode solves it backwards for the plane z
 * = 0, and projectFromNode applies it forwards. projectedHitPoint rests on the unprojection and
 * rounds its result to whole hit-test units. Callers deal in pixels, the matrices in twips, 20 to
 * the pixel.
 */
#include "player/display/list/NodeProjection.h"

#include "player/display/list/SObject.h"
#include "player/display/surface/Surface3D.h"
#include "render/raster/projection3d/Projection3D.h"

#include <cmath>

namespace coreplayer {

namespace M3 = render::Matrix3DMath;

namespace {

// Local twips to target sub-samples (the projection after the eye matrix),
// the eye matrix itself and the near plane's depth.
struct ProjectionMatrices {
    render::Matrix44 eye;
    render::Matrix44 full;
    float nearDepth = 0;
};

bool projectionOf(const SObject& node, ProjectionMatrices& out)
{
    const render::Projection3D* p = node.getPerspectiveProjection();
    if (!p || !node.eyeMatrix(*p, out.eye))
        return false;
    M3::multiply(out.full, out.eye, p->projection);
    // Both directions compare eye depths with this value, so it must be in the units depthOf
    // gives.
    out.nearDepth = p->focalLength / 20.0f;
    return true;
}

// The eye depth of local twips (u, v, 0).
double depthOf(const render::Matrix44& eye, double u, double v) { return eye[2] * u + eye[6] * v + eye[14]; }

} // namespace

bool unprojectToNode(const SObject& node, float x, float y, render::Float4& out)
{
    ProjectionMatrices p;
    if (!projectionOf(node, p))
        return false;
    // x = (T0 u + T4 v + T12) / w and y likewise, w = T3 u + T7 v + T15:
    // two linear equations in the local twips (u, v).
    const render::Matrix44& t = p.full;
    const double X = x, Y = y;
    const double a = t[0] - X * t[3], b = t[4] - X * t[7], e = X * t[15] - t[12];
    const double c = t[1] - Y * t[3], d = t[5] - Y * t[7], f = Y * t[15] - t[13];
    // Cramer's rule for a*u + b*v = e and c*u + d*v = f. A zero determinant means no single point
    // of the plane answers.
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double u = (e * d - b * f) / det, v = (a * f - e * c) / det;
    // The negated >= also refuses a NaN depth, which a plain < would let pass.
    if (!std::isfinite(u) || !std::isfinite(v) || !(depthOf(p.eye, u, v) >= p.nearDepth))
        return false;
    out = {float(u / 20.0), float(v / 20.0), 0.0f, 1.0f};
    return true;
}

bool projectFromNode(const SObject& node, float x, float y, float out[2], float z)
{
    ProjectionMatrices p;
    if (!projectionOf(node, p))
        return false;
    const float local[3] = {x * 20.0f, y * 20.0f, z * 20.0f};
    // The p.eye[10] term adds z's share, so a point off the plane is tested at its own depth.
    if (!(depthOf(p.eye, local[0], local[1]) + double(p.eye[10]) * local[2] >= p.nearDepth))
        return false;
    render::Float4 projected;
    M3::projectPoint(p.full, projected, local);
    out[0] = projected.x;
    out[1] = projected.y;
    return std::isfinite(out[0]) && std::isfinite(out[1]);
}

bool projectedHitPoint(const SObject& node, const Surface3D& surface, int32_t aa, render::MATRIX& m, render::SPOINT& out, const render::SPOINT& target)
{
    const render::SRECT& drawn = surface.projectedBounds;
    // Empty bounds skip this test instead of refusing every point; points on the edge count as
    // inside.
    if (!drawn.isEmpty() && (target.x < drawn.xmin || target.x > drawn.xmax || target.y < drawn.ymin || target.y > drawn.ymax))
        return false;
    render::Float4 local;
    if (!unprojectToNode(node, float(target.x), float(target.y), local))
        return false;
    const double px = std::nearbyint(double(local.x) * aa), py = std::nearbyint(double(local.y) * aa);
    // The limit keeps the casts to int32_t in range, and NaN fails it too.
    if (!(std::fabs(px) < 1e9 && std::fabs(py) < 1e9))
        return false;
    // With aa 4 the scale is 0.2, so 100 twips (5 pixels) give 20, the same as 5 * aa above.
    render::MATRIX::setScaleFloat(float(aa) / 20.0f, float(aa) / 20.0f, m);
    out = {int32_t(px), int32_t(py)};
    return true;
}

} // namespace coreplayer
