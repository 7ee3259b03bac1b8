#include "vm/builtins/bytes/DataStreamBase.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

void DataStreamBase::throwEOFError() const
{
    core()->throwErrorV(BuiltinClassId::EOFError, 2030);
}

void DataStreamBase::throwMemoryError() const
{
    core()->throwErrorV(BuiltinClassId::MemoryError, 1000);
}

void DataStreamBase::throwRangeError() const
{
    core()->throwErrorV(BuiltinClassId::RangeError, 2006);
}

} // namespace qorex
