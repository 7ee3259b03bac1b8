// Error texts, the stack-overflow error and the hooks.

#include "vm/core/oxmcore/OxmCore.h"

#include "base/FatalStop.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/ErrorMessageFormat.h"
#include "vm/core/oxmcore/CoreHooks.h"

#include <string>

namespace qorex {

String* OxmCore::getErrorMessage(int32_t id)
{
    std::string text = errorMessageText(id, isDebuggerAttached(), errorMessageTables());
    return strings().newStringUTF8(text.data(), int32_t(text.size()));
}

ErrorMessageTables OxmCore::errorMessageTables() const { return vmErrorMessageTables(); }

void OxmCore::stackOverflow(Toplevel*)
{
    errors().throwErrorV(BuiltinClassId::Error, kStackOverflow);
}

int32_t OxmCore::determineLanguage()
{
    if (m_language < 0)
        m_language = 0;
    return m_language;
}

const CoreHooks& OxmCore::hooks() const
{
    // Entries that need the hooks are made only by the components that install them.
    if (!m_hooks)
        base::fatalStopWithMessage("OxmCore: running-code hooks are not installed");
    return *m_hooks;
}

} // namespace qorex
