// A responder's callback called with the answer of a remote operation. Its
// own file: the uncaught report needs the player's toplevel, whose header
// cannot be included beside the security contexts'.

#include "player/host/system/ResponderNatives.h"

#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/telemetry/Telemetry.h"

namespace qorex {

bool ResponderObject::invoke(ResponderObject* responder, OxmObject* function, Atom value)
{
    OxmCore* core = responder->core();
    TelemetrySpan span(core->telemetry(), ".as.respondercall");
    if (!function)
        return false;
    ExceptionFrame frame(core);
    try {
        Atom argv[2] = { kNullObjectAtom, value };
        function->call(1, argv);
        return true;
    } catch (const ScriptException&) {
        frame.beginCatch();
        static_cast<coreplayer::PlayerOxmCore*>(core)->handleUncaughtExceptionIn(
            CoreErrors::of(core).pendingException(), static_cast<coreplayer::PlayerToplevel*>(responder->toplevel()));
        return false;
    }
}

} // namespace qorex
