#pragma once
// The shadow family: drop shadow, glow, bevel, gradient glow and gradient
// bevel share one parameter block and one renderer (ShadowEffectBase). The
// kinds differ in their defaults, argument lists and kind answers.

#include "render/bitmaps/filters/FilterEffect.h"
#include "render/raster/color/Gradient.h"

namespace render {

class FilterArguments;

struct ShadowParams {
    uint32_t color = 0xff000000;         // 0xAARRGGBB straight: shadow, glow or bevel highlight colour
    uint32_t secondColor = 0xff000000;   // the bevel's shadow colour
    double blurX = 4;
    double blurY = 4;
    int32_t quality = 1;
    int32_t strength = 256;              // 8.8 fixed
    double angle = 0.785398163;          // radians
    double distance = 4;                 // pixels
    uint8_t inner = 0;
    uint8_t knockout = 0;
    uint8_t drawObject = 1;              // the script's hideObject, negated
    uint8_t isBevel = 0;
    uint8_t fullType = 0;                // drawn on both sides ("full")
    bool operator==(const ShadowParams&) const = default;
};

class ShadowEffectBase : public FilterEffect {
public:
    // applyToStores refuses a destination of a format other than 2; in
    // renderPixels, band.auxRect is the source rectangle that holds the
    // object's own pixels for destinationRect.
    QX_FILTER_EFFECT_OPERATIONS
    bool equals(const FilterEffect& other) const override;

    ShadowParams& params() { return m_params; }
    const ShadowParams& params() const { return m_params; }

protected:
    explicit ShadowEffectBase(const ShadowParams& params) : m_params(params) { }
    // The colour of mask value s (-255..255 for bevels).
    virtual uint32_t colourOf(int32_t s, uint32_t pc1, uint32_t pc2) const;
    // Whether the mask is the inverted alpha (inner drop shadows and glows).
    bool invertsMask() const;
    ShadowParams m_params;
};

class DropShadowEffect final : public ShadowEffectBase {
public:
    DropShadowEffect();
    // distance, angle, color, alpha, blurX, blurY, strength, quality, inner,
    // knockout, hideObject.
    explicit DropShadowEffect(const FilterArguments& args);
    int32_t legacyKind() const override { return 28; }
    FilterId filterId() const override { return FilterId::DropShadow; }
    const char* className() const override { return "zolvo.filters.DropShadowFilter"; }
    std::unique_ptr<FilterEffect> clone() const override;
};

class GlowEffect final : public ShadowEffectBase {
public:
    GlowEffect();
    // color, alpha, blurX, blurY, strength, quality, inner, knockout.
    explicit GlowEffect(const FilterArguments& args);
    int32_t legacyKind() const override { return 30; }
    FilterId filterId() const override { return FilterId::Glow; }
    const char* className() const override { return "zolvo.filters.GlowFilter"; }
    std::unique_ptr<FilterEffect> clone() const override;
};

class BevelEffect final : public ShadowEffectBase {
public:
    BevelEffect();
    // distance, angle, highlightColor, highlightAlpha, shadowColor,
    // shadowAlpha, blurX, blurY, strength, quality, type, knockout.
    explicit BevelEffect(const FilterArguments& args);
    int32_t legacyKind() const override { return 31; }
    FilterId filterId() const override { return FilterId::Bevel; }
    const char* className() const override { return "zolvo.filters.BevelFilter"; }
    std::unique_ptr<FilterEffect> clone() const override;

protected:
    uint32_t colourOf(int32_t s, uint32_t pc1, uint32_t pc2) const override;
};

// Gradient glow (isBevel 0) and gradient bevel (isBevel 1).
class GradientEffect final : public ShadowEffectBase {
public:
    explicit GradientEffect(bool isBevel);
    // distance, angle, colors, alphas, ratios, blurX, blurY, strength,
    // quality, type, knockout.
    GradientEffect(bool isBevel, const FilterArguments& args);
    int32_t legacyKind() const override { return m_params.isBevel ? 33 : 32; }
    FilterId filterId() const override { return m_params.isBevel ? FilterId::GradientBevel : FilterId::GradientGlow; }
    const char* className() const override;
    std::unique_ptr<FilterEffect> clone() const override;
    bool equals(const FilterEffect& other) const override;

    GradientRecord& record() { return m_record; }
    const GradientRecord& record() const { return m_record; }
    const uint32_t* ramp() const { return m_ramp; }
    // Rebuilds the ramp from the record (plain RGB interpolation).
    void buildRamp();
    // The gradient arrays from argument i (an object); the ramp is not
    // rebuilt. Colours: the stop count becomes the array's length (0..16),
    // each element's low 24 bits replace a stop's colour, its alpha stays.
    // Alphas: within the count, element * 255 + 0.5 limited to 0..255, 255
    // for a missing element. Ratios: the count shrinks to the array's
    // length (never grows), each ratio the element limited to 0..255.
    void readColors(const FilterArguments& a, int32_t i);
    void readAlphas(const FilterArguments& a, int32_t i);
    void readRatios(const FilterArguments& a, int32_t i);

protected:
    uint32_t colourOf(int32_t s, uint32_t pc1, uint32_t pc2) const override;

private:
    GradientRecord m_record;
    uint32_t m_ramp[GradientData::kRampEntries] = {};
};

// The defaults of each kind.
ShadowParams dropShadowDefaults();
ShadowParams glowDefaults();
ShadowParams bevelDefaults();
ShadowParams gradientDefaults(bool isBevel);

} // namespace render
