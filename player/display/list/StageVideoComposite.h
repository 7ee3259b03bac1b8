#pragma once
// The stage-video plane a display list draws itself: when the display
// context took no plane at position 0, the part of that plane's current
// frame its placement shows (pan, zoom and crop, through the plane's own
// geometry against the view) is scaled into its destination, over the
// background and under the tree; an unplaced plane shows nothing.
// Where the context took a plane that has a frame, the background is
// cleared instead, for the context draws the plane under the stage.

#include "render/raster/primitives/SRect.h"

namespace render { class LockablePixelStore; }

namespace coreplayer {

class DisplayList;

// Clears under the taken planes, then draws the view's composited plane
// into the locked 32-bit 'store' inside 'bounds' (pixels); nothing without
// a view, a plane or a frame.
void compositeStageVideo(const DisplayList& list, render::LockablePixelStore& store, const render::SRECT& bounds);

} // namespace coreplayer
