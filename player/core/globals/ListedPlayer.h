#pragma once
// What the process globals know of a player they make and list: whether it
// is closing, its throttle holds (the platform's activity level follows
// them) and the stack bounds of the thread that made it. The player
// implements it; the globals never see the player object itself.

#include <cstdint>

namespace coreplayer {

class CorePlayer;

class ListedPlayer {
public:
    virtual bool listedClosing() const = 0;
    virtual int32_t listedScriptThrottleHolds() const = 0;
    virtual int32_t listedPlatformThrottleHolds() const = 0;
    // Every frame of the making thread lies in [limit, base).
    virtual void setListedStackBounds(uintptr_t limit, uintptr_t base) = 0;
    // The entry as the player it is, handed on by the globals untouched.
    virtual CorePlayer* listedPlayer() = 0;

protected:
    ~ListedPlayer() = default;
};

} // namespace coreplayer
