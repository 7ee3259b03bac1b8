#pragma once
// The player object, so far only what the process globals need of it: its
// globals, collector and parent, registration in the player list from
// construction to destruction, the stack bounds of its thread, and the
// closing flag and throttle holds that decide the platform activity level.
// Players are made by CTGlobals::createPlayer.

#include <cstdint>

namespace KKgc { class GC; }

namespace coreplayer {

class CTGlobals;

class CorePlayer {
public:
    // Takes a reference on the globals (CTGlobals::initialize) and registers
    // itself. With 'ownsGC' the player deletes 'gc' when destroyed.
    CorePlayer(CTGlobals& globals, KKgc::GC* gc, CorePlayer* parent, bool ownsGC);
    // Unregisters, deletes an owned collector, then releases the globals.
    virtual ~CorePlayer();
    CorePlayer(const CorePlayer&) = delete;
    CorePlayer& operator=(const CorePlayer&) = delete;

    CTGlobals& globals() const { return m_globals; }
    KKgc::GC* gc() const { return m_gc; }
    CorePlayer* parent() const { return m_parent; }
    bool isRootPlayer() const { return !m_parent; }

    // The bounds of the stack of the thread that made the player: every
    // frame of that thread lies in [stackLimit, stackBase).
    uintptr_t stackBase() const { return m_stackBase; }
    uintptr_t stackLimit() const { return m_stackLimit; }
    void setStackBounds(uintptr_t limit, uintptr_t base)
    {
        m_stackLimit = limit;
        m_stackBase = base;
    }

    // Inputs of CTGlobals::updatePlatformActivity.
    bool isClosing() const { return m_closing; }
    void setClosing(bool closing) { m_closing = closing; }
    int32_t scriptThrottleHolds() const { return m_scriptThrottleHolds; }
    int32_t platformThrottleHolds() const { return m_platformThrottleHolds; }
    void setThrottleHolds(int32_t script, int32_t platform)
    {
        m_scriptThrottleHolds = script;
        m_platformThrottleHolds = platform;
    }

    // Whether the player is in the process's player list.
    static bool isRegistered(const CorePlayer* player);

private:
    CTGlobals& m_globals;
    KKgc::GC* m_gc;
    CorePlayer* m_parent;
    bool m_ownsGC;
    bool m_registered = false;
    bool m_closing = false;
    int32_t m_scriptThrottleHolds = 0;
    int32_t m_platformThrottleHolds = 0;
    uintptr_t m_stackBase = 0;
    uintptr_t m_stackLimit = 0;
};

} // namespace coreplayer
