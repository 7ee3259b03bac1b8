#pragma once
// The method frame a generated thunk links around its body, reached in line
// through the environment's pointer to its core's running code, and the
// interrupt check of its entry.

#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::script::thunk {

inline RunningCode& runningCodeOf(MethodEnv* env) { return env->runningCode(); }

// Serves the pending interrupt at the entry of env's method (a method of
// the builtin library leaves it to the next interruptible check).
void serveInterrupt(MethodEnv* env);

// A compiled method's entry serves a pending interrupt, as an interpreted
// call does, so that compiled code calling in a loop that does not poll,
// or a deep chain of calls, still stops at the script time limit.
[[gnu::always_inline]] inline void serveInterruptAtCall(MethodEnv* env)
{
    if (env->scope()->pool()->core()->isInterruptPending()) [[unlikely]]
        serveInterrupt(env);
}

} // namespace qorex::script::thunk
