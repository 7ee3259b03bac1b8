#pragma once
// Stem darkening and synthetic bold of a finished TrueType outline: each
// segment of each contour (between on-curve points and implied midpoints,
// as the outline is emitted) shifts its points by an offset chosen by its
// direction, with the corner rules that keep neighbouring segments joined.
// Every segment's signed area goes to the accumulator, so the caller can
// tell a clockwise font and run again with the amounts negated.

#include "text/engine/fonts/math/FixedMath.h"

#include <cstdint>

namespace fontengine {

// The outline being emboldened, 16.16 points moved in place.
struct TrueTypeZoneView {
    int32_t* xs = nullptr;
    int32_t* ys = nullptr;
    const uint8_t* onCurve = nullptr;
    const int32_t* ends = nullptr;
    uint32_t contours = 0;
};

struct EmboldenAmounts {
    int32_t x = 0;  // kept negated by the scaler set-up
    int32_t y = 0;
};

// One segment's offsets: the x amount on steep and diagonal segments (its
// sign by the vertical direction), twice a positive y amount on rightward
// ones. 'steep' when the segment is more than eight times taller than wide.
struct SegmentOffsets {
    int32_t x = 0, y = 0;
    bool steep = false;
};
SegmentOffsets segmentOffsets(const EmboldenAmounts& amounts, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              PathBox& area);

// Emboldens every contour; nothing happens (and no area is added) when the
// x amount is 0.
void emboldenTrueTypeOutline(TrueTypeZoneView& zone, const EmboldenAmounts& amounts, PathBox& area);

} // namespace fontengine
