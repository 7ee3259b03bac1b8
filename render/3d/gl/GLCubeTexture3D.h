#pragma once
// The GL ES cube texture of the 3D context: six faces of one square edge,
// allocated lazily like a 2D texture. A device whose cube limit is below
// the edge asked for holds a reduced cube: the edge is halved until it
// fits, and each halving is one dropped level. Uncompressed levels keep
// their numbers and are box-filtered down by the dropped levels, per
// channel in the texels' own layout; compressed levels move up by the
// dropped levels, the dropped ones sending nothing. Levels that have no
// place in the reduced chain (its 1 x 1 tail) are marked present; a
// streaming cube sends the best of them as its last level. Every face
// upload leaves the cube with clamp-to-edge wrapping.

#include "render/3d/core/TextureCores3D.h"
#include "render/3d/gl/GLTextures3D.h"

#include <cstdint>

namespace render {

class GLRenderContext3D;

class GLCubeTexture3D final : public CubeTextureCore3D {
public:
    GLCubeTexture3D(GLRenderContext3D* context, int32_t edge, int32_t format, bool renderTarget,
        int32_t streamingLevels);
    ~GLCubeTexture3D() override;

    void detach() override;
    bool isValid() const override { return m_gl.main != 0; }
    bool allocate() override;
    // The level and face the core names (levelBeingUploaded, faceBeingUploaded).
    bool uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width, int32_t height,
        bool inverted) override;
    // Deletes every GL name; returns the charge; size and format become 0.
    void release();

    // Render to a face through a framebuffer copy (copy-render-target quirk).
    bool createCopyTexture();
    bool copyFramebuffer(int32_t face);

    // The edge GL holds and the levels dropped to reach it.
    int32_t heldEdge() const { return m_heldEdge; }
    int32_t droppedLevels() const { return m_dropped; }
    const GLTextureTarget& gl() const { return m_gl; }
    GLTextureTarget& glTarget() { return m_gl; }

    // GL_TEXTURE_CUBE_MAP_POSITIVE_X + face.
    static uint32_t faceTarget(int32_t face);

private:
    GLRenderContext3D* glContext() const;
    // A tail level of an uncompressed reduced cube: whether its pixels are
    // to replace the 1 x 1 last level of face 'face'.
    bool tailLevelIsBest(int32_t face, int32_t level) const;

    GLTextureTarget m_gl;
    int32_t m_heldEdge = 0;
    int32_t m_dropped = 0;
};

} // namespace render
