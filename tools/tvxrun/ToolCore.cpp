#include "tools/tvxrun/ToolCore.h"

#include "vm/core/errors/Exception.h"
#include "vm/core/strings/String.h"

namespace qorex::tvxrun {

namespace {

constexpr int32_t kScriptTimeoutError = 1502;
constexpr int32_t kScriptTerminatedError = 1503;

} // namespace

ToolCore::ToolCore(KKgc::GC* gc, std::chrono::milliseconds timeout) : OxmCore(gc), m_timeout(timeout)
{
    if (m_timeout.count() > 0)
        m_watchdog = std::thread([this] { watch(); });
}

ToolCore::~ToolCore()
{
    if (!m_watchdog.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watchdog.join();
}

void ToolCore::armScriptTimer()
{
    if (!m_watchdog.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_deadline = Clock::now() + m_timeout;
        m_armed = true;
        m_secondOverrun = false;
    }
    m_wake.notify_all();
}

void ToolCore::disarmScriptTimer()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_armed = false;
}

void ToolCore::watch()
{
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_stopping) {
        if (!m_armed) {
            m_wake.wait(hold);
            continue;
        }
        if (Clock::now() > m_deadline) {
            m_armed = false;
            requestInterrupt(kInterruptScriptTimeout);
            continue;
        }
        m_wake.wait_until(hold, m_deadline + std::chrono::milliseconds(1));
    }
}

int32_t ToolCore::interrupt(Toplevel*, int32_t reason)
{
    if (reason != kInterruptScriptTimeout)
        return 0;
    bool second;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        second = m_secondOverrun;
        m_secondOverrun = true;
        m_armed = !second;
        m_deadline = Clock::now() + m_timeout;
    }
    m_wake.notify_all();
    if (second)
        throwUncatchable(kScriptTerminatedError);
    throwErrorV(BuiltinClassId::Error, kScriptTimeoutError);
}

void ToolCore::throwUncatchable(int32_t id)
{
    String* message = formatErrorMessageV(id);
    Exception* e = Exception::create(gc(), message->toAtom(), newStackTrace());
    e->recordError(gc(), BuiltinClassId::Error, id, nullptr, nullptr, nullptr);
    e->setFlags(e->flags() | Exception::kNeverCaught);
    throwException(e);
}

} // namespace qorex::tvxrun
