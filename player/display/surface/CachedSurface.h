#pragma once
// What the change calculation and the render walk ask of a node's own
// cached surface (bitmap caching, filters, 3D). A RenderSurface that is
// such a surface answers itself from RenderSurface::cached(); a plain
// surface answers null and the walks treat the node as drawn directly.

#include "player/display/renderpass/Units.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace coreplayer {

class RenderRaster;
class RenderSurface;
class SObject;
struct TransformState;

class CachedSurface {
public:
    virtual ~CachedSurface() = default;

    // ---- 3D state
    // Drawn through a 3D transform now, and before the last change.
    virtual bool uses3D() const = 0;
    virtual bool used3DBefore() const = 0;
    // A 3D layer: the node's children draw into it.
    virtual bool is3DLayer() const = 0;
    // The surface draws the node's children itself (3D data, not a layer)
    // and has content to show: the render walk leaves them alone.
    virtual bool drawsChildren() const = 0;
    // A 3D layer drawn in two phases; which one is running.
    virtual bool hasPhases() const = 0;
    virtual bool flatPhase() const = 0;
    virtual bool cachesAsBitmap() const = 0;
    virtual bool has3DData() const = 0;
    // The colour transform the node's children take.
    virtual render::ColorTransform childColorTransform() const = 0;
    // A 3D layer's origin in the surface it is drawn into (sub-samples).
    virtual render::SPOINT layerOrigin() const = 0;

    // ---- Change calculation
    // Whether the node's content changed under 'm'; 'visible' as it is now.
    virtual bool calcChanges(SObject* node, const render::MATRIX& m, bool visible) = 0;
    virtual bool pending() const = 0;
    virtual void clearPending() = 0;
    virtual void emptyPendingArea() = 0;
    virtual void releaseStores() = 0;
    // Brings the pending region up to date for 'target', the surface the
    // node is drawn into.
    virtual void updateRegion(RenderSurface* target) = 0;
    // A clip area for the subtree (sub-samples); none when empty.
    virtual SubsampleRect projectionClip() const = 0;

    // ---- Render walk
    // Draws the node from the surface; false when it could not.
    virtual bool updateCached(SObject* node, const TransformState& state, RenderRaster& raster) = 0;
    // Brings a 3D layer up to date after the pre-pass drew into it.
    virtual void update() = 0;
    // The state the pre-pass draws the node's subtree with.
    virtual TransformState prePassState() const = 0;
};

} // namespace coreplayer
