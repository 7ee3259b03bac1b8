#pragma once
// Gradient colour sources (kind 2): the gradient record, the kind data,
// the 257-entry ramps and the mapping of a pixel to a ramp entry for linear,
// radial and focal gradients with the pad, reflect and repeat spreads, in a
// fixed form and, for anti-alias sizes of 8 and above, a float form that
// interpolates between entries with an 8x8 ordered dither.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class GradientRampCache;
class RColor;
struct RasterSettings;
struct ColorTransform;

// A gradient's colours: stop i at ratio i (0..255, the caller's order) with
// the colour 0xAARRGGBB, not premultiplied.
struct GradientRecord {
    static constexpr int32_t kMaxStops = 16;
    uint8_t count = 0;
    uint8_t ratios[kMaxStops] = {};
    uint32_t colors[kMaxStops] = {};
};

// Kind 2's data block, in this order.
struct GradientData {
    static constexpr int32_t kLinear = 16;
    static constexpr int32_t kRadial = 18;
    static constexpr int32_t kFocal = 19;
    static constexpr uint8_t kInterpolationMask = 0x03;   // 1 linear-light RGB
    static constexpr uint8_t kSpreadMask = 0x0c;
    static constexpr uint8_t kSpreadPad = 0;
    static constexpr uint8_t kSpreadReflect = 4;
    static constexpr uint8_t kSpreadRepeat = 8;
    static constexpr int32_t kRampEntries = 257;

    GradientRampCache* cache = nullptr;   // the owner of 'ramp' (set by the build)
    int32_t type = kLinear;
    MATRIX fillMatrix;
    // Fixed form, stored by the source's owner: maps the target point
    // (x * 256, y * 256) into gradient space, where the gradient square's
    // edges lie at +-2^22.
    MATRIX inverse;
    GradientRecord record;
    const uint32_t* ramp = nullptr;       // 257 premultiplied 0xAARRGGBB
    // Whether 'ramp' may hold an entry of alpha 0 (which a source-over
    // leaves the pixel below as it is); the build reads the ramp it takes.
    bool rampHasClearEntries = true;
    float (*floatRamp)[4] = nullptr;      // 257 x (red, green, blue, alpha), or null
    uint8_t flags = 0;
    int16_t focal = 0;                    // -256..255, the ratio focal / 256

    bool linearLight() const { return (flags & kInterpolationMask) == 1; }
    uint8_t spread() const { return flags & kSpreadMask; }
};

// Fills 'ramp' (257 entries) from 1..16 stops; returns 257.
int32_t buildGradientRamp(const GradientRecord& record, uint32_t* ramp, bool linearLight);
void buildGradientRampFloat(const GradientRecord& record, float (*ramp)[4], bool linearLight);
// From the drawing API's arrays (colours 0xRRGGBB, alphas in percent,
// clamped to 0..100 by the caller): alpha byte = (int)(percent / 100 * 255).
void buildGradientRecord(GradientRecord& record, int32_t count, const uint8_t* ratios, const uint32_t* colors,
    const double* alphas);

// Makes 'source' a gradient. 'linear' false: radial; 'focal' is taken as
// its low 9 bits.
void setupGradient(RColor& source, const ColorTransform* transform, bool linear, uint8_t flags, int32_t focal,
    const MATRIX& fillMatrix, const GradientRecord& record);

// The entry index of the fixed mapping at (x, y) (pixels), spread applied.
int32_t gradientIndexFixed(const GradientData& data, int32_t x, int32_t y);
// The float mapping's pixel at (x, y); the float ramp must exist.
RPixel gradientPixelFloatAt(const GradientData& data, int32_t x, int32_t y);

// The build of kind 2 (part of RColor::buildCache); the ramp comes from
// 'cache' (none: the gradient paints nothing).
void buildGradient(RColor& source, const RasterSettings& settings, GradientRampCache* cache);
void releaseGradient(RColor& source);
// The span procedure of the layered path.
void useLayeredGradientSpan(RColor& source);
// What the source's span procedure does over the one pixel 'below' at x,
// without a run's set-up, when the procedure is a gradient span; false,
// with 'below' untouched, for any other procedure.
bool gradientSpanPixel(RColor& source, int32_t x, RPixel& below);

} // namespace render
