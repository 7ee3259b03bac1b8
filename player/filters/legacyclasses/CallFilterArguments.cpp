/*
 * Turns the script values of one legacy call into the numbers, strings, points and bitmaps that a
 * filter effect asks for by index. Scalars go straight through the engine's conversions, while
 * arrays and objects are read member by member through the heap. Bitmap sources made along the way
 * collect in m_sources and live until the destructor, so a pointer from bitmap is good for as long
 * as this object.
 */
#include "player/filters/legacyclasses/CallFilterArguments.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/filters/BitmapMapSource.h"
#include "render/raster/primitives/SPoint.h"

#include <optional>
#include <string>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// Elements are looked up as members named by the decimal index, so index 2 reads the member "2". A
// null object or a negative index gives no value.
std::optional<ScriptAtom> element(legacy::ScriptHeap& heap, ScriptObject* object, int32_t index)
{
    if (!object || index < 0)
        return std::nullopt;
    return TV2Natives::member(heap, object, std::to_string(index));
}

} // namespace

CallFilterArguments::CallFilterArguments(legacy::ScriptHeap& heap, std::span<const ScriptAtom> values)
    : m_heap(heap), m_values(values)
{
}

CallFilterArguments::~CallFilterArguments()
{
    for (render::DisplacementMapSource* source : m_sources)
        source->release();
}

// The index is not checked here, nor in integer, boolean and text: i must lie below the number of
// values. Callers that may have no argument pad the list first.
double CallFilterArguments::number(int32_t i) const { return legacy::atomToNumberCoerced(m_values[size_t(i)], m_heap.rules()); }

int32_t CallFilterArguments::integer(int32_t i) const { return legacy::atomToInt(m_values[size_t(i)], m_heap.rules()); }

bool CallFilterArguments::boolean(int32_t i) const { return legacy::atomToBoolean(m_values[size_t(i)], m_heap.rules()); }

std::string CallFilterArguments::text(int32_t i) const { return legacy::atomToCString(m_values[size_t(i)], m_heap.rules()); }

ScriptObject* CallFilterArguments::object(int32_t i) const
{
    // This is the checked access: a missing argument looks the same as one that is no object, and
    // the methods built on it inherit that.
    return i >= 0 && size_t(i) < m_values.size() ? m_values[size_t(i)].objectValue() : nullptr;
}

bool CallFilterArguments::isObject(int32_t i) const { return object(i) != nullptr; }

int32_t CallFilterArguments::length(int32_t i) const
{
    ScriptObject* o = object(i);
    if (!o)
        return 0;
    const std::optional<ScriptAtom> length = TV2Natives::member(m_heap, o, "length");
    // The member can hold anything a script put there, so the result may be negative or very
    // large. Callers have to bound it before sizing a buffer.
    return length ? legacy::atomToInt(*length, m_heap.rules()) : 0;
}

bool CallFilterArguments::elementNumber(int32_t i, int32_t index, double& out) const
{
    const std::optional<ScriptAtom> e = element(m_heap, object(i), index);
    // On failure out keeps its value; floats relies on that for its default.
    if (!e)
        return false;
    out = legacy::atomToNumberCoerced(*e, m_heap.rules());
    return true;
}

bool CallFilterArguments::elementInteger(int32_t i, int32_t index, int32_t& out) const
{
    const std::optional<ScriptAtom> e = element(m_heap, object(i), index);
    if (!e)
        return false;
    out = legacy::atomToInt(*e, m_heap.rules());
    return true;
}

bool CallFilterArguments::floats(int32_t i, float* out, int32_t n) const
{
    if (!object(i))
        return false;
    for (int32_t k = 0; k < n; ++k) {
        // An element that is not found leaves d at 0. With n 4 and only elements 0 and 1 present,
        // the last two outputs are 0.
        double d = 0;
        elementNumber(i, k, d);
        out[k] = float(d);
    }
    return true;
}

render::DisplacementMapSource* CallFilterArguments::bitmap(int32_t i) const
{
    ScriptObject* o = object(i);
    // The payload kind is what makes the static cast valid.
    auto* impl = o ? static_cast<BitmapDataImpl*>(o->nativePayloadOf(TV2Natives::kBitmapDataKind)) : nullptr;
    if (!impl)
        return nullptr;
    m_sources.push_back(BitmapMapSource::create(impl));
    return m_sources.back();
}

bool CallFilterArguments::point(int32_t i, render::SPOINT& out) const
{
    ScriptObject* o = object(i);
    if (!o)
        return false;
    const std::optional<ScriptAtom> x = TV2Natives::member(m_heap, o, "x");
    const std::optional<ScriptAtom> y = TV2Natives::member(m_heap, o, "y");
    // Both members must exist before out is written, so a false return leaves the caller's point
    // as it was.
    if (!x || !y)
        return false;
    out = { legacy::atomToInt(*x, m_heap.rules()), legacy::atomToInt(*y, m_heap.rules()) };
    return true;
}

} // namespace coreplayer
