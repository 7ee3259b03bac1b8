#include "vm/core/arrays/ArrayClass.h"

#include "vm/core/arrays/ArrayCallbackNatives.h"
#include "vm/core/arrays/ArrayGenericNatives.h"
#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/arrays/ArraySort.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

namespace {

// A generic native's Array result, null when it made none.
ArrayObject* asArray(Atom a) { return isObjectAtom(a) ? static_cast<ArrayObject*>(atomPointer<OxmObject>(a)) : nullptr; }

} // namespace

ArrayMaker ArrayClass::maker() { return ArrayMaker{gc(), ivtable(), prototype()}; }

Atom ArrayClass::_pop(Atom o) { return array_natives::pop(core(), o); }
Atom ArrayClass::_reverse(Atom o) { return array_natives::reverse(core(), o); }
ArrayObject* ArrayClass::_concat(Atom o, ArrayObject* args) { return asArray(array_natives::concat(core(), maker(), o, args)); }
Atom ArrayClass::_shift(Atom o) { return array_natives::shift(core(), o); }
ArrayObject* ArrayClass::_slice(Atom o, double A, double B) { return asArray(array_natives::slice(core(), maker(), o, A, B)); }
uint32_t ArrayClass::_unshift(Atom o, ArrayObject* args) { return array_natives::unshift(core(), o, args); }
ArrayObject* ArrayClass::_splice(Atom o, ArrayObject* args) { return asArray(array_natives::splice(core(), maker(), o, args)); }

Atom ArrayClass::_sort(Atom o, ArrayObject* args)
{
    return array_natives::sortWithArguments(core(), maker(), o, args, core()->defaultCompatibility());
}

Atom ArrayClass::_sortOn(Atom o, Atom names, Atom options) { return array_natives::sortOn(core(), maker(), o, names, options); }

int32_t ArrayClass::_indexOf(Atom o, Atom searchElement, int32_t fromIndex)
{
    return array_natives::indexOf(core(), o, searchElement, fromIndex);
}

int32_t ArrayClass::_lastIndexOf(Atom o, Atom searchElement, int32_t fromIndex)
{
    return array_natives::lastIndexOf(core(), o, searchElement, fromIndex);
}

bool ArrayClass::_every(Atom o, FunctionObject* callback, Atom thisObject)
{
    return array_natives::every(core(), o, callback, thisObject);
}

ArrayObject* ArrayClass::_filter(Atom o, FunctionObject* callback, Atom thisObject)
{
    return array_natives::filter(core(), maker(), o, callback, thisObject);
}

void ArrayClass::_forEach(Atom o, FunctionObject* callback, Atom thisObject)
{
    array_natives::forEach(core(), o, callback, thisObject);
}

ArrayObject* ArrayClass::_map(Atom o, FunctionObject* callback, Atom thisObject)
{
    return array_natives::map(core(), maker(), o, callback, thisObject);
}

bool ArrayClass::_some(Atom o, FunctionObject* callback, Atom thisObject)
{
    return array_natives::some(core(), o, callback, thisObject);
}

} // namespace qorex
