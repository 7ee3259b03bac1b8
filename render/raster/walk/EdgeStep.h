#pragma once
// Stepping an active edge from one sub-row to the next, inline in the walk
// (it runs for every active edge at every sub-row); startActiveEdge
// (EdgeStepping.cpp) positions edges with the same steps.

#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/walk/ActiveEdge.h"

#include <type_traits>

namespace render {

namespace edgestep {

// A curve edge 'height' sub-rows tall is stepped in this many forward
// differences (the walk reads its x at each sub-row from the first step at
// or past that sub-row).
constexpr int32_t kMaxCurveSteps = 512;
constexpr int32_t curveStepCount(int32_t height) { return 2 * height < kMaxCurveSteps ? 2 * height : kMaxCurveSteps; }

// The places of ActiveEdge::step for curves.
enum : int { PX, PY, FX, FY, SX, SY };

// Forward-difference steps while the position lies above row 'y'; true
// when a step was taken. The differences are stepped in locals and stored
// once (the same operations in the same order).
template<int Shift, typename T>
[[gnu::always_inline]] inline bool stepTo(T (&step)[6], int32_t& steps, T limit)
{
    static_assert(std::is_integral_v<T> || Shift == 0, "the float form takes no shift");
    if (!(step[PY] < limit && steps > 0))
        return false;
    T px = step[PX], py = step[PY], fx = step[FX], fy = step[FY];
    const T sx = step[SX], sy = step[SY];
    int32_t left = steps;
    do {
        if constexpr (std::is_integral_v<T>) {
            px += fx >> Shift;
            py += fy >> Shift;
        } else {
            px += fx;
            py += fy;
        }
        fx += sx;
        fy += sy;
        --left;
    } while (py < limit && left > 0);
    step[PX] = px;
    step[PY] = py;
    step[FX] = fx;
    step[FY] = fy;
    steps = left;
    return true;
}

inline bool stepFixedTo(ActiveEdge& a, int32_t y) { return stepTo<8>(a.step.i, a.steps, int32_t(uint32_t(y) << 16)); }

inline bool stepFloatTo(ActiveEdge& a, int32_t y) { return stepTo<0>(a.step.f, a.steps, float(y)); }

inline int32_t fixedX(int32_t position) { return (position + 0x8000) >> 16; }

// Where the chord from (x0, y0) to the position crosses row y (16.16).
inline int32_t fixedCrossing(const ActiveEdge& a, int32_t x0, int32_t y0, int32_t y)
{
    int32_t px = a.step.i[PX];
    int32_t py = a.step.i[PY];
    int32_t offset = fixedMul(int32_t(uint32_t(y) << 16) - py, px - x0);
    return fixedX(px + fixedDiv(offset, py - y0));
}

inline int32_t floatCrossing(const ActiveEdge& a, float x0, float y0, int32_t y)
{
    float px = a.step.f[PX];
    float py = a.step.f[PY];
    return roundToInt(px + (float(y) - py) * (px - x0) / (py - y0));
}

} // namespace edgestep

// Steps 'a' from row y to row y + 1 and sets its x there.
[[gnu::always_inline]] inline void advanceActiveEdge(ActiveEdge& a, int32_t y)
{
    using namespace edgestep;
    switch (a.type) {
    case 1:
        a.step.i[PX] += a.step.i[FX];
        a.x = fixedX(a.step.i[PX]);
        break;
    case 4:
        a.x = roundToInt(a.step.f[0] + a.step.f[2] * float(y + 1 - a.anchorY));
        break;
    case 2:
        stepFixedTo(a, y + 1);
        a.x = fixedX(a.step.i[PX]);
        break;
    case 3: {
        int32_t x0 = a.step.i[PX], y0 = a.step.i[PY];
        a.x = stepFixedTo(a, y + 1) ? fixedCrossing(a, x0, y0, y + 1) : fixedX(a.step.i[PX]);
        break;
    }
    case 5:
        stepFloatTo(a, y + 1);
        a.x = roundToInt(a.step.f[PX]);
        break;
    case 6: {
        float x0 = a.step.f[PX], y0 = a.step.f[PY];
        a.x = stepFloatTo(a, y + 1) ? floatCrossing(a, x0, y0, y + 1) : roundToInt(a.step.f[PX]);
        break;
    }
    default: // 0, a vertical line, keeps its x
        break;
    }
}

} // namespace render
