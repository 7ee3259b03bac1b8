#include "vm/builtins/vector/VectorErrors.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

void throwVectorIndexError(OxmCore* core, uint32_t index, uint32_t length)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, 1125, core->uintToString(index), core->uintToString(length));
}

void throwVectorSignedIndexError(OxmCore* core, int32_t index, uint32_t length)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, 1125, core->intToString(index), core->uintToString(length));
}

void throwVectorNameError(OxmCore* core, String* name, uint32_t length)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, 1125, name, core->uintToString(length));
}

void throwVectorFixedError(OxmCore* core)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, 1126);
}

void throwVectorLengthError(OxmCore* core, uint32_t requested)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, 1005, core->intToString(int32_t(requested)));
}

} // namespace qorex
