#pragma once
// The GL ES 2D and rectangle textures of the 3D context. Storage is made
// lazily, before the first upload (or when the texture becomes a render
// target). An upload gives one mip level: the rows are cropped or padded
// with zero texels to the level's size, 'bgra' reaches GL with red and
// blue swapped into RGBA order, other source layouts are converted by the
// core (S3TC blocks through the block encoder), 4444 texels are rotated
// into GL's RGBA4 order and the unpack alignment follows the texel size.
//
// A streaming 2D texture keeps, beside its full chain, one truncated chain
// per streaming level: chain j holds levels j and smaller as its own
// levels 0, 1, ..., so that it is sampled as a complete smaller texture
// until its largest levels arrive. Every upload of a level also goes to
// the chains that hold it; when the usable base level changes, the
// sampled name changes and every texture unit that held the texture is
// forgotten, so the next draw binds the new name on whatever unit samples
// it.

#include "render/3d/core/Context3DState.h"
#include "render/3d/core/TextureCores3D.h"

#include <cstdint>

namespace render {

class GLRenderContext3D;

// The GL side every GL texture embeds.
struct GLTextureTarget {
    static constexpr int32_t kMaxChains = 16;

    uint32_t current = 0;   // the name sampled
    uint32_t main = 0;
    uint32_t copy = 0;      // only with the copy-render-target quirk
    int32_t internalFormat = 0;
    int32_t format = 0;
    int32_t type = 0;
    uint32_t target = 0;    // GL_TEXTURE_2D (cubes: GL_TEXTURE_CUBE_MAP)
    uint32_t chains[kMaxChains + 1] = {};   // truncated chain j at index j (1..16)
    SamplerToken lastToken;

    // No real sampler token matches it: the next draw sends the filter
    // and wrap parameters again.
    void invalidateToken();
};

// Binds the state's sampler textures for a draw: sampler i on texture unit
// i (a unit whose cache already names the sampled GL name is left alone),
// then the filter and wrap parameters a texture's last token does not
// already have, on the texture's own GL target (2D or cube). A 2D texture
// drawn into since its mipmaps were made gets them made again first when
// its sampler reads below the base level. A video texture binds the GL
// texture its plane holds for the newest frame.
void bindSamplerTextures(GLRenderContext3D& context, const Context3DState& state);

// The GL side of a GL texture of the 2D, rectangle or cube kind; null for
// others.
GLTextureTarget* glTextureTargetOf(RenderResource3D* texture);
// A render target's colour attachment uses the texture's copy texture
// (copy-render-target quirk): made at attach, filled from the framebuffer
// at detach (a cube's attached face). Kinds without one report success.
bool createAttachmentCopy(RenderResource3D* texture);
bool copyFramebufferToAttachmentCopy(RenderResource3D* texture, int32_t face);

// The compressed image bytes of one level for GL internal format 'format'.
uint32_t compressedImageSize(int32_t format, int32_t width, int32_t height);

class GLTexture3D final : public Texture2DCore3D {
public:
    GLTexture3D(GLRenderContext3D* context, int32_t width, int32_t height, int32_t format, bool renderTarget,
                int32_t streamingLevels);
    ~GLTexture3D() override;

    void detach() override;
    bool isValid() const override { return m_gl.main != 0; }
    bool allocate() override;
    bool uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width, int32_t height,
                     bool inverted) override;
    // Deletes every GL name; returns the charge; size and format become 0.
    void release();

    // Render to texture through a framebuffer copy (copy-render-target
    // quirk); only inside a draw's scope, with the target's framebuffer bound.
    bool createCopyTexture();
    bool copyFramebuffer();

    const GLTextureTarget& gl() const { return m_gl; }
    GLTextureTarget& glTarget() { return m_gl; }

private:
    GLRenderContext3D* glContext() const;
    // The sampled name for usable base level 'base'.
    void selectSampledName(int32_t base);

    GLTextureTarget m_gl;
};

class GLRectangleTexture3D final : public RectangleTextureCore3D {
public:
    GLRectangleTexture3D(GLRenderContext3D* context, int32_t width, int32_t height, int32_t format, bool renderTarget);
    ~GLRectangleTexture3D() override;

    void detach() override;
    bool isValid() const override { return m_gl.main != 0; }
    bool allocate() override;
    bool uploadLevel(const uint8_t* pixels, int32_t bytesPerRow, int32_t sourceFormat, int32_t width, int32_t height,
                     bool inverted) override;
    void release();

    const GLTextureTarget& gl() const { return m_gl; }
    GLTextureTarget& glTarget() { return m_gl; }

private:
    GLRenderContext3D* glContext() const;

    GLTextureTarget m_gl;
};

} // namespace render
