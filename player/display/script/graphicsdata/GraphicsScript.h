#pragma once
// What the compiled bodies of Graphics and its drawing-data classes share:
// the check of option strings against their accepted constants, the class
// tests of drawing-data items, and new vectors of the path classes.

#include "vm/builtins/vector/TypedVectorObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/Script.h"

#include <cstdint>
#include <initializer_list>

namespace qorex {
class OxmObject;
class String;
}

namespace coreplayer::graphicsscript {

// Nothing when 'value' is one of 'accepted' (string equality); otherwise
// ArgumentError 2008 naming 'property'. Null is never accepted.
void checkAccepted(qorex::script::Env env, qorex::String* value, std::initializer_list<const char*> accepted,
    const char* property);

// 'value' as an object of the player class 'classId' (an interface too), or null.
qorex::OxmObject* asInstance(qorex::script::Env env, qorex::Atom value, uint32_t classId);

// New empty vectors of int and of Number.
qorex::IntVectorObject* newIntVector(qorex::script::Env env);
qorex::DoubleVectorObject* newDoubleVector(qorex::script::Env env);

} // namespace coreplayer::graphicsscript
