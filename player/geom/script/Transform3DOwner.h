#pragma once
// The display node a script Matrix3D or PerspectiveProjection belongs to, as
// those objects see it. The node's 3D matrix is in twips (translation m12..m14
// times 20 of the script's pixels).

#include "render/raster/primitives/Matrix.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cstdint>

namespace KKgc {
class GCTraceableObject;
}

namespace render { struct Projection3D; }

namespace coreplayer {


class Transform3DOwner {
public:
    virtual ~Transform3DOwner() = default;

    // The node's 3D matrix record; null when it has none.
    virtual render::Matrix44* matrix3DRecord() = 0;
    // After the record was written: the node is modified (flag 1) and its 3D
    // change marks are set.
    virtual void matrix3DChanged() = 0;
    // The node's own projection, or null; 'markChanged' modifies the node
    // with flag 1 first.
    virtual render::Projection3D* ownProjection(bool markChanged) = 0;
    // What a projection is refreshed from: the stage rectangle of the node's
    // player (twips), the anti-alias factor of its surface and its
    // pixel-to-stage matrix. False when the node has no player.
    virtual bool projectionFrame(int32_t& width, int32_t& height, int32_t& antialias, render::MATRIX& pixelToStage) = 0;
    // The collected object that keeps the owner alive; null for none.
    virtual KKgc::GCTraceableObject* traced() = 0;
};

} // namespace coreplayer
