/*
 * Serves the script classes of the blur, shadow, glow, bevel and gradient filters from one
 * table-driven dispatcher. A call finds its class row by m_classId; a construction index then
 * builds a new effect from the arguments, while another index is turned into a table entry naming
 * one property. The receiver's effect is fetched and checked against the row's kinds before the
 * property is read into call.result or written in place. Blur takes its own read and write pair
 * because its parameters are a different structure from the one the other effects share.
 */
#include "player/filters/legacyclasses/LegacyFilterClasses.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/filters/legacyclasses/CallFilterArguments.h"
#include "player/filters/legacyclasses/FilterCallSupport.h"
#include "player/display/clipnatives/LegacyFilterObjects.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/FilterArguments.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/raster/primitives/PixelOps.h"

#include <span>
#include <string>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using namespace render::filterclamps;

namespace {

// Angles are stored in radians but scripts see degrees: a stored pi / 2 reads back as about 90,
// and writeShadow converts the other way.
constexpr double kRadiansToDegrees = 180 / 3.141592653589793;

// What a property index pair (2k + 1 read, 2k + 2 write) reaches.
enum class Role {
    // The order carries meaning: numeric() accepts everything up to Quality, so a new numeric role
    // belongs before Quality and a role of another type after it.
    Distance, Angle, Color, Alpha, SecondColor, SecondAlpha, BlurX, BlurY, Strength, Quality, Inner, Knockout,
    HideObject, Type, Colors, Alphas, Ratios,
};

// The booleans, the type and the gradient arrays are never pre-converted.
bool numeric(Role role) { return role <= Role::Quality; }

struct ClassTable {
    uint32_t classId;
    // Inclusive range of native object kinds accepted as the receiver; class 1108 spans two, 32
    // and 33.
    uint8_t firstKind, lastKind;
    // The constructor's arguments pre-converted to numbers.
    int32_t preconvertedArguments;
    // Whether the numeric setters pre-convert their argument.
    bool preconvertsSetters;
    // Position is the contract: moving an entry changes which property an index reaches.
    std::span<const Role> roles;
};

using R = Role;
// Color is entry 2 here, so index 5 reads it and index 6 writes it.
constexpr Role kDropShadow[] = { R::Distance, R::Angle, R::Color, R::Alpha, R::Quality, R::Inner, R::Knockout,
    R::BlurX, R::BlurY, R::Strength, R::HideObject };
constexpr Role kBlur[] = { R::BlurX, R::BlurY, R::Quality };
constexpr Role kGlow[] = { R::Color, R::Alpha, R::Quality, R::Inner, R::Knockout, R::BlurX, R::BlurY, R::Strength };
constexpr Role kBevel[] = { R::Distance, R::Angle, R::Color, R::Alpha, R::SecondColor, R::SecondAlpha, R::Quality,
    R::Strength, R::Knockout, R::BlurX, R::BlurY, R::Type };
// The only list with Colors, Alphas and Ratios, which is what makes the casts to GradientEffect in
// readShadow and writeShadow valid.
constexpr Role kGradient[] = { R::Distance, R::Angle, R::Colors, R::Alphas, R::Ratios, R::BlurX, R::BlurY, R::Quality,
    R::Strength, R::Knockout, R::Type };

constexpr ClassTable kClasses[] = {
    { 1101, 28, 28, 8, true, kDropShadow },
    { 1102, 29, 29, 3, true, kBlur },
    { 1103, 30, 30, 6, true, kGlow },
    { 1107, 31, 31, 0, false, kBevel },
    { 1108, 32, 33, 0, false, kGradient },
};

// Returns null for a class id without a row, and call() then leaves the call untouched.
const ClassTable* tableOf(uint32_t classId)
{
    for (const ClassTable& t : kClasses)
        if (t.classId == classId)
            return &t;
    return nullptr;
}

// Only ids from kClasses arrive here, so the default branch means 1108. For that class the
// construction index picks the variant: 1000 passes true to GradientEffect, 0 passes false.
std::unique_ptr<render::FilterEffect> makeEffect(uint32_t classId, int32_t index, const render::FilterArguments& a)
{
    switch (classId) {
    case 1101: return std::make_unique<render::DropShadowEffect>(a);
    case 1102: return std::make_unique<render::BlurEffect>(a);
    case 1103: return std::make_unique<render::GlowEffect>(a);
    case 1107: return std::make_unique<render::BevelEffect>(a);
    default: return std::make_unique<render::GradientEffect>(index == 1000, a);
    }
}

// fullType is tested first, so it wins when both flags are set.
const char* typeName(const render::ShadowParams& p) { return p.fullType ? "full" : p.inner ? "inner" : "outer"; }

// Blur keeps its own three parameters.
ScriptAtom readBlur(legacy::ScriptHeap& heap, const render::BlurParams& p, Role role)
{
    switch (role) {
    case Role::BlurX: return heap.number(p.blurX);
    case Role::BlurY: return heap.number(p.blurY);
    default: return heap.number(p.quality);
    }
}

// The helpers' results are stored, not the raw argument, so a later read reports what blurSize or
// quality returned.
void writeBlur(render::BlurParams& p, Role role, const render::FilterArguments& a)
{
    switch (role) {
    case Role::BlurX: p.blurX = blurSize(a.number(0)); return;
    case Role::BlurY: p.blurY = blurSize(a.number(0)); return;
    default: p.quality = quality(a.integer(0)); return;
    }
}

// Collects one number per stop in a fixed buffer, so r.count must not exceed kMaxStops. Only the
// first r.count entries are filled and handed on.
template<class Component>
ScriptAtom gradientArray(legacy::ScriptHeap& heap, const render::GradientRecord& r, Component component)
{
    double values[render::GradientRecord::kMaxStops];
    for (int32_t i = 0; i < r.count; ++i)
        values[i] = component(i);
    return numberArray(heap, values, r.count);
}

ScriptAtom readShadow(legacy::ScriptHeap& heap, render::ShadowEffectBase& effect, Role role)
{
    const render::ShadowParams& p = effect.params();
    switch (role) {
    case Role::Distance: return heap.number(p.distance);
    case Role::Angle: return heap.number(p.angle * kRadiansToDegrees);
    case Role::Color: return heap.number(rgbOf(p.color));
    case Role::Alpha: return heap.number(alphaOf(p.color));
    case Role::SecondColor: return heap.number(rgbOf(p.secondColor));
    case Role::SecondAlpha: return heap.number(alphaOf(p.secondColor));
    case Role::BlurX: return heap.number(p.blurX);
    case Role::BlurY: return heap.number(p.blurY);
    // Strength is kept in units of 1/256: a stored 384 reads as 1.5.
    case Role::Strength: return heap.number(p.strength / 256.0);
    case Role::Quality: return heap.number(p.quality);
    case Role::Inner: return ScriptAtom::boolean(p.inner);
    case Role::Knockout: return ScriptAtom::boolean(p.knockout);
    case Role::HideObject: return ScriptAtom::boolean(!p.drawObject);
    case Role::Type: return heap.string(typeName(p));
    default: break;
    }
    // Only the three array roles get past the first switch, and those occur only for class 1108,
    // whose effects are GradientEffect objects.
    const render::GradientRecord& r = static_cast<render::GradientEffect&>(effect).record();
    switch (role) {
    case Role::Colors: return gradientArray(heap, r, [&](int32_t i) { return double(rgbOf(r.colors[i])); });
    case Role::Alphas: return gradientArray(heap, r, [&](int32_t i) { return alphaOf(r.colors[i]); });
    default: return gradientArray(heap, r, [&](int32_t i) { return double(r.ratios[i]); });
    }
}

void writeShadow(render::ShadowEffectBase& effect, Role role, const CallFilterArguments& a)
{
    render::ShadowParams& p = effect.params();
    switch (role) {
    case Role::Distance: p.distance = a.number(0); return;
    case Role::Angle: p.angle = render::degreesToRadians(a.number(0)); return;
    // Colour and alpha share one packed value, so each setter passes in the current one and
    // replaces it with the combined result.
    case Role::Color: p.color = withRgb(p.color, a.integer(0)); return;
    case Role::Alpha: p.color = withAlpha(p.color, a.number(0)); return;
    case Role::SecondColor: p.secondColor = withRgb(p.secondColor, a.integer(0)); return;
    case Role::SecondAlpha: p.secondColor = withAlpha(p.secondColor, a.number(0)); return;
    case Role::BlurX: p.blurX = blurSize(a.number(0)); return;
    case Role::BlurY: p.blurY = blurSize(a.number(0)); return;
    case Role::Strength: p.strength = strength(a.number(0)); return;
    case Role::Quality: p.quality = quality(a.integer(0)); return;
    case Role::Inner: p.inner = a.boolean(0); return;
    case Role::Knockout: p.knockout = a.boolean(0); return;
    // The stored flag has the opposite sense to the script property: hideObject true stores
    // drawObject false, and readShadow inverts it again.
    case Role::HideObject: p.drawObject = !a.boolean(0); return;
    case Role::Type: {
        // One string sets both flags together, so no flag from the previous type survives.
        const FilterType type = filterType(a.text(0));
        p.inner = type.inner;
        p.fullType = type.fullType;
        return;
    }
    default: break;
    }
    // A gradient array that is not an object is ignored and the existing stops stay.
    if (!a.isObject(0))
        return;
    auto& gradient = static_cast<render::GradientEffect&>(effect);
    if (role == Role::Colors)
        gradient.readColors(a, 0);
    else if (role == Role::Alphas)
        gradient.readAlphas(a, 0);
    else
        gradient.readRatios(a, 0);
    // The ramp must be rebuilt after a change to any of the three arrays, or it would still
    // reflect the old stops.
    gradient.buildRamp();
}

} // namespace

void ShadowFilterNatives::call(NativeCall& call)
{
    const ClassTable* table = tableOf(m_classId);
    if (!table)
        return;
    if (call.id == 0 || (m_classId == 1108 && call.id == 1000)) {
        // Held in a local because the lambda below reads it by reference while the effect is being
        // built.
        const StackArguments args(call, table->preconvertedArguments);
        constructFilter(call, [&] { return makeEffect(m_classId, call.id, args.filterArguments()); });
        return;
    }
    // Both indexes of a pair give the same slot: 7 and 8 both yield 3. The check for values below
    // 1 keeps negative indexes from reaching the table.
    const int32_t slot = (call.id - 1) / 2;
    if (call.id < 1 || size_t(slot) >= table->roles.size())
        return;
    // The downcasts below rely on this kind check; a receiver that yields no effect ends the call
    // without a result.
    render::FilterEffect* effect = filterEffectOf(call.thisObject, table->firstKind, table->lastKind);
    if (!effect)
        return;
    const Role role = table->roles[size_t(slot)];
    const bool isRead = call.id % 2 == 1;
    if (isRead) {
        call.result = m_classId == 1102 ? readBlur(call.heap, static_cast<render::BlurEffect*>(effect)->params(), role)
                                        : readShadow(call.heap, *static_cast<render::ShadowEffectBase*>(effect), role);
        return;
    }
    if (call.args.empty())
        return;
    // At most the single setter argument is converted early: blurX on class 1101 passes 1, its
    // inner flag 0, and every property of 1107 and 1108 passes 0.
    const StackArguments args(call, table->preconvertsSetters && numeric(role) ? 1 : 0);
    if (m_classId == 1102)
        writeBlur(static_cast<render::BlurEffect*>(effect)->params(), role, args.filterArguments());
    else
        writeShadow(*static_cast<render::ShadowEffectBase*>(effect), role, args.filterArguments());
}

} // namespace coreplayer
