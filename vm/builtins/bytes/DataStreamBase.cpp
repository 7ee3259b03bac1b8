#include "vm/builtins/bytes/DataStreamBase.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"

namespace qorex {

void DataStreamBase::throwEOFError() const
{
    CoreErrors::of(core()).throwErrorV(BuiltinClassId::EOFError, kEndOfFileEncountered);
}

void DataStreamBase::throwMemoryError() const
{
    CoreErrors::of(core()).throwErrorV(BuiltinClassId::MemoryError, kOutOfMemory);
}

void DataStreamBase::throwRangeError() const
{
    CoreErrors::of(core()).throwErrorV(BuiltinClassId::RangeError, kIndexOutOfBounds);
}

} // namespace qorex
