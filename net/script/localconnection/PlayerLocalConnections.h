#pragma once
// A player session's legacy LocalConnection service: class 2200 served on
// the player's legacy class table over the machine-wide and the per-user
// blocks, and the tick that runs both managers. A call's movie is the
// running content's (else the root's): its domain ("localhost" for local
// content), exact domains, https, sandbox type and version. Withdraws the
// row and the tick when it goes, which gives every listener's name back;
// that must be before the legacy heap goes.

#include "net/script/localconnection/LegacyLocalConnectionClass.h"
#include "player/core/player/PlayerListeners.h"

namespace coreplayer {

class CorePlayer;
class LegacyGlobalObjects;

class PlayerLocalConnections final : private PlayerEventListener {
public:
    PlayerLocalConnections(CorePlayer& player, LegacyGlobalObjects& globals);
    ~PlayerLocalConnections() override;
    PlayerLocalConnections(const PlayerLocalConnections&) = delete;
    PlayerLocalConnections& operator=(const PlayerLocalConnections&) = delete;

    LegacyLocalConnectionClass& localConnections() { return m_class; }

private:
    // The machine-wide manager's turn is timed as
    // ".network.localconnection.idle".
    void tick(CorePlayer&) override;
    LocalConnectionCaller caller() const;

    CorePlayer& m_player;
    LegacyGlobalObjects& m_globals;
    LegacyLocalConnectionClass m_class;
};

} // namespace coreplayer
