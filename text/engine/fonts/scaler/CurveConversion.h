#pragma once
// Curve conversions shared by the outline recorder and the scan converter:
// raising quadratics to cubics, splitting cubics into quadratics, and
// flattening cubics to lines. Integer arithmetic only.

#include "text/engine/fonts/scaler/PathElement.h"

namespace fontengine {

// C1 = Q + (S - Q) / 3, C2 = Q + (E - Q) / 3 (16.16 division by 3.0,
// rounded); the end stays E. 'quadratic' is a quadratic element; the result
// is the cubic element over the same start.
PathElement raiseToCubic(const PathElement& quadratic);

// Hands the cubic to 'sink' as 1 to 15 quadratics (by the size of its third
// differences); the last ends exactly at the cubic's end.
void splitIntoQuadratics(const PathElement& cubic, PathSink& sink);

// Hands the cubic to 'sink' as lines whose last ends exactly at its end.
// False when the subdivision went deeper than 10 levels (nothing more is
// emitted); the caller reports kind 15.
bool flattenCubic(const PathElement& cubic, PathSink& sink);

} // namespace fontengine
