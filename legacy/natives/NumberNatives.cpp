/*
 * Converts values to numbers and makes Number objects, whose payload is a double on the C++ heap
 * that the object owns. The constructor id is handled first, as it works without a payload;
 * valueOf and toString read the payload and leave the result alone when `this` has none.
 */
#include "legacy/natives/CoreNatives.h"
#include "legacy/natives/Preconversions.h"

#include "base/text/numbertext/NumberWriting.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <cmath>

namespace legacy {

namespace {

enum : int32_t { kValueOf = 0, kToString = 1, kConstructor = 2 };

void freeNumber(ScriptObject*, void* data) { delete static_cast<double*>(data); }

const double* numberOf(ScriptObject* object)
{
    return object ? static_cast<const double*>(object->nativePayloadOf(ScriptObject::kNumberKind)) : nullptr;
}

} // namespace

void NumberNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    if (call.id == kConstructor) {
        const PreconvertedArgs<1> args(call, { Preconversion::Number });
        const double value = args.has(0) ? atomToNumber(args[0], rules) : 0;
        if (!call.isConstruct) {
            call.result = heap.number(value);
            return;
        }
        ScriptObject* self = call.thisObject;
        // Checked before the allocation, so a refused `this` leaks no double.
        if (!self || !self->isPlainObject())
            return;
        self->setNative(ScriptObject::kNumberKind, new double(value));
        self->setNativeDataDestructor(freeNumber);
        heap.objectConstructed(*self);
        return;
    }
    const double* number = numberOf(call.thisObject);
    if (!number)
        return;
    if (call.id == kValueOf) {
        call.result = heap.number(*number);
        return;
    }
    if (call.id != kToString)
        return;
    const PreconvertedArgs<1> args(call, { Preconversion::Number });
    // Truncated first: 16.9 counts as 16, while 1.9 becomes 1 and falls back to decimal, as NaN
    // does by failing the comparisons.
    const double radix = args.has(0) ? std::trunc(atomToNumber(args[0], rules)) : 10;
    if (radix >= 2 && radix <= 36 && radix != 10) {
        // Other radixes write the 32-bit integer, so the fraction is lost: 5.75 in radix 2 gives
        // "101".
        const int32_t truncated = atomToInt(heap.number(*number), rules);
        call.result = heap.string(base::intToRadixString(truncated, int(radix)));
        return;
    }
    call.result = heap.string(base::numberToString(*number));
}

} // namespace legacy
