#pragma once
// What the GL video planes share: rendering a frame's planes through a
// private set of plane programs into an RGBA texture of the frame's size
// rounded up to multiples of 32, with the picture's first row in the
// texture's first row. The work is done once per shown frame: after a
// render the plane waits for the next needsRender.

#include "render/gpu/textures/PlaneProgramSet.h"

#include <cstdint>
#include <memory>

namespace render {

class GLDisplayContext;

class GLVideoPlaneBase {
public:
    // Unpadded, the texture is the picture's own size (a 3D program
    // samples all of it and nothing else).
    explicit GLVideoPlaneBase(bool padded = true);
    virtual ~GLVideoPlaneBase();
    GLVideoPlaneBase(const GLVideoPlaneBase&) = delete;
    GLVideoPlaneBase& operator=(const GLVideoPlaneBase&) = delete;

    // Renders the sources bindSources binds (width x height texels) into
    // the texture with the colour matrix, luma offset and program type.
    // (scaleX, scaleY) map texels to the sources' texture coordinates; both
    // 1.0 stand for the texture's own 1/padded size. 1 when rendered or
    // when nothing new was shown, 0 for an empty size.
    int32_t renderToTexture(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset, int32_t width, int32_t height,
        float scaleX, float scaleY, int32_t programType, GLDisplayContext& context);
    // Zeroes the sizes, deletes the texture and the framebuffer and the
    // private programs' GL objects.
    virtual void releaseTexture();

    void setNeedsRender() { m_needsRender = true; }
    bool needsRender() const { return m_needsRender; }
    uint32_t texture() const { return m_texture; }
    uint32_t textureTarget() const;
    int32_t paddedWidth() const { return m_paddedWidth; }
    int32_t paddedHeight() const { return m_paddedHeight; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

protected:
    // The planes of the frame to render, from unit 0.
    virtual void bindSources() { }
    virtual void unbindSources() { }

private:
    bool makeTexture(int32_t width, int32_t height);

    int32_t m_paddedWidth = 0;
    int32_t m_paddedHeight = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::unique_ptr<PlaneProgramSet> m_programs;
    uint32_t m_texture = 0;
    uint32_t m_framebuffer = 0;
    bool m_needsRender = true;
    bool m_padded;
};

} // namespace render
