#pragma once
// The catalogue's chemical lookup without its index: the first chemical, in
// ChemList order, whose shown name upper-cased equals the name upper-cased
// or whose code equals the name; the entry under the key 0 when none does.
// What Database.GetChem's index must agree with.

#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/Script.h"

namespace qorex {
class String;
}

namespace lab {

qorex::Atom scanChem(qorex::script::Env env, qorex::String* name);

} // namespace lab
