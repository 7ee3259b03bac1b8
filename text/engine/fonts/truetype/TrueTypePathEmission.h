#pragma once
// The last step of a TrueType outline: its contours of on- and off-curve
// points handed to a path sink as moves, lines and quadratics, with the
// implied on-curve midpoints between two off-curve points. 16.16 points.

#include "text/engine/fonts/scaler/PathElement.h"

#include <cstdint>

namespace fontengine {

class OutlineRecorder;

struct TrueTypeContours {
    const int32_t* xs = nullptr;
    const int32_t* ys = nullptr;
    const uint8_t* onCurve = nullptr;  // bit 0
    const int32_t* ends = nullptr;     // last point of each contour
    uint32_t contours = 0;
};

// Each contour starts with a move to its anchor (the first point when on
// curve, else the last when on curve, else their midpoint) and ends back
// at it; a contour of a single point is skipped. The recorder's overload
// records without a virtual call per element.
void emitTrueTypeContours(const TrueTypeContours& outline, PathSink& sink);
void emitTrueTypeContours(const TrueTypeContours& outline, OutlineRecorder& recorder);

} // namespace fontengine
