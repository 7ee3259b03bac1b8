#pragma once
// The seams between the render pass and the code that walks and paints the
// node tree. The pass (DisplayList::render) owns the dirty region, the
// display context, the lock and the store; these do the drawing:
// - DisplayPainter: the software painter attached to the locked screen
//   store for one dirty rectangle (the raster context's role);
// - DisplayTreeWalker: the update walk that invalidates what changed and the
//   render walk that hands each node's edges to the painter.
// With neither, a render fills the dirty rectangles with the background and
// draws the focus rectangle.

#include "render/raster/geometry/Matrix.h"
#include "render/raster/geometry/SRect.h"

#include <cstdint>

namespace coreplayer {

class DisplayList;
class LockablePixelStore;

class DisplayPainter {
public:
    virtual ~DisplayPainter() = default;
    // 'bounds' (pixels) is the painted area; 'rects' (at most 3 used) the
    // dirty rectangles inside it.
    virtual void attach(LockablePixelStore& store, const SRECT& bounds, const SRECT* rects, int32_t count) = 0;
    // Paints what was queued since attach into the store.
    virtual void paint() = 0;
    virtual void detach() = 0;
};

class DisplayTreeWalker {
public:
    virtual ~DisplayTreeWalker() = default;
    // Brings the tree up to date under the stage transform, invalidating
    // the changed areas on the list's surface.
    virtual void updateTree(DisplayList& list, const MATRIX& stageMatrix) = 0;
    // Adds the edges of the nodes touching 'painted' to the painter.
    virtual void renderTree(DisplayList& list, DisplayPainter* painter, const SRECT& painted) = 0;
};

// A script display object whose image depends on the device scale: it
// re-renders its node's cache-as-bitmap image when the scale changes.
class ScaleDependentObject {
public:
    virtual ~ScaleDependentObject() = default;
    // False once collected (a weak reference that has died).
    virtual bool alive() const = 0;
    virtual void refreshForScale(DisplayPainter* painter, const MATRIX& matrix) = 0;
    // Set while the object is in the pending list.
    bool scaleDependentPending = false;
};

} // namespace coreplayer
