/*
 * Captures, when a responder is built, which code is running, and later calls one of its callbacks
 * for remoting. The constructor finds the domain environment and security context, ctor stores the
 * two functions afterwards, and invoke is handed the chosen function together with the responder.
 * An error that the callback raises is caught in invoke and reported against the responder's
 * toplevel.
 */
#include "player/system/script/ResponderNatives.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/telemetry/Telemetry.h"

namespace qorex {

ResponderObject::ResponderObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate)
{
    // Read at construction because the creator is the innermost running code only now; by the time
    // an answer arrives, other code or none may be running.
    CodeContext* context = core()->findCodeContext();
    coreplayer::PlayerCodeContext* code = context ? coreplayer::PlayerCodeContext::from(context) : nullptr;
    m_domainEnv = code ? code->domainEnv() : nullptr;
    coreplayer::CorePlayer* player = coreplayer::corePlayerOf(core());
    if (player && code && code->movie())
        m_creatorContext = securityOf(*player).securityContexts().contextForMovieURL(code->movie()->url(), code->movie()->version());
}

ResponderObject::~ResponderObject()
{
    m_result.clear();
    m_status.clear();
    m_domainEnv = nullptr;
}

bool ResponderObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_result.get());
    gc->markPointer(m_status.get());
    // m_domainEnv is a plain pointer, so the collector learns of this reference only by the mark
    // here.
    gc->markPointer(m_domainEnv);
    return false;
}

void ResponderObject::ctor(OxmObject* result, OxmObject* status)
{
    m_result = result;
    m_status = status;
}

bool ResponderObject::invoke(ResponderObject* responder, OxmObject* function, Atom value)
{
    OxmCore* core = responder->core();
    TelemetrySpan span(core->telemetry(), ".as.respondercall");
    if (!function)
        return false;
    ExceptionFrame frame(core);
    try {
        // Slot 0 is the receiver and is left out of the count, so call(1, argv) passes exactly one
        // argument, 'value'.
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
