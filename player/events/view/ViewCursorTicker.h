#pragma once
// The View's per-tick listener on its player while it shows a registered
// cursor of several frames: each tick hands the client the frame due then.

#include "player/core/player/PlayerListeners.h"
#include "player/events/view/View.h"

namespace coreplayer {

class CursorTicker final : public PlayerEventListener {
public:
    explicit CursorTicker(View& view) : m_view(view) { }
    void tick(CorePlayer&) override { m_view.tickCursor(); }

private:
    View& m_view;
};

} // namespace coreplayer
