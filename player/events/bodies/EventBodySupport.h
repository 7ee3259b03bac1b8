#pragma once
// What the compiled bodies of the event classes share: running the base
// class's constructor, constructing a copy of the receiver's class, and
// formatToString.

#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/Script.h"

#include <initializer_list>

namespace qorex {
class ArrayObject;
class OxmObject;
class String;
}

namespace coreplayer::eventbodies {

// The base class's instance initializer on 'self' with 'args'.
void constructBase(qorex::script::Env env, qorex::OxmObject* self, std::initializer_list<qorex::Atom> args);

// new C(args...) for the class 'className' (the pool multiname of the class's own name).
qorex::OxmObject* constructClass(qorex::script::Env env, uint32_t className, std::initializer_list<qorex::Atom> args);

// The three Event arguments of 'self' (type, bubbles, cancelable), then 'more'.
qorex::OxmObject* cloneAs(qorex::script::Env env, qorex::OxmObject* self, uint32_t className,
                          std::initializer_list<qorex::Atom> more = {});

// "[" className, then for each name " name=value" (a String value quoted,
// anything else as the add operator converts it), then "]". Each name is
// read as a public property of 'self'.
qorex::String* format(qorex::script::Env env, qorex::OxmObject* self, qorex::String* className,
                      const qorex::Atom* names, uint32_t count);
qorex::String* format(qorex::script::Env env, qorex::OxmObject* self, const char* className,
                      std::initializer_list<const char*> names);
// format with the names of an Array (formatToString's rest arguments).
qorex::String* format(qorex::script::Env env, qorex::OxmObject* self, qorex::String* className, qorex::ArrayObject* names);

// format with "type", "bubbles", "cancelable" and "eventPhase" before 'more'.
qorex::String* formatEvent(qorex::script::Env env, qorex::OxmObject* self, const char* className,
                           std::initializer_list<const char*> more = {});

} // namespace coreplayer::eventbodies
