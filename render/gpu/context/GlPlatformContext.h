#pragma once
// The layer between the GL display contexts and the platform: it owns the
// platform's GL context and the window's colour renderbuffer, watches the
// drawable's description for changes, reads the GL strings and limits into
// capability fields, builds the table of antialiasing sample modes and
// names the optional entry points. The base class does the GL side; a
// platform subclass supplies the context, the layer and its capability
// values.

#include "render/gpu/context/DrawableConfig.h"
#include "render/gpu/context/DrawableDescription.h"
#include "render/gpu/context/GlExtensions.h"
#include "render/gpu/context/SampleModes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace render {

class GLFramebufferChain;

// Change bits of refreshDescription.
enum DrawableChange : uint32_t {
    kChangeReserved = 0x1,
    kChangeView = 0x2,
    kChangePresentFlag = 0x4,
    kChangeFormat = 0x8,
    kChangeBackgroundFlag = 0x10,
    kChangeSize = 0x20,
    kDrawableGone = 0x80,
};

struct GlCapabilities {
    int32_t vendorId = 1;
    int32_t apiLevel = 2;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t highestLevel = 1;
    bool exactColor = false;
    bool exactAlpha = false;
    bool screenMultisampling = false;
    bool screenCoverage = false;
    bool offscreenMultisampling = true;
    bool offscreenCoverage = true;
    bool supersampling = false;
    bool prefer16BitTextures = false;
    bool prefer16BitColor = false;
    bool texturesAsAttachments = true;
    bool powerOfTwoTextures = false;
    bool resetStateAtFrameStart = false;
    bool packedDepthStencil = false;
    bool retainedBacking = false;
    bool stencilClipping = false;
    bool stencilClearAtFrameStart = false;
    uint32_t defaultClearColor = 0xffffffff;
    bool directScreenClear = false;
    bool texture2DProj = true;
    ExtensionIndex unpackSubimage = kExtAbsent;
    ExtensionIndex framebufferObject = kExtAbsent;
    // The same, with the OES prefix counted as absent.
    ExtensionIndex framebufferObjectNotOes = kExtAbsent;
    ExtensionIndex framebufferBlit = kExtAbsent;
    ExtensionIndex framebufferMultisample = kExtAbsent;
    ExtensionIndex framebufferMultisampleCoverage = kExtAbsent;
    ExtensionIndex coverageSample = kExtAbsent;
    ExtensionIndex s3tcUpdate = kExtAbsent;
    // NV only.
    ExtensionIndex framebufferFetch = kExtAbsent;
    ExtensionIndex bgra = kExtAbsent;
    ExtensionIndex bgra8888 = kExtAbsent;
    ExtensionIndex discardFramebuffer = kExtAbsent;
    int32_t maxSize = 0;
};

// The optional entry points, by what the GL dispatch table offers.
enum class GlEntryPoint : uint8_t {
    None,
    RenderbufferStorageMultisample,
    BlitFramebuffer,
    InvalidateFramebuffer,
    DiscardFramebufferExt,
};

// Test-only limits laid over what the driver reports, so that the ES 2
// and small-device branches run on a driver that offers more.
struct CapabilityOverride {
    // 0: the driver's version.
    int32_t maxMajorVersion = 0;
    int32_t maxMinorVersion = 0;
    // Comma-separated parts; an extension name containing one is hidden.
    std::string extensionMask;
    // Space-separated names added to the driver's (a device's extensions
    // that change a branch, such as GL_OES_framebuffer_object).
    std::string extraExtensions;
    std::optional<bool> powerOfTwoTextures;
    // 0: the driver's limit.
    int32_t maxSize = 0;
    std::optional<bool> stencilClipping;
    std::optional<bool> supersampling;
    std::optional<bool> offscreenMultisampling;
    // Off: a frame start schedules its background clear instead.
    std::optional<bool> directScreenClear;
    // Replaces the built sample-mode table (modes the driver cannot make
    // from its own, such as supersampling without multisampling).
    std::optional<SampleModeTable> sampleModes;
};

class GlPlatformContext {
public:
    explicit GlPlatformContext(DrawableDescriptionHost* host);
    virtual ~GlPlatformContext();
    GlPlatformContext(const GlPlatformContext&) = delete;
    GlPlatformContext& operator=(const GlPlatformContext&) = delete;

    // Returns and clears the changed flag.
    bool takeChanged();
    // True when the context is usable; 'description' gets the host's.
    virtual bool init(DrawableDescription& description);
    virtual bool failureHook() { return false; }
    // The change bits since the stored description; 'out' gets the new one.
    virtual uint32_t refreshDescription(DrawableDescription& out);
    // The drawable configurations for a colour class.
    virtual std::span<const DrawableConfig> configurations(int32_t colorClass) = 0;
    virtual bool configureLayer(int32_t index, int32_t code) = 0;
    virtual bool allocateStorage() = 0;
    virtual void releaseStorage() = 0;
    virtual bool makeCurrent() = 0;
    virtual bool beforeAttach() { return true; }
    virtual bool attachDrawable(GLFramebufferChain& chain) = 0;
    virtual bool beforePresent() { return true; }
    virtual bool present() = 0;
    virtual bool afterPresent() { return true; }
    virtual bool drawableSize(int32_t& width, int32_t& height) = 0;
    // Whether the last storage call failed for want of memory.
    virtual bool memoryFailure() { return false; }
    virtual void setValue(int32_t value) { m_value = value; }
    virtual int32_t getValue() const { return m_value; }
    virtual bool attachLayer() = 0;
    virtual bool parseExtensions();
    virtual bool detectCapabilities() = 0;
    virtual GlEntryPoint resolveEntryPoint(std::string_view name) = 0;

    // Whether the drawable itself cannot carry antialiasing, so the display
    // context draws into its offscreen target and resolves at present.
    virtual bool forcesOffscreenTarget() const { return true; }
    // Whether the screen target must have the drawable attached.
    virtual bool needsDrawableAttach() const { return false; }
    // The framebuffer that shows the drawable (the display context's 0).
    virtual uint32_t windowFramebuffer() const { return 0; }

    const SampleMode& sampleMode(int32_t level, int32_t kind) const { return m_table.at(kind, level); }
    const std::vector<SampleMode>& detectedModes() const { return m_detected; }
    const SampleModeTable& sampleModeTable() const { return m_table; }
    const GlCapabilities& caps() const { return m_caps; }
    // The extension names the capabilities were read from: the driver's
    // string with the override's mask and additions applied.
    std::string_view offeredExtensions() const { return m_offered; }
    const DrawableDescription& description() const { return m_description; }
    uint32_t stateBits() const { return m_bits; }
    // The entry point of a feature: none for an absent one, else the one
    // named "<base><prefix>".
    GlEntryPoint entryPointFor(std::string_view base, ExtensionIndex index);
    GlEntryPoint multisampleStorage() const { return m_multisampleStorage; }
    GlEntryPoint blit() const { return m_blit; }
    GlEntryPoint discard() const { return m_discard; }
    bool appleResolve() const { return m_appleResolve; }

    // Drains the GL errors; true when none was pending.
    static bool drainGlErrors();
    // The multisample storage of the bound renderbuffer; false without the
    // entry point.
    bool renderbufferStorageMultisample(int32_t samples, uint32_t format, int32_t width, int32_t height) const;
    // Discards attachments of the bound 'target'; false without discard.
    bool discardAttachments(uint32_t target, int32_t count, const uint32_t* attachments) const;

    // Test only, before init.
    void setCapabilityOverride(const CapabilityOverride& limits) { m_override = limits; }
    const CapabilityOverride& capabilityOverride() const { return m_override; }

protected:
    GlCapabilities& mutableCaps() { return m_caps; }
    void clearChangeBits() { m_bits &= kDrawableGone; }
    DrawableDescriptionHost* host() const { return m_host; }

    // Applies the extension rules to a string (the sample modes aside);
    // false without framebuffer objects.
    bool readExtensionString(std::string_view extensions);
    void detectSampleModes();
    void buildTable();

private:
    bool m_changed = false;
    DrawableDescriptionHost* m_host;
    DrawableDescription m_description;
    uint32_t m_bits = kDrawableGone;
    GlCapabilities m_caps;
    std::vector<SampleMode> m_detected;
    SampleModeTable m_table;
    int32_t m_value = 0;
    GlEntryPoint m_multisampleStorage = GlEntryPoint::None;
    GlEntryPoint m_blit = GlEntryPoint::None;
    GlEntryPoint m_discard = GlEntryPoint::None;
    bool m_appleResolve = false;
    CapabilityOverride m_override;
    std::string m_offered;
};

} // namespace render
