#pragma once
// The generic Array natives that call a function for every element: every,
// some, filter, forEach and map. Each works on any object with a length
// (read once) and calls the callback with 'thisObject' as its receiver and
// (element, index, receiver) as its arguments. A null callback or a
// receiver that is no object does nothing. Except in map, a method closure
// callback with a 'thisObject' other than null raises TypeError 1510.
// Errors the callback raises pass through.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class ArrayObject;
class FunctionObject;
class OxmCore;
struct ArrayMaker;

namespace array_natives {

// False at the first result that is not exactly true.
bool every(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject);
// True at the first result that is exactly true.
bool some(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject);
void forEach(OxmCore* core, Atom receiver, FunctionObject* callback, Atom thisObject);
// The elements whose result is exactly true.
ArrayObject* filter(OxmCore* core, const ArrayMaker& maker, Atom receiver, FunctionObject* callback, Atom thisObject);
// Every result.
ArrayObject* map(OxmCore* core, const ArrayMaker& maker, Atom receiver, FunctionObject* callback, Atom thisObject);

} // namespace array_natives
} // namespace qorex
