/*
 * Converts a frame's planes into an RGBA texture through a framebuffer object, at most once each
 * time the render flag is set. renderToTexture drives it: it remakes the texture when the size
 * changes, then draws between bindSources and unbindSources, which derived planes override to
 * supply the frame. The GL work needs a current context, and after releaseTexture the next render
 * builds its objects again.
 */
#include "render/gpu/display/GLVideoPlaneBase.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"

namespace render {

using eagl::gl;

namespace {

// Adds 31 and clears the low five bits: 32 stays 32, 33 becomes 64 and 100 becomes 128.
int32_t roundUpTo32(int32_t value) { return (value + 31) & ~31; }

} // namespace

GLVideoPlaneBase::GLVideoPlaneBase(bool padded) : m_padded(padded) { }

GLVideoPlaneBase::~GLVideoPlaneBase() = default;

uint32_t GLVideoPlaneBase::textureTarget() const { return GL_TEXTURE_2D; }

bool GLVideoPlaneBase::makeTexture(int32_t width, int32_t height)
{
    const eagl::GlFunctions& g = gl();
    if (m_texture)
        g.glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_paddedWidth = m_padded ? roundUpTo32(width) : width;
    m_paddedHeight = m_padded ? roundUpTo32(height) : height;
    m_width = width;
    m_height = height;
    g.glGenTextures(1, &m_texture);
    g.glBindTexture(GL_TEXTURE_2D, m_texture);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_paddedWidth, m_paddedHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    return m_texture != 0;
}

int32_t GLVideoPlaneBase::renderToTexture(const PlaneProgramSet::ColorMatrix& matrix, float lumaOffset, int32_t width,
    int32_t height, float scaleX, float scaleY, int32_t programType, GLDisplayContext& context)
{
    if (!m_needsRender)
        return 1;
    // Cleared before the checks, so a call that fails below is not repeated until setNeedsRender.
    m_needsRender = false;
    if (width <= 0 || height <= 0)
        return 0;
    const eagl::GlFunctions& g = gl();
    const bool fresh = width != m_width || height != m_height || !m_texture;
    if (fresh && !makeTexture(width, height))
        return 0;

    // Bound again at the end; 0 would not do, since EAGL draws to the screen through a framebuffer
    // object.
    GLint previous = 0;
    g.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    const bool newFramebuffer = !m_framebuffer;
    if (newFramebuffer)
        g.glGenFramebuffers(1, &m_framebuffer);
    g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The framebuffer remembers its attachment, so only a new texture or a new framebuffer needs
    // this.
    if (fresh || newFramebuffer)
        g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);

    // State left by earlier drawing could clip, blend or drop texels; what is changed here is not
    // put back below.
    context.setScissor(nullptr);
    g.glDisable(GL_BLEND);
    g.glDisable(GL_DEPTH_TEST);
    g.glDisable(GL_STENCIL_TEST);
    g.glDisable(GL_CULL_FACE);
    g.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    context.setViewport({ 0, m_paddedWidth, 0, m_paddedHeight }, 1);

    bindSources();
    const float w = float(m_paddedWidth);
    const float h = float(m_paddedHeight);
    // With w at 128 the scale is 1/128, so the quad's far edge samples at exactly 1.
    if (scaleX == 1.0f && scaleY == 1.0f) {
        scaleX = 1 / w;
        scaleY = 1 / h;
    }
    // Flipped: the top of the quad samples the sources' last rows, so the
    // picture's first row lands in the texture's first row.
    const PlaneProgramSet::Quad quad { { { 0, 0, 0, scaleY * h }, { w, 0, scaleX * w, scaleY * h }, { 0, h, 0, 0 },
        { w, h, scaleX * w, 0 } } };
    // Maps x from 0..w to -1..1 and y from 0..h to 1..-1, so y = h falls on the texture's first
    // row.
    const PlaneProgramSet::Projection projection { 2 / w, -2 / h, -1, 1 };
    if (!m_programs)
        m_programs = std::make_unique<PlaneProgramSet>();
    m_programs->draw(projection, quad, &matrix, lumaOffset, 0, programType);
    unbindSources();

    g.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return 1;
}

void GLVideoPlaneBase::releaseTexture()
{
    const eagl::GlFunctions& g = gl();
    // Zero sizes make the next render count as fresh, which makes the texture again.
    m_paddedWidth = m_paddedHeight = m_width = m_height = 0;
    if (m_texture)
        g.glDeleteTextures(1, &m_texture);
    if (m_framebuffer)
        g.glDeleteFramebuffers(1, &m_framebuffer);
    m_texture = 0;
    m_framebuffer = 0;
    if (m_programs)
        m_programs->release();
}

} // namespace render
