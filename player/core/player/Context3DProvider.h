#pragma once
// Who makes the platform's 3D contexts for a player's Stage3Ds: the GL back
// end on a view whose display context is the direct-mode one, or a test's
// own core. Installed on the player (CorePlayer::setContext3DProvider).

#include <cstdint>
#include <memory>

namespace render { class RenderContext3D; }

namespace coreplayer {

class View;

class Context3DProvider {
public:
    virtual ~Context3DProvider() = default;
    // A new core for 'view' with the request's render-mode and profile
    // codes, or null (with 'retry' set: try again on the next tick).
    virtual std::unique_ptr<render::RenderContext3D> createContext3D(View& view, int32_t renderMode, int32_t profile,
                                                                     bool& retry, int32_t index) = 0;
};

} // namespace coreplayer
