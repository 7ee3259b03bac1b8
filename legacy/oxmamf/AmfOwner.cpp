#include "legacy/oxmamf/AmfOwner.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace legacy {

bool runReportingErrors(const AmfOwner& owner, const std::function<void()>& work)
{
    qorex::OxmCore* core = owner.toplevel->core();
    qorex::ExceptionFrame frame(core);
    try {
        work();
        return true;
    } catch (const qorex::ScriptException&) {
        frame.beginCatch();
    }
    qorex::Exception* error = core->errors().pendingException();
    core->errors().clearPendingException();
    if (owner.classes && error)
        owner.classes->reportUncaught(error);
    return false;
}

} // namespace legacy
