#pragma once
// The input dispatch a View has by default: hit tests and the button state
// machine of its display list, the player's pointer entry points
// (CorePlayer::handleMouseEvent, handleTouchEvent, handleGestureEvent,
// which the player's PointerInput serves) with the points in view twips,
// and the player's URL requests after a button transition.

#include "player/events/view/ViewInputHost.h"

namespace coreplayer {

class CorePlayer;

class DisplayListInputHost : public ViewInputHost {
public:
    explicit DisplayListInputHost(CorePlayer* player) : m_player(player) { }

    // Points arrive in view pixels.
    bool handleMouseEvent(DisplayList& list, int code, int32_t x, int32_t y, int clickCount) override;
    bool handleTouchEvent(DisplayList& list, const TouchSample& touch) override;
    bool handleGestureEvent(DisplayList& list, const GestureRecord& gesture) override;
    SObject* hitTest(DisplayList& list, int32_t x, int32_t y) override;
    int updateButtonState(DisplayList& list, SObject* node, bool pressed, int mode) override;
    void doActions() override;
    // The player's mouse drag; its moves follow in handleMouseEvent.
    bool dragActive() override;
    bool updateTouchDrag(int32_t touchId, int32_t x, int32_t y) override;

private:
    CorePlayer* m_player;
};

} // namespace coreplayer
