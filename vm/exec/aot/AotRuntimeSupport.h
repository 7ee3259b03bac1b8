#pragma once
// What the entry points reach from a compiled method's frame.

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex::aot {

// The frame's environment; a code-context frame has none (VerifyError 1107:
// these entry points belong to methods).
inline MethodEnv* envOf(MethodFrame* frame)
{
    MethodEnv* env = frame->env();
    if (!env) [[unlikely]]
        OxmCore::getActiveCore()->errors().throwErrorV(BuiltinClassId::VerifyError, kCorruptData);
    return env;
}

inline Toplevel* toplevelOf(MethodFrame* frame) { return envOf(frame)->toplevel(); }

} // namespace qorex::aot
