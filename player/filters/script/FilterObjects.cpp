/*
 * Backs the properties of the script filter objects with the render effect embedded in each
 * object. Scalar setters write one effect field, mostly through the filterclamps helpers, and
 * getters turn the stored form back into script units. Array properties are copied element by
 * element, after which the gradient and colour matrix kinds recompute what they derive from the
 * values. Because converting an element can run script code, the two matrix setters hold m_copying
 * during the copy so that nested calls are ignored. In the other direction, assignEffect checks
 * the kind of a whole effect and leaves the copying to the copyEffect override of the object's
 * class.
 */
#include "player/filters/script/FilterObjects.h"

#include "render/bitmaps/filters/FilterArguments.h"
#include "render/raster/primitives/PixelOps.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/ArrayOf.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace qorex {

using render::filterclamps::alphaOf;
using render::filterclamps::rgbOf;

namespace {

constexpr double kPi = 3.141592653589793;

// Callers use the pointer they tested straight after this call, so it must not return.
[[noreturn]] void throwNull(OxmObject* self, const char* name)
{
    self->vtable()->toplevel()->throwArgumentError(kNullParameter, self->core()->strings().newStringLatin1(name));
}

// A new array of the values 0..count-1 give, made one at a time.
template<typename Value>
OxmObject* newArrayOf(OxmObject* self, int32_t count, Value value)
{
    // A negative count gives an empty array; cast straight to size_t it would become a huge size.
    std::vector<int32_t> indices(size_t(std::max(count, int32_t(0))));
    std::iota(indices.begin(), indices.end(), int32_t(0));
    // The qualified name selects the shared helper rather than this template of the same name. A
    // count of 3 hands it the indices 0, 1, 2 to pass through 'value'.
    return qorex::newArrayOf(*self->vtable()->toplevel(), indices, value);
}

// Elements 0..count-1 as floats (ToNumber; missing elements 0).
void copyNumbers(OxmCore* core, OxmObject* array, float* out, int32_t count)
{
    // Read once, before any conversion: script run by a conversion may change the array, but not
    // which indices are read.
    uint32_t length = array->getLengthProperty();
    // A conversion can raise halfway and leave 'out' partly written, so callers pass a temporary
    // buffer and not the effect's own storage.
    for (int32_t i = 0; i < count; ++i)
        out[i] = uint32_t(i) < length ? float(core->atomToNumber(array->getUintProperty(uint32_t(i)))) : 0.0f;
}

} // namespace

bool BitmapFilterObject::assignEffect(const render::FilterEffect& from)
{
    render::FilterEffect* own = effect();
    // The copyEffect overrides cast 'from' to their own effect type without a check, so equal
    // filter ids are the precondition for calling them.
    if (!own || own->filterId() != from.filterId())
        return false;
    copyEffect(from);
    return true;
}

// ---- The shadow kinds. ----

void ShadowFilterObject::copyEffect(const render::FilterEffect& from)
{
    // Covers the kinds that are fully described by their shadow parameters; the gradient kinds
    // override it because they also carry stops.
    shadow().params() = static_cast<const render::ShadowEffectBase&>(from).params();
}

double ShadowFilterObject::get_distance() { return shadow().params().distance; }
void ShadowFilterObject::set_distance(double value) { shadow().params().distance = value; }
// A stored angle of kPi / 2 reads as 90.
double ShadowFilterObject::get_angle() { return shadow().params().angle * 180 / kPi; }
void ShadowFilterObject::set_angle(double value) { shadow().params().angle = render::degreesToRadians(value); }
uint32_t ShadowFilterObject::get_color() { return rgbOf(shadow().params().color); }
void ShadowFilterObject::set_color(uint32_t value)
{
    // Colour and alpha share one packed field, so the old value goes in with the new part and the
    // alpha is carried over. The alpha setter does the same for the colour.
    shadow().params().color = render::filterclamps::withRgb(shadow().params().color, int32_t(value));
}
double ShadowFilterObject::get_alpha() { return alphaOf(shadow().params().color); }
void ShadowFilterObject::set_alpha(double value)
{
    shadow().params().color = render::filterclamps::withAlpha(shadow().params().color, value);
}
double ShadowFilterObject::get_blurX() { return shadow().params().blurX; }
void ShadowFilterObject::set_blurX(double value) { shadow().params().blurX = render::filterclamps::blurSize(value); }
double ShadowFilterObject::get_blurY() { return shadow().params().blurY; }
void ShadowFilterObject::set_blurY(double value) { shadow().params().blurY = render::filterclamps::blurSize(value); }
int32_t ShadowFilterObject::get_quality() { return shadow().params().quality; }
void ShadowFilterObject::set_quality(int32_t value) { shadow().params().quality = render::filterclamps::quality(value); }
// Strength is held in 256ths: a stored 512 reads as 2.
double ShadowFilterObject::get_strength() { return shadow().params().strength / 256.0; }
void ShadowFilterObject::set_strength(double value) { shadow().params().strength = render::filterclamps::strength(value); }
bool ShadowFilterObject::get_inner() { return shadow().params().inner; }
void ShadowFilterObject::set_inner(bool value) { shadow().params().inner = value; }
bool ShadowFilterObject::get_knockout() { return shadow().params().knockout; }
void ShadowFilterObject::set_knockout(bool value) { shadow().params().knockout = value; }
// The effect stores the opposite sense, so both accessors negate.
bool ShadowFilterObject::get_hideObject() { return !shadow().params().drawObject; }
void ShadowFilterObject::set_hideObject(bool value) { shadow().params().drawObject = !value; }

String* ShadowFilterObject::get_type()
{
    const render::ShadowParams& p = shadow().params();
    // fullType is tested first and hides 'inner': after the type is set to "full", set_inner
    // changes its flag but the type still reads "full".
    const char* name = p.fullType ? "full" : p.inner ? "inner" : "outer";
    return core()->strings().internConstantString(name);
}

void ShadowFilterObject::set_type(String* value)
{
    if (!value)
        throwNull(this, "type");
    StringUtf8Copy text(value);
    // One name decides both flags, so setting the type also changes what get_inner answers.
    render::filterclamps::FilterType type = render::filterclamps::filterType(std::string(text.data(), size_t(text.length())));
    shadow().params().inner = type.inner;
    shadow().params().fullType = type.fullType;
}

// The shadow pair works on secondColor, while the highlight pair is the same storage as color and
// alpha.
uint32_t ShadowFilterObject::get_shadowColor() { return rgbOf(shadow().params().secondColor); }
void ShadowFilterObject::set_shadowColor(uint32_t value)
{
    shadow().params().secondColor = render::filterclamps::withRgb(shadow().params().secondColor, int32_t(value));
}
double ShadowFilterObject::get_shadowAlpha() { return alphaOf(shadow().params().secondColor); }
void ShadowFilterObject::set_shadowAlpha(double value)
{
    shadow().params().secondColor = render::filterclamps::withAlpha(shadow().params().secondColor, value);
}

// ---- Gradient stops. ----

void GradientFilterObject::copyEffect(const render::FilterEffect& from)
{
    const auto& source = static_cast<const render::GradientEffect&>(from);
    m_effect.params() = source.params();
    m_effect.record() = source.record();
    // The ramp is derived from the stops, so it is rebuilt once the new record is in place.
    m_effect.buildRamp();
}

OxmObject* GradientFilterObject::get_colors()
{
    const render::GradientRecord& g = m_effect.record();
    // Only the colour part of each stop is given here; get_alphas reads the alpha from the same
    // packed values.
    return newArrayOf(this, g.count, [&](int32_t i) { return core()->intToAtom(int32_t(rgbOf(g.colors[i]))); });
}

void GradientFilterObject::set_colors(OxmObject* value)
{
    if (!value)
        throwNull(this, "colors Array");
    render::GradientRecord& g = m_effect.record();
    // Limited before it is narrowed: a length of 256 cast directly to uint8_t would become 0.
    g.count = uint8_t(std::min<uint32_t>(value->getLengthProperty(), render::GradientRecord::kMaxStops));
    // Each slot keeps the alpha it already had, including slots that come into use because the
    // count grew. Ratios are not touched.
    for (int32_t i = 0; i < g.count; ++i)
        g.colors[i] = render::filterclamps::withRgb(g.colors[i], core()->atomToInt32(value->getUintProperty(uint32_t(i))));
    m_effect.buildRamp();
}

OxmObject* GradientFilterObject::get_alphas()
{
    const render::GradientRecord& g = m_effect.record();
    return newArrayOf(this, g.count, [&](int32_t i) { return core()->doubleToAtom(alphaOf(g.colors[i])); });
}

void GradientFilterObject::set_alphas(OxmObject* value)
{
    if (!value)
        throwNull(this, "alphas Array");
    render::GradientRecord& g = m_effect.record();
    uint32_t length = value->getLengthProperty();
    for (int32_t i = 0; i < g.count; ++i) {
        // Stops without an element become opaque: three stops given [0.5] end up with alphas 0.5,
        // 1, 1. Elements beyond the stop count are ignored.
        double alpha = uint32_t(i) < length ? core()->atomToNumber(value->getUintProperty(uint32_t(i))) : 1.0;
        g.colors[i] = render::filterclamps::withAlpha(g.colors[i], alpha);
    }
    m_effect.buildRamp();
}

OxmObject* GradientFilterObject::get_ratios()
{
    const render::GradientRecord& g = m_effect.record();
    return newArrayOf(this, g.count, [&](int32_t i) { return core()->doubleToAtom(g.ratios[i]); });
}

void GradientFilterObject::set_ratios(OxmObject* value)
{
    if (!value)
        throwNull(this, "ratios");
    render::GradientRecord& g = m_effect.record();
    // With three stops, two ratios lower the count to 2 and five ratios leave it at 3. Colours
    // therefore have to be set before the ratios that belong to them.
    g.count = uint8_t(std::min<uint32_t>(value->getLengthProperty(), g.count));
    // Clamped before narrowing, so 300 is stored as 255; the bare cast would wrap it to 44.
    for (int32_t i = 0; i < g.count; ++i)
        g.ratios[i] = uint8_t(std::clamp(core()->atomToInt32(value->getUintProperty(uint32_t(i))), 0, 255));
    m_effect.buildRamp();
}

// ---- Blur. ----

void BlurFilterObject::copyEffect(const render::FilterEffect& from) { m_effect.params() = static_cast<const render::BlurEffect&>(from).params(); }

// Blur size and quality go through the same clamps as in the shadow kinds, so equal input is
// stored alike in both.
void BlurFilterObject::set_blurX(double value) { m_effect.params().blurX = render::filterclamps::blurSize(value); }
void BlurFilterObject::set_blurY(double value) { m_effect.params().blurY = render::filterclamps::blurSize(value); }
void BlurFilterObject::set_quality(int32_t value) { m_effect.params().quality = render::filterclamps::quality(value); }

// ---- Colour matrix. ----

void ColorMatrixFilterObject::copyEffect(const render::FilterEffect& from)
{
    const auto& source = static_cast<const render::ColorMatrixEffect&>(from);
    std::copy(std::begin(source.matrix), std::end(source.matrix), m_effect.matrix);
    // The analysis describes the old values until it is run again, so it follows the copy.
    m_effect.analyse();
}

OxmObject* ColorMatrixFilterObject::get_matrix()
{
    // The script gets a copy; changing its elements has no effect on the filter until the array is
    // assigned back.
    return newArrayOf(this, render::ColorMatrixEffect::kValues, [&](int32_t i) { return core()->doubleToAtom(m_effect.matrix[i]); });
}

void ColorMatrixFilterObject::set_matrix(OxmObject* value)
{
    if (!value)
        throwNull(this, "matrix");
    // Reached when an element's conversion assigns this same property again; the outer call then
    // decides the final values.
    if (m_copying)
        return;
    m_copying = true;
    // Converted values are collected here first, so a conversion that raises leaves the effect's
    // matrix as it was.
    float values[render::ColorMatrixEffect::kValues];
    try {
        copyNumbers(core(), value, values, render::ColorMatrixEffect::kValues);
    } catch (...) {
        // The flag has to be cleared on this path too, or every later assignment to the matrix
        // would be ignored.
        m_copying = false;
        throw;
    }
    m_copying = false;
    std::copy(std::begin(values), std::end(values), m_effect.matrix);
    m_effect.analyse();
}

// ---- Convolution. ----

void ConvolutionFilterObject::copyEffect(const render::FilterEffect& from)
{
    const auto& source = static_cast<const render::ConvolutionEffect&>(from);
    // Dimensions and values are handed over together, because the number of values depends on the
    // dimensions.
    m_effect.setMatrix(source.matrixX(), source.matrixY(), source.matrix(), source.matrixCount());
    m_effect.divisor = source.divisor;
    m_effect.bias = source.bias;
    m_effect.preserveAlpha = source.preserveAlpha;
    m_effect.clamp = source.clamp;
    m_effect.color = source.color;
}

OxmObject* ConvolutionFilterObject::get_matrix()
{
    // Points into the effect's storage, which a size change may replace, so it is used only within
    // this call.
    const float* values = m_effect.matrix();
    return newArrayOf(this, m_effect.matrixX() * m_effect.matrixY(),
                      [&](int32_t i) { return core()->doubleToAtom(values[i]); });
}

void ConvolutionFilterObject::set_matrix(OxmObject* value)
{
    if (!value)
        throwNull(this, "matrix");
    if (m_copying)
        return;
    // Stays valid to the end of the method: matrixX and matrixY ignore assignments while m_copying
    // is set, so script run by a conversion cannot resize the storage that the final copy fills.
    int32_t count = m_effect.matrixX() * m_effect.matrixY();
    // Allocated before the flag is raised, since an allocation failure here would otherwise leave
    // it set.
    std::vector<float> values(static_cast<size_t>(count));
    m_copying = true;
    try {
        copyNumbers(core(), value, values.data(), count);
    } catch (...) {
        m_copying = false;
        throw;
    }
    m_copying = false;
    std::copy(values.begin(), values.end(), m_effect.matrix());
}

void ConvolutionFilterObject::set_matrixX(double value)
{
    // 2.9 gives 2, 20 gives 15 and -1 gives 0. A size of 0 is allowed and makes the matrix empty.
    if (!m_copying)
        m_effect.setMatrixSize(std::clamp(OxmCore::doubleToInt32(std::trunc(value)), 0, 15), m_effect.matrixY());
}

void ConvolutionFilterObject::set_matrixY(double value)
{
    // Blocked during a copy for the same reason as matrixX: set_matrix has already fixed its
    // element count.
    if (!m_copying)
        m_effect.setMatrixSize(m_effect.matrixX(), std::clamp(OxmCore::doubleToInt32(std::trunc(value)), 0, 15));
}

uint32_t ConvolutionFilterObject::get_color() { return rgbOf(m_effect.color); }
void ConvolutionFilterObject::set_color(uint32_t value) { m_effect.color = render::filterclamps::withRgb(m_effect.color, int32_t(value)); }
double ConvolutionFilterObject::get_alpha() { return alphaOf(m_effect.color); }
void ConvolutionFilterObject::set_alpha(double value) { m_effect.color = render::filterclamps::withAlpha(m_effect.color, value); }

} // namespace qorex
