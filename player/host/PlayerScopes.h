#pragma once
// The scopes an entry into a player opens inside its collector: the player's
// VM core made current (a player may have none), then the player's own entry
// scope. Both are thread-local and nest; each restores what it replaced.
// The core scope also saves the core's call-stack top, which an
// out-of-memory abort unwinding through it puts back.

#include "vm/core/frames/CallStackGuard.h"

#include <optional>

namespace coreplayer {

class PlayerOxmCore;

class PlayerOxmCoreEnterScope {
public:
    explicit PlayerOxmCoreEnterScope(PlayerOxmCore* core);
    ~PlayerOxmCoreEnterScope();
    PlayerOxmCoreEnterScope(const PlayerOxmCoreEnterScope&) = delete;
    PlayerOxmCoreEnterScope& operator=(const PlayerOxmCoreEnterScope&) = delete;

    // The calling thread's current VM core (null outside any entry, or when
    // the entered player has none).
    static PlayerOxmCore* current();

private:
    PlayerOxmCore* m_previous;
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
