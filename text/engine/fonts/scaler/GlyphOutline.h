#pragma once
// The result of an outline request: a stream of 32-bit words, each record a
// kind word (1 move, 2 line, 3 quadratic, 4 cubic) followed by its 16.16
// points (target; control and end; two controls and end). The caller owns
// the buffer and reuses it; the scaler grows it through the output
// allocator when a glyph does not fit.

#include <cstdint>

namespace fontengine {

struct GlyphOutline {
    int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;  // all on-curve and control points; 0 when none
    int32_t penX = 0, penY = 0;
    uint32_t moveCount = 0, lineCount = 0, quadCount = 0, cubicCount = 0;
    uint32_t wordCount = 0;
    uint32_t capacity = 0;  // bytes
    uint32_t* words = nullptr;
};

} // namespace fontengine
