#include "vm/core/traits/BuiltinTypes.h"

#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

Traits* builtinTraits(const OxmCore* core, BuiltinType type)
{
    for (int32_t i = 0; i < kBuiltinTypeCount; ++i) {
        Traits* t = core->builtinType(i);
        if (t && t->builtinType() == type)
            return t;
    }
    return nullptr;
}

} // namespace qorex
