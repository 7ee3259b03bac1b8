#pragma once
// A script Rectangle as the player's integer rectangle, for the natives that
// take a Rectangle argument. Each edge must lie in the int range (NaN does
// not): ArgumentError 1508 otherwise.

#include "render/raster/primitives/SRect.h"

#include <optional>

namespace qorex {
class OxmObject;
class Toplevel;
}

namespace coreplayer {

// The edges rounded half to even; a negative or NaN size counts as 0.
// Nothing when an edge is NaN or outside the int range.
std::optional<render::SRECT> rectangleEdgesToSRECT(double x, double y, double width, double height);

// The Rectangle's edges; ArgumentError 1508 naming "RectangleObject" when
// they do not convert.
render::SRECT rectangleToSRECT(qorex::Toplevel* toplevel, qorex::OxmObject* rectangle);

} // namespace coreplayer
