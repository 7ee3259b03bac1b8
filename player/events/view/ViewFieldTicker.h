#pragma once
// The View's per-tick listener on its player once a text field took a
// press: each tick runs the focused field's drag scrolling.

#include "player/core/player/PlayerListeners.h"
#include "player/events/view/View.h"

namespace coreplayer {

class FieldTicker final : public PlayerEventListener {
public:
    explicit FieldTicker(View& view) : m_view(view) { }
    void tick(CorePlayer&) override { m_view.tickFields(); }

private:
    View& m_view;
};

} // namespace coreplayer
