#pragma once
// What the platform player says of the stage view's drawable to a GL
// platform context: the stage view, the view's bounds in pixels (the view
// client's screen rectangle: bounds times the screen scale; for a drawable
// that is a desktop window, the window's client area), the present
// flag, the view's background-fill answer, 8 bits a colour channel, the
// application's depth and stencil wish and, in render mode "gpu" only, the
// retained backing and the screen's multisampling and coverage. A view
// without a player describes nothing.

#include "render/gpu/context/DrawableDescription.h"

namespace coreplayer {
class View;
}

namespace shell {

class StageDrawableDescription final : public render::DrawableDescriptionHost {
public:
    // The view is also the handle that names it to the context.
    // 'inWindow': the drawable is the view client's window, whose screen
    // rectangle is the desktop's.
    explicit StageDrawableDescription(coreplayer::View& view, bool inWindow = false) : m_view(view), m_inWindow(inWindow) { }

    bool describeDrawable(render::DrawableDescription& out) override;

private:
    coreplayer::View& m_view;
    bool m_inWindow;
};

} // namespace shell
