#pragma once
// The printable texts that script objects' errors name (the ids are in
// vm/core/errors/ErrorIds.h).

#include <cstdint>

namespace qorex {

class Multiname;
class OxmCore;
class OxmObject;
class String;
class Traits;

// The multiname as error texts print it.
String* multinameText(OxmCore* core, const Multiname& name);
// The printable name of a type ("*" for none) and of an object's type.
String* typeText(OxmCore* core, const Traits* type);
String* typeNameOf(const OxmObject* object);
// The value as the value printer writes it.
String* valueText(OxmCore* core, uintptr_t atom);

} // namespace qorex
