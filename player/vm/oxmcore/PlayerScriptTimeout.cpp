// The script watchdog of the root player's core and the interrupt handler:
// ScriptTimeoutError 1502, then the uncatchable 1503; termination.

#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCoreState.h"

#include "player/core/player/PlayerFacts.h"
#include "player/core/services/ScriptTime.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ScriptTimeoutErrorIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/strings/String.h"
#include "vm/exec/sampler/ProfilerSampler.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

namespace coreplayer {

using namespace qorex;

void PlayerOxmCore::startWatchdog()
{
    // The null test must come before isRootPlayer, which is handed the dereferenced player. An
    // early return leaves m_watchdog null, and the timer methods and interrupt below all test for
    // that.
    if (m_isWorker || !m_player || !isRootPlayer(*m_player))
        return;
    m_watchdogHost = std::make_unique<WatchdogHost>(scriptTimeOf(*m_player));
    // Takes the host as a raw pointer, so the host is made first.
    m_watchdog = std::make_unique<ScriptWatchdog>(this, m_watchdogHost.get(), clockOf(*m_player).source());
    m_linkedWatchdog = m_watchdog.get();
    (void)m_watchdog->start("ScriptTimeout");
}

void PlayerOxmCore::suspendScriptTimer()
{
    if (m_watchdog)
        m_watchdog->suspend();
}

void PlayerOxmCore::resumeScriptTimer()
{
    if (m_watchdog)
        m_watchdog->resume();
}

int32_t PlayerOxmCore::interrupt(Toplevel* toplevel, InterruptReason reason)
{
    // Tested before the watchdog is, so termination also works on a core that has none, such as a
    // worker's. The call does not return.
    if (reason == InterruptReason::Termination)
        throwTermination(toplevel);
    if (reason != InterruptReason::ScriptTimeout || !m_watchdog)
        return 0;
    // While the sampler samples, time-outs wait: the deadline stays, and the
    // watchdog asks again at its next check.
    auto* sampling = dynamic_cast<ProfilerSampler*>(sampler());
    // Must come before takeOverrun, so that an overrun put off by sampling is not taken and is
    // still there at the next check.
    if (sampling && sampling->isSampling())
        return 0;
    namespace classes = scriptblocks::player::classes;
    // A script that overruns gets the catchable 1502 by way of First. If it catches that and
    // overruns again in the same run, Second raises 1503, which no handler receives.
    switch (m_watchdog->takeOverrun()) {
    case ScriptWatchdog::Overrun::None:
        return 0;
    case ScriptWatchdog::Overrun::Second:
        errors().throwException(newPlayerErrorException(errorToplevel(toplevel), classes::ScriptTimeoutError::id,
                                               kScriptTerminatedError, false));
    case ScriptWatchdog::Overrun::First:
        break;
    }
    errors().throwException(
        newPlayerErrorException(errorToplevel(toplevel), classes::ScriptTimeoutError::id, kScriptTimeoutError, true));
}

void PlayerOxmCore::throwTermination(Toplevel* toplevel)
{
    // Set before the throw, since nothing after it runs and the uncaught report depends on the
    // flag.
    m_terminating = true;
    errors().throwException(newPlayerErrorException(errorToplevel(toplevel), scriptblocks::player::classes::ScriptTimeoutError::id,
                                           kScriptTerminatedError, false));
}

PlayerToplevel* PlayerOxmCore::errorToplevel(Toplevel* toplevel)
{
    // Tries the given toplevel, then the one now running. If neither is a PlayerToplevel, the cast
    // gives null and the shared fallback is used.
    if (!toplevel && hasHooks())
        toplevel = hooks().currentToplevel();
    if (auto* own = dynamic_cast<PlayerToplevel*>(toplevel))
        return own;
    // Made once, without a movie, and kept in root memory so the collector does not free it
    // between errors.
    if (!m_rooted->errorToplevel)
        m_rooted->errorToplevel = newToplevel(nullptr);
    return m_rooted->errorToplevel;
}

Exception* PlayerOxmCore::newPlayerErrorException(PlayerToplevel* toplevel, uint32_t classId, int32_t id,
                                                  bool catchable)
{
    ClassClosure* errorClass = toplevel->playerClass(classId);
    String* message = formatPlayerErrorMessage(id);
    // Slot 0 holds the class and is not counted as an argument: construct gets 2 for the message
    // and the id, though the array has 3 entries.
    Atom argv[3] = {errorClass->atom(), message->toAtom(), intToAtom(id)};
    Atom value = errorClass->construct(2, argv);
    StackTrace* trace = nullptr;
    // The hook may supply the error's own trace; a new one is captured only when it returns false.
    if (!hooks().errorStackTrace(value, &trace))
        trace = newStackTrace();
    Exception* e = Exception::create(gc(), value, trace);
    // Adds the bit to the flags already set, so the others are kept.
    if (!catchable)
        e->setFlags(e->flags() | Exception::kNeverCaught);
    return e;
}

} // namespace coreplayer
