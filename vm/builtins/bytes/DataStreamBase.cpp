#include "vm/builtins/bytes/DataStreamBase.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

void DataStreamBase::throwEOFError() const
{
    core()->errors().throwErrorV(BuiltinClassId::EOFError, 2030);
}

void DataStreamBase::throwMemoryError() const
{
    core()->errors().throwErrorV(BuiltinClassId::MemoryError, 1000);
}

void DataStreamBase::throwRangeError() const
{
    core()->errors().throwErrorV(BuiltinClassId::RangeError, 2006);
}

} // namespace qorex
