/*
 * Gives a GL ES stage view its drawable: a colour renderbuffer whose storage comes from the layer,
 * attached to a framebuffer that a window present reads from. attachLayer creates the context and
 * sizes the layer, and allocateStorage then makes the GL objects. A size change or a new
 * configuration only sets m_needsStorage; the storage itself is replaced at the next
 * allocateStorage. present and drawableSize use GL without making the context current, so the
 * caller has to have done that.
 */
#include "render/gpu/context/LinuxGlPlatformContext.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLFramebufferChain.h"

#include <cstring>

namespace render {

using eagl::gl;

LinuxGlPlatformContext::LinuxGlPlatformContext(DrawableDescriptionHost* host, const eagl::EaglWindow* window)
    : GlPlatformContext(host)
{
    // The window description is copied, so the pointer itself is not needed after construction.
    if (window)
        m_window = *window;
}

LinuxGlPlatformContext::~LinuxGlPlatformContext()
{
    // The GL names have to be deleted while their own context is current; if it cannot be made
    // current they are left alone.
    if (m_context && m_context->makeCurrent())
        releaseStorage();
}

uint32_t LinuxGlPlatformContext::refreshDescription(DrawableDescription& out)
{
    const uint32_t bits = GlPlatformContext::refreshDescription(out);
    if (bits & kChangeSize) {
        m_layer.setSize(description().width, description().height);
        m_needsStorage = true;
    }
    return bits;
}

std::span<const DrawableConfig> LinuxGlPlatformContext::configurations(int32_t) { return stageDrawableConfigs(); }

bool LinuxGlPlatformContext::codeRetainsBacking(int32_t code)
{
    // Bit n answers for code n: code 9 is retained, code 8 is not.
    constexpr uint32_t kRetained = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 15) | (1u << 16)
        | (1u << 17) | (1u << 21) | (1u << 22) | (1u << 23) | (1u << 26) | (1u << 27) | (1u << 30) | (1u << 31);
    // The range test has to come before the shift, since shifting by a negative count or by 32 and
    // more is undefined. The unset code -1 thus gives false.
    return code >= 0 && code < 32 && (kRetained >> code) & 1;
}

bool LinuxGlPlatformContext::codeIs565(int32_t code)
{
    // In hex this is 0xFC0FC0, with bits 6 to 11 and 18 to 23 set: code 6 gives RGB565, code 12
    // does not.
    constexpr uint32_t k565 = 16519104;
    return code >= 0 && code < 32 && (k565 >> code) & 1;
}

bool LinuxGlPlatformContext::configureLayer(int32_t index, int32_t code)
{
    // A code for an index outside 0 to 2 is not remembered, but it still configures the layer.
    if (index >= 0 && index < 3)
        m_codes[index] = code;
    m_layer.setDrawableProperties(codeRetainsBacking(code),
                                  codeIs565(code) ? eagl::EaglLayer::ColorFormat::Rgb565 : eagl::EaglLayer::ColorFormat::Rgba8);
    m_needsStorage = true;
    return true;
}

bool LinuxGlPlatformContext::allocateStorage()
{
    m_memoryFailure = false;
    if (!makeCurrent())
        return false;
    const eagl::GlFunctions& g = gl();
    if (m_renderbuffer && m_needsStorage) {
        g.glFlush();
        g.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    } else if (!m_renderbuffer) {
        // Errors left by earlier calls are cleared here, so that the check after
        // glGenRenderbuffers reports on that call alone.
        drainGlErrors();
        g.glGenRenderbuffers(1, &m_renderbuffer);
        if (!drainGlErrors() || !m_renderbuffer) {
            m_renderbuffer = 0;
            return false;
        }
    }
    if (m_needsStorage) {
        m_needsStorage = false;
        g.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        const uint32_t error = m_layer.renderbufferStorage();
        if (error != GL_NO_ERROR) {
            m_memoryFailure = error == GL_OUT_OF_MEMORY;
            // Set again so that the next call retries. Only GL_OUT_OF_MEMORY raises
            // m_memoryFailure; other errors just return false.
            m_needsStorage = true;
            return false;
        }
    }
    if (!m_windowFramebuffer)
        g.glGenFramebuffers(1, &m_windowFramebuffer);
    g.glBindFramebuffer(GL_FRAMEBUFFER, m_windowFramebuffer);
    g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffer);
    const bool complete = g.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        return false;
    // New storage can keep the same renderbuffer name, so the name alone would not show the
    // change; this flag makes the next attachDrawable force the attachment.
    m_presented = true;
    // Reached only on success, so a failed call does not clear the change bits.
    clearChangeBits();
    return true;
}

void LinuxGlPlatformContext::releaseStorage()
{
    // Without the context current the names are kept, as deleting them in another context could
    // hit that context's objects.
    if (!m_context || !m_context->isCurrent())
        return;
    const eagl::GlFunctions& g = gl();
    if (m_windowFramebuffer)
        g.glDeleteFramebuffers(1, &m_windowFramebuffer);
    if (m_renderbuffer)
        g.glDeleteRenderbuffers(1, &m_renderbuffer);
    m_windowFramebuffer = m_renderbuffer = 0;
    m_needsStorage = true;
}

bool LinuxGlPlatformContext::makeCurrent() { return m_context && m_context->makeCurrent(); }

bool LinuxGlPlatformContext::attachDrawable(GLFramebufferChain& chain)
{
    // The flag is used up here: the first call after a successful allocateStorage forces, the
    // following ones do not.
    const bool force = m_presented;
    m_presented = false;
    return chain.attachDrawable(m_renderbuffer, force);
}

bool LinuxGlPlatformContext::present()
{
    if (!m_renderbuffer)
        return false;
    const eagl::GlFunctions& g = gl();
    g.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    if (m_discardBeforePresent) {
        g.glBindFramebuffer(GL_FRAMEBUFFER, m_windowFramebuffer);
        // Colour is left out of the list because the present still needs it.
        const GLenum attachments[] = { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT };
        discardAttachments(GL_FRAMEBUFFER, 2, attachments);
    }
    return m_layer.presentRenderbuffer(m_renderbuffer);
}

bool LinuxGlPlatformContext::drawableSize(int32_t& width, int32_t& height)
{
    if (!m_renderbuffer)
        return false;
    const eagl::GlFunctions& g = gl();
    g.glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    g.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    g.glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    return true;
}

bool LinuxGlPlatformContext::attachLayer()
{
    // The context is made once; a repeated call only sets up the layer again and asks for new
    // storage.
    if (!m_context) {
        m_context = m_window ? eagl::EaglContext::createForWindow(*m_window, m_error) : eagl::EaglContext::create(m_error);
        if (!m_context)
            return false;
        if (m_window) {
            // The presenter reads m_windowFramebuffer when it runs, so it picks up the framebuffer
            // that allocateStorage generates later.
            m_layer.setPresenter([this](uint32_t, int32_t width, int32_t height) {
                return m_context->presentToWindow(m_windowFramebuffer, width, height);
            });
        }
    }
    m_layer.setSize(description().width, description().height);
    m_layer.setOpaque(true);
    m_needsStorage = true;
    return true;
}

// Most values are fixed, but the tests below read majorVersion, discardFramebuffer and the offered
// extensions, which have to be filled in before this runs.
bool LinuxGlPlatformContext::detectCapabilities()
{
    GlCapabilities& caps = mutableCaps();
    caps.highestLevel = 2;
    caps.exactColor = caps.exactAlpha = false;
    caps.screenMultisampling = true;
    caps.screenCoverage = caps.offscreenMultisampling = caps.offscreenCoverage = caps.supersampling = false;
    caps.prefer16BitTextures = caps.prefer16BitColor = false;
    caps.texturesAsAttachments = true;
    caps.directScreenClear = true;
    const char* renderer = reinterpret_cast<const char*>(gl().glGetString(GL_RENDERER));
    const bool npotLimited = extensionIndex(offeredExtensions(), "texture_2D_limited_npot") == kExtApple;
    // True only for a major version of at most 1, without the limited NPOT extension, on one of
    // the two named renderers. glGetString can return null, hence the test before strstr.
    caps.powerOfTwoTextures = caps.majorVersion <= 1 && !npotLimited && renderer
        && (std::strstr(renderer, "PowerVR") || std::strstr(renderer, "Apple Software"));
    caps.packedDepthStencil = true;
    caps.retainedBacking = false;
    caps.bgra8888 = kExtAbsent;
    m_discardBeforePresent = caps.discardFramebuffer == kExtCore || caps.discardFramebuffer == kExtExt;
    // The system version is past 6.0.
    caps.texture2DProj = false;
    return true;
}

// A known name whose pointer is null gives None, just as an unknown name does.
GlEntryPoint LinuxGlPlatformContext::resolveEntryPoint(std::string_view name)
{
    const eagl::GlFunctions& g = eagl::loadedGlFunctions();
    if (name == "glRenderbufferStorageMultisample")
        return g.glRenderbufferStorageMultisample ? GlEntryPoint::RenderbufferStorageMultisample : GlEntryPoint::None;
    if (name == "glBlitFramebuffer")
        return g.glBlitFramebuffer ? GlEntryPoint::BlitFramebuffer : GlEntryPoint::None;
    if (name == "glInvalidateFramebuffer")
        return g.glInvalidateFramebuffer ? GlEntryPoint::InvalidateFramebuffer : GlEntryPoint::None;
    if (name == "glDiscardFramebufferEXT")
        return g.glDiscardFramebufferEXT ? GlEntryPoint::DiscardFramebufferExt : GlEntryPoint::None;
    // The APPLE entry points (multisample storage and resolve) do not exist here.
    return GlEntryPoint::None;
}

} // namespace render
