#include "vm/builtins/bytes/DataStreamBase.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

void DataStreamBase::throwEOFError() const
{
    core()->errors().throwErrorV(BuiltinClassId::EOFError, kEndOfFileEncountered);
}

void DataStreamBase::throwMemoryError() const
{
    core()->errors().throwErrorV(BuiltinClassId::MemoryError, kOutOfMemory);
}

void DataStreamBase::throwRangeError() const
{
    core()->errors().throwErrorV(BuiltinClassId::RangeError, kIndexOutOfBounds);
}

} // namespace qorex
