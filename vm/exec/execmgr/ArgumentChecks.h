#pragma once
// What the interpreter entries check before a bytecode method runs, inline
// for the interpreter's own calls between interpreted methods: the argument
// count against the signature, then, when 'kCoerce', each declared argument
// coerced to its parameter's type in place; a value whose tag its
// parameter keeps is taken as it is.

#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/CoercionFast.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/exec/marshal/NativeForms.h"

#include <algorithm>

namespace qorex::entries {

template<bool kCoerce>
[[gnu::always_inline]] inline void checkArguments(MethodEnv* env, MethodSignature* signature, int32_t argc, Atom* argv)
{
    checkArgumentCount(env, signature, argc);
    if (kCoerce) {
        Atom* const end = argv + 1 + std::min(argc, signature->paramCount());
        uint64_t kept = signature->paramTagWord();
        for (Atom* arg = argv + 1; arg < end; ++arg, kept >>= 8) {
            if (kept >> atomTag(*arg) & 1)
                continue;
            Traits* type = signature->paramType(int32_t(arg - argv));
            if (!coercionKeepsValue(*arg, type)) [[unlikely]]
                *arg = ExecHelpers::coerce(env->toplevel(), *arg, type);
        }
    }
}

template<bool kCoerce>
[[gnu::always_inline]] inline void checkArguments(MethodEnv* env, int32_t argc, Atom* argv)
{
    checkArguments<kCoerce>(env, env->method()->callSignature(), argc, argv);
}

} // namespace qorex::entries
