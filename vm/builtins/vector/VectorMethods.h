#pragma once
// The script methods of the vector classes, on the C++ vectors:
// position clamping, search, join, slice, splice, concat and map's result.
// Each reads elements through the read check, so a conversion that
// shortens the vector makes the next read raise RangeError 1125.

#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"

#include <cstdint>

namespace qorex {

class ArrayObject;

// Compatibility bits of the two fixes the vector methods follow.
constexpr uint32_t kVectorConcatOrderFix = uint32_t(1) << 3;   // fix 504525
constexpr uint32_t kVectorMapResultFix = uint32_t(1) << 12;    // fix 574600

// A position against 'length': negative counts from the end (at least 0),
// beyond the end is the length, NaN is 0, fractions are truncated.
uint32_t clampVectorIndex(double value, uint32_t length);

template<class Store>
struct VectorMethods {
    using Vector = TypedVectorObject<Store>;
    using Element = typename Store::Element;

    // The first index from 'fromIndex' on whose element === 'element', else -1.
    static double indexOf(Vector* v, Element element, double fromIndex);
    // The last index at or before 'fromIndex' whose element === 'element', else -1.
    static double lastIndexOf(Vector* v, Element element, double fromIndex);
    // The elements' strings between copies of 'separator' (null reads "null").
    static String* join(Vector* v, String* separator);
    static Vector* slice(Vector* v, double start, double end);
    // Removes deleteCount elements at start, inserts the values there and
    // returns the removed ones; the fixed flag is not consulted.
    static Vector* splice(Vector* v, double start, double deleteCount, int32_t argc, const Atom* items);
    // The same with the values in an Array (read and converted in order).
    static Vector* splice(Vector* v, double start, double deleteCount, ArrayObject* items);
    // A new vector: this one followed by each item, which must be a vector
    // of this class or a subtype (TypeError 1034; null: TypeError 1009). Without the order
    // fix every item is inserted at this vector's own length.
    static Vector* concat(Vector* v, int32_t argc, const Atom* items, CompatibilityRecord compatibility);
    // The same with the items in an Array; 'appendAtResultEnd' is the order fix.
    static Vector* concat(Vector* v, ArrayObject* items, bool appendAtResultEnd);
    // The mapped vector, or undefined (the mapping has run) without the map fix.
    static Atom map(Vector* v, const VectorCallback* callback, Atom thisObject, CompatibilityRecord compatibility);
};

extern template struct VectorMethods<IntVectorStore>;
extern template struct VectorMethods<UIntVectorStore>;
extern template struct VectorMethods<DoubleVectorStore>;
extern template struct VectorMethods<ObjectVectorStore>;

} // namespace qorex
