// Positioning and stepping of active edges, fixed and float.

#include "render/raster/walk/EdgeStep.h"

#include "render/raster/context/REdge.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>

namespace render {

namespace {

using namespace edgestep;

int32_t curveStepCount(const REdge& e) { return edgestep::curveStepCount(e.anchor2.y - e.anchor1.y); }

// Steps the curve at equal parameter steps of 1/n: the first difference starts from 2/n times
// control minus anchor1 and grows by a constant second difference. FX to SY carry eight more
// fraction bits than the 16.16 position, which stepFixedTo shifts off as it adds.
void startFixedCurve(const REdge& e, ActiveEdge& a)
{
    const RasterTables& t = rasterInitTables();
    int32_t n = curveStepCount(e);
    int32_t r = int32_t(t.fixedReciprocal[n]);
    // Twice the square of the step, rounded, with its lowest bit cleared. For r = 2^22, a quarter
    // in 24 fraction bits, it gives 2^21, an eighth. The product needs 64 bits.
    int32_t second = int32_t(((int64_t(r) * r + 0x800000) >> 23) & ~int64_t(1));
    a.step.i[PX] = int32_t(uint32_t(e.anchor1.x) << 16);
    a.step.i[PY] = int32_t(uint32_t(e.anchor1.y) << 16);
    a.step.i[FX] = r * 2 * (e.control.x - e.anchor1.x);
    a.step.i[FY] = r * 2 * (e.control.y - e.anchor1.y);
    a.step.i[SX] = second * (e.anchor1.x + e.anchor2.x - 2 * e.control.x);
    a.step.i[SY] = second * (e.anchor1.y + e.anchor2.y - 2 * e.control.y);
    a.steps = n;
}

void startFloatCurve(const REdge& e, ActiveEdge& a)
{
    const RasterTables& t = rasterInitTables();
    int32_t n = curveStepCount(e);
    float g = t.floatReciprocal[n];
    a.step.f[PX] = float(e.anchor1.x);
    a.step.f[PY] = float(e.anchor1.y);
    a.step.f[FX] = g * 2.0f * float(e.control.x - e.anchor1.x);
    a.step.f[FY] = g * 2.0f * float(e.control.y - e.anchor1.y);
    a.step.f[SX] = g * g * 2.0f * float(e.anchor1.x + e.anchor2.x - 2 * e.control.x);
    a.step.f[SY] = g * g * 2.0f * float(e.anchor1.y + e.anchor2.y - 2 * e.control.y);
    a.steps = n;
}

} // namespace

// Row y may lie below the edge's top: a line is evaluated there directly, while a curve is stepped
// down from anchor1. The type set here selects the case advanceActiveEdge runs, so it must match
// the form stored in a.step.
void startActiveEdge(const REdge& e, int32_t y, bool floatStepping, bool antialiased, ActiveEdge& a)
{
    a.bottom = e.anchor2.y;
    a.rule = e.rule;
    a.direction = e.direction;
    a.anchorX = e.anchor1.x;
    a.anchorY = e.anchor1.y;
    int32_t dy = e.anchor2.y - e.anchor1.y;
    if (e.isLine) {
        if (!floatStepping) {
            // The slope is in 16.16: 10 columns over 4 rows give 163840, or 2.5, so two rows down
            // x has moved by 5.
            int32_t slope = dy ? int32_t(uint32_t(e.anchor2.x - e.anchor1.x) << 16) / dy : 0;
            int32_t position = int32_t(uint32_t(e.anchor1.x) << 16) + (y - e.anchor1.y) * slope;
            a.step.i[PX] = position;
            a.step.i[FX] = slope;
            a.x = fixedX(position);
            a.type = slope ? 1 : 0;
        } else {
            float slope = dy ? float(e.anchor2.x - e.anchor1.x) / float(dy) : 0.0f;
            a.step.f[0] = float(e.anchor1.x);
            a.step.f[1] = float(e.anchor1.y);
            // Type 4 recomputes x from the anchor at each row, so rounding does not build up as it
            // can when type 1 adds its slope repeatedly.
            a.step.f[2] = slope;
            a.x = roundToInt(a.step.f[0] + slope * float(y - e.anchor1.y));
            a.type = slope != 0.0f ? 4 : 0;
        }
        if (a.type == 0)
            a.x = e.anchor1.x;
        return;
    }
    if (!floatStepping) {
        startFixedCurve(e, a);
        bool stepped = stepFixedTo(a, y);
        a.type = antialiased ? 2 : 3;
        // Without a step the position is still anchor1 and there is no chord to cross, so x is
        // read from the position itself.
        a.x = a.type == 3 && stepped
            ? fixedCrossing(a, int32_t(uint32_t(e.anchor1.x) << 16), int32_t(uint32_t(e.anchor1.y) << 16), y)
            : fixedX(a.step.i[PX]);
    } else {
        startFloatCurve(e, a);
        bool stepped = stepFloatTo(a, y);
        a.type = antialiased ? 5 : 6;
        a.x = a.type == 6 && stepped ? floatCrossing(a, float(e.anchor1.x), float(e.anchor1.y), y)
                                     : roundToInt(a.step.f[PX]);
    }
}

} // namespace render
