// The core's call into an attached debugger when an exception is thrown
// (declared by OxmCore, defined with the debugger it asks).

#include "vm/core/oxmcore/OxmCore.h"

#include "vm/core/debugger/Debugger.h"

namespace qorex {

bool OxmCore::debuggerExceptionFilter(Exception* e, bool willBeCaught)
{
    return m_roots->debugger && m_roots->debugger->filterException(e, willBeCaught);
}

} // namespace qorex
