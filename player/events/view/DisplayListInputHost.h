#pragma once
// The input dispatch a View has by default: hit tests and the button state
// machine of its display list, and the player's URL requests after a
// button transition. The script mouse, touch and gesture events are not
// dispatched from here (the player's mouse dispatch replaces this host).

#include "player/events/view/ViewInputHost.h"

namespace coreplayer {

class CorePlayer;

class DisplayListInputHost : public ViewInputHost {
public:
    explicit DisplayListInputHost(CorePlayer* player) : m_player(player) { }

    // (x, y) in view pixels.
    SObject* hitTest(DisplayList& list, int32_t x, int32_t y) override;
    int updateButtonState(DisplayList& list, SObject* node, bool pressed, int mode) override;
    void doActions() override;

private:
    CorePlayer* m_player;
};

} // namespace coreplayer
