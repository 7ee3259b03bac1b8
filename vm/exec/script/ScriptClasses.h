#pragma once
// A block's classes by name for compiled bodies that look them up often:
// the lookup is made once in each code context and its class kept.

#include "vm/exec/script/Script.h"

#include <cstdint>

namespace qorex {
class ClassClosure;
}

namespace qorex::script {

// The class the global definition 'name' (a pool multiname of the running
// body's block) holds, null while it holds no class (before its script has
// run). A class definition is a constant of its script, so once found its
// class is kept in the running block's environment (one for each code
// context, traced with it) and later calls skip the lookup; a name bound
// to a variable is looked up each time.
ClassClosure* globalClass(Env env, uint32_t name);

} // namespace qorex::script
