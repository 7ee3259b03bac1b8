#pragma once
// The method frame a generated thunk links around its body, reached in line:
// the environment's block holds the core, the core its running code.

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::script::thunk {

inline RunningCode& runningCodeOf(MethodEnv* env) { return env->scope()->pool()->core()->runningCode(); }

} // namespace qorex::script::thunk
