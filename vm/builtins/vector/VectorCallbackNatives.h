#pragma once
// The callback and sort natives the vector classes share with Array, over
// any object with a length: the length is read once, elements through the
// indexed read, sorted values written back through the indexed write.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class ArrayObject;
class FunctionObject;
class OxmObject;

namespace vector_natives {

// 'callback' is called with (element, index, o) and 'thisObject' as this.
// A receiver that is no object or a null callback gives true, false and
// nothing; TypeError 1510 when a method closure is given a thisObject.
// every stops at the first result that is not exactly true, some at the
// first that is.
bool every(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject);
void forEach(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject);
bool some(OxmObject* caller, Atom o, FunctionObject* callback, Atom thisObject);

// 'args': nothing (the default order), a compare function and optionally
// the option bits, or the option bits; any other value is TypeError 1034.
// The receiver, 0 for a failed unique sort, or the index Array of option 8;
// undefined for a receiver that is no object. 'caller' gives the toplevel.
Atom sort(OxmObject* caller, Atom o, ArrayObject* args);

} // namespace vector_natives
} // namespace qorex
