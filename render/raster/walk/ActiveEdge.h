#pragma once
// An edge crossing the current row, from the context's active-edge pool.
// Stepping types: 0 vertical line; 1 line in 16.16 fixed; 2 curve by fixed
// forward differences; 3 like 2 with x taken where the chord of the row's
// steps crosses the row boundary; 4 line in float; 5 curve by float forward
// differences; 6 like 5 with the crossing. Fixed positions are 16.16 values
// in 32 bits, so types 1 to 3 cover -32768..32767 sub-samples and wrap
// beyond (as specified); the float types have no such limit.

#include <cstdint>

namespace render {

class RColor;
struct REdge;

struct ActiveEdge {
    ActiveEdge* next = nullptr;
    ActiveEdge* previous = nullptr;
    int32_t x = 0;
    int32_t bottom = 0;   // exclusive
    // Position, first and second differences (x then y each). A fixed line
    // keeps its position in i[0] and its slope in i[2]; a float line its
    // start x, start y and slope in f[0..2].
    union {
        int32_t i[6];
        float f[6];
    } step {};
    int32_t steps = 0;
    int32_t anchorX = 0;   // anchor1, for the chord of types 3 and 6
    int32_t anchorY = 0;
    RColor* color1 = nullptr;
    RColor* color2 = nullptr;
    int8_t direction = 1;
    uint8_t rowClass = 0;
    uint8_t rule = 0;       // once active: even-odd, non-zero, or two-colour for any other rule
    uint8_t type = 0;
};

// Positions 'a' at sub-sample row y (y >= the edge's top). 'floatStepping'
// picks types 4-6, 'antialiased' types 2/5 over 3/6.
void startActiveEdge(const REdge& edge, int32_t y, bool floatStepping, bool antialiased, ActiveEdge& a);
// Then advanceActiveEdge (inline, EdgeStep.h) steps it from row y to y + 1
// and sets its x there.

} // namespace render
