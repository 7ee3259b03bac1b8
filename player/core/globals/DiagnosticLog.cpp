#include "player/core/globals/DiagnosticLog.h"

#include "base/vmpi/VMPILog.h"

#include <atomic>
#include <cstdio>
#include <syslog.h>

namespace coreplayer {

namespace {

std::atomic<DiagnosticLog*> s_active { nullptr };

} // namespace

DiagnosticLog::DiagnosticLog()
    : m_previous(VMPI_logCallback())
{
    s_active.store(this, std::memory_order_release);
    VMPI_setLogCallback(&DiagnosticLog::write);
}

DiagnosticLog::~DiagnosticLog()
{
    VMPI_setLogCallback(m_previous);
    DiagnosticLog* self = this;
    s_active.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void DiagnosticLog::write(const char* text)
{
    if (DiagnosticLog* log = s_active.load(std::memory_order_acquire))
        log->take(text);
}

void DiagnosticLog::take(const char* text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_destination == Destination::Held)
        m_held += text;
    else
        emit(text);
}

void DiagnosticLog::emit(const char* text) const
{
    if (m_destination == Destination::TraceLog) {
        fputs(text, stderr);
        fflush(stderr);
    } else {
        syslog(LOG_DEBUG, "%s", text);
    }
}

void DiagnosticLog::route(bool traceLogOpen)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_destination = traceLogOpen ? Destination::TraceLog : Destination::SystemLog;
    if (!m_held.empty())
        emit(m_held.c_str());
    m_held.clear();
}

DiagnosticLog::Destination DiagnosticLog::destination() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_destination;
}

std::string DiagnosticLog::held() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_held;
}

} // namespace coreplayer
