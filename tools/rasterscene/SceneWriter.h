#pragma once
// The JSON text of a scene, in the form readScene reads (SceneReader.cpp):
// writing a scene and reading the text back gives the same scene, with
// coordinates to 1/10000 of a pixel. Bitmap paints, which the text form
// cannot hold, are written as transparent.

#include "tools/rasterscene/Scene.h"

#include <string>

namespace rasterscene {

std::string writeScene(const Scene& scene);

} // namespace rasterscene
