#pragma once
// Solid colour sources of a node's draw (text runs, drawing-list fills).

#include <cstdint>

namespace coreplayer {

class RColor;
struct ColorTransform;
struct NodeEdges;

// A solid source of 'argb' (0xAARRGGBB, not premultiplied) at the head of
// the node's colour list with the next layer number: through the colour
// transform when given, premultiplied by (alpha + 1) / 256 and see-through
// at alpha 254 and below, opaque at 255; its span cache built when the
// node's raster context has a target.
RColor* newSolidColor(NodeEdges& node, uint32_t argb, const ColorTransform* transform);

} // namespace coreplayer
