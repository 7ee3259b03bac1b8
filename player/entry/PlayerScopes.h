#pragma once
// The scopes an entry into a player opens inside its collector: the player's
// VM core made current (a player may have none), then the player's own entry
// scope. Both are thread-local and nest; each restores what it replaced.
// The core scope also saves the core's call-stack top, which an
// out-of-memory abort unwinding through it puts back, and is a script entry
// of the core's watchdog: the outermost one arms the script deadline and
// clears the player's hold, and its end disarms and restores them. A core
// deleted inside its own entry (as its owner does) is forgotten by the
// scopes still open on it.
//
// This library links below the core's: a scope reaches the core only
// through its PlayerCoreLink, never through the core's own type.

#include "vm/core/frames/CallStackGuard.h"

#include <optional>

namespace qorex { class ScriptWatchdog; }

namespace coreplayer {

class PlayerOxmCore;

class PlayerOxmCoreEnterScope {
public:
    // Whether the scope is a script entry of the core's watchdog. A runner
    // that keeps a core current across many steps of its own opens a scope
    // that is not, and a script entry (qorex::ScriptEntryScope) per step,
    // so that each step has its own deadline.
    enum class WatchdogEntry : bool { No, Yes };

    explicit PlayerOxmCoreEnterScope(PlayerOxmCore* core, WatchdogEntry entry = WatchdogEntry::Yes);
    ~PlayerOxmCoreEnterScope();
    PlayerOxmCoreEnterScope(const PlayerOxmCoreEnterScope&) = delete;
    PlayerOxmCoreEnterScope& operator=(const PlayerOxmCoreEnterScope&) = delete;

    // The calling thread's current VM core (null outside any entry, or when
    // the entered player has none).
    static PlayerOxmCore* current();
    // The calling thread's open scopes of 'core' no longer reach it.
    static void forgetCore(const PlayerOxmCore* core);

private:
    PlayerOxmCore* m_previous;
    PlayerOxmCore* m_core;
    PlayerOxmCoreEnterScope* m_outer;
    qorex::ScriptWatchdog* m_watchdog = nullptr;
    std::optional<qorex::CallStackGuard> m_callStack;
};

class PlayerEntryScope {
public:
    explicit PlayerEntryScope(const void* player);
    ~PlayerEntryScope();
    PlayerEntryScope(const PlayerEntryScope&) = delete;
    PlayerEntryScope& operator=(const PlayerEntryScope&) = delete;

    // The player the calling thread is inside, innermost first (null when none).
    static const void* current();

private:
    const void* m_previous;
};

} // namespace coreplayer
