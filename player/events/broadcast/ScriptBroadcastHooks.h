#pragma once
// The player's broadcast hooks over a VM core and the display lists of its
// player: enter frame to each list (newest first), activation and
// throttling to the core's lists.

#include "player/core/broadcast/BroadcastHooks.h"

namespace coreplayer {

class DisplayListManager;
class PlayerOxmCore;

class ScriptBroadcastHooks final : public BroadcastHooks {
public:
    // Neither is owned; 'lists' may be null (no frame broadcasts).
    ScriptBroadcastHooks(PlayerOxmCore* core, DisplayListManager* lists) : m_core(core), m_lists(lists) { }

    void enterFrame() override;
    void activate(bool active) override;
    void throttle(const char* state, double targetFrameRate) override;

private:
    PlayerOxmCore* m_core;
    DisplayListManager* m_lists;
};

} // namespace coreplayer
