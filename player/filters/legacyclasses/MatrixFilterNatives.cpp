/*
 * Serves script calls on the convolution, colour matrix and displacement map filters, and copies a
 * filter object of any class. Each class's method first calls constructedOrReceived, which either
 * builds the effect and ends the call or finds the receiver's effect. Getters are answered next,
 * and only then is the argument of a setter converted. Converting array elements can run script
 * that calls back into the same handler, so matrix writes enter the effect in m_rebuilding and a
 * nested write to it is dropped.
 */
#include "player/filters/legacyclasses/LegacyFilterClasses.h"

#include "base/BufferLimits.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/filters/BitmapMapSource.h"
#include "player/filters/legacyclasses/FilterCallSupport.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/FilterArguments.h"
#include "render/raster/primitives/SPoint.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;
using namespace render::filterclamps;

namespace {

constexpr uint8_t kConvolutionKind = 34, kColorMatrixKind = 35, kDisplacementKind = 36;
// The most matrix values a script array may give: what the largest buffer
// holds as doubles.
constexpr int64_t kMaxMatrixValues = int64_t(base::kMaxBufferBytes) / int64_t(sizeof(double));

template<class Effect>
Effect* receiver(NativeCall& call, uint8_t kind)
{
    // The cast is valid only if the kind belongs to Effect, so call sites must pair the two
    // correctly.
    return static_cast<Effect*>(filterEffectOf(call.thisObject, kind, kind));
}

// Marks an effect as being rebuilt for the scope's length.
class RebuildGuard {
public:
    RebuildGuard(std::unordered_set<const void*>& set, const void* effect) : m_set(set), m_effect(effect)
    {
        m_entered = m_set.insert(effect).second;
    }
    ~RebuildGuard()
    {
        // Only the guard that inserted the effect removes it. A nested guard that was refused must
        // not clear the mark while the outer one is still reading.
        if (m_entered)
            m_set.erase(m_effect);
    }
    RebuildGuard(const RebuildGuard&) = delete;
    RebuildGuard& operator=(const RebuildGuard&) = delete;
    // False when the effect was being rebuilt already.
    bool entered() const { return m_entered; }

private:
    std::unordered_set<const void*>& m_set;
    const void* m_effect;
    bool m_entered;
};

// Index 0 makes the receiver an Effect from the arguments (and answers
// null); other indexes from 1 to 'lastIndex' answer the receiver's effect
// of 'kind', when it has one.
template<class Effect>
Effect* constructedOrReceived(NativeCall& call, uint8_t kind, int32_t lastIndex)
{
    if (call.id == 0) {
        // The arguments, with any bitmap source made from them, stay alive until the effect's
        // constructor has finished.
        const StackArguments args(call, 0);
        constructFilter(call, [&] { return std::make_unique<Effect>(args.filterArguments()); });
        // Null tells the caller that the call is already dealt with, the same answer as for a
        // receiver without a fitting effect.
        return nullptr;
    }
    // An id above lastIndex also gives null, so the switches in the callers see only ids in range.
    return call.id >= 1 && call.id <= lastIndex ? receiver<Effect>(call, kind) : nullptr;
}

// Indexes 15 to 18 of the convolution and displacement classes: the
// colour's RGB and alpha read or written (undefined when no argument).
void colourProperty(NativeCall& call, uint32_t& color)
{
    if (call.id == 15) {
        call.result = call.heap.number(rgbOf(color));
        return;
    }
    if (call.id == 17) {
        call.result = call.heap.number(alphaOf(color));
        return;
    }
    // Asking for at least one argument keeps index 0 valid in a call that passed none, because the
    // conversions do not check their index.
    const StackArguments args(call, 0, 1);
    const CallFilterArguments& a = args.filterArguments();
    color = call.id == 16 ? withRgb(color, a.integer(0)) : withAlpha(color, a.number(0));
}

// NaN gets a fixed result and never reaches displacementScale.
float scaleOf(double v) { return std::isnan(v) ? 65535.0f : displacementScale(v); }

} // namespace

void MatrixFilterNatives::call(NativeCall& call)
{
    switch (m_classId) {
    case 1109: convolution(call); return;
    case 1110: colorMatrix(call); return;
    case 1111: displacementMap(call); return;
    default: break;
    }
    // The copy of any filter object.
    render::FilterEffect* effect = call.id == 1 ? filterEffectOf(call.thisObject) : nullptr;
    // An id other than 1, or a receiver that is no filter, leaves the result unset.
    if (!effect)
        return;
    ScriptObject* copy = call.heap.makeObject();
    call.result = ScriptAtom::object(copy);
    // The prototype is carried over so that the copy finds the same methods and properties as the
    // original; makeObject by itself knows nothing of the filter's class.
    if (std::optional<ScriptAtom> proto = TV2Natives::member(call.heap, call.thisObject, "__proto__"))
        copy->setMemberByName("__proto__", *proto);
    // The clone gives the copy an effect of its own, so setting a property on one object does not
    // replace it on the other.
    adoptFilterEffect(copy, effect->clone());
}

void MatrixFilterNatives::convolution(NativeCall& call)
{
    auto* effect = constructedOrReceived<render::ConvolutionEffect>(call, kConvolutionKind, 18);
    if (!effect)
        return;
    // Ids 15 to 18 end here, which leaves 14 as the highest id for the switches below.
    if (call.id >= 15) {
        colourProperty(call, effect->color);
        return;
    }
    legacy::ScriptHeap& heap = call.heap;
    switch (call.id) {
    case 1: call.result = heap.number(effect->matrixX()); return;
    case 3: call.result = heap.number(effect->matrixY()); return;
    case 5: call.result = numberArray(heap, effect->matrix(), effect->matrixCount()); return;
    case 7: call.result = heap.number(effect->divisor); return;
    case 9: call.result = heap.number(effect->bias); return;
    case 11: call.result = ScriptAtom::boolean(effect->preserveAlpha); return;
    case 13: call.result = ScriptAtom::boolean(effect->clamp); return;
    default: break;
    }
    // All odd ids have returned by now, so what remains is an even id from 2 to 14, a write.
    const StackArguments args(call, 0, 1);
    const CallFilterArguments& a = args.filterArguments();
    switch (call.id) {
    case 2:
    case 4: {
        // Script run by the element reads of case 6 may try to resize the matrix being replaced.
        // That write is ignored, so the size stays put until the new values are in.
        if (m_rebuilding.count(effect))
            return;
        // A size of 20 becomes 15 and -3 becomes 0. Only the axis named by the id changes; the
        // other is passed back as it stands.
        const int32_t size = std::clamp(a.integer(0), 0, 15);
        effect->setMatrixSize(call.id == 2 ? size : effect->matrixX(), call.id == 4 ? size : effect->matrixY());
        return;
    }
    case 6: {
        // If an element's valueOf assigns this same filter's matrix, the inner call finds the
        // effect marked and returns, and the outer one completes with its own values.
        const RebuildGuard guard(m_rebuilding, effect);
        if (!guard.entered())
            return;
        // An argument that is no object leaves the list empty, and the matrix is then set from
        // zero values.
        std::vector<float> values;
        if (a.isObject(0)) {
            const int64_t length = a.length(0);
            // A length no buffer can hold is refused like any other bad value.
            if (length > kMaxMatrixValues)
                return;
            // A negative length has to become 0 before the cast, as -1 would turn into an enormous
            // size_t.
            values.resize(size_t(std::max<int64_t>(length, 0)));
            a.floats(0, values.data(), int32_t(values.size()));
        }
        // The count is the array's own length, which need not equal columns times rows: a 3 by 3
        // filter given four elements passes 4.
        effect->setMatrix(effect->matrixX(), effect->matrixY(), values.data(), int32_t(values.size()));
        effect->setMatrixSize(effect->matrixX(), effect->matrixY());
        return;
    }
    case 8: effect->divisor = float(a.number(0)); return;
    case 10: effect->bias = float(a.number(0)); return;
    case 12: effect->preserveAlpha = a.boolean(0); return;
    // Only id 14 gets this far.
    default: effect->clamp = a.boolean(0); return;
    }
}

void MatrixFilterNatives::colorMatrix(NativeCall& call)
{
    auto* effect = constructedOrReceived<render::ColorMatrixEffect>(call, kColorMatrixKind, 2);
    if (!effect)
        return;
    if (call.id == 1) {
        call.result = numberArray(call.heap, effect->matrix, render::ColorMatrixEffect::kValues);
        return;
    }
    // Taken before any element is read, since those reads are what can lead back here.
    const RebuildGuard guard(m_rebuilding, effect);
    if (!guard.entered())
        return;
    const StackArguments args(call, 0, 1);
    // The values are gathered in a local array first. Script that runs during the reads therefore
    // sees the old matrix whole, and an argument that is no object leaves it unchanged.
    float values[render::ColorMatrixEffect::kValues];
    if (!args.filterArguments().floats(0, values, render::ColorMatrixEffect::kValues))
        return;
    std::copy(std::begin(values), std::end(values), effect->matrix);
    // It takes no argument and works from the effect itself, so it has to follow the copy.
    effect->analyse();
}

void MatrixFilterNatives::displacementMap(NativeCall& call)
{
    auto* effect = constructedOrReceived<render::DisplacementMapEffect>(call, kDisplacementKind, 18);
    if (!effect)
        return;
    if (call.id >= 15) {
        colourProperty(call, effect->color);
        return;
    }
    legacy::ScriptHeap& heap = call.heap;
    switch (call.id) {
    case 1: {
        // A new BitmapData object over the map's bitmap on each read.
        auto* map = dynamic_cast<BitmapMapSource*>(effect->mapBitmap());
        // With no map, or a source of another type, the result stays unset.
        if (BitmapDataImpl* bitmap = map ? map->bitmap() : nullptr) {
            // This reference is added for the script object about to be made.
            bitmap->addRef(nullptr);
            call.result = TV2Natives::newBitmapDataObject(heap, bitmap);
        }
        return;
    }
    case 3: call.result = TV2Natives::newPoint(heap, effect->mapPoint.x, effect->mapPoint.y); return;
    case 5: call.result = heap.number(effect->componentX); return;
    case 7: call.result = heap.number(effect->componentY); return;
    case 9: call.result = heap.number(effect->scaleX); return;
    case 11: call.result = heap.number(effect->scaleY); return;
    case 13: call.result = heap.string(render::DisplacementMapEffect::modeName(effect->mode)); return;
    default: break;
    }
    const StackArguments args(call, 0, 1);
    const CallFilterArguments& a = args.filterArguments();
    switch (call.id) {
    case 2:
        // Any value other than a BitmapData keeps the old map. The source is released when args
        // goes out of scope, so the effect has to hold a reference of its own by then.
        if (render::DisplacementMapSource* map = a.bitmap(0))
            effect->setMapBitmap(map);
        return;
    case 4:
        // Unlike the map, a bad point is not ignored: point leaves its output untouched on
        // failure, so the reset to the origin is done here.
        if (!a.point(0, effect->mapPoint))
            effect->mapPoint = {};
        return;
    case 6: effect->componentX = a.integer(0); return;
    case 8: effect->componentY = a.integer(0); return;
    case 10: effect->scaleX = scaleOf(a.number(0)); return;
    case 12: effect->scaleY = scaleOf(a.number(0)); return;
    // As with the convolution class, only id 14 arrives at the default.
    default: effect->mode = render::DisplacementMapEffect::parseMode(a.text(0)); return;
    }
}

} // namespace coreplayer
