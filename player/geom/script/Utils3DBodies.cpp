// zolvo.geom.Utils3D: projection of points and a look-at step toward a target.

#include "player/geom/script/Matrix3DNatives.h"
#include "scriptblocks/player/classes/Utils3D.h"

#include "player/geom/script/Geometry3D.h"

#include "vm/builtins/vector/TypedVectorObject.h"

#include <vector>

namespace qorex::scriptblocks::player {

using namespace geom3d;

OxmObject* Utils3DBodies::static_projectVector(script::Env env, ClassClosure*, Matrix3DObject* m, OxmObject* v)
{
    requireParameter(env, m, "matrix");
    float p[3];
    readXYZ(requireParameter(env, v, "vector"), p);
    render::Float4 out;
    M3::transformPoint(m->matrix(), out, p);
    float g = 1.0f / out.w;
    return newVector3D(env, g * out.x, g * out.y, g * out.z, out.w);
}

void Utils3DBodies::static_projectVectors(script::Env env, ClassClosure*, Matrix3DObject* m, OxmObject* verts,
                                   OxmObject* projectedVerts, OxmObject* uvts)
{
    requireParameter(env, m, "matrix");
    DoubleVectorObject* in = doubleVector(requireParameter(env, verts, "vertices"));
    DoubleVectorObject* projected = doubleVector(requireParameter(env, projectedVerts, "projectedVertices"));
    DoubleVectorObject* uvt = doubleVector(requireParameter(env, uvts, "uvts"));
    uint32_t count = in->length() / 3;
    if (projected->length() < 2 * count)
        projected->setLength(2 * count);
    if (uvt->length() < 3 * count)
        uvt->setLength(3 * count);
    if (in->length() < 3 || in->length() > uvt->length())
        return;
    std::vector<render::Float4> points(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = {float(in->getAt(3 * i)), float(in->getAt(3 * i + 1)), float(in->getAt(3 * i + 2)), 1.0f};
    M3::transformVectors4(m->matrix(), points.data(), points.data(), int(count));
    for (uint32_t i = 0; i < count; ++i) {
        const render::Float4& p = points[i];
        projected->setAt(2 * i, double(p.x / p.w));
        projected->setAt(2 * i + 1, double(p.y / p.w));
        uvt->setAt(3 * i + 2, 1.0 / double(p.w));
    }
}

Matrix3DObject* Utils3DBodies::static_pointTowards(script::Env env, ClassClosure*, double percent, Matrix3DObject* mat,
                                            OxmObject* pos, OxmObject* at, OxmObject* up)
{
    requireParameter(env, mat, "fromMat");
    float target[3];
    readXYZ(requireParameter(env, pos, "target"), target);
    Matrix3DObject* result = newMatrix3D(env, mat->matrix());
    const render::Matrix44& from = mat->matrix();
    render::Matrix44 w;
    M3::copy(w, M3::identity());
    for (int i = 12; i < 16; ++i)
        w[i] = from[i];
    float a[3];
    float u[3];
    readLookAtVectors(at, up, a, u);
    const float down[3] = {0.0f, -1.0f, 0.0f};
    render::Matrix44 n;
    M3::copy(n, M3::identity());
    if (!M3::lookAt(w, target, down, 0) || !M3::lookAt(n, a, u, 0))
        return result;
    M3::transpose(n);
    M3::multiply(w, n, w);
    for (int i = 12; i < 16; ++i)
        w[i] = from[i];
    M3::interpolate(result->matrix(), w, clampedPercent(percent));
    return result;
}

} // namespace qorex::scriptblocks::player
