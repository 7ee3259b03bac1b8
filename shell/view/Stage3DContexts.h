#pragma once
// The platform's 3D-context hook: for a view whose display context is the
// direct-mode GL one, a Stage3D plane on that display context and the GL
// back end's 3D context over it; nothing for any other display context.
// Headless the back buffer is off screen (the plane draws it in at
// present); a run that shows its frames in a window asks for the
// on-screen route. The reported GL ES major version may be lowered to 2
// to run the ES 2 tables and GLSL ES 1.00 on a driver that made ES 3.

#include "player/core/player/Context3DProvider.h"
#include "render/3d/gl/GLContextScope.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace coreplayer {
class CorePlayer;
class DisplayContext;
}

namespace shell {

struct Stage3DContextOptions {
    // The back buffer is the screen framebuffer (else two textures of its own).
    bool onScreen = false;
    // 0: what the driver made.
    int32_t glesMajor = 0;
    // The display context the view's frames go to, when it is not the
    // view's own (a session that keeps the screen itself).
    std::function<coreplayer::DisplayContext*(coreplayer::View&)> screen;
};

// Whether the player may use the GPU: the player's active flag (the
// shell's resign-active clears it); and the script call in progress on
// this thread in the player's script core, whose toplevel raises the
// errors of a refused scope.
class PlayerActivity final : public render::ApplicationActivity {
public:
    explicit PlayerActivity(const coreplayer::CorePlayer& player);
    ~PlayerActivity();
    bool playerActive() const override;
    render::Context3DEnvironment* currentScriptEnvironment() const override;

private:
    const coreplayer::CorePlayer& m_player;
    // Remade for the toplevel of each call asking.
    mutable std::optional<coreplayer::ScriptContext3DEnvironment> m_environment;
};

class Stage3DContextProvider final : public coreplayer::Context3DProvider {
public:
    explicit Stage3DContextProvider(Stage3DContextOptions options = {}) : m_options(std::move(options)) { }

    // Null for a display context other than the direct-mode one; 'retry'
    // without a display context yet.
    std::unique_ptr<render::RenderContext3D> createContext3D(coreplayer::View& view, int32_t renderMode, int32_t profile,
                                                             bool& retry, int32_t index) override;

private:
    Stage3DContextOptions m_options;
};

} // namespace shell
