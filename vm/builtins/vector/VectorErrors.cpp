/*
 * Raises the RangeErrors of vector operations, turning each number into a string for the message
 * arguments; callers pick the signed or unsigned form for an index.
 */
#include "vm/builtins/vector/VectorErrors.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

void throwVectorIndexError(OxmCore* core, uint32_t index, uint32_t length)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, kIndexOutOfRange, core->uintToString(index), core->uintToString(length));
}

void throwVectorSignedIndexError(OxmCore* core, int32_t index, uint32_t length)
{
    // An index of -1 reads "-1" here, where the unsigned form would show 4294967295.
    core->errors().throwErrorV(BuiltinClassId::RangeError, kIndexOutOfRange, core->intToString(index), core->uintToString(length));
}

void throwVectorNameError(OxmCore* core, String* name, uint32_t length)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, kIndexOutOfRange, name, core->uintToString(length));
}

void throwVectorFixedError(OxmCore* core)
{
    core->errors().throwErrorV(BuiltinClassId::RangeError, kFixedVectorError);
}

void throwVectorLengthError(OxmCore* core, uint32_t requested)
{
    // The cast decides the text: a requested length of 4294967295 is shown as -1.
    core->errors().throwErrorV(BuiltinClassId::RangeError, kArrayIndexNotIntegerError, core->intToString(int32_t(requested)));
}

} // namespace qorex
