/*
 * Works out what the GL context can do and tracks how the drawable changes. On init the host's
 * description comes first, then the subclass attaches the layer, the GL strings and limits are
 * read into m_caps, and the sample-mode table is built from the result. Optional entry points are
 * resolved along the way, and a feature without one is mostly marked absent, so that callers can
 * trust the capability alone. Later calls to refreshDescription compare a fresh description with
 * the stored one and gather change bits.
 */
#include "render/gpu/context/GlPlatformContext.h"

#include "platform/eagl/GlFunctions.h"

#include <algorithm>

namespace render {

using eagl::gl;

namespace {

// glGetString returns null on an error, so callers have to allow for a null result.
const char* glText(GLenum name) { return reinterpret_cast<const char*>(gl().glGetString(name)); }

} // namespace

GlPlatformContext::GlPlatformContext(DrawableDescriptionHost* host)
    : m_host(host)
{
}

GlPlatformContext::~GlPlatformContext() = default;

bool GlPlatformContext::takeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

// The order of the three steps in the condition matters: the GL strings are read once the layer is
// attached, and the subclass's detectCapabilities runs last, so it sees the parsed capabilities
// and may change them. A host that gives no description fails before anything is stored and
// without the failure hook.
bool GlPlatformContext::init(DrawableDescription& description)
{
    if (!m_host || !m_host->describeDrawable(description))
        return false;
    m_description = description;
    // Starting from defaults keeps a second init from inheriting capabilities of the first.
    m_caps = GlCapabilities {};
    m_caps.screenMultisampling = description.screenMultisampling != 0;
    m_caps.screenCoverage = description.screenCoverage != 0;
    m_caps.retainedBacking = description.retainedBacking != 0;
    if (!attachLayer() || !parseExtensions() || !detectCapabilities()) {
        failureHook();
        return false;
    }
    // These overrides come after detection so that they win over the subclass's values, and before
    // buildTable because it reads supersampling and offscreenMultisampling.
    if (m_override.stencilClipping)
        m_caps.stencilClipping = *m_override.stencilClipping;
    if (m_override.supersampling)
        m_caps.supersampling = *m_override.supersampling;
    if (m_override.offscreenMultisampling)
        m_caps.offscreenMultisampling = *m_override.offscreenMultisampling;
    if (m_override.powerOfTwoTextures)
        m_caps.powerOfTwoTextures = *m_override.powerOfTwoTextures;
    if (m_override.directScreenClear)
        m_caps.directScreenClear = *m_override.directScreenClear;
    buildTable();
    if (m_override.sampleModes)
        m_table = *m_override.sampleModes;
    return true;
}

void GlPlatformContext::buildTable()
{
    // Index 0 holds the off-screen permissions and index 1 those of the screen.
    const SamplePermissions permissions[2] = { { m_caps.offscreenMultisampling, m_caps.offscreenCoverage },
                                               { m_caps.screenMultisampling, m_caps.screenCoverage } };
    m_table = buildSampleModeTable(m_detected, permissions, m_caps.highestLevel, m_caps.supersampling);
}

uint32_t GlPlatformContext::refreshDescription(DrawableDescription& out)
{
    // Starts from the stored description, so a field the host leaves alone compares as unchanged.
    DrawableDescription fresh = m_description;
    if (!m_host || !m_host->describeDrawable(fresh)) {
        m_bits |= kDrawableGone;
        releaseStorage();
        m_changed = true;
        return m_bits;
    }
    // The drawable is back, so only the gone bit is dropped; change bits of earlier calls stay set
    // until clearChangeBits, and this call adds to them.
    m_bits &= ~uint32_t(kDrawableGone);
    out = fresh;
    if (fresh == m_description && !fresh.forceReconfigure)
        return m_bits;
    // A reference to the stored description, which is why m_description is overwritten only after
    // the last comparison. A new width together with a new alphaBits gives 0x20 | 0x8 = 0x28.
    const DrawableDescription& old = m_description;
    if (fresh.reserved != old.reserved)
        m_bits |= kChangeReserved;
    // A forced reconfigure counts as a view change even when the handle is the same.
    if (fresh.viewHandle != old.viewHandle || fresh.forceReconfigure)
        m_bits |= kChangeView;
    if (fresh.presentFlag != old.presentFlag)
        m_bits |= kChangePresentFlag;
    if (fresh.backgroundFlag != old.backgroundFlag)
        m_bits |= kChangeBackgroundFlag;
    if (fresh.redBits != old.redBits || fresh.greenBits != old.greenBits || fresh.blueBits != old.blueBits
        || fresh.alphaBits != old.alphaBits || fresh.depthAndStencil != old.depthAndStencil
        || fresh.retainedBacking != old.retainedBacking || fresh.screenMultisampling != old.screenMultisampling
        || fresh.screenCoverage != old.screenCoverage)
        m_bits |= kChangeFormat;
    if (fresh.width != old.width || fresh.height != old.height)
        m_bits |= kChangeSize;
    m_description = fresh;
    m_changed = true;
    return m_bits;
}

GlEntryPoint GlPlatformContext::entryPointFor(std::string_view base, ExtensionIndex index)
{
    if (index == kExtAbsent)
        return GlEntryPoint::None;
    return resolveEntryPoint(entryPointName(base, index));
}

bool GlPlatformContext::readExtensionString(std::string_view extensions)
{
    GlCapabilities& caps = m_caps;
    const int32_t major = caps.majorVersion;
    caps.unpackSubimage = caps.apiLevel == 1 ? kExtCore : extensionIndex(extensions, "unpack_subimage");
    caps.framebufferObject = extensionIndex(extensions, "framebuffer_object");
    // extensionIndex never answers core, so core support is concluded from the version: an ES 2
    // context passes without the extension, while any other fails here and with it init.
    if (caps.framebufferObject == kExtAbsent) {
        if (caps.apiLevel != 2 || major < 2)
            return false;
        caps.framebufferObject = kExtCore;
    }
    caps.framebufferObjectNotOes = caps.framebufferObject == kExtOes ? kExtAbsent : caps.framebufferObject;
    const ExtensionIndex fetch = extensionIndex(extensions, "shader_framebuffer_fetch");
    caps.framebufferFetch = fetch == kExtNv ? kExtNv : kExtAbsent;
    caps.bgra8888 = extensionIndex(extensions, "texture_format_BGRA8888");
    // The BGRA texture capability: the bgra name, else the BGRA8888 one.
    caps.bgra = extensionIndex(extensions, "bgra");
    if (caps.bgra == kExtAbsent)
        caps.bgra = caps.bgra8888;
    caps.framebufferMultisample = major >= 3 ? kExtCore : extensionIndex(extensions, "framebuffer_multisample");
    caps.framebufferMultisampleCoverage = extensionIndex(extensions, "framebuffer_multisample_coverage");
    // An advertised extension is not enough: when the entry point does not resolve, the feature is
    // withdrawn, and detectSampleModes then skips its probing.
    m_multisampleStorage = entryPointFor("glRenderbufferStorageMultisample", caps.framebufferMultisample);
    if (m_multisampleStorage == GlEntryPoint::None)
        caps.framebufferMultisample = kExtAbsent;
    // No entry point of the dispatch table stores coverage samples.
    if (entryPointFor("glRenderbufferStorageMultisampleCoverage", caps.framebufferMultisampleCoverage) == GlEntryPoint::None)
        caps.framebufferMultisampleCoverage = kExtAbsent;
    caps.coverageSample = extensionIndex(extensions, "coverage_sample");
    caps.s3tcUpdate = extensionIndex(extensions, "texture_compression_s3tc_update");
    caps.framebufferBlit = major >= 3 ? kExtCore : extensionIndex(extensions, "framebuffer_blit");
    m_blit = entryPointFor("glBlitFramebuffer", caps.framebufferBlit);
    if (m_blit == GlEntryPoint::None)
        caps.framebufferBlit = kExtAbsent;
    m_appleResolve = caps.framebufferMultisample == kExtApple
        && resolveEntryPoint("glResolveMultisampleFramebufferAPPLE") != GlEntryPoint::None;
    if (major < 3) {
        caps.packedDepthStencil = extensionIndex(extensions, "packed_depth_stencil") != kExtAbsent;
        caps.discardFramebuffer = extensionIndex(extensions, "discard_framebuffer");
        m_discard = entryPointFor("glDiscardFramebuffer", caps.discardFramebuffer);
    } else {
        // From version 3 on the call has another base name, glInvalidateFramebuffer, so it is
        // resolved directly instead of through a prefix.
        caps.packedDepthStencil = true;
        caps.discardFramebuffer = kExtCore;
        m_discard = resolveEntryPoint("glInvalidateFramebuffer");
    }
    if (m_discard == GlEntryPoint::None)
        caps.discardFramebuffer = kExtAbsent;
    // Has to follow the BGRA detection above, since it overrides both results.
    if (caps.s3tcUpdate != kExtAbsent)
        caps.bgra = caps.bgra8888 = kExtAbsent;
    return true;
}

bool GlPlatformContext::parseExtensions()
{
    GlCapabilities& caps = m_caps;
    const char* version = glText(GL_VERSION);
    parseGlVersion(version ? version : "", caps.majorVersion, caps.minorVersion);
    // Major and minor are compared as a pair, and the override can only lower them: a limit of 3.0
    // turns 3.2 into 3.0 but leaves 2.0 alone.
    if (m_override.maxMajorVersion > 0
        && (caps.majorVersion > m_override.maxMajorVersion
            || (caps.majorVersion == m_override.maxMajorVersion && caps.minorVersion > m_override.maxMinorVersion))) {
        caps.majorVersion = m_override.maxMajorVersion;
        caps.minorVersion = m_override.maxMinorVersion;
    }
    caps.vendorId = gpuVendorId(glText(GL_VENDOR));
    GLint textureSize = 0;
    GLint renderbufferSize = 0;
    gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    gl().glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    // The smaller limit holds for both kinds of storage, so a size within it suits a texture and a
    // renderbuffer alike.
    caps.maxSize = std::min(textureSize, renderbufferSize);
    if (m_override.maxSize > 0)
        caps.maxSize = std::min(caps.maxSize, m_override.maxSize);
    const char* extensions = glText(GL_EXTENSIONS);
    if (!extensions)
        return false;
    // The mask goes first, so a name in extraExtensions is kept even when the mask would hide it.
    m_offered = maskExtensions(extensions, m_override.extensionMask);
    if (!m_override.extraExtensions.empty())
        m_offered += " " + m_override.extraExtensions;
    if (!readExtensionString(m_offered))
        return false;
    detectSampleModes();
    return true;
}

void GlPlatformContext::detectSampleModes()
{
    // Entry 0 is a default SampleMode, so the list is never empty, even without multisampling.
    m_detected.assign(1, SampleMode {});
    if (m_caps.framebufferMultisample == kExtAbsent)
        return;
    const eagl::GlFunctions& g = gl();
    GLint maxSamples = 0;
    g.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clears errors left by earlier calls, which would otherwise be blamed on the first sample
    // count probed.
    drainGlErrors();
    GLuint probe = 0;
    g.glGenRenderbuffers(1, &probe);
    g.glBindRenderbuffer(GL_RENDERBUFFER, probe);
    // Tries each count on a 16 by 16 renderbuffer and keeps those that raise no error; with a
    // maximum of 4 it probes 2, 3 and 4.
    for (int32_t samples = 2; samples <= std::min<GLint>(maxSamples, 64); ++samples) {
        if (renderbufferStorageMultisample(samples, GL_RGBA8_OES, 16, 16) && drainGlErrors())
            m_detected.push_back({ 0, samples, 0, 0, false });
    }
    g.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    g.glDeleteRenderbuffers(1, &probe);
    if (m_caps.coverageSample != kExtAbsent)
        m_detected.push_back({ 0, 0, 4, 0, true });
}

bool GlPlatformContext::drainGlErrors()
{
    bool none = true;
    // The bound ends the loop if glGetError keeps returning an error, as it can when the context
    // is unusable.
    for (int guard = 0; guard < 64 && gl().glGetError() != GL_NO_ERROR; ++guard)
        none = false;
    return none;
}

bool GlPlatformContext::renderbufferStorageMultisample(int32_t samples, uint32_t format, int32_t width, int32_t height) const
{
    if (m_multisampleStorage != GlEntryPoint::RenderbufferStorageMultisample)
        return false;
    gl().glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    // True means only that the call was issued; whether GL accepted the storage shows in the error
    // state, which detectSampleModes drains after it.
    return true;
}

bool GlPlatformContext::discardAttachments(uint32_t target, int32_t count, const uint32_t* attachments) const
{
    // The resolved entry point picks the call, and both take the same arguments.
    switch (m_discard) {
    case GlEntryPoint::InvalidateFramebuffer:
        gl().glInvalidateFramebuffer(target, count, attachments);
        return true;
    case GlEntryPoint::DiscardFramebufferExt:
        gl().glDiscardFramebufferEXT(target, count, attachments);
        return true;
    default:
        return false;
    }
}

} // namespace render
