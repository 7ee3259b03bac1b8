#pragma once
// The frame layer of the "gpu" display context: a texture keeping one CPU
// buffer (its unlock uploads the locked rows) that also remembers what was
// written since the screen last took it. Every write goes through a lock,
// so the areas locked since then are where the layer may differ from the
// frame the screen holds.

#include "render/bitmaps/core/PixelRect.h"
#include "render/gpu/textures/GLTexture.h"

#include <vector>

namespace render {

class FrameLayer final : public GLTexture {
public:
    // More areas than this become their union.
    static constexpr size_t kMaxAreas = 8;

    FrameLayer(GLTextureHost& host, int32_t width, int32_t height, int32_t flags)
        : GLTexture(host, width, height, flags)
    {
    }

    void unmapPixels(bool discard) override;
    // The areas locked since the last call (store pixels; none when
    // nothing was), in the order they were.
    std::vector<PixelRect> takeChangedAreas();

private:
    std::vector<PixelRect> m_changed;
};

} // namespace render
