#pragma once
// The value operations where an XML or XMLList value takes part.
//
// ToString: the value's own string conversion, without a script call.
//
// Abstract equality: lists by their items; two XML values by text when one
// is a text or attribute node and the other has simple content, otherwise by
// their trees; an XML value and another value by text when the XML value
// has simple content. Other pairs go to the core's equality.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class OxmCore;
class String;

String* xmlValueToString(OxmCore* core, Atom value);
// The conversions' first step: TypeError 1009 for null, 1010 for undefined.
void refuseNullOrUndefined(OxmCore* core, Atom value);
bool xmlEquals(OxmCore* core, Atom a, Atom b);

} // namespace qorex
