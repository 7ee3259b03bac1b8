#pragma once
// Writes a painted scene as a PAM file (RGB_ALPHA, 8 bits, colours not
// premultiplied).

#include "tools/rasterscene/ScenePainter.h"

#include <string>

namespace rasterscene {

[[nodiscard]] bool writePam(const PaintResult& image, const std::string& path);

} // namespace rasterscene
