#pragma once
// The broadcast hooks of a player whose VM core and display lists an owner
// holds: while it lives, the player's frame step, activation and throttling
// reach the core's script listeners. Made and destroyed inside an entry of
// the player; the core and the lists outlive it.

#include "player/display/list/DisplayListManager.h"
#include "player/events/broadcast/ScriptBroadcastHooks.h"

namespace coreplayer {

class CorePlayer;
class DisplayList;

class InstalledBroadcasts {
public:
    // Installs the hooks and 'core' on 'player' ('list' joins the lists the
    // enter-frame broadcast visits); the player's former core comes back
    // with the destructor.
    InstalledBroadcasts(CorePlayer& player, PlayerOxmCore& core, DisplayList& list);
    ~InstalledBroadcasts();
    InstalledBroadcasts(const InstalledBroadcasts&) = delete;
    InstalledBroadcasts& operator=(const InstalledBroadcasts&) = delete;

    // The enter-frame broadcast of a frame step the owner drives itself.
    void enterFrame() { m_hooks.enterFrame(); }
    // Another list the enter-frame broadcast visits (a secondary window's),
    // until it is removed; it must be removed before it goes.
    void addList(DisplayList& list) { m_lists.add(&list); }
    void removeList(DisplayList& list) { m_lists.remove(&list); }

private:
    CorePlayer& m_player;
    DisplayList& m_list;
    PlayerOxmCore* m_formerCore;
    DisplayListManager m_lists;
    ScriptBroadcastHooks m_hooks;
};

} // namespace coreplayer
