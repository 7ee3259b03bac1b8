#pragma once
// Names of applied Vector types: "Vector.<" + the element type's full name
// + ">", with "_PrivateNS_" and the index of the element's namespace in its
// block's namespace pool before the name when that namespace is private.

namespace qorex {

class OxmCore;
class String;
class Traits;

// Interned; never fails.
String* appliedVectorTypeName(OxmCore* core, Traits* element);

} // namespace qorex
