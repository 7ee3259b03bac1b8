#pragma once
// The E4X conversions of property names and namespace values that the XML
// objects use: atoms become multinames (ToXMLName, ToAttributeName) and
// namespaces, and canonical index names are told apart.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class Multiname;
class Namespace;
class OxmCore;
class String;

// A non-negative integer atom or a canonical array-index string.
bool xmlIndexName(Atom name, uint32_t* index);
bool xmlIndexName(const Multiname& name, uint32_t* index);

// ToXMLName: undefined and null raise TypeError 1010; a QName gives its
// name, namespace and attribute flag; a namespace its URI as the name; a
// string starting with '@' an attribute name; "*" (also after '@') the
// any-name in any namespace; any other name is in the public namespace of
// the running code's API version.
void toXMLName(OxmCore* core, Atom value, Multiname& out);
// ToAttributeName: toXMLName with the attribute flag always set and no '@'
// stripped from a string.
void toAttributeName(OxmCore* core, Atom value, Multiname& out);
// The E4X form of a multiname from code: a name that is "*" becomes the
// any-name; an attribute name keeps its flag.
void toXMLNameFromMultiname(OxmCore* core, const Multiname& in, Multiname& out);

// The E4X name match: the same attribute flag, the pattern's local name
// unless it is the any-name, and a namespace of the pattern with the name's
// URI unless the pattern has any namespace.
bool xmlNameMatches(const Multiname& pattern, const Multiname& name);

// The public namespace of the running code's API version.
Namespace* currentPublicNamespace(OxmCore* core);

} // namespace qorex
