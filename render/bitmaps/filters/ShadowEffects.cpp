/*
 * Builds the shadow, glow, bevel and gradient filters from script arguments and maps mask values
 * to colours. Each constructor first sets its kind's defaults, then overwrites what the caller
 * supplied, with readCommon handling the shared arguments through a table of positions. The kernel
 * side asks colourOf for the colour of a signed mask value; gradients answer from a ramp that has
 * to be built from their stops beforehand.
 */
#include "render/bitmaps/filters/ShadowEffects.h"

#include "base/Saturating.h"
#include "render/bitmaps/filters/FilterArguments.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>

namespace render {

using namespace filterclamps;

namespace {

// Reads the arguments shared by every shadow kind from the positions given
// (a negative position: the kind has no such argument).
struct ArgumentPositions {
    // The order of these fields matters, because the constructors fill them by position in braces.
    int32_t distance, angle, blurX, blurY, strength, quality, inner, knockout, type;
};

void readCommon(ShadowParams& p, const FilterArguments& a, const ArgumentPositions& at)
{
    // Tests the sign first, so a negative position never reaches the argument list.
    auto has = [&a](int32_t i) { return i >= 0 && a.has(i); };
    if (has(at.distance))
        p.distance = a.number(at.distance);
    if (has(at.angle))
        p.angle = degreesToRadians(a.number(at.angle));
    if (has(at.blurX))
        p.blurX = blurSize(a.number(at.blurX));
    if (has(at.blurY))
        p.blurY = blurSize(a.number(at.blurY));
    if (has(at.strength))
        p.strength = strength(a.number(at.strength));
    if (has(at.quality))
        p.quality = quality(a.integer(at.quality));
    if (has(at.inner))
        p.inner = a.boolean(at.inner);
    if (has(at.knockout))
        p.knockout = a.boolean(at.knockout);
    // The type also decides inner. Kinds that pass a type position pass -1 for inner, so the two
    // never compete.
    if (has(at.type)) {
        FilterType type = filterType(a.text(at.type));
        p.inner = type.inner;
        p.fullType = type.fullType;
    }
}

} // namespace

ShadowParams dropShadowDefaults() { return {}; }

ShadowParams glowDefaults()
{
    ShadowParams p;
    p.color = 0xffff0000;
    p.blurX = p.blurY = 6;
    p.strength = 512;
    p.angle = 0;
    p.distance = 0;
    return p;
}

ShadowParams bevelDefaults()
{
    ShadowParams p;
    p.color = 0xffffffff;
    p.inner = 1;
    p.isBevel = 1;
    return p;
}

ShadowParams gradientDefaults(bool isBevel)
{
    ShadowParams p;
    p.inner = 1;
    p.isBevel = isBevel;
    return p;
}

bool ShadowEffectBase::equals(const FilterEffect& other) const
{
    // Equal ids are required before the cast, and a kind with more state than m_params has to
    // extend this, as GradientEffect does.
    return other.filterId() == filterId() && static_cast<const ShadowEffectBase&>(other).m_params == m_params;
}

bool ShadowEffectBase::invertsMask() const
{
    FilterId id = filterId();
    // Bevels and gradients never invert here, even though their defaults set inner.
    return m_params.inner && (id == FilterId::DropShadow || id == FilterId::Glow);
}

uint32_t ShadowEffectBase::colourOf(int32_t s, uint32_t pc1, uint32_t) const
{
    // Strength is a fixed-point factor with 256 as one. The glow default of 512 turns s = 100 into
    // 200, while s = 200 gives 400 and is capped at 255.
    return scalePixelByAlpha(pc1, uint32_t(std::min((m_params.strength * s) >> 8, 255)));
}

DropShadowEffect::DropShadowEffect() : ShadowEffectBase(dropShadowDefaults()) { }

DropShadowEffect::DropShadowEffect(const FilterArguments& a) : DropShadowEffect()
{
    readCommon(m_params, a, { 0, 1, 4, 5, 6, 7, 8, 9, -1 });
    if (a.has(2))
        m_params.color = withRgb(m_params.color, a.integer(2));
    if (a.has(3))
        m_params.color = withAlpha(m_params.color, a.number(3));
    // The argument has the opposite sense of the field: true switches drawObject off.
    if (a.has(10))
        m_params.drawObject = !a.boolean(10);
}

std::unique_ptr<FilterEffect> DropShadowEffect::clone() const
{
    auto copy = std::make_unique<DropShadowEffect>();
    // Parameters are copied as stored, so they are not converted or clamped a second time.
    copy->m_params = m_params;
    return copy;
}

GlowEffect::GlowEffect() : ShadowEffectBase(glowDefaults()) { }

GlowEffect::GlowEffect(const FilterArguments& a) : GlowEffect()
{
    // A glow takes no distance or angle, so both stay at the 0 set by glowDefaults.
    readCommon(m_params, a, { -1, -1, 2, 3, 4, 5, 6, 7, -1 });
    if (a.has(0))
        m_params.color = withRgb(m_params.color, a.integer(0));
    if (a.has(1))
        m_params.color = withAlpha(m_params.color, a.number(1));
}

std::unique_ptr<FilterEffect> GlowEffect::clone() const
{
    auto copy = std::make_unique<GlowEffect>();
    copy->m_params = m_params;
    return copy;
}

BevelEffect::BevelEffect() : ShadowEffectBase(bevelDefaults()) { }

BevelEffect::BevelEffect(const FilterArguments& a) : BevelEffect()
{
    // Knockout is argument 11 and type is argument 10, the reverse of their order in the table.
    readCommon(m_params, a, { 0, 1, 6, 7, 8, 9, -1, 11, 10 });
    if (a.has(2))
        m_params.color = withRgb(m_params.color, a.integer(2));
    if (a.has(3))
        m_params.color = withAlpha(m_params.color, a.number(3));
    if (a.has(4))
        m_params.secondColor = withRgb(m_params.secondColor, a.integer(4));
    if (a.has(5))
        m_params.secondColor = withAlpha(m_params.secondColor, a.number(5));
}

std::unique_ptr<FilterEffect> BevelEffect::clone() const
{
    auto copy = std::make_unique<BevelEffect>();
    copy->m_params = m_params;
    return copy;
}

uint32_t BevelEffect::colourOf(int32_t s, uint32_t pc1, uint32_t pc2) const
{
    // The sign picks the side of the bevel: at strength 256, s = 100 scales pc1 by 100 and s =
    // -100 scales pc2 by 100.
    if (s >= 0)
        return scalePixelByAlpha(pc1, uint32_t(std::min((m_params.strength * s) >> 8, 255)));
    return scalePixelByAlpha(pc2, uint32_t(std::min((m_params.strength * -s) >> 8, 255)));
}

GradientEffect::GradientEffect(bool isBevel) : ShadowEffectBase(gradientDefaults(isBevel)) { }

GradientEffect::GradientEffect(bool isBevel, const FilterArguments& a) : GradientEffect(isBevel)
{
    readCommon(m_params, a, { 0, 1, 5, 6, 7, 8, -1, 10, 9 });
    // colors fix the stop count, alphas and ratios work within it.
    if (a.has(2) && a.isObject(2)) {
        // Without a colours object, alphas and ratios are ignored, since there are no stops for
        // them to apply to.
        readColors(a, 2);
        if (a.has(3) && a.isObject(3))
            readAlphas(a, 3);
        if (a.has(4) && a.isObject(4))
            readRatios(a, 4);
    }
    // Comes last because the ramp is derived from the final stops. Code that changes m_record
    // later must call buildRamp again, or colourOf keeps using the old colours.
    if (a.count() > 0)
        buildRamp();
}

void GradientEffect::readColors(const FilterArguments& a, int32_t i)
{
    // Clamped before narrowing, so a long array cannot wrap the 8-bit count or run past the fixed
    // stop arrays.
    m_record.count = uint8_t(std::clamp(a.length(i), 0, GradientRecord::kMaxStops));
    for (int32_t k = 0; k < m_record.count; ++k) {
        int32_t rgb = 0;
        a.elementInteger(i, k, rgb);
        m_record.colors[k] = withRgb(m_record.colors[k], rgb);
    }
}

void GradientEffect::readAlphas(const FilterArguments& a, int32_t i)
{
    for (int32_t k = 0; k < m_record.count; ++k) {
        double alpha;
        // An element that yields no number leaves its stop opaque.
        uint32_t byte = 255;
        // Adding 0.5 rounds to nearest: an alpha of 0.5 gives 128, and values outside 0 to 1 end
        // at 0 or 255.
        if (a.elementNumber(i, k, alpha))
            byte = uint32_t(base::saturatingCast<int32_t>(std::clamp(alpha * 255 + 0.5, 0.0, 255.0)));
        m_record.colors[k] = (m_record.colors[k] & 0xffffffu) | byte << 24;
    }
}

void GradientEffect::readRatios(const FilterArguments& a, int32_t i)
{
    // Ratios can only shorten the gradient: 4 colours with 3 ratios leave 3 stops, while 6 ratios
    // still leave 4.
    m_record.count = uint8_t(std::clamp(a.length(i), 0, int32_t(m_record.count)));
    for (int32_t k = 0; k < m_record.count; ++k) {
        int32_t ratio = 0;
        a.elementInteger(i, k, ratio);
        m_record.ratios[k] = uint8_t(std::clamp(ratio, 0, 255));
    }
}

const char* GradientEffect::className() const
{
    return m_params.isBevel ? "zolvo.filters.GradientBevelFilter" : "zolvo.filters.GradientGlowFilter";
}

void GradientEffect::buildRamp() { buildGradientRamp(m_record, m_ramp, false); }

std::unique_ptr<FilterEffect> GradientEffect::clone() const
{
    auto copy = std::make_unique<GradientEffect>(m_params.isBevel);
    copy->m_params = m_params;
    copy->m_record = m_record;
    // The finished ramp is copied along with its stops, so the clone can be used without a
    // rebuild.
    std::copy(std::begin(m_ramp), std::end(m_ramp), copy->m_ramp);
    return copy;
}

bool GradientEffect::equals(const FilterEffect& other) const
{
    // Confirms the same filter id, which the cast below relies on.
    if (!ShadowEffectBase::equals(other))
        return false;
    const GradientRecord& r = static_cast<const GradientEffect&>(other).m_record;
    if (r.count != m_record.count)
        return false;
    // Only stops in use are compared; the ramp is left out because it follows from them.
    for (int32_t i = 0; i < m_record.count && i < GradientRecord::kMaxStops; ++i)
        if (r.colors[i] != m_record.colors[i] || r.ratios[i] != m_record.ratios[i])
            return false;
    return true;
}

uint32_t GradientEffect::colourOf(int32_t s, uint32_t, uint32_t) const
{
    int32_t a = (m_params.strength * s) >> 8;
    // Shifts the signed range onto the ramp: -256 maps to 0, 0 to the middle entry 128, and 256 to
    // 256, which the clamp brings to 255. A glow indexes from 0 directly.
    if (m_params.isBevel)
        a = (a + 256) / 2;
    return m_ramp[std::clamp(a, 0, 255)];
}

} // namespace render
