#pragma once
// Late-bound reads and writes of a public property whose name is a string
// made at run time (an XML attribute, a style's name), as script code's
// object[name] does, for the compiled bodies of the text classes.

#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/Script.h"

namespace qorex {
class String;
}

namespace coreplayer::text {

// With 'attribute', the attribute of that name (XML's @name).
qorex::Atom getNamed(qorex::script::Env env, qorex::Atom object, qorex::String* name, bool attribute = false);
void setNamed(qorex::script::Env env, qorex::Atom object, qorex::String* name, qorex::Atom value, bool attribute = false);

} // namespace coreplayer::text
