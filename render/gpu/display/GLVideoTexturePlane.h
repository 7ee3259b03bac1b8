#pragma once
// The video plane behind a hardware 3D context's video texture: the shown
// frame converted into the plane's RGBA texture, which 3D programs sample;
// without a conversion yet, the frame's first plane is sampled instead.

#include "render/gpu/display/GLVideoRingPlane.h"

namespace render {

class GLVideoTexturePlane final : public GLVideoRingPlane {
public:
    explicit GLVideoTexturePlane(GLDisplayContext& context, bool padded = true);

    // The converted texture when there is one, else the current frame's
    // first plane bound on 'unit' (built or uploaded first when needed);
    // 0 without either.
    uint32_t textureName(int32_t unit);
    // GL_TEXTURE_2D with a texture or a frame, 0 without.
    uint32_t textureTarget() const;
};

} // namespace render
