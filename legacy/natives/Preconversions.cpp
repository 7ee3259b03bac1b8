/*
 * Converts one value by the rule asked for; apart from the Object rule, values that are not
 * objects come back unchanged.
 */
#include "legacy/natives/Preconversions.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"

namespace legacy {

ScriptAtom preconvert(ScriptHeap& heap, const ScriptAtom& value, Preconversion how)
{
    const ConversionRules rules = heap.rules();
    switch (how) {
    case Preconversion::None:
        return value;
    case Preconversion::Object:
        // Null and undefined stay, so natives can still tell them from objects.
        if (value.isObject() || value.isUndefined() || value.isNull())
            return value;
        // When no wrapper can be made the value goes back as it came, so the native must still
        // test for an object.
        if (ScriptObject* object = atomToObject(heap, value, rules))
            return ScriptAtom::object(object);
        return value;
    case Preconversion::String:
        return value.isObject() ? atomToStringAtom(heap, value, rules) : value;
    case Preconversion::Primitive: {
        if (!value.isObject())
            return value;
        ScriptAtom primitive;
        toPrimitive(value, primitive, PrimitiveHint::String, rules);
        return primitive;
    }
    case Preconversion::Number:
        return value.isObject() ? heap.number(atomToNumberCoerced(value, rules)) : value;
    }
    return value;
}

} // namespace legacy
