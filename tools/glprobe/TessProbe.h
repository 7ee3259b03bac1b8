#pragma once
// glprobe's "tess" subcommand: a path file through the shape tessellator.

#include "render/gpu/tess/TessellatedShape.h"

#include <string>

namespace glprobe {

// Twice the signed area of every triangle of the shape's fill groups, summed
// (absolute per triangle), halved: the area the triangles cover.
double triangleArea(const render::TessellatedShape& shape);

// The regions, the triangles and the total area, as glprobe prints them.
std::string describeTessellation(const render::TessellatedShape& shape);

// The triangles over the path's outline as an SVG picture.
std::string tessellationSvg(const render::TessellatedShape& shape);

} // namespace glprobe
