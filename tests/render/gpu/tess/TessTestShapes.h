#pragma once
// Paths for the tessellator's tests, as path text (render/gpu/tess/TessPathText.h).

#include "render/gpu/tess/TessPathText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render::testing {

struct TestPath {
    std::string name;
    std::string text;
    double perimeter = 0;   // of the outline, in path units (curves by their flattening)
};

// A fixed-seed corpus inside [0, 4000]^2: stars, self-crossing polygons,
// curved outlines with holes and random polygons.
std::vector<TestPath> tessCorpus();

// The shape of a path text, swept, flattened at 'tolerance' and triangulated;
// a test failure when the text is refused.
std::unique_ptr<TessellatedShape> tessellate(const std::string& text, bool evenOdd, float tolerance = 1);

// The summed area of the regions' trapezoids of every group.
double regionArea(const TessellatedShape& shape);

} // namespace render::testing
