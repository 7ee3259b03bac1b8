#pragma once
// glprobe's "tess" subcommand: a path file through the shape tessellator.

#include "render/gpu/tess/TessellatedShape.h"

#include <string>

namespace glprobe {

// The regions, the triangles and the total area, as glprobe prints them.
std::string describeTessellation(const render::TessellatedShape& shape);

// The triangles over the path's outline as an SVG picture.
std::string tessellationSvg(const render::TessellatedShape& shape);

} // namespace glprobe
