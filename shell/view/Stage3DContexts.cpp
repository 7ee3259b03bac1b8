#include "shell/view/Stage3DContexts.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/view/View.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/gpu/display/DirectModeDisplayContext.h"
#include "render/gpu/display/Stage3DPlane.h"

#include <memory>

namespace shell {

namespace {

// The plane is made before the context that attaches to it and goes after it.
struct PlaneHolder {
    PlaneHolder(render::DirectModeDisplayContext& display, int32_t index, const coreplayer::CorePlayer& player,
                const Stage3DContextOptions& options)
        : plane(display, index)
        , activity(player)
    {
        plane.setActivity(&activity);
        plane.setDrawsOnScreen(options.onScreen);
        plane.setReportedGlMajorVersion(options.glesMajor);
    }
    render::Stage3DPlane plane;
    PlayerActivity activity;
};

class PlaneContext3D final : private PlaneHolder, public render::GLRenderContext3D {
public:
    PlaneContext3D(render::DirectModeDisplayContext& display, int32_t index, const coreplayer::CorePlayer& player,
                   const Stage3DContextOptions& options, int32_t profile)
        : PlaneHolder(display, index, player, options)
        , GLRenderContext3D(plane, profile)
    {
    }
};

} // namespace

bool PlayerActivity::playerActive() const { return m_player.active(); }

std::unique_ptr<render::RenderContext3D> Stage3DContextProvider::createContext3D(coreplayer::View& view, int32_t, int32_t profile,
                                                                                 bool& retry, int32_t index)
{
    coreplayer::DisplayContext* context = m_options.screen ? m_options.screen(view) : view.displayContext();
    if (!context || !view.player()) {
        retry = true;
        return nullptr;
    }
    if (context->kind() != coreplayer::DisplayContextKind::Direct)
        return nullptr;
    auto* direct = dynamic_cast<render::DirectModeDisplayContext*>(context);
    if (!direct || !direct->platformContext())
        return nullptr;
    return std::make_unique<PlaneContext3D>(*direct, index, *view.player(), m_options, profile);
}

} // namespace shell
