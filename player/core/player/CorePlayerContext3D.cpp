// The player's 3D-context hook and its descriptor check.

#include "player/core/player/Context3DProvider.h"
#include "player/core/player/CorePlayer.h"
#include "render/3d/core/RenderContext3D.h"

namespace coreplayer {

std::unique_ptr<render::RenderContext3D> CorePlayer::createContext3D(View* view, int32_t renderMode, int32_t profile,
                                                                     bool& retry, int32_t index)
{
    if (!view) {
        retry = true;
        return nullptr;
    }
    if (!m_context3DProvider)
        return nullptr;
    return m_context3DProvider->createContext3D(*view, renderMode, profile, retry, index);
}

bool CorePlayer::depthAndStencilMatches(bool enableDepthAndStencil, uint32_t compatibilityFlags) const
{
    if (!m_depthAndStencilKnown || !(compatibilityFlags & 1))
        return true;
    return enableDepthAndStencil == m_depthAndStencil;
}

} // namespace coreplayer
