/*
 * Chooses between the converted texture and, until that exists, the current frame's first plane.
 */
#include "render/gpu/display/GLVideoTexturePlane.h"

#include "platform/eagl/GlFunctions.h"

namespace render {

GLVideoTexturePlane::GLVideoTexturePlane(GLDisplayContext& context, bool padded)
    : GLVideoRingPlane(context, padded)
{
}

uint32_t GLVideoTexturePlane::textureName(int32_t unit)
{
    if (texture())
        return texture();
    GLVideoFrame* frame = currentFrame();
    if (!frame || !frame->bind(unit))
        return 0;
    // Read after bind, which may first have to build the texture.
    return frame->planes().plane(0).texture;
}

uint32_t GLVideoTexturePlane::textureTarget() const
{
    return texture() || currentFrame() ? GLVideoPlaneBase::textureTarget() : 0;
}

} // namespace render
