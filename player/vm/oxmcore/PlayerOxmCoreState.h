#pragma once
// The parts of PlayerOxmCore that its source files share: the root memory
// and what the builtin start-up installs.

#include "gc/rooted/RootedPointerArray.h"
#include "player/core/services/ScriptTime.h"
#include "player/core/reftables/ReferenceTablePair.h"
#include "player/vm/oxmcore/PlayerEnvironmentHooks.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

namespace coreplayer {

// Every package of both blocks.
inline constexpr int32_t kMaxPackageNames = 64;

struct PlayerOxmCore::Rooted {
    qorex::String* constants[kConstantStringCount];
    qorex::String* packages[kMaxPackageNames];
    qorex::Domain* builtinDomain;
    qorex::Domain* playerDomain;
    qorex::PoolObject* playerPool;
    // The toplevel player errors are made in when the raising code has none (made on first need).
    PlayerToplevel* errorToplevel;
    qorex::OxmObject* contextMenuOwner;
    qorex::OxmObject* windowAnchor;
};

// The execution manager and hooks the builtin start-up installs, made first
// and torn down last.
struct PlayerOxmCore::Startup {
    explicit Startup(PlayerOxmCore* core)
        : manager(qorex::ExecutionManager::install(core)), deferred(core->gc()), referenceTables(core->gc(), core)
    {
        hooks.setCore(core);
        manager->setBytecodeSupport(&bytecode);
    }
    PlayerEnvironmentHooks hooks;
    std::unique_ptr<qorex::ExecutionManager> manager;
    qorex::InterpreterSupport bytecode;
    // Deferred script initializers: code context and script environment, in pairs.
    KKgc::RootedPointerArray deferred;
    int32_t packageCount = 0;
    // The core's two reference tables (ReferenceTablePair::of finds them).
    ReferenceTablePair referenceTables;
};

// What the watchdog asks of the player: its time-out, its hold and the
// debugger's "disable_script_stuck" (read on the watchdog's thread).
class PlayerOxmCore::WatchdogHost final : public qorex::ScriptWatchdog::Host {
public:
    explicit WatchdogHost(ScriptTime& time) : m_time(time) { }
    int64_t scriptTimeoutMs() override { return m_time.timeoutMs(); }
    bool mayInterrupt() override { return !m_time.timeoutHold() && !m_time.disableScriptStuck(); }
    void scriptEntered() override { m_time.setTimeoutHold(false); }
    void scriptLeft() override { m_time.setTimeoutHold(true); }

private:
    ScriptTime& m_time;
};

} // namespace coreplayer
