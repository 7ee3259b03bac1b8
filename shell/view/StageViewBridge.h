#pragma once
// The stage view's input handed to the player's View as the platform shell
// hands it: the mouse finger as presses, moves and releases, touch samples
// and gestures (the View takes each while the player's input mode asks for
// it). Points arrive in player points, which are the View's pixels here.
// Call inside an entry of the View's player.

#include "player/events/view/ShellInput.h"
#include "shell/view/CTStageView.h"

namespace coreplayer {
class View;
}

namespace shell {

class StageViewBridge final : public CTStageViewInput {
public:
    explicit StageViewBridge(coreplayer::View& view) : m_input(view) { }

    void touchInput(const coreplayer::TouchEventData& sample) override;
    void mouseInput(MouseKind kind, float x, float y) override;
    void doubleClickInput(float x, float y) override;
    void gestureInput(const CTGestureEvent& gesture) override;

private:
    coreplayer::ShellInput m_input;
};

} // namespace shell
