#pragma once
// The oversampled render mode's steps after a hinted glyph is loaded: the
// wide axis fitted back to the original outline, and the complexity
// measure that asks for an enlarged rendering of a busy glyph.

#include "text/engine/fonts/truetype/TrueTypeScalerKey.h"

namespace fontengine {

// Fits the hinted coordinates of the zone's outline points (phantom points
// excluded) back along the wide axis (x when the x factor is not 1, else
// y): the least-squares scale and offset from the hinted to the original
// coordinates, the scale bounded by how far the hinting spread the glyph
// and the offset to a pixel, so the hinting keeps its overall placement
// but not its per-point distortions along that axis.
void refitWideAxis(HintZone& zone, const GlyphRequest& request);

// How busy the hinted outline is (along y when the x factor is 1, else
// along x): the travel between consecutive points of every contour,
// closing segments included, per pixel per em, added into the result's low
// byte (at most 255). True when that asks for an enlarged rendering: the
// request's threshold is below the measure's share of the size squared.
bool tooComplex(const HintZone& zone, const HintGlobals& globals, GlyphRequest& request);

} // namespace fontengine
