#pragma once
// The script watchdog a core's entries arm, in a plain base of PlayerOxmCore
// (which sets it while its watchdog exists): the entry scopes link below the
// core's library and reach it by an upcast, never through the core's type.

namespace qorex { class ScriptWatchdog; }

namespace coreplayer {

class PlayerCoreWatchdogLink {
public:
    qorex::ScriptWatchdog* watchdog() const { return m_linkedWatchdog; }

protected:
    ~PlayerCoreWatchdogLink() = default;
    qorex::ScriptWatchdog* m_linkedWatchdog = nullptr;
};

} // namespace coreplayer
