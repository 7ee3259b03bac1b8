#pragma once
// Solid colour sources of a node's draw (text runs, drawing-list fills).

#include <cstdint>

namespace render { class RColor; struct ColorTransform; }

namespace coreplayer {

struct NodeEdges;

// A solid source of 'argb' (0xAARRGGBB, not premultiplied) at the head of
// the node's colour list with the next layer number: through the colour
// transform when given, premultiplied by (alpha + 1) / 256 and see-through
// at alpha 254 and below, opaque at 255; its span cache built when the
// node's raster context has a target.
render::RColor* newSolidColor(NodeEdges& node, uint32_t argb, const render::ColorTransform* transform);

} // namespace coreplayer
