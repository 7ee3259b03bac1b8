#pragma once
// What the AMF3 writer and reader ask of the object model: which vector
// marker a value takes, externalizable types, aliases of vector element
// classes, new containers, and the calls out to script code
// (writeExternal, readExternal, a dynamicPropertyWriter), each with a
// stream object bound to the serialiser only for the call.

#include "vm/builtins/vector/TypedVectorObject.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class OxmCore;
class ObjectDeserializer;
class ObjectSerializer;
class OxmObject;
class String;
class Toplevel;
class Traits;

ArrayObject* newAmf3Array(Toplevel* toplevel, uint32_t capacity);
IntVectorObject* newIntVector(Toplevel* toplevel, uint32_t length);
UIntVectorObject* newUIntVector(Toplevel* toplevel, uint32_t length);
DoubleVectorObject* newDoubleVector(Toplevel* toplevel, uint32_t length);

// 13 to 16 for the four vector kinds (subclasses included), else 0.
uint8_t vectorMarkerOf(OxmObject* object);
// Whether 'type' is a subtype of zolvo.utils::IExternalizable.
bool isExternalizable(Toplevel* toplevel, Traits* type);
// The alias of an object vector's element class (Object for Vector.<*>).
String* elementAliasOf(Toplevel* toplevel, ObjectVectorObject* vector);

// True for a function object (never written as a property).
bool isFunctionValue(Atom value);
// The String form of an enumerated property name (integer names as decimal digits).
String* enumeratedNameString(OxmCore* core, Atom name);

void callWriteExternal(ObjectSerializer* serializer, OxmObject* object);
void callReadExternal(ObjectDeserializer* deserializer, OxmObject* object);
// Calls the writer's public "writeDynamicProperties" (a method, or a property
// holding an object; anything else: nothing is called) with a
// DynamicPropertyOutput bound to 'serializer'.
void callDynamicPropertyWriter(ObjectSerializer* serializer, OxmObject* writer, OxmObject* object);

} // namespace qorex
