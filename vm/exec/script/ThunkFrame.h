#pragma once
// The method frame a generated thunk links around its body, reached in line
// through the environment's pointer to its core's running code.

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::script::thunk {

inline RunningCode& runningCodeOf(MethodEnv* env) { return env->runningCode(); }

} // namespace qorex::script::thunk
