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
[[gnu::always_inline]] inline void checkArguments(MethodEnv* env, int32_t argc, Atom* argv)
{
    MethodSignature* signature = env->method()->callSignature();
    checkArgumentCount(env, signature, argc);
    if (kCoerce) {
        int32_t declared = std::min(argc, signature->paramCount());
        for (int32_t i = 1; i <= declared; ++i) {
            if (signature->paramTagsKept(i) >> atomTag(argv[i]) & 1)
                continue;
            Traits* type = signature->paramType(i);
            if (!coercionKeepsValue(argv[i], type)) [[unlikely]]
                argv[i] = ExecHelpers::coerce(env->toplevel(), argv[i], type);
        }
    }
}

} // namespace qorex::entries
