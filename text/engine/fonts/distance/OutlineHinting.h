#pragma once
// Outline hinting of alignment mode 3: moves an outline's points, already
// in render space (pixels), so that its stems' edges fall on pixel
// boundaries (half-integer positions, between two sample columns or rows).
//
// Filled outlines: horizontal and vertical segments become edges, edges
// facing each other across ink become stems, stems snap to the grid with
// their widths rounded (thin ones thickened toward a pixel as the size
// grows), and every other point follows by interpolation. Stroked outlines
// treat each straight centre line as a stem of the stroke's width. Point
// order, count and contour structure never change.

#include "text/engine/fonts/distance/DistanceFieldTypes.h"

#include <cstdint>

namespace fontengine {
struct FontEngineContext;
}

namespace fontengine::distance {

struct HintingFrame {
    OutlineKind kind = OutlineKind::Filled;
    double renderScale = 0;  // S: pixels per normalized unit
    double strokeWidth = 0;  // for strokes, in pixels
};

// Hints the elements in place. An outline with a non-finite point, or a
// render scale that is not a finite positive number, is left as it is.
// False only when memory fails (the elements are then unchanged).
bool hintOutline(FontEngineContext* memory, OutlineElement* elements, uint32_t count, const HintingFrame& frame);

} // namespace fontengine::distance
