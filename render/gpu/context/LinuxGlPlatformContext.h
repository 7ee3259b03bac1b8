#pragma once
// The platform context of a stage view on Linux: a GL ES context of the
// EAGL stand-in, the view's drawable layer, and the colour renderbuffer
// the layer gives storage to. The drawable is shown through a framebuffer
// of this context's own (the display context's framebuffer 0). Headless a
// present does nothing more; given a window, the context lives on the
// window's display and a present blits the drawable into the window and
// swaps. The capability values are the phone's.

#include "platform/eagl/EaglContext.h"
#include "platform/eagl/EaglLayer.h"
#include "render/gpu/context/GlPlatformContext.h"

#include <memory>
#include <optional>

namespace render {

class LinuxGlPlatformContext : public GlPlatformContext {
public:
    explicit LinuxGlPlatformContext(DrawableDescriptionHost* host, const eagl::EaglWindow* window = nullptr);
    ~LinuxGlPlatformContext() override;

    uint32_t refreshDescription(DrawableDescription& out) override;
    std::span<const DrawableConfig> configurations(int32_t colorClass) override;
    bool configureLayer(int32_t index, int32_t code) override;
    bool allocateStorage() override;
    void releaseStorage() override;
    bool makeCurrent() override;
    bool attachDrawable(GLFramebufferChain& chain) override;
    bool present() override;
    bool drawableSize(int32_t& width, int32_t& height) override;
    // The drawable's storage failed with GL_OUT_OF_MEMORY.
    bool memoryFailure() override { return m_memoryFailure; }
    bool attachLayer() override;
    bool detectCapabilities() override;
    GlEntryPoint resolveEntryPoint(std::string_view name) override;
    uint32_t windowFramebuffer() const override { return m_windowFramebuffer; }

    eagl::EaglLayer& layer() { return m_layer; }
    uint32_t colorRenderbuffer() const { return m_renderbuffer; }
    const std::string& error() const { return m_error; }
    int32_t configurationCode(int32_t index) const { return index >= 0 && index < 3 ? m_codes[index] : -1; }
    bool discardsBeforePresent() const { return m_discardBeforePresent; }

    // Whether configuration code 'code' keeps the drawable's contents, and
    // whether it stores RGB565 colour.
    static bool codeRetainsBacking(int32_t code);
    static bool codeIs565(int32_t code);

private:
    std::unique_ptr<eagl::EaglContext> m_context;
    std::optional<eagl::EaglWindow> m_window;
    eagl::EaglLayer m_layer;
    std::string m_error;
    int32_t m_codes[3] = { -1, -1, -1 };
    bool m_needsStorage = false;
    uint32_t m_renderbuffer = 0;
    uint32_t m_windowFramebuffer = 0;
    bool m_presented = false;
    bool m_discardBeforePresent = false;
    bool m_memoryFailure = false;
};

} // namespace render
