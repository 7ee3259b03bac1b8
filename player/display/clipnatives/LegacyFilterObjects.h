#pragma once
// Legacy script objects that own a filter effect: the payload of kinds 28
// to 36, the objects made for effects read back from a display object, and
// arrays of them exchanged with an effect list. A filter object's effect
// is its own: lists take clones, read-backs are new objects each time.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <memory>

namespace legacy {
class ScriptHeap;
class ScriptObject;
}

namespace render {
class FilterEffect;
class FilterEffectList;
}

namespace coreplayer {

inline constexpr uint8_t kFirstFilterKind = 28;
inline constexpr uint8_t kLastFilterKind = 36;

// The effect of a filter object of a kind from 'first' to 'last'; null for
// any other value.
render::FilterEffect* filterEffectOf(legacy::ScriptObject* object, uint8_t first = kFirstFilterKind,
    uint8_t last = kLastFilterKind);
// Gives 'object' the effect as its payload (its kind the effect's, freed
// with the object).
void adoptFilterEffect(legacy::ScriptObject* object, std::unique_ptr<render::FilterEffect> effect);

// The object standing for 'effect' read back from a display object: a new
// object of the class under _global.zolvo.filters named by the effect's
// class name (its "constructor" and "__proto__" set), holding the effect;
// a plain object without the effect when that class is missing.
legacy::ScriptAtom wrapFilterEffect(legacy::ScriptHeap& heap, std::unique_ptr<render::FilterEffect> effect);

// A new Array with one wrapped clone of each effect of the list, in order.
legacy::ScriptAtom filtersToScriptArray(legacy::ScriptHeap& heap, const render::FilterEffectList& list);
// Empties the list; for an array value, appends a clone of the effect of
// each of its filter objects in order, skipping other elements.
void filtersFromScriptArray(legacy::ScriptHeap& heap, render::FilterEffectList& list, const legacy::ScriptAtom& value);

// A new Array of numbers.
legacy::ScriptAtom numberArray(legacy::ScriptHeap& heap, const double* values, int32_t count);
legacy::ScriptAtom numberArray(legacy::ScriptHeap& heap, const float* values, int32_t count);

} // namespace coreplayer
