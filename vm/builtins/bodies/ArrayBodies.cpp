// The compiled bodies of Array: the TV3 methods and the generic prototype
// functions choose and call Array's natives; join, push, unshift and
// toLocaleString are written here over any object with a length.

#include "scriptblocks/builtin/classes/Array.h"

#include "vm/core/arrays/ArrayClass.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <algorithm>

namespace qorex::scriptblocks::builtin {

namespace {

using A = classes::Array;

// Passed to script::bugzilla in set_length_private: when the answer is true, assigning a length
// that is no uint throws RangeError; when false, the converted value is stored.
constexpr int32_t kArrayLengthFix = 661330;

// The separator join falls back to when its argument is undefined. The locale and plain string
// forms use it unconditionally.
constinit script::Literal kComma {","};

// The static_cast relies on BuiltinClassId::Array naming an ArrayClass. The natives reached
// through it take the receiver as an atom, which is why a TV3 method and its prototype function
// can share one native.
ArrayClass* arrayClass(script::Env env)
{
    return static_cast<ArrayClass*>(env.toplevel()->getBuiltinClass(BuiltinClassId::Array));
}

// The receiver's public length by the uint conversion (1009/1010 for null and undefined).
uint32_t genericLength(script::Env env, Atom o)
{
    // Checked ahead of the property read, so a null or undefined receiver is refused before any
    // lookup is tried on it.
    script::checkNotNull(env, o);
    return script::toUint32(env, script::getProperty(env, o, A::names::length));
}

// The length comes in as 64 bits and is stored as a double, so a sum past the uint range is
// written unwrapped: 4294967295 + 2 is stored as 4294967297, not 1.
void setGenericLength(script::Env env, Atom o, uint64_t length)
{
    script::setProperty(env, o, A::names::length, script::toAtom(env, double(length)));
}

// Null means the receiver is a primitive. Callers must test for it: they skip the element work but
// still read the length, and push and unshift still write it back.
OxmObject* objectOf(Atom a) { return isObjectAtom(a) ? atomPointer<OxmObject>(a) : nullptr; }

// Generic unshift of a receiver that is not an Array: elements move up by
// the argument count from the top down (absent ones delete their target),
// then the arguments fill the front.
uint32_t genericUnshift(script::Env env, Atom self, ArrayObject* args)
{
    uint32_t len = genericLength(env, self);
    uint32_t k = args->getLength();
    OxmObject* o = objectOf(self);
    // With no arguments, or with a primitive receiver, nothing moves; the length is still written
    // below.
    if (o && k) {
        // The index moved is i - 1, which lets the unsigned counter stop at 0. Going down keeps a
        // source from being overwritten before it is read: for [a, b, c] and two arguments, 2 goes
        // to 4, 1 to 3 and 0 to 2, leaving 0 and 1 for the arguments.
        for (uint32_t i = len; i > 0; --i) {
            // Added in 64 bits; in 32 bits a high target would wrap round and land on a low index.
            uint64_t to = uint64_t(i - 1) + k;
            // Sits before the skip below, so a long run of unreachable targets is polled too. The
            // length comes from script and can be huge while few elements exist.
            if ((i & 0x3FF) == 0)
                script::pollInterrupts(env);
            if (to > 0xFFFFFFFEu)
                continue;   // beyond the last index: nothing can hold it
            // Keeps holes as holes. With elements at 0 and 2, length 3 and one argument: 2 moves
            // to 3, index 1 is absent so 2 is deleted, and 0 moves to 1. Without the delete, the
            // old element would remain at 2 as well.
            if (o->hasUintProperty(i - 1))
                o->setUintProperty(uint32_t(to), o->getUintProperty(i - 1));
            else
                o->delUintProperty(uint32_t(to));
        }
        // Must follow the move, since these slots held the first elements until then.
        for (uint32_t j = 0; j < k; ++j)
            o->setUintProperty(j, args->getUintProperty(j));
    }
    uint64_t length = uint64_t(len) + k;
    setGenericLength(env, self, length);
    // The stored length is the full sum but the answer is capped to a uint: for 4294967295 + 2 the
    // property gets 4294967297 and the caller gets 4294967295.
    return uint32_t(std::min<uint64_t>(length, 0xFFFFFFFFu));
}

// Generic push: arguments stored from the receiver's length up, then the new length.
uint32_t genericPush(script::Env env, Atom self, ArrayObject* args)
{
    // Real arrays take their own push. The test also makes the cast on the next line valid.
    if (script::isType(env, self, BuiltinClassId::Array))
        return atomPointer<ArrayObject>(self)->push(args);
    uint32_t n = genericLength(env, self);
    uint32_t k = args->getLength();
    // Storing stops at index 0xFFFFFFFE, which also keeps n + i from wrapping. From length
    // 0xFFFFFFFE with three arguments only the first is stored, yet the length still grows by
    // three.
    if (OxmObject* o = objectOf(self))
        for (uint32_t i = 0; i < k && uint64_t(n) + i <= 0xFFFFFFFEu; ++i)
            o->setUintProperty(n + i, args->getUintProperty(i));
    uint64_t length = uint64_t(n) + k;
    setGenericLength(env, self, length);
    return uint32_t(std::min<uint64_t>(length, 0xFFFFFFFFu));
}

// The separators alone of n elements must fit a string.
void checkJoinedLength(OxmCore* core, uint32_t n, String* separator)
{
    // Also keeps n - 1 from wrapping for an empty receiver. Five elements with a two-character
    // separator need 8 characters, and a total that cannot fit is refused before any element is
    // converted.
    if (n > 1)
        core->errors().checkStringLength(int64_t(n - 1) * separator->length());
}

// Calls toLocaleString on each element as a property, so the element's own version decides its
// text. Null and undefined add nothing but keep their comma: [a, null, b] gives a's text, two
// commas, b's text.
String* elementsToLocaleString(script::Env env, ArrayObject* a)
{
    // An element may itself be an array, whose toLocaleString leads back here; an array that
    // contains itself would otherwise recurse until the native stack ran out.
    script::checkNativeStack(env);
    OxmCore* core = env.core();
    String* out = core->strings().constants().empty;
    String* comma = script::literal(env, kComma);
    // Read once, before any script runs, so an element's toLocaleString that lengthens the array
    // does not lengthen the walk.
    uint32_t n = a->getLength();
    checkJoinedLength(core, n, comma);
    for (uint32_t i = 0; i < n; ++i) {
        // First true at i = 1023, so shorter arrays never poll.
        if ((i & 0x3FF) == 0x3FF)
            script::pollInterrupts(env);
        if (i)
            out = core->strings().concatStrings(out, comma);
        Atom v = a->getUintProperty(i);
        if (!isNullOrUndefinedAtom(v))
            out = core->strings().concatStrings(out, script::toString(env, script::callProperty(env, v, A::names::toLocaleString)));
    }
    return out;
}

// Tests the argument count, not the values: splice() answers undefined without touching the
// receiver, while splice(undefined) has one argument and reaches the native.
Atom spliceOrUndefined(script::Env env, Atom o, ArrayObject* args)
{
    if (args->getLength() == 0)
        return kUndefinedAtom;
    return atomOrNull(arrayClass(env)->_splice(o, args));
}

// The conversions are separate statements to fix their order, start before end. They can run
// script, so the order is observable, and C++ does not fix the order of evaluation within a call's
// argument list.
ArrayObject* slice(script::Env env, Atom o, Atom A, Atom B)
{
    double start = script::toNumber(env, A);
    double end = script::toNumber(env, B);
    return arrayClass(env)->_slice(o, start, end);
}

} // namespace


// One numeric argument is the length, which must be a uint; any other
// arguments are the elements.
void ArrayBodies::instanceInit(script::Env env, ArrayObject* self, ArrayObject* args)
{
    // The count and the type decide together: new Array(3) has length 3, new Array("3") holds one
    // string, and new Array(3, 4) holds two numbers.
    if (args->getLength() == 1) {
        Atom first = args->getUintProperty(0);
        if (isNumberAtom(first)) {
            OxmCore* core = env.core();
            double length = core->atomToNumber(first);
            uint32_t asUint = core->atomToUint32(first);
            // The round trip through uint catches what is no valid length: 3.5 becomes 3, -1
            // becomes 4294967295 and NaN becomes 0, and none of these equals the original.
            if (double(asUint) != length)
                core->errors().throwErrorV(BuiltinClassId::RangeError, kArrayIndexNotIntegerError, core->doubleToString(length));
            self->setLength(asUint);
            return;
        }
    }
    self->push(args);
}

// ---- Script statics and private members. ----

String* ArrayBodies::static__join(script::Env env, ArrayClass*, Atom o, Atom sep)
{
    // Converting an element that is an array can come back to this function, so the stack is
    // checked on each entry.
    script::checkNativeStack(env);
    // Undefined alone selects the comma; null is converted like any other value. This happens
    // before the length is read, and a separator object's conversion can run script that changes
    // the receiver.
    String* separator = sep == kUndefinedAtom ? script::literal(env, kComma) : script::toString(env, sep);
    uint32_t n = genericLength(env, o);
    OxmCore* core = env.core();
    checkJoinedLength(core, n, separator);
    String* out = core->strings().constants().empty;
    for (uint32_t i = 0; i < n; ++i) {
        if ((i & 0x3FF) == 0x3FF)
            script::pollInterrupts(env);
        OxmObject* object = objectOf(o);
        // A primitive receiver has a length but no elements read here, so one of length 3 joins to
        // two bare separators.
        Atom v = object ? object->getUintProperty(i) : kUndefinedAtom;
        if (!isNullOrUndefinedAtom(v))
            out = core->strings().concatStrings(out, script::toString(env, v));
        // Null and undefined elements reach this too, so the separators number n - 1, the count
        // checkJoinedLength was given.
        if (i + 1 < n)
            out = core->strings().concatStrings(out, separator);
    }
    return out;
}

// A value that is no uint is refused under the array-length fix, else
// replaced by its uint conversion.
void ArrayBodies::set_length_private(script::Env env, ArrayObject* self, Atom value, uint32_t newLength)
{
    // The test is on the value as assigned, because newLength no longer shows whether conversion
    // changed it: -1 arrives there as 4294967295.
    if (script::isType(env, value, BuiltinClassId::Uint)) {
        self->set_length(script::toUint32(env, value));
        return;
    }
    if (script::bugzilla(env, kArrayLengthFix))
        env.core()->errors().throwErrorV(BuiltinClassId::RangeError, kInvalidArrayLengthError, script::toString(env, value));
    self->set_length(newLength);
}

// ---- TV3 methods. ----

String* ArrayBodies::join(script::Env env, ArrayObject* self, Atom sep)
{
    return static__join(env, arrayClass(env), self->atom(), sep);
}

// The native answers an atom because it also serves other receivers. The object test turns a null
// atom into a null pointer instead of casting it.
ArrayObject* ArrayBodies::reverse(script::Env env, ArrayObject* self)
{
    Atom result = script::coerce(env, arrayClass(env)->_reverse(self->atom()), BuiltinClassId::Array);
    return isObjectAtom(result) ? atomPointer<ArrayObject>(result) : nullptr;
}

ArrayObject* ArrayBodies::concat(script::Env env, ArrayObject* self, ArrayObject* args)
{
    return arrayClass(env)->_concat(self->atom(), args);
}

Atom ArrayBodies::shift(script::Env env, ArrayObject* self) { return arrayClass(env)->_shift(self->atom()); }

ArrayObject* ArrayBodies::slice(script::Env env, ArrayObject* self, Atom A, Atom B)
{
    // Qualified because inside the class the plain name finds the member functions, which hide the
    // helper.
    return builtin::slice(env, self->atom(), A, B);
}

Atom ArrayBodies::splice(script::Env env, ArrayObject* self, ArrayObject* args)
{
    return spliceOrUndefined(env, self->atom(), args);
}

// The argument list is handed over whole; reading a comparator or options out of it is left to
// _sort.
Atom ArrayBodies::sort(script::Env env, ArrayObject* self, ArrayObject* args)
{
    return arrayClass(env)->_sort(self->atom(), args);
}

// Arguments after the options are ignored.
Atom ArrayBodies::sortOn(script::Env env, ArrayObject* self, Atom names, Atom options, ArrayObject*)
{
    return arrayClass(env)->_sortOn(self->atom(), names, options);
}

// The start index goes through the int conversion, which drops the fraction and wraps modulo 2^32:
// 2.9 starts at 2 and 4294967297 at 1.
int32_t ArrayBodies::indexOf(script::Env env, ArrayObject* self, Atom searchElement, Atom fromIndex)
{
    int32_t from = script::toInt32(env, fromIndex);
    return arrayClass(env)->_indexOf(self->atom(), searchElement, from);
}

int32_t ArrayBodies::lastIndexOf(script::Env env, ArrayObject* self, Atom searchElement, Atom fromIndex)
{
    int32_t from = script::toInt32(env, fromIndex);
    return arrayClass(env)->_lastIndexOf(self->atom(), searchElement, from);
}

// This and the other callback methods pass the function and its this object on as received; no
// check is made here.
bool ArrayBodies::every(script::Env env, ArrayObject* self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_every(self->atom(), callback, thisObject);
}

ArrayObject* ArrayBodies::filter(script::Env env, ArrayObject* self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_filter(self->atom(), callback, thisObject);
}

void ArrayBodies::forEach(script::Env env, ArrayObject* self, FunctionObject* callback, Atom thisObject)
{
    arrayClass(env)->_forEach(self->atom(), callback, thisObject);
}

ArrayObject* ArrayBodies::map(script::Env env, ArrayObject* self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_map(self->atom(), callback, thisObject);
}

bool ArrayBodies::some(script::Env env, ArrayObject* self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_some(self->atom(), callback, thisObject);
}

// ---- Prototype functions: any receiver. ----

String* ArrayBodies::prototype_join(script::Env env, Atom self, Atom sep)
{
    return static__join(env, arrayClass(env), self, sep);
}

Atom ArrayBodies::prototype_pop(script::Env env, Atom self) { return arrayClass(env)->_pop(self); }

String* ArrayBodies::prototype_toString(script::Env env, Atom self)
{
    // join accepts any receiver with a length, so this check is what limits toString to arrays.
    script::checkThis(env, self, BuiltinClassId::Array);
    return static__join(env, arrayClass(env), self, script::literal(env, kComma)->toAtom());
}

String* ArrayBodies::prototype_toLocaleString(script::Env env, Atom self)
{
    // Must come first: atomPointer below casts without testing the type.
    script::checkThis(env, self, BuiltinClassId::Array);
    return elementsToLocaleString(env, atomPointer<ArrayObject>(self));
}

// Unlike unshift, the choice between an Array and another receiver is made inside the helper.
uint32_t ArrayBodies::prototype_push(script::Env env, Atom self, ArrayObject* args) { return genericPush(env, self, args); }

Atom ArrayBodies::prototype_reverse(script::Env env, Atom self) { return arrayClass(env)->_reverse(self); }

ArrayObject* ArrayBodies::prototype_concat(script::Env env, Atom self, ArrayObject* args)
{
    return arrayClass(env)->_concat(self, args);
}

Atom ArrayBodies::prototype_shift(script::Env env, Atom self) { return arrayClass(env)->_shift(self); }

ArrayObject* ArrayBodies::prototype_slice(script::Env env, Atom self, Atom A, Atom B)
{
    return builtin::slice(env, self, A, B);
}

uint32_t ArrayBodies::prototype_unshift(script::Env env, Atom self, ArrayObject* args)
{
    // genericUnshift has no Array test of its own, so arrays have to be sent to the native here.
    if (script::isType(env, self, BuiltinClassId::Array))
        return arrayClass(env)->_unshift(self, args);
    return genericUnshift(env, self, args);
}

Atom ArrayBodies::prototype_splice(script::Env env, Atom self, ArrayObject* args)
{
    return spliceOrUndefined(env, self, args);
}

Atom ArrayBodies::prototype_sort(script::Env env, Atom self, ArrayObject* args) { return arrayClass(env)->_sort(self, args); }

Atom ArrayBodies::prototype_sortOn(script::Env env, Atom self, Atom names, Atom options, ArrayObject*)
{
    return arrayClass(env)->_sortOn(self, names, options);
}

int32_t ArrayBodies::prototype_indexOf(script::Env env, Atom self, Atom searchElement, Atom fromIndex)
{
    int32_t from = script::toInt32(env, fromIndex);
    return arrayClass(env)->_indexOf(self, searchElement, from);
}

int32_t ArrayBodies::prototype_lastIndexOf(script::Env env, Atom self, Atom searchElement, Atom fromIndex)
{
    int32_t from = script::toInt32(env, fromIndex);
    return arrayClass(env)->_lastIndexOf(self, searchElement, from);
}

bool ArrayBodies::prototype_every(script::Env env, Atom self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_every(self, callback, thisObject);
}

ArrayObject* ArrayBodies::prototype_filter(script::Env env, Atom self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_filter(self, callback, thisObject);
}

void ArrayBodies::prototype_forEach(script::Env env, Atom self, FunctionObject* callback, Atom thisObject)
{
    arrayClass(env)->_forEach(self, callback, thisObject);
}

ArrayObject* ArrayBodies::prototype_map(script::Env env, Atom self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_map(self, callback, thisObject);
}

bool ArrayBodies::prototype_some(script::Env env, Atom self, FunctionObject* callback, Atom thisObject)
{
    return arrayClass(env)->_some(self, callback, thisObject);
}

} // namespace qorex::scriptblocks::builtin
