/*
 * Enforces the script time limit: the watchdog's expiry reaches the script through interrupt,
 * which raises a catchable error first and an uncatchable one on the second overrun.
 */
#include "tools/tvxrun/ToolCore.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/strings/String.h"

namespace qorex::tvxrun {

ToolCore::ToolCore(KKgc::GC* gc, std::chrono::milliseconds timeout)
    : OxmCore(gc), m_timeout(timeout), m_watchdog(this, this, base::Clock::system())
{
    // If the thread does not start, the core works on without a limit, since armScriptTimer checks
    // isRunning.
    if (m_timeout.count() > 0)
        (void)m_watchdog.start("ScriptTimeout");
}

// Stopped first, because the watchdog refers to this core as its host.
ToolCore::~ToolCore() { m_watchdog.stop(); }

void ToolCore::armScriptTimer()
{
    if (!m_watchdog.isRunning())
        return;
    m_watchdog.arm(m_timeout.count());
    m_watchdog.nudge();
}

void ToolCore::disarmScriptTimer() { m_watchdog.disarm(); }

int32_t ToolCore::interrupt(Toplevel*, InterruptReason reason)
{
    if (reason != InterruptReason::ScriptTimeout)
        return 0;
    switch (m_watchdog.takeOverrun()) {
    case ScriptWatchdog::Overrun::None:
        return 0;
    case ScriptWatchdog::Overrun::Second:
        throwUncatchable(kScriptTerminatedError);
    case ScriptWatchdog::Overrun::First:
        break;
    }
    errors().throwErrorV(BuiltinClassId::Error, kScriptTimeoutError);
}

void ToolCore::throwUncatchable(int32_t id)
{
    String* message = errors().formatErrorMessageV(id);
    // Built by hand so that the flag can be set before the throw. Recording class and id lets
    // errorText print "Error #1503".
    Exception* e = Exception::create(gc(), message->toAtom(), newStackTrace());
    e->recordError(gc(), BuiltinClassId::Error, id, nullptr, nullptr, nullptr);
    e->setFlags(e->flags() | Exception::kNeverCaught);
    errors().throwException(e);
}

} // namespace qorex::tvxrun
