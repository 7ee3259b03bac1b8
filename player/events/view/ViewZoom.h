#pragma once
// The zoom of a display list in its view: a rectangle of the movie (twips)
// laid out in place of the whole movie, then the window's resize with a
// refresh request. Nothing happens while the player is closing.

#include "render/raster/primitives/SPoint.h"

#include <cstdint>

namespace coreplayer {

class DisplayList;

// A rectangle of at least the view's size in pixels, taken as twips (at
// most one twip of the movie per view pixel), centred on 'centre' (twips),
// kept inside the movie; one that covers the whole movie resets the zoom.
void zoomTo(DisplayList& list, int32_t width, int32_t height, const render::SPOINT& centre);
// The visible part of the movie scaled by 'factor' (16.16), centred on
// 'point' (view pixels) or, without one, on the visible part's centre.
void zoomBy(DisplayList& list, int32_t factor, const render::SPOINT* point);
// No zoom; "noScale" becomes "showAll".
void resetZoom(DisplayList& list);
// One movie twip per view pixel: with the zoom-to-view layout flag the
// zoom is the view's size in twips, else the scale mode becomes "noScale".
void zoomFull(DisplayList& list);

} // namespace coreplayer
