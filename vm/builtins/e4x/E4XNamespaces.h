#pragma once
// Namespace helpers of the E4X tree: making declared namespaces and
// comparing prefixes and URIs the way E4X does (by content).

#include "vm/core/atoms/Atom.h"

namespace qorex {

class Namespace;
class OxmCore;
class String;

// A public namespace with 'prefix' (an atom: a string or undefined) and the
// interned 'uri'; null for a non-empty prefix with an empty URI.
Namespace* newE4XNamespace(OxmCore* core, Atom prefix, String* uri);
// String prefixes by content, anything else by identity.
bool prefixesEqual(Atom a, Atom b);
bool isEmptyPrefix(Atom prefix);
bool urisEqual(const Namespace* a, const Namespace* b);
bool hasEmptyURI(const Namespace* ns);
// The URI that the prefix xml is bound to.
String* xmlNamespaceURI(OxmCore* core);

} // namespace qorex
