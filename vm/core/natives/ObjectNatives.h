#pragma once
// The natives behind Object.prototype's hasOwnProperty,
// propertyIsEnumerable, setPropertyIsEnumerable, isPrototypeOf and
// toString. Each takes any atom as the object; primitives answer through
// the types of their builtin classes. Names are interned first, and a null
// name is the text "null".

#include "vm/core/atoms/Atom.h"

namespace qorex {

class String;
class Toplevel;

namespace ObjectNatives {

// A public binding of the value's type, or (objects) an own dynamic
// property; false for null and undefined.
bool hasOwnProperty(Toplevel* toplevel, Atom value, String* name);
// Objects ask their own table; a namespace answers true for "prefix" and
// "uri"; anything else is false.
bool propertyIsEnumerable(Toplevel* toplevel, Atom value, String* name);
// Objects change the flag of their own dynamic property; any other value
// raises ReferenceError 1056.
void setPropertyIsEnumerable(Toplevel* toplevel, Atom value, String* name, bool enumerable);
// Whether 'prototype' is on the delegate chain of 'value' (for a primitive,
// from its class's prototype); false when 'value' is null or undefined.
bool isPrototypeOf(Toplevel* toplevel, Atom prototype, Atom value);
// An object's own text; "[object " + the type name + "]" for the rest;
// TypeError 1009 for null, 1010 for undefined.
String* toString(Toplevel* toplevel, Atom value);

} // namespace ObjectNatives

} // namespace qorex
