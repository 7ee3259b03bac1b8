#pragma once
// The View's Stage3D slot: the script object it holds (rooted by the View)
// is stepped once per player tick while the View has a display context.

#include "player/core/player/PlayerListeners.h"

namespace coreplayer {

class View;

// What the View asks of the Stage3D in its slot.
class ViewStage3D {
public:
    virtual ~ViewStage3D() = default;
    // A pending context request is attempted.
    virtual void tick() = 0;
    // The slot is given another object (or cleared).
    virtual void leaveView() = 0;
};

// The View's per-tick listener on its player.
class Stage3DTicker final : public PlayerEventListener {
public:
    explicit Stage3DTicker(View& view) : m_view(view) { }
    void tick(CorePlayer&) override;

private:
    View& m_view;
};

} // namespace coreplayer
