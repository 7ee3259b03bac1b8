#pragma once
// What the platform player says of the stage view's drawable to a GL
// platform context: the stage view, the view's bounds in pixels (the view
// client's screen rectangle: bounds times the screen scale), the present
// flag, the view's background-fill answer, 8 bits a colour channel, the
// application's depth and stencil wish and, in render mode "gpu" only, the
// retained backing and the screen's multisampling and coverage. A player
// without a main view describes nothing.

#include "render/gpu/context/DrawableDescription.h"

namespace coreplayer {
class CorePlayer;
}

namespace shell {

class StageDrawableDescription final : public render::DrawableDescriptionHost {
public:
    // 'viewHandle' names the stage view to the context (not read here).
    StageDrawableDescription(coreplayer::CorePlayer& player, const void* viewHandle)
        : m_player(player), m_viewHandle(viewHandle) { }

    bool describeDrawable(render::DrawableDescription& out) override;

private:
    coreplayer::CorePlayer& m_player;
    const void* m_viewHandle;
};

} // namespace shell
