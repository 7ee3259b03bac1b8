/*
 * Owns the framebuffers, renderbuffers and textures behind one render target, the window or an
 * offscreen picture, and moves the finished picture to its destination. The setters record
 * settings and mark a rebuild; bind, bindTexture and attachDrawable then call build, which plans
 * framebuffer 0, at most two resolve steps and the storage sizes. Drawing goes into framebuffer 0
 * after bind, and resolve runs the steps in order. An index equal to the framebuffer or texture
 * count stands for the window's framebuffer or the attached texture. Framebuffer binds bypass the
 * display context, so it is marked dirty after them.
 */
#include "render/gpu/context/GLFramebufferChain.h"

#include "platform/eagl/GlFunctions.h"
#include "platform/eagl/GlProgramBuild.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/context/GlPlatformContext.h"

#include <algorithm>

namespace render {

using eagl::gl;

namespace {

// A power of two has a single bit set, so clearing the lowest one leaves nothing: 8 & 7 is 0, but
// 12 & 11 is 8. The sign test keeps 0 out, which would otherwise pass.
bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Rounds up, so 300 gives 512 and 512 stays. Zero and negative sizes give 1, and the stop at 1 <<
// 30 keeps the shift from overflowing a signed int.
int32_t nextPowerOfTwo(int32_t n)
{
    int32_t p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

// Adding 31 and clearing the low five bits rounds up to a multiple of 32: 750 becomes 768, 640
// stays 640.
int32_t roundUp32(int32_t n) { return (n + 31) & ~31; }

// Takes a rectangle in logical pixels to render pixels. The initializer follows the SRECT field
// order, xmin, xmax, ymin, ymax, and the casts cut fractions off toward zero.
SRECT scaledRect(const SRECT& rect, float scale)
{
    if (scale == 1)
        return rect;
    return { int32_t(rect.xmin * scale), int32_t(rect.xmax * scale), int32_t(rect.ymin * scale), int32_t(rect.ymax * scale) };
}

constexpr const char* kBlitVertex = "attribute vec2 posAttr;\n"
                                    "attribute vec2 texAttr;\n"
                                    "varying vec2 texVary;\n"
                                    "void main() {\n"
                                    "    gl_Position.xy = 2.0 * posAttr - 1.0;\n"
                                    "    gl_Position.zw = vec2(0.0, 1.0);\n"
                                    "    texVary = texAttr;\n"
                                    "}\n";
// The texture coordinate in full precision where the fragment stage has
// it: medium precision's steps of 1/2,048 near a texture's far side are
// half a texel of a 1,136-row stage supersampled, which the linear filter
// would blend in.
constexpr const char* kBlitFragment = "precision mediump float;\n"
                                      "uniform sampler2D img;\n"
                                      "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                                      "varying highp vec2 texVary;\n"
                                      "#else\n"
                                      "varying vec2 texVary;\n"
                                      "#endif\n"
                                      "void main() {\n"
                                      "    gl_FragColor = texture2D(img, texVary);\n"
                                      "}\n";

} // namespace

// Both references are kept and used again by release in the destructor, so the platform and the
// display context must outlive the chain.
GLFramebufferChain::GLFramebufferChain(GlPlatformContext& platform, GLDisplayContext& display)
    : coreplayer::SurfaceLink(&display)
    , m_platform(platform)
    , m_display(display)
{
}

GLFramebufferChain::~GLFramebufferChain() { release(); }

// Switches to a screen chain. Dropping an attached texture needs a rebuild of its own, because
// setLogicalSize sees no difference when size and kind stay the same.
void GLFramebufferChain::setWindowSize(int32_t width, int32_t height)
{
    if (m_attachedTexture)
        markRebuild();
    m_attachedTexture = 0;
    setLogicalSize(width, height, true);
}

// Switches to an offscreen chain. detachTexture returns at once when the attached name is zero, so
// it has to run before the field is cleared.
void GLFramebufferChain::setSize(int32_t width, int32_t height)
{
    if (m_attachedTexture)
        detachTexture();
    m_attachedTexture = 0;
    setLogicalSize(width, height, false);
}

void GLFramebufferChain::setLogicalSize(int32_t width, int32_t height, bool screen)
{
    if (screen != m_screen || width != m_logicalWidth || height != m_logicalHeight)
        markRebuild();
    m_screen = screen;
    m_logicalWidth = width;
    m_logicalHeight = height;
}

// The texture belongs to the caller; the chain keeps its name and size but does not delete it.
// After setSize has cleared the name, attaching the same texture again counts as a change and
// marks a rebuild.
void GLFramebufferChain::attachTexture(uint32_t texture, int32_t width, int32_t height, bool textureOnly)
{
    if (texture != m_attachedTexture || width != m_attachedWidth || height != m_attachedHeight || textureOnly != m_textureOnly)
        markRebuild();
    m_attachedTexture = texture;
    m_attachedWidth = width;
    m_attachedHeight = height;
    m_textureOnly = textureOnly;
}

// Compares with the level of the last successful build, not with the last level requested. After
// release the applied level is -1, so asking for level 0 marks a rebuild too.
void GLFramebufferChain::setSampleMode(int32_t level)
{
    if (level != m_appliedLevel)
        markRebuild();
    m_level = level;
}

void GLFramebufferChain::setScreenSampleModes(bool on)
{
    if (on != m_screenModes)
        markRebuild();
    m_screenModes = on;
}

// Single sampling makes build look up the sample mode for level 0 whatever m_level holds, and
// leaves out depth and stencil unless setDepthStencilOption asked for them.
void GLFramebufferChain::setSingleSample(bool single)
{
    if (single != m_appliedSingle)
        markRebuild();
    m_single = single;
}

// Factors below 1 count as 1, so going from 1 to 0 causes no rebuild. A factor of 1 does not rule
// supersampling out, since the sample mode can ask for it as well.
void GLFramebufferChain::setSupersample(int32_t factor)
{
    factor = std::max(factor, 1);
    if (factor != m_supersample)
        markRebuild();
    m_supersample = factor;
}

void GLFramebufferChain::setDepthStencilOption(bool on)
{
    if (on != m_appliedDepthStencil)
        markRebuild();
    m_depthStencil = on;
}

void GLFramebufferChain::setRenderToTexture(bool on)
{
    if (on != m_renderToTexture)
        markRebuild();
    m_renderToTexture = on;
}

// Holds one rectangle: a second call before the next bind replaces the first. The copy itself
// happens in bind.
void GLFramebufferChain::scheduleCopy(const SRECT& rect)
{
    m_copyPending = true;
    m_copyRect = rect;
}

// The test against the count comes first, so a step whose destination was dropped from the chain
// in build resolves to the window. Other indexes outside the range, -1 included, give 0.
uint32_t GLFramebufferChain::framebufferName(int32_t index) const
{
    if (index == m_framebufferCount)
        return m_platform.windowFramebuffer();
    return index >= 0 && index < m_framebufferCount ? m_framebuffers[index] : 0;
}

// Same scheme as framebufferName: with two own textures, 0 and 1 name those, 2 names the attached
// texture, and anything else gives 0.
uint32_t GLFramebufferChain::textureName(int32_t index) const
{
    if (index == m_textureCount)
        return m_attachedTexture;
    return index >= 0 && index < m_textureCount ? m_textures[index] : 0;
}

// The texture holding the finished picture. Zero means there is none, as in a screen chain whose
// colour sits in a renderbuffer, and bindTexture then fails.
uint32_t GLFramebufferChain::finalTexture() const
{
    if (m_attachedTexture)
        return m_attachedTexture;
    return m_textureCount > 0 ? m_textures[m_textureCount - 1] : 0;
}

// Plans the chain on paper with local counts, then creates or reuses the GL objects and attaches
// them. An empty size fails before anything is touched; later failures go through release, so no
// half-built chain remains.
bool GLFramebufferChain::build()
{
    if (m_logicalWidth <= 0 || m_logicalHeight <= 0)
        return false;
    const GlCapabilities& caps = m_platform.caps();
    m_stepCount = 0;
    int32_t framebuffers = 0;
    int32_t textures = 0;
    const int32_t kind = m_screen || m_screenModes ? kSampleScreen : kSampleOffscreen;
    const SampleMode mode = m_platform.sampleMode(m_single ? 0 : m_level, kind);
    const int32_t samples = mode.colorSamples;
    const int32_t coverage = mode.coverageSamples;
    bool multi = samples > 1 || coverage > 1;
    const bool supersample = mode.supersampleFactor > 1 || m_supersample > 1;
    const bool texturesAsAttachments = m_textureOnly || m_renderToTexture || caps.texturesAsAttachments;
    // While attachDrawable is building, the renderbuffer is not recorded yet; the pending flag
    // makes the plan reserve a place for it anyway.
    const bool drawable = m_screen && (m_renderbuffers[kRoleDrawable] || m_attachPending);
    // With exact set, existing storage is reused at a matching size only; otherwise larger storage
    // will do and is kept.
    const bool exact = (!m_single && caps.framebufferObjectNotOes == kExtAbsent) || drawable;
    const bool apple = m_platform.appleResolve();
    const bool blit = m_platform.blit() != GlEntryPoint::None;

    // 1. A power-of-two platform cannot attach an odd-sized texture: go through an intermediate.
    if (!multi && !supersample && m_attachedTexture && texturesAsAttachments && exact && caps.powerOfTwoTextures
        && (!isPowerOfTwo(m_logicalWidth) || !isPowerOfTwo(m_logicalHeight)))
        multi = true;

    // 2. Framebuffer 0.
    const bool canTexture = m_attachedTexture || m_renderToTexture || caps.texturesAsAttachments;
    // Three slots are enough: framebuffer 0 plus at most two more from the steps below. A slot
    // with -1 in the colour role takes its colour from a texture.
    for (int32_t i = 0; i < 3; ++i) {
        m_framebufferTexture[i] = -1;
        m_framebufferColorRole[i] = -1;
    }
    bool usesMultisampleColor = false;
    // Framebuffer 0 draws straight into the drawable or a texture when its colour has one sample.
    // Otherwise it gets a renderbuffer, and that also happens with one sample when textures cannot
    // be attached.
    if (samples < 2 && (coverage < 2 || mode.coverageBuffer) && canTexture) {
        if (drawable)
            m_framebufferColorRole[0] = kRoleDrawable;
        else
            m_framebufferTexture[0] = textures++;
    } else {
        m_framebufferColorRole[0] = kRoleMultisampleColor;
        usesMultisampleColor = true;
    }
    framebuffers = 1;

    // 3. Resolve steps.
    auto addStep = [&](int32_t stepKind, int32_t source, int32_t destination, int32_t texture) {
        // A -1 marks an end the step does not use: a copy writes into a bound texture and has no
        // destination framebuffer, a draw reads a texture and has no source framebuffer, and a
        // blit names no texture.
        m_steps[m_stepCount++] = { stepKind, source, destination, texture };
    };
    auto lastTexture = [&] { return textures - 1; };
    // Without a blit the picture travels by copy and draw. A four-sample screen chain without the
    // APPLE resolve has a multisampled framebuffer 0, a copy into texture 0, then a draw of
    // texture 0 into framebuffer 1, which the fourth part below turns into the window.
    if (!blit) {
        if (apple && multi) {
            const int32_t target = framebuffers++;
            if (drawable) {
                m_framebufferColorRole[target] = kRoleDrawable;
                addStep(kStepMultisampleResolve, framebuffers - 2, target, -1);
            } else {
                m_framebufferTexture[target] = textures++;
                addStep(kStepMultisampleResolve, framebuffers - 2, target, lastTexture());
            }
        } else if (multi) {
            // Reads the framebuffer added last, here framebuffer 0, into a new texture that has no
            // framebuffer of its own.
            addStep(kStepCopy, framebuffers - 1, -1, textures++);
        }
        // The source has to be picked before the target's texture is numbered, or the step would
        // sample the texture it draws into.
        if (supersample || (m_screen && !apple)) {
            const int32_t source = lastTexture();
            const int32_t target = framebuffers++;
            m_framebufferTexture[target] = textures++;
            addStep(kStepDraw, -1, target, source);
        }
    } else if (multi || supersample || (m_screen && !drawable)) {
        // A multisampled source is resolved at its own size before it is
        // scaled down: a blit cannot do both.
        if (multi && supersample && !m_screen) {
            // With an attached texture, multisampling and supersampling this gives framebuffer 0,
            // framebuffer 1 on texture 0 at render size and framebuffer 2 on the attached texture,
            // with the steps 0 to 1 and 1 to 2.
            const int32_t middle = framebuffers++;
            m_framebufferTexture[middle] = textures++;
            addStep(kStepResolveBlit, framebuffers - 2, middle, -1);
        }
        // A screen chain without the drawable attached reaches the window's
        // framebuffer only through a step, so it always has one.
        const int32_t target = framebuffers++;
        m_framebufferTexture[target] = textures++;
        addStep(kStepBlit, framebuffers - 2, target, -1);
    }

    // 4. The last step of a screen chain targets the window; an attached texture is the last texture.
    if (m_screen && framebuffers > 1 && !apple) {
        // A chain of two framebuffers becomes one; its step still says destination 1, which
        // framebufferName now answers with the window. The texture planned for the dropped
        // framebuffer goes as well, so it is not created.
        --framebuffers;
        if (m_framebufferTexture[framebuffers] >= 0)
            --textures;
        // The last step's destination index is now the count: the window.
        m_framebufferTexture[framebuffers] = -1;
    }
    bool textureColor = false;
    if (m_attachedTexture && textures > 0) {
        // Two planned textures become one own texture, and slot index 1 equals the count, so
        // textureName returns the attached name for it.
        --textures;
        // The slot of the last texture now names the attached one (index == count).
        if (!texturesAsAttachments) {
            // Where textures cannot be attached, a renderbuffer of the attached texture's size
            // takes the colour, and resolve copies it over. The slot keeps its texture index, so
            // attachOwnerTexture and detachTexture still find it.
            for (int32_t i = 0; i < framebuffers; ++i) {
                if (m_framebufferTexture[i] == textures) {
                    m_framebufferColorRole[i] = kRoleTextureColor;
                    textureColor = true;
                }
            }
        }
    }
    // From here on the counts are fixed, and framebufferName, textureName and the helpers below
    // depend on them.
    m_framebufferCount = framebuffers;
    m_textureCount = textures;

    // 6. Sizes.
    m_scale = 1;
    m_renderWidth = m_logicalWidth;
    m_renderHeight = m_logicalHeight;
    if (supersample) {
        // The factor falls back when twice the larger side would exceed the limit: a side of 1,500
        // with a limit of 2,048 gives factor 1. The extra step stays in the chain and then copies
        // at equal size.
        const int32_t larger = std::max(m_logicalWidth, m_logicalHeight);
        int32_t factor = std::max(m_supersample, 2);
        if (2 * larger > caps.maxSize)
            factor = std::max(1, caps.maxSize / larger);
        m_scale = float(factor);
        m_renderWidth = m_logicalWidth * factor;
        m_renderHeight = m_logicalHeight * factor;
    }
    // Storage may be larger than the area drawn into. Rendering keeps to the render size, and
    // drawTexturedQuad divides by the storage size to find the picture inside it.
    int32_t storageWidth = m_renderWidth;
    int32_t storageHeight = m_renderHeight;
    if (!m_screen && caps.powerOfTwoTextures) {
        storageWidth = nextPowerOfTwo(storageWidth);
        storageHeight = nextPowerOfTwo(storageHeight);
    }
    // An exact match would discard a larger multisampled renderbuffer. Taking over its size lets
    // it be reused, and gives the depth and stencil buffers the same size as the colour.
    if (exact && usesMultisampleColor && m_renderbuffers[kRoleMultisampleColor]
        && m_renderbufferSamples[kRoleMultisampleColor] == samples && m_renderbufferCoverage[kRoleMultisampleColor] == coverage
        && m_renderbufferWidth[kRoleMultisampleColor] >= storageWidth && m_renderbufferHeight[kRoleMultisampleColor] >= storageHeight) {
        storageWidth = m_renderbufferWidth[kRoleMultisampleColor];
        storageHeight = m_renderbufferHeight[kRoleMultisampleColor];
    }
    // The drawable's own size decides here, so that depth and stencil match the colour the
    // platform supplies. If the query fails, the render size stays.
    if (m_screen && drawable) {
        int32_t w = 0;
        int32_t h = 0;
        if (m_platform.drawableSize(w, h) && w > 0 && h > 0) {
            storageWidth = w;
            storageHeight = h;
        }
    } else if (m_screen) {
        storageWidth = roundUp32(storageWidth);
        storageHeight = roundUp32(storageHeight);
    }
    // Checked after all rounding, since a size within the limit can be rounded past it.
    if (storageWidth > caps.maxSize || storageHeight > caps.maxSize) {
        release();
        return false;
    }

    const bool depthStencil = !m_single || m_depthStencil;
    // Has to come before the storage is replaced: it strips the kept framebuffers of their
    // attachments, so no deleted renderbuffer or texture is still attached to them.
    if (!buildObjects(exact, depthStencil, mode.coverageBuffer, samples, coverage))
        return false;
    for (int32_t role : { int32_t(kRoleMultisampleColor), int32_t(kRoleTextureColor) }) {
        const bool used = (role == kRoleMultisampleColor && usesMultisampleColor) || (role == kRoleTextureColor && textureColor);
        if (!used) {
            // Leftovers from an earlier plan go. Their recorded sizes may stay, because
            // makeRenderbuffer looks at them only when the name is not zero.
            if (m_renderbuffers[role])
                gl().glDeleteRenderbuffers(1, &m_renderbuffers[role]);
            m_renderbuffers[role] = 0;
            continue;
        }
        const int32_t w = role == kRoleTextureColor ? m_attachedWidth : storageWidth;
        const int32_t h = role == kRoleTextureColor ? m_attachedHeight : storageHeight;
        if (!makeRenderbuffer(role, exact, w, h, role == kRoleMultisampleColor ? samples : 0, role == kRoleMultisampleColor ? coverage : 0)) {
            release();
            return false;
        }
    }
    // GL calls a framebuffer complete only if its attachments agree on the sample count, so depth
    // and stencil follow the colour of framebuffer 0.
    const int32_t dsSamples = usesMultisampleColor ? samples : 0;
    const int32_t dsCoverage = usesMultisampleColor ? coverage : 0;
    for (int32_t role : { int32_t(kRoleDepth), int32_t(kRoleStencil), int32_t(kRoleDepthStencil), int32_t(kRoleCoverage) }) {
        // Depth and stencil share one packed renderbuffer where the platform has that format and
        // use two separate ones otherwise. The coverage buffer depends on the sample mode alone.
        bool used = false;
        if (depthStencil)
            used = caps.packedDepthStencil ? role == kRoleDepthStencil : (role == kRoleDepth || role == kRoleStencil);
        if (role == kRoleCoverage)
            used = mode.coverageBuffer;
        if (!used) {
            if (m_renderbuffers[role])
                gl().glDeleteRenderbuffers(1, &m_renderbuffers[role]);
            m_renderbuffers[role] = 0;
            continue;
        }
        if (!makeRenderbuffer(role, exact, storageWidth, storageHeight, dsSamples, dsCoverage)) {
            release();
            return false;
        }
    }
    // Set before the textures, because makeTexture applies it to each one. Equal sizes need no
    // blending between texels; a scaled picture does.
    m_filter = m_scale == 1 ? GL_NEAREST : GL_LINEAR;
    for (int32_t i = 0; i < m_textureCount; ++i) {
        // Texture 0 takes the storage size. The last own texture of an offscreen chain holds the
        // scaled-down result, so 100 by 50 at factor 2 has texture 0 at 200 by 100 and texture 1
        // at 100 by 50 if no rounding applies.
        int32_t w = i == 0 ? storageWidth : m_renderWidth;
        int32_t h = i == 0 ? storageHeight : m_renderHeight;
        if (i == m_textureCount - 1 && !m_screen && !m_attachedTexture && i > 0) {
            w = m_logicalWidth;
            h = m_logicalHeight;
        }
        if (!makeTexture(i, exact && i == 0, w, h)) {
            release();
            return false;
        }
    }
    for (int32_t i = m_textureCount; i < 3; ++i) {
        if (m_textures[i])
            gl().glDeleteTextures(1, &m_textures[i]);
        m_textures[i] = 0;
    }
    if (!attachAndCheck()) {
        release();
        return false;
    }

    // 11. The reported size.
    if (m_attachedTexture) {
        m_reportedWidth = m_attachedWidth;
        m_reportedHeight = m_attachedHeight;
    } else if (m_textureCount > 0) {
        m_reportedWidth = m_textureWidth[m_textureCount - 1];
        m_reportedHeight = m_textureHeight[m_textureCount - 1];
    } else {
        const int32_t role = m_framebufferColorRole[0] >= 0 ? m_framebufferColorRole[0] : kRoleMultisampleColor;
        m_reportedWidth = m_renderbufferWidth[role];
        m_reportedHeight = m_renderbufferHeight[role];
        if (role == kRoleDrawable)
            m_platform.drawableSize(m_reportedWidth, m_reportedHeight);
    }
    // Whether the last step writes the final texture (the last one, or the attached one).
    const int32_t lastDestination = m_stepCount > 0 ? m_steps[m_stepCount - 1].destination : -1;
    const int32_t lastTextureIndex = lastDestination >= 0 && lastDestination < m_framebufferCount ? m_framebufferTexture[lastDestination] : -1;
    // At or above the last own index covers both the last own texture and the attached one, whose
    // index equals the count.
    const bool lastIsTexture = lastTextureIndex >= 0 && lastTextureIndex >= m_textureCount - 1;
    // The size so far is that of supersampled storage, because the last step writes to the window
    // or there is no step. A new 100 by 50 screen chain at factor 2 without a drawable has storage
    // of 224 by 128 and reports 112 by 64.
    if (supersample && !lastIsTexture) {
        m_reportedWidth = int32_t(m_reportedWidth / m_scale);
        m_reportedHeight = int32_t(m_reportedHeight / m_scale);
    }
    // The applied values are recorded on success only, so after a failure that released the chain
    // the next bind tries again.
    m_rebuild = false;
    m_appliedLevel = m_level;
    m_appliedSingle = m_single;
    m_appliedDepthStencil = m_depthStencil;
    ++m_buildCount;
    return true;
}

// Brings the three framebuffer slots in line with the count: missing ones are created, kept ones
// lose their attachments, surplus ones are deleted. Only framebuffer 0 carries depth and stencil,
// so only there are those cleared.
bool GLFramebufferChain::buildObjects(bool, bool, bool, int32_t, int32_t)
{
    const eagl::GlFunctions& g = gl();
    for (int32_t i = 0; i < 3; ++i) {
        if (i < m_framebufferCount) {
            if (!m_framebuffers[i]) {
                g.glGenFramebuffers(1, &m_framebuffers[i]);
                if (!m_framebuffers[i]) {
                    release();
                    return false;
                }
            }
            g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
            g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
            g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
            if (i == 0) {
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            }
        } else if (m_framebuffers[i]) {
            // The display context is told before the deletion, because GL can hand the same name
            // out again for a new framebuffer.
            m_display.invalidateFramebuffer(m_framebuffers[i]);
            g.glDeleteFramebuffers(1, &m_framebuffers[i]);
            m_framebuffers[i] = 0;
        }
    }
    m_display.markStateDirty();
    return true;
}

// Makes sure the role has storage of the wanted size and sample counts. Storage that fits is kept;
// otherwise it is replaced and the new size recorded. False leaves the cleanup of the chain to
// build.
bool GLFramebufferChain::makeRenderbuffer(int32_t role, bool exact, int32_t width, int32_t height, int32_t samples, int32_t coverage)
{
    const eagl::GlFunctions& g = gl();
    uint32_t& name = m_renderbuffers[role];
    if (name) {
        const bool sameSamples = m_renderbufferSamples[role] == samples && m_renderbufferCoverage[role] == coverage;
        const bool fits = exact ? (m_renderbufferWidth[role] == width && m_renderbufferHeight[role] == height)
                                : (m_renderbufferWidth[role] >= width && m_renderbufferHeight[role] >= height);
        if (sameSamples && fits)
            return true;
        if (!exact) {
            // Replacement storage does not shrink in either direction: 512 by 256 asked for 300 by
            // 400 becomes 512 by 400, so a later request for either size fits.
            width = std::max(width, m_renderbufferWidth[role]);
            height = std::max(height, m_renderbufferHeight[role]);
        }
        g.glDeleteRenderbuffers(1, &name);
        name = 0;
    }
    // Errors left by earlier calls are cleared first, so the checks below see only what this
    // method caused.
    GlPlatformContext::drainGlErrors();
    g.glGenRenderbuffers(1, &name);
    if (!name || !GlPlatformContext::drainGlErrors())
        return false;
    g.glBindRenderbuffer(GL_RENDERBUFFER, name);
    // Formats are tried in order and the first that raises no GL error stays. With 16-bit colour
    // preferred, the first two colour formats swap places.
    static constexpr GLenum kColor[] = { GL_RGBA8_OES, GL_RGBA4, GL_RGBA };
    static constexpr GLenum kColor16[] = { GL_RGBA4, GL_RGBA8_OES, GL_RGBA };
    static constexpr GLenum kDepth[] = { GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT };
    static constexpr GLenum kStencil[] = { GL_STENCIL_INDEX8 };
    static constexpr GLenum kPacked[] = { GL_DEPTH24_STENCIL8_OES };
    static constexpr GLenum kCoverage[] = { 0x8ED0 };
    std::span<const GLenum> formats;
    switch (role) {
    case kRoleDepth:
        formats = kDepth;
        break;
    case kRoleStencil:
        formats = kStencil;
        break;
    case kRoleDepthStencil:
        formats = kPacked;
        break;
    case kRoleCoverage:
        formats = kCoverage;
        break;
    default:
        formats = m_platform.caps().prefer16BitColor ? std::span<const GLenum>(kColor16) : std::span<const GLenum>(kColor);
        break;
    }
    for (GLenum format : formats) {
        // Plain storage for a single sample. If the multisample call reports failure the loop
        // ends, with no attempt at the remaining formats.
        if (samples == 0 && coverage == 0)
            g.glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        else if (!m_platform.renderbufferStorageMultisample(samples, format, width, height))
            break;
        if (GlPlatformContext::drainGlErrors()) {
            m_renderbufferWidth[role] = width;
            m_renderbufferHeight[role] = height;
            m_renderbufferSamples[role] = samples;
            m_renderbufferCoverage[role] = coverage;
            return true;
        }
    }
    g.glDeleteRenderbuffers(1, &name);
    name = 0;
    return false;
}

// Texture counterpart of makeRenderbuffer, with the same rules for reuse and growth. New texels
// are undefined because no pixel data is passed in.
bool GLFramebufferChain::makeTexture(int32_t index, bool exact, int32_t width, int32_t height)
{
    const eagl::GlFunctions& g = gl();
    uint32_t& name = m_textures[index];
    if (name) {
        const bool fits = exact ? (m_textureWidth[index] == width && m_textureHeight[index] == height)
                                : (m_textureWidth[index] >= width && m_textureHeight[index] >= height);
        if (fits) {
            // A reused texture may carry the filter of an earlier build or of bindTexture, so the
            // current one is applied again.
            g.glBindTexture(GL_TEXTURE_2D, name);
            g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_filter);
            g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_filter);
            return true;
        }
        if (!exact) {
            width = std::max(width, m_textureWidth[index]);
            height = std::max(height, m_textureHeight[index]);
        }
        g.glDeleteTextures(1, &name);
        name = 0;
    }
    GlPlatformContext::drainGlErrors();
    g.glGenTextures(1, &name);
    if (!name)
        return false;
    g.glBindTexture(GL_TEXTURE_2D, name);
    const GLenum type = m_platform.caps().prefer16BitColor ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE;
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, type, nullptr);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_filter);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_filter);
    // OpenGL ES 2 samples a texture whose sides are not powers of two only with clamped edges and
    // no mipmaps; with the default repeat it would read as black.
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.glBindTexture(GL_TEXTURE_2D, 0);
    if (!GlPlatformContext::drainGlErrors()) {
        g.glDeleteTextures(1, &name);
        name = 0;
        return false;
    }
    m_textureWidth[index] = width;
    m_textureHeight[index] = height;
    return true;
}

// Attaches the planned storage and checks each framebuffer. The one on the drawable skips the
// check, which attachDrawable makes once the renderbuffer is known.
bool GLFramebufferChain::attachAndCheck()
{
    const eagl::GlFunctions& g = gl();
    GlPlatformContext::drainGlErrors();
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
        if (i == 0) {
            // The packed renderbuffer goes to both attachment points. In the other branch a name
            // of zero attaches nothing, which is how a chain without depth and stencil passes
            // through here.
            if (m_renderbuffers[kRoleDepthStencil]) {
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kRoleDepthStencil]);
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kRoleDepthStencil]);
            } else {
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kRoleDepth]);
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[kRoleStencil]);
            }
        }
        const int32_t role = m_framebufferColorRole[i];
        if (role == kRoleDrawable) {
            // Attached by attachDrawable.
            if (m_renderbuffers[kRoleDrawable])
                g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[kRoleDrawable]);
            continue;
        }
        if (role >= 0) {
            g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[role]);
        } else {
            // When the slot's index equals the texture count this is the attached texture,
            // otherwise one of the chain's own.
            const uint32_t texture = textureName(m_framebufferTexture[i]);
            g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        }
        GLenum error = GL_NO_ERROR;
        bool outOfMemory = false;
        // GL can hold several error flags, so they are read until none is left. Only running out
        // of memory is remembered; other failures show in the framebuffer status.
        while ((error = g.glGetError()) != GL_NO_ERROR)
            outOfMemory |= error == GL_OUT_OF_MEMORY;
        if (outOfMemory || g.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            if (outOfMemory)
                m_display.noteOutOfMemory();
            g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            m_display.markStateDirty();
            return false;
        }
    }
    m_display.markStateDirty();
    return true;
}

// Runs on each bind while a texture is attached and puts it, or the renderbuffer standing in for
// it, back on its framebuffer without a rebuild.
bool GLFramebufferChain::attachOwnerTexture()
{
    const eagl::GlFunctions& g = gl();
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        if (m_framebufferTexture[i] != m_textureCount)
            continue;
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
        if (m_framebufferColorRole[i] == kRoleTextureColor)
            g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[kRoleTextureColor]);
        else
            g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_attachedTexture, 0);
        m_display.markStateDirty();
        if (g.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return false;
    }
    return true;
}

// Makes framebuffer 0 the drawing target. A pending rebuild comes first, since it can change the
// names, sizes and scale used below; false means nothing was set up to draw into.
bool GLFramebufferChain::bind(const SRECT* rect, bool setViewport)
{
    if (m_rebuild) {
        m_display.markStateDirty();
        if (!build())
            return false;
    }
    if (m_attachedTexture && !attachOwnerTexture())
        return false;
    const eagl::GlFunctions& g = gl();
    if (m_copyPending && m_screen && m_textureCount > 0) {
        // glCopyTexSubImage2D reads the bound framebuffer, so the window's is bound for the copy.
        // The rectangle counts rows from the top and GL from the bottom: with height 480, rows 10
        // to 40 are the 30 rows starting at 440.
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_platform.windowFramebuffer());
        g.glBindTexture(GL_TEXTURE_2D, m_textures[0]);
        const SRECT& r = m_copyRect;
        const int32_t height = m_logicalHeight;
        g.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r.xmin, height - r.ymax, r.xmin, height - r.ymax, r.xmax - r.xmin, r.ymax - r.ymin);
        m_display.markStateDirty();
    }
    // Cleared even when nothing was copied, as in an offscreen chain, so an old request cannot
    // fire on a later bind.
    m_copyPending = false;
    m_display.bindFramebuffer(m_framebuffers[0]);
    if (setViewport) {
        if (rect)
            m_display.setViewport(*rect, m_scale);
        else
            m_display.setViewport({ 0, m_renderWidth, 0, m_renderHeight }, m_scale);
    }
    return true;
}

// Binds the finished picture for sampling and leaves the given unit active. It does not resolve,
// so the texture holds what the last resolve or direct drawing put there.
bool GLFramebufferChain::bindTexture(int32_t unit, int32_t filter)
{
    if (m_rebuild) {
        // Building binds this chain's framebuffers behind the display
        // context's cache; the target being drawn into is bound again so
        // the draws after this bind still reach it.
        const bool built = build();
        m_display.markStateDirty();
        m_display.bindFramebuffer(m_display.boundFramebuffer());
        if (!built)
            return false;
    }
    const uint32_t texture = finalTexture();
    if (!texture)
        return false;
    const eagl::GlFunctions& g = gl();
    g.glActiveTexture(GL_TEXTURE0 + unit);
    g.glBindTexture(GL_TEXTURE_2D, texture);
    // Filter 2 selects linear and any other value nearest. GL is called only when that differs
    // from the mode last recorded for the chain.
    const int32_t wanted = filter == 2 ? GL_LINEAR : GL_NEAREST;
    if (wanted != m_filter) {
        m_filter = wanted;
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, wanted);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, wanted);
    }
    return true;
}

// Puts the platform's renderbuffer on the last framebuffer as its colour. That is framebuffer 0
// when drawing goes straight to the drawable, or the resolve target when a multisampled
// framebuffer comes before it.
bool GLFramebufferChain::attachDrawable(uint32_t renderbuffer, bool force, uint32_t* status)
{
    if (m_rebuild) {
        m_attachPending = true;
        const bool built = build();
        m_attachPending = false;
        if (!built)
            return false;
    }
    // The same renderbuffer again needs no GL work and counts as complete. A zero name does not
    // take this shortcut.
    if (!force && m_renderbuffers[kRoleDrawable] == renderbuffer && renderbuffer) {
        if (status)
            *status = GL_FRAMEBUFFER_COMPLETE;
        return true;
    }
    const eagl::GlFunctions& g = gl();
    GlPlatformContext::drainGlErrors();
    g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[m_framebufferCount - 1]);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    m_display.markStateDirty();
    const GLenum result = g.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status)
        *status = result;
    // The name is recorded only when the framebuffer is complete and no error was raised. On
    // failure it is zeroed, so the next call does not mistake it for attached.
    if (GlPlatformContext::drainGlErrors() && result == GL_FRAMEBUFFER_COMPLETE) {
        m_renderbuffers[kRoleDrawable] = renderbuffer;
        return true;
    }
    m_renderbuffers[kRoleDrawable] = 0;
    return false;
}

// GL keeps a deleted texture's storage alive while a framebuffer that is not bound still holds it,
// so the attachment is removed here. m_attachedTexture is left for the caller to clear.
void GLFramebufferChain::detachTexture()
{
    if (!m_attachedTexture)
        return;
    const eagl::GlFunctions& g = gl();
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        if (m_framebufferTexture[i] != m_textureCount || !m_framebuffers[i])
            continue;
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
        if (m_framebufferColorRole[i] == kRoleTextureColor)
            g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        else
            g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    m_display.markStateDirty();
}

// A step with two ends needs separate read and draw bindings. With one end GL_FRAMEBUFFER sets
// both, which suits a copy reading it as well as a draw writing it.
void GLFramebufferChain::bindStepFramebuffers(const Step& step)
{
    const eagl::GlFunctions& g = gl();
    const bool hasSource = step.source >= 0;
    const bool hasDestination = step.destination >= 0;
    if (hasSource && hasDestination) {
        g.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebufferName(step.source));
        g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebufferName(step.destination));
    } else if (hasSource) {
        g.glBindFramebuffer(GL_FRAMEBUFFER, framebufferName(step.source));
    } else if (hasDestination) {
        g.glBindFramebuffer(GL_FRAMEBUFFER, framebufferName(step.destination));
    }
}

// Copies to the same offsets it reads from, without scaling. The caller must have bound the source
// framebuffer and the destination texture.
void GLFramebufferChain::copyIntoBoundTexture(const SRECT& scaled)
{
    gl().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, scaled.xmin, scaled.ymin, scaled.xmin, scaled.ymin, scaled.xmax - scaled.xmin,
                             scaled.ymax - scaled.ymin);
}

// Builds the program on first use and keeps it until release. Attributes 0 and 1 are fixed here
// because drawTexturedQuad feeds those numbers. After a failure m_program is still zero, so the
// next draw tries again.
bool GLFramebufferChain::makeBlitProgram()
{
    if (m_program)
        return true;
    std::string error;
    m_program = eagl::buildGlProgram(kBlitVertex, kBlitFragment, { { 0, "posAttr" }, { 1, "texAttr" } }, error);
    if (!m_program)
        return false;
    m_imageLocation = gl().glGetUniformLocation(m_program, "img");
    return true;
}

void GLFramebufferChain::drawTexturedQuad(const SRECT& rect, const SRECT& scaled, int32_t texture)
{
    if (!makeBlitProgram())
        return;
    const eagl::GlFunctions& g = gl();
    // The viewport spans the logical size, while the scissor, enabled by resolve, limits writing
    // to the requested area.
    g.glViewport(0, 0, m_logicalWidth, m_logicalHeight);
    g.glScissor(rect.xmin, rect.ymin, rect.xmax - rect.xmin, rect.ymax - rect.ymin);
    const float w = float(m_logicalWidth);
    const float h = float(m_logicalHeight);
    // Divides by the storage size, not the picture size: a picture 750 wide in storage 768 wide
    // ends at u = 750 / 768, about 0.977. An index equal to the count takes the attached texture's
    // size.
    const float tw = float(texture >= 0 && texture < m_textureCount ? m_textureWidth[texture] : m_attachedWidth);
    const float th = float(texture >= 0 && texture < m_textureCount ? m_textureHeight[texture] : m_attachedHeight);
    const float x0 = rect.xmin / w, x1 = rect.xmax / w, y0 = rect.ymin / h, y1 = rect.ymax / h;
    const float u0 = scaled.xmin / tw, u1 = scaled.xmax / tw, v0 = scaled.ymin / th, v1 = scaled.ymax / th;
    // Corner order for a triangle strip: both corners at the low y first, then both at the high y.
    // The coordinates use the same order.
    const float positions[] = { x0, y0, x1, y0, x0, y1, x1, y1 };
    const float coordinates[] = { u0, v0, u1, v0, u0, v1, u1, v1 };
    g.glUseProgram(m_program);
    g.glUniform1i(m_imageLocation, 0);
    // With no buffer bound, the attribute pointers mean client memory. The arrays are local, so
    // the draw has to happen before this method returns.
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.glDisable(GL_BLEND);
    g.glDisable(GL_DEPTH_TEST);
    g.glDisable(GL_STENCIL_TEST);
    g.glEnableVertexAttribArray(0);
    g.glEnableVertexAttribArray(1);
    g.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    g.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    g.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g.glDisableVertexAttribArray(0);
    g.glDisableVertexAttribArray(1);
    g.glUseProgram(0);
}

// Tells the driver that a framebuffer's contents are not needed after a step has read them, so it
// need not store them. This is for screen chains, and the range test leaves out the window and a
// source of -1.
void GLFramebufferChain::discardAfterRead(int32_t framebuffer)
{
    if (!m_screen || m_platform.discard() == GlEntryPoint::None || framebuffer < 0 || framebuffer >= m_framebufferCount)
        return;
    gl().glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[framebuffer]);
    // Colour comes last so that a count of 2 leaves it out when the chain keeps its colour.
    const GLenum attachments[] = { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT, GL_COLOR_ATTACHMENT0 };
    m_platform.discardAttachments(GL_FRAMEBUFFER, m_keepsColour ? 2 : 3, attachments);
}

// Moves the drawn picture, or just the given area of it, through the steps. With a rebuild pending
// it refuses, because the steps and names may no longer match the settings. Other framebuffers are
// bound afterwards, so drawing again needs a new bind.
bool GLFramebufferChain::resolve(const SRECT* rect)
{
    if (m_rebuild)
        return false;
    const eagl::GlFunctions& g = gl();
    const SRECT whole { 0, m_logicalWidth, 0, m_logicalHeight };
    const SRECT area = rect ? *rect : whole;
    // The area is in logical pixels and the source in render pixels: at scale 2, columns 10 to 20
    // are read from 20 to 40.
    const SRECT scaled = scaledRect(area, m_scale);
    bool scissorEnabled = false;
    for (int32_t i = 0; i < m_framebufferCount; ++i) {
        if (m_framebufferColorRole[i] != kRoleTextureColor)
            continue;
        // The copy reads the bound framebuffer and writes the bound texture, so both binds have to
        // come before it.
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[i]);
        g.glBindTexture(GL_TEXTURE_2D, m_attachedTexture);
        copyIntoBoundTexture(scaled);
    }
    for (int32_t i = 0; i < m_stepCount; ++i) {
        const Step& step = m_steps[i];
        bindStepFramebuffers(step);
        if (step.texture >= 0) {
            g.glActiveTexture(GL_TEXTURE0);
            g.glBindTexture(GL_TEXTURE_2D, textureName(step.texture));
        }
        switch (step.kind) {
        case kStepBlit:
            // A blit is clipped by the scissor, so one left over from drawing would cut the
            // picture off.
            g.glDisable(GL_SCISSOR_TEST);
            g.glBlitFramebuffer(scaled.xmin, scaled.ymin, scaled.xmax, scaled.ymax, area.xmin, area.ymin, area.xmax, area.ymax,
                                GL_COLOR_BUFFER_BIT, m_scale != 1 ? GL_LINEAR : GL_NEAREST);
            break;
        case kStepResolveBlit:
            g.glDisable(GL_SCISSOR_TEST);
            // The same rectangle is given on both sides because GL rejects a multisampled source
            // blitted to a different rectangle. The blit of the next step does the scaling.
            g.glBlitFramebuffer(scaled.xmin, scaled.ymin, scaled.xmax, scaled.ymax, scaled.xmin, scaled.ymin, scaled.xmax,
                                scaled.ymax, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            break;
        case kStepMultisampleResolve:
            // No platform here offers the APPLE resolve.
            break;
        case kStepCopy:
            copyIntoBoundTexture(scaled);
            break;
        case kStepDraw:
            g.glEnable(GL_SCISSOR_TEST);
            scissorEnabled = true;
            drawTexturedQuad(area, scaled, step.texture);
            break;
        default:
            break;
        }
        // Has to follow the step, since the source's contents are undefined once discarded. A draw
        // step has no source framebuffer and skips this.
        if (step.source >= 0)
            discardAfterRead(step.source);
    }
    if (scissorEnabled)
        g.glDisable(GL_SCISSOR_TEST);
    m_display.markStateDirty();
    return true;
}

// Deletes the chain's own objects and forgets their names, but keeps the settings and the attached
// texture, so a later bind can build the chain again. Calling it twice does no harm, as zeroed
// names are skipped.
void GLFramebufferChain::release()
{
    const eagl::GlFunctions& g = gl();
    // The function pointer is null when the GL functions are not loaded; the names are then only
    // forgotten.
    const bool live = g.glDeleteFramebuffers != nullptr;
    for (uint32_t& name : m_framebuffers) {
        if (name) {
            m_display.invalidateFramebuffer(name);
            if (live)
                g.glDeleteFramebuffers(1, &name);
        }
        name = 0;
    }
    // The drawable's renderbuffer came from the caller of attachDrawable. Zeroing its name before
    // the loop keeps the chain from deleting it.
    m_renderbuffers[kRoleDrawable] = 0;
    for (int32_t role = 0; role < kRoleCount; ++role) {
        if (m_renderbuffers[role] && live)
            g.glDeleteRenderbuffers(1, &m_renderbuffers[role]);
        m_renderbuffers[role] = 0;
        m_renderbufferWidth[role] = m_renderbufferHeight[role] = m_renderbufferSamples[role] = m_renderbufferCoverage[role] = 0;
    }
    for (int32_t i = 0; i < 3; ++i) {
        if (m_textures[i] && live)
            g.glDeleteTextures(1, &m_textures[i]);
        m_textures[i] = 0;
        m_textureWidth[i] = m_textureHeight[i] = 0;
    }
    if (live) {
        if (m_program)
            g.glDeleteProgram(m_program);
    }
    m_program = 0;
    m_stepCount = 0;
    m_framebufferCount = m_textureCount = 0;
    m_rebuild = true;
    m_appliedLevel = -1;
}

} // namespace render
