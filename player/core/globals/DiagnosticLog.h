#pragma once
// The process's diagnostic log: the collector's and the VM's own lines
// ("Vector smash protection is enabled." and the like). The process globals
// take it over at start-up, before the heap exists, and hold its lines until
// the configuration has been read; from then on they go where the settings
// say: to the trace log when kk.cfg (or the host) turns one on, else to the
// system log. A terminal never sees them unless the trace log is the
// terminal's own standard error.
//
// One at a time per process; destroying it gives the log back to the
// destination it found.

#include <mutex>
#include <string>

namespace coreplayer {

class DiagnosticLog {
public:
    enum class Destination { Held, TraceLog, SystemLog };

    DiagnosticLog();
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // The configuration is known: the held lines and every later one go to
    // the trace log ('traceLogOpen': standard error is that file) or to the
    // system log.
    void route(bool traceLogOpen);
    Destination destination() const;
    // What is held so far (before route).
    std::string held() const;

private:
    static void write(const char* text);
    void take(const char* text);
    void emit(const char* text) const;

    mutable std::mutex m_lock;
    Destination m_destination = Destination::Held;
    std::string m_held;
    void (*m_previous)(const char*) = nullptr;
};

} // namespace coreplayer
