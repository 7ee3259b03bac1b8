#pragma once
// The area a tessellated shape's fills cover, once flattened finely and
// triangulated, in twips squared.

#include "render/gpu/tess/TessellatedShape.h"

#include <gtest/gtest.h>

namespace render::gpu::test {

inline double filledArea(TessellatedShape& shape)
{
    EXPECT_TRUE(shape.flatten(1));
    for (const auto& group : shape.fillGroups())
        group->triangulate();
    return shape.triangleArea();
}

} // namespace render::gpu::test
