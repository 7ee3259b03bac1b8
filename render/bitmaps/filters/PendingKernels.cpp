// The pixel kernels of the convolution, colour matrix, displacement map and
// shader kinds come with their own change; until then they draw nothing.

#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/ShaderEffect.h"

namespace coreplayer {

// Answers the drawing calls of four filter kinds with constants. No argument is read, so no store
// is locked, no temporary surface is requested and the destination keeps its pixels. The false
// tells the caller that nothing was done.
bool ConvolutionEffect::applyToStores(FilterHost&, LockablePixelStore*, const SRECT&, LockablePixelStore*,
                                      const SRECT&, const SRECT&, const FilterScale&) { return false; }
// When called through renderFilterBands, this false makes the whole banded call answer false.
bool ConvolutionEffect::renderPixels(FilterHost&, const FilterBand&) { return false; }
bool ColorMatrixEffect::applyToStores(FilterHost&, LockablePixelStore*, const SRECT&, LockablePixelStore*,
                                      const SRECT&, const SRECT&, const FilterScale&) { return false; }
bool ColorMatrixEffect::renderPixels(FilterHost&, const FilterBand&) { return false; }
// The output covers just the input rectangle: { 0, 10, 0, 10 } comes back unchanged, whatever the
// scale or units per pixel.
void DisplacementMapEffect::computeBounds(const SRECT&, const SRECT& inRect, SRECT& outRect, int32_t,
                                          const FilterScale&) { outRect = inRect; }
bool DisplacementMapEffect::applyToStores(FilterHost&, LockablePixelStore*, const SRECT&, LockablePixelStore*,
                                          const SRECT&, const SRECT&, const FilterScale&) { return false; }
bool DisplacementMapEffect::renderPixels(FilterHost&, const FilterBand&) { return false; }
// Changes nothing, so the state held before the call still stands after it.
void DisplacementMapEffect::measureMap() { }
bool ShaderEffect::applyToStores(FilterHost&, LockablePixelStore*, const SRECT&, LockablePixelStore*, const SRECT&,
                                 const SRECT&, const FilterScale&) { return false; }
bool ShaderEffect::renderPixels(FilterHost&, const FilterBand&) { return false; }

} // namespace coreplayer
