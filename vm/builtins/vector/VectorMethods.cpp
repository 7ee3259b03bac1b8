/*
 * Carries out the script-visible searches, joins, copies and splices for the four element stores,
 * as templates instantiated at the end. Script positions arrive as doubles and pass through
 * clampVectorIndex before they serve as bounds. Methods that return a vector, map aside, start
 * from an empty one of the receiver's type and fill it with _spliceHelper, whose arguments run:
 * insert position, insert count, delete count, source, source offset. Both splices copy the
 * removed range out before they change the receiver.
 */
#include "vm/builtins/vector/VectorMethods.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qorex {

// With length 5, -2 gives 3, -7 gives 0, 2.9 gives 2 and 9 gives 5. The result may equal the
// length, so it is a bound and not always a readable index.
uint32_t clampVectorIndex(double value, uint32_t length)
{
    // A negative index counts from the end, down to 0.
    if (value < 0) {
        // The sum is made in double, so no length wraps and negative infinity simply ends up below
        // 0.
        double v = double(length) + value;
        return v < 0 ? 0 : uint32_t(v);
    }
    // Past the end clamps to the length; NaN is 0.
    if (double(length) < value)
        return length;
    // NaN fails both comparisons above and arrives here; casting it to an integer would be
    // undefined.
    if (std::isnan(value))
        return 0;
    // The value now lies between 0 and length, so the cast is in range and only drops the
    // fraction.
    return uint32_t(value);
}

namespace {

// ===: numbers compare by value (NaN matches nothing, -0 matches 0), atoms strictly.
template<class Element>
bool strictlyEqual(OxmCore* core, Element a, Element b)
{
    // strictEquals answers with an atom, so it is compared with the true atom, not tested as a
    // bool.
    if constexpr (std::is_same_v<Element, Atom>)
        return core->strictEquals(a, b) == kTrueAtom;
    else
        return a == b;
}

} // namespace

template<class Store>
double VectorMethods<Store>::indexOf(Vector* v, Element element, double fromIndex)
{
    uint32_t n = v->length();
    // A start at or past the end clamps to n, so the loop does not run and the result is -1.
    for (uint32_t i = clampVectorIndex(fromIndex, n); i < n; ++i) {
        if (strictlyEqual(v->core(), v->getAt(i), element))
            return double(i);
    }
    return -1;
}

template<class Store>
double VectorMethods<Store>::lastIndexOf(Vector* v, Element element, double fromIndex)
{
    uint32_t n = v->length();
    // Signed and 64 bits wide: it holds every uint32_t length and can fall to -1, which ends the
    // loop.
    int64_t i = clampVectorIndex(fromIndex, n);
    // A clamp to the length means one past the last element: length 5 and fromIndex 9 start at 4.
    // An empty vector goes from 0 to -1 and skips the loop.
    if (i == n)
        --i;
    for (; i >= 0; --i) {
        if (strictlyEqual(v->core(), v->getAt(uint32_t(i)), element))
            return double(i);
    }
    return -1;
}

template<class Store>
String* VectorMethods<Store>::join(Vector* v, String* separator)
{
    OxmCore* core = v->core();
    // Elements convert through script code that may come back here.
    core->stackOverflowCheck();
    String* result = core->strings().emptyString();
    // The count is taken before any element is converted, so elements that a conversion appends
    // are not joined.
    uint32_t n = v->length();
    if (n == 0)
        return result;
    // A null separator joins as "null".
    core->errors().checkStringLength(int64_t(n - 1) * (separator ? separator->length() : 4));
    // The first element stands outside the loop so that separators fall only between elements:
    // three elements take two.
    result = core->strings().concatStrings(result, core->atomToString(v->getUintProperty(0)));
    // Long joins stay interruptible: the poll comes at index 1024 and at each further multiple of
    // it.
    for (uint32_t i = 1; i < n; ++i) {
        if ((i & 0x3FF) == 0)
            core->pollInterrupts();
        result = core->strings().concatStrings(result, separator);
        result = core->strings().concatStrings(result, core->atomToString(v->getUintProperty(i)));
    }
    return result;
}

template<class Store>
typename VectorMethods<Store>::Vector* VectorMethods<Store>::slice(Vector* v, double start, double end)
{
    uint32_t n = v->length();
    uint32_t s = clampVectorIndex(start, n);
    uint32_t e = clampVectorIndex(end, n);
    Vector* r = v->newThisType();
    // The max keeps the unsigned count from wrapping when the end lies before the start: 4 to 2
    // copies 4 - 4 = 0 elements, 1 to 3 copies two.
    r->_spliceHelper(0, std::max(e, s) - s, 0, v->atom(), s);
    return r;
}

namespace {

// The removed part of a splice, as a new vector; 's' and 'd' are clamped.
template<class Vector>
Vector* spliceRemoved(Vector* v, double start, double deleteCount, uint32_t* s, uint32_t* d)
{
    *s = clampVectorIndex(start, v->length());
    *d = clampVectorIndex(deleteCount, v->length() - *s);
    // The delete count was clamped against what remains after the start. With length 5 and start
    // 3, a count of 10 becomes 2, and -1 counts back from those 2 and becomes 1.
    Vector* removed = v->newThisType();
    // This must run while the range is still in v; the caller deletes it afterwards.
    removed->_spliceHelper(0, *d, 0, v->atom(), *s);
    return removed;
}

// 'item(i)' gives item i of 'count'.
template<class Store, class Item>
TypedVectorObject<Store>* concatItems(TypedVectorObject<Store>* v, uint32_t count, Item item, bool appendAtResultEnd)
{
    using Vector = TypedVectorObject<Store>;
    OxmCore* core = v->core();
    // A copy of the receiver, then each item's elements in turn.
    Vector* r = v->newThisType();
    r->_spliceHelper(0, v->length(), 0, v->atom(), 0);
    // Without items the result is a plain copy of the receiver. A bad item throws midway, but only
    // the new vector has been written by then.
    for (uint32_t i = 0; i < count; ++i) {
        Atom value = item(i);
        if (isNullOrUndefinedAtom(value))
            core->errors().throwErrorV(BuiltinClassId::TypeError, kNullReference);
        Vector* source = Vector::fromAtom(value);
        // Atom vectors of every element type share one store: the class decides.
        if (!source || (Store::kHoldsAtoms && !Vector::isOfType(value, v->vtable())))
            core->errors().throwErrorV(BuiltinClassId::TypeError, kCoercionFailed, valueText(core, value),
                              typeNameOf(v));
        // For a receiver 1,2 and items 3 and 4, appending gives 1,2,3,4; inserting at the
        // receiver's length puts 4 at position 2 again and gives 1,2,4,3.
        uint32_t point = appendAtResultEnd ? r->length() : v->length();
        r->_spliceHelper(point, source->length(), 0, value, 0);
    }
    return r;
}

} // namespace

template<class Store>
typename VectorMethods<Store>::Vector* VectorMethods<Store>::splice(Vector* v, double start, double deleteCount,
                                                                     int32_t argc, const Atom* items)
{
    uint32_t s, d;
    Vector* removed = spliceRemoved(v, start, deleteCount, &s, &d);
    v->spliceValues(s, d, argc, items);
    return removed;
}

template<class Store>
typename VectorMethods<Store>::Vector* VectorMethods<Store>::splice(Vector* v, double start, double deleteCount,
                                                                     ArrayObject* items)
{
    uint32_t s, d;
    Vector* removed = spliceRemoved(v, start, deleteCount, &s, &d);
    v->_spliceHelper(s, items->getLength(), d, items->atom(), 0);
    return removed;
}

template<class Store>
typename VectorMethods<Store>::Vector* VectorMethods<Store>::concat(Vector* v, int32_t argc, const Atom* items,
                                                                     CompatibilityRecord compatibility)
{
    bool appendAtResultEnd = compatibility.has(kVectorConcatOrderFix);
    // A negative argc counts as no items; cast directly, -1 would become 4294967295.
    return concatItems(v, uint32_t(std::max(argc, 0)), [items](uint32_t i) { return items[i]; }, appendAtResultEnd);
}

template<class Store>
typename VectorMethods<Store>::Vector* VectorMethods<Store>::concat(Vector* v, ArrayObject* items, bool appendAtResultEnd)
{
    return concatItems(v, items->getLength(), [items](uint32_t i) { return items->getUintProperty(i); }, appendAtResultEnd);
}

template<class Store>
Atom VectorMethods<Store>::map(Vector* v, const VectorCallback* callback, Atom thisObject,
                               CompatibilityRecord compatibility)
{
    // The callback runs before the flag is looked at, so its side effects and errors are the same
    // either way.
    Vector* r = v->map(callback, thisObject);
    return compatibility.has(kVectorMapResultFix) ? r->atom() : kUndefinedAtom;
}

// These match the extern template declarations in the header; a new store needs a line in both
// places, or its methods fail to link.
template struct VectorMethods<IntVectorStore>;
template struct VectorMethods<UIntVectorStore>;
template struct VectorMethods<DoubleVectorStore>;
template struct VectorMethods<ObjectVectorStore>;

} // namespace qorex
