/*
 * Makes a Stage3D context for a view whose display context is the direct-mode GL one.
 * createContext3D picks and checks the display context, then builds one object that owns the
 * plane, the activity the plane consults and the GL context over them. The activity reads its
 * answers from the player whenever it is asked, so the player must outlive the context.
 */
#include "shell/view/Stage3DContexts.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/view/View.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/oxmcore/CoreHooks.h"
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
        // Set in the body, once both members exist: plane is declared first and so is built before
        // activity.
        plane.setActivity(&activity);
        plane.setDrawsOnScreen(options.onScreen);
        plane.setReportedGlMajorVersion(options.glesMajor);
    }
    render::Stage3DPlane plane;
    PlayerActivity activity;
};

// Bases are built in the order they are listed here, whatever the initialiser list says.
// PlaneHolder must stay first: as a member, or as the second base, the plane would not yet be
// built when GLRenderContext3D's constructor receives it.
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

PlayerActivity::PlayerActivity(const coreplayer::CorePlayer& player) : m_player(player) { }

PlayerActivity::~PlayerActivity() = default;

bool PlayerActivity::playerActive() const { return m_player.active(); }

render::Context3DEnvironment* PlayerActivity::currentScriptEnvironment() const
{
    // Another thread's GL work (or the player's own between script calls)
    // finds no method frame of this core current here.
    coreplayer::PlayerOxmCore* core = m_player.oxmCore();
    if (!core || qorex::OxmCore::getActiveCore() != core || !core->currentMethodFrame() || !core->hasHooks())
        return nullptr;
    auto* top = dynamic_cast<coreplayer::PlayerToplevel*>(core->hooks().currentToplevel());
    if (!top)
        return nullptr;
    // The previous environment is destroyed and the new one takes its place, so a pointer returned
    // earlier is good only until the next call that gets this far.
    m_environment.emplace(*top);
    return &*m_environment;
}

std::unique_ptr<render::RenderContext3D> Stage3DContextProvider::createContext3D(coreplayer::View& view, int32_t, int32_t profile,
                                                                                 bool& retry, int32_t index)
{
    // When the screen option is set its answer is final: a null from it does not fall back to the
    // view's own display context.
    coreplayer::DisplayContext* context = m_options.screen ? m_options.screen(view) : view.displayContext();
    if (!context || !view.player()) {
        // Only this exit sets 'retry'; the refusals below leave it as the caller had it.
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
