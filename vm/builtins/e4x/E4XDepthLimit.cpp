/*
 * Keeps the bound inclusive: a depth of 4096 still passes, and 4097 is the first to throw.
 */
#include "vm/builtins/e4x/E4XDepthLimit.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

constexpr int32_t kStackOverflowError = 1023;

void checkE4XDepth(OxmCore* core, uint32_t depth)
{
    if (depth > kMaxE4XDepth)
        core->throwErrorV(BuiltinClassId::Error, kStackOverflowError);
}

} // namespace qorex
