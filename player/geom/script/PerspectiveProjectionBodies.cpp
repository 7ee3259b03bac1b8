// zolvo.geom.PerspectiveProjection: the field of view, focal length and
// centre of the projection of the object's display node, or of its own.

#include "scriptblocks/player/classes/PerspectiveProjection.h"

#include "player/geom/script/Geometry3D.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "player/geom/script/ScriptGeometry.h"
#include "scriptblocks/player/classes/Point.h"

#include "vm/core/oxmcore/OxmCore.h"

#include <cmath>

namespace qorex::scriptblocks::player {

using namespace geom3d;

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

void PerspectiveProjectionBodies::instanceInit(script::Env env, PerspectiveProjectionObject* self)
{
    geom::constructObject(env, self);
    render::MATRIX unit;
    render::MATRIX::setIdentity(unit, false);
    // Fills the embedded projection with the same frame refresh() uses when there is no owner, so
    // the getters have computed values before any node is attached.
    self->embedded().valid = 0;
    self->embedded().update(10000, 10000, 4, unit);
}

double PerspectiveProjectionBodies::get_fieldOfView(script::Env, PerspectiveProjectionObject* self)
{
    // The projection stores the angle in radians, while scripts see degrees.
    return self->projection(false).fieldOfView * 180 / kPi;
}

void PerspectiveProjectionBodies::set_fieldOfView(script::Env env, PerspectiveProjectionObject* self,
                                                  double fieldOfViewAngleInDegrees)
{
    double x = fieldOfViewAngleInDegrees;
    // Written as a negated range test so that NaN is rejected too. Both ends, 0 and 180, are
    // excluded.
    if (!(x > 0 && x < 180))
        throwArgumentError(env, kInvalidFieldOfView);
    // projection(true) selects the node's own projection when it has one and asks for the node to
    // be marked changed. The angle must be stored before refresh(), which recomputes that
    // projection and copies it into the embedded one.
    self->projection(true).fieldOfView = x * kPi / 180;
    self->refresh();
}

double PerspectiveProjectionBodies::get_focalLength(script::Env, PerspectiveProjectionObject* self)
{
    const render::Projection3D& p = self->projection(false);
    // The stored length includes the anti-alias factor, so dividing by it gives the value scripts
    // work with.
    return p.focalLength / p.aaFactor;
}

void PerspectiveProjectionBodies::set_focalLength(script::Env env, PerspectiveProjectionObject* self, double value)
{
    // NaN fails the comparison and is rejected along with zero, negative and infinite values.
    if (!(value > 0) || std::isinf(value))
        throwArgumentError(env, kInvalidFocalLength, env.core()->doubleToString(value));
    const render::Projection3D& p = self->projection(false);
    float c = float(p.halfWidth) / p.aaFactor;
    float f = float(value);
    double d = std::sqrt(double(f) * double(f) + double(c) * double(c));
    // The focal length is not stored directly but converted to the matching field of view. The
    // angle whose tangent is f / c is taken from 90 degrees and doubled: with c and f both 250
    // that is (90 - 45) * 2 = 90 degrees. Dividing both by d only normalises them. set_fieldOfView
    // then marks the owner and refreshes, so this method needs just projection(false).
    set_fieldOfView(env, self, (kPi / 2 - std::atan2(f / d, c / d)) * 2 * 180 / kPi);
}

OxmObject* PerspectiveProjectionBodies::get_projectionCenter(script::Env env, PerspectiveProjectionObject* self)
{
    const render::Projection3D& p = self->projection(false);
    return geom::newPoint(env, p.centerX, p.centerY);
}

void PerspectiveProjectionBodies::set_projectionCenter(script::Env env, PerspectiveProjectionObject* self,
                                                       OxmObject* p)
{
    render::Projection3D& projection = self->projection(true);
    requireParameter(env, p, "point");
    projection.centerX = float(PointSlots::get_x(p));
    projection.centerY = float(PointSlots::get_y(p));
    // The centre is held twice, plain for the getter and multiplied by the anti-alias factor, and
    // both forms must change together. A centerX of 250 with a factor of 4 gives a scaledCenterX
    // of 1000.
    projection.scaledCenterX = projection.centerX * projection.aaFactor;
    projection.scaledCenterY = projection.centerY * projection.aaFactor;
    self->refresh();
}

Matrix3DObject* PerspectiveProjectionBodies::toMatrix3D(script::Env env, PerspectiveProjectionObject* self)
{
    const render::Projection3D& p = self->projection(false);
    // Cancels the anti-alias factor in x and y and leaves z alone; a factor of 4 gives k = 0.25.
    // The product goes into a local matrix, so changing the returned object does not alter the
    // projection.
    float k = 1.0f / p.aaFactor;
    render::Matrix44 scale;
    M3::makeScale(scale, k, k, 1.0f, M3::kSet);
    render::Matrix44 result;
    M3::multiply(result, p.scriptMatrix, scale);
    return newMatrix3D(env, result);
}

} // namespace qorex::scriptblocks::player
