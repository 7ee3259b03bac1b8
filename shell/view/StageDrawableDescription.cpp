/*
 * Describes the view's drawable from the view, its client and its player as they are at the call,
 * so a later call picks up a new size or render mode.
 */
#include "shell/view/StageDrawableDescription.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/view/View.h"

namespace shell {

bool StageDrawableDescription::describeDrawable(render::DrawableDescription& out)
{
    coreplayer::CorePlayer* player = m_view.player();
    // 'out' is left untouched here; it is written only once the whole description is ready.
    if (!player)
        return false;
    render::SRECT screen, usable;
    if (m_inWindow)
        m_view.client().getClientRect(screen);
    else
        m_view.client().getScreenRect(screen, usable);
    render::DrawableDescription d;
    d.viewHandle = &m_view;
    // Edges become extents: xmin 20 and xmax 340 give a width of 320.
    d.width = screen.xmax - screen.xmin;
    d.height = screen.ymax - screen.ymin;
    d.presentFlag = 1;
    d.backgroundFlag = m_view.needsBackgroundFill() ? 1 : 0;
    d.depthAndStencil = player->depthAndStencil() ? 1 : 0;
    const uint8_t gpu = player->renderMode() == coreplayer::RenderMode::Gpu ? 1 : 0;
    d.retainedBacking = gpu;
    d.screenMultisampling = gpu;
    d.screenCoverage = gpu;
    out = d;
    return true;
}

} // namespace shell
