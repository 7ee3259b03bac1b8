#pragma once
// The seam between the render pass and the painter. The pass
// (DisplayList::render) owns the dirty region, the display context, the
// lock and the store; for each dirty rectangle it attaches the painter to
// the locked store, runs the change calculation and the render walk of the
// tree, which draw into the painter as their raster, and has it paint.
// Without a painter a render fills the dirty rectangles with the background
// and draws the focus rectangle.

#include "player/display/renderpass/RenderRaster.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class LockablePixelStore; }

namespace coreplayer {

class DisplayList;

class DisplayPainter : public RenderRaster {
public:
    // 'bounds' (pixels) is the painted area; 'rects' (at most 3 used) the
    // dirty rectangles inside it; 'antialias' the list's factor, the one
    // its stage matrix maps twips to sub-samples with.
    virtual void attach(render::LockablePixelStore& store, const render::SRECT& bounds, const render::SRECT* rects, int32_t count, int32_t antialias) = 0;
    virtual void detach() = 0;
};

// A script display object whose image depends on the device scale: it
// re-renders its node's cache-as-bitmap image when the scale changes.
class ScaleDependentObject {
public:
    virtual ~ScaleDependentObject() = default;
    // False once collected (a weak reference that has died).
    virtual bool alive() const = 0;
    virtual void refreshForScale(DisplayPainter* painter, const render::MATRIX& matrix) = 0;
    // Set while the object is in the pending list.
    bool scaleDependentPending = false;
};

} // namespace coreplayer
