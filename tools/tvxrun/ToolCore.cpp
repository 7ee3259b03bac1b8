#include "tools/tvxrun/ToolCore.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <csignal>
#include <mutex>

#include <pthread.h>
#include <unistd.h>

namespace qorex::tvxrun {

namespace {

// A real-time signal no other part of the tools uses.
int startSignal() { return SIGRTMIN + 5; }

// Runs on the timer's thread in any state: only an atomic request.
void onStartSignal(int, siginfo_t* info, void*)
{
    if (auto* core = static_cast<OxmCore*>(info->si_value.sival_ptr))
        core->interrupts().requestInterrupt(kInterruptScriptTimeout);
}

void installStartHandlerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onStartSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(startSignal(), &action, nullptr);
    });
}

} // namespace

ToolCore::ToolCore(KKgc::GC* gc, std::chrono::milliseconds timeout)
    : OxmCore(gc), m_timeout(timeout), m_watchdog(this, this, base::Clock::system())
{
    if (m_timeout.count() <= 0)
        return;
    installStartHandlerOnce();
    m_timerThread = gettid();
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = startSignal();
    event.sigev_value.sival_ptr = static_cast<OxmCore*>(this);
    event._sigev_un._tid = m_timerThread;   // sigev_notify_thread_id, which the headers do not name
    m_hasStartTimer = timer_create(CLOCK_MONOTONIC, &event, &m_startTimer) == 0;
    if (!m_hasStartTimer)
        startWatchdog();
}

ToolCore::~ToolCore()
{
    deleteStartTimer();
    m_watchdog.stop();
}

// A signal the timer raised before it was deleted can still be pending:
// taken here while blocked, so that no handler sees this core afterwards.
void ToolCore::deleteStartTimer()
{
    if (!m_hasStartTimer)
        return;
    sigset_t start, saved;
    sigemptyset(&start);
    sigaddset(&start, startSignal());
    bool onTimerThread = gettid() == m_timerThread;
    if (onTimerThread)
        pthread_sigmask(SIG_BLOCK, &start, &saved);
    timer_delete(m_startTimer);
    m_hasStartTimer = false;
    if (!onTimerThread)
        return;
    timespec none {};
    while (sigtimedwait(&start, nullptr, &none) > 0) { }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

// Repeats until the thread starts: a request lost before its delivery is made again.
void ToolCore::setStartTimer(int64_t ms)
{
    itimerspec when {};
    when.it_value.tv_sec = time_t(ms / 1000);
    when.it_value.tv_nsec = long(ms % 1000) * 1000000;
    when.it_interval = when.it_value;
    timer_settime(m_startTimer, 0, &when, nullptr);
}

void ToolCore::startWatchdog()
{
    if (m_watchdog.isRunning())
        return;
    if (m_hasStartTimer)
        setStartTimer(0);
    (void)m_watchdog.start("ScriptTimeout");
}

void ToolCore::armScriptTimer()
{
    if (m_timeout.count() <= 0)
        return;
    m_watchdog.arm(m_timeout.count());
    if (m_watchdog.isRunning())
        m_watchdog.nudge();
    else if (m_hasStartTimer && gettid() == m_timerThread)
        setStartTimer(std::max<int64_t>(1, std::min<int64_t>(kWatchdogStartMs, m_timeout.count())));
    else
        startWatchdog();
}

void ToolCore::disarmScriptTimer()
{
    m_watchdog.disarm();
    if (m_hasStartTimer && !m_watchdog.isRunning())
        setStartTimer(0);
}

int32_t ToolCore::interrupt(Toplevel*, int32_t reason)
{
    if (reason != kInterruptScriptTimeout)
        return 0;
    // The start timer's request: the thread watches the armed deadline from now on.
    if (!m_watchdog.isRunning()) {
        if (m_timeout.count() > 0)
            startWatchdog();
        return 0;
    }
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
    Exception* e = Exception::create(gc(), message->toAtom(), newStackTrace());
    e->recordError(gc(), BuiltinClassId::Error, id, nullptr, nullptr, nullptr);
    e->setFlags(e->flags() | Exception::kNeverCaught);
    errors().throwException(e);
}

} // namespace qorex::tvxrun
