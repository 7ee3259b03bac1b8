#pragma once
// The drawable layer of a stage view: its pixel size, its drawable
// properties (retained backing, RGBA8 or RGB565 colour) and the storage it
// gives the platform context's colour renderbuffer. Presenting does
// nothing more headless; a window installs a presenter that shows the
// renderbuffer.

#include <cstdint>
#include <functional>

namespace eagl {

class EaglLayer {
public:
    enum class ColorFormat : uint8_t { Rgba8, Rgb565 };
    // Shows the renderbuffer (bound, of the layer's size); false when it
    // could not be shown.
    using Presenter = std::function<bool(uint32_t renderbuffer, int32_t width, int32_t height)>;

    void setSize(int32_t width, int32_t height)
    {
        m_width = width;
        m_height = height;
    }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    void setDrawableProperties(bool retainedBacking, ColorFormat format)
    {
        m_retainedBacking = retainedBacking;
        m_format = format;
    }
    bool retainedBacking() const { return m_retainedBacking; }
    ColorFormat colorFormat() const { return m_format; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool opaque() const { return m_opaque; }

    // Gives the bound renderbuffer storage of the layer's size and format:
    // 0 (GL_NO_ERROR) on success, else the GL error (GL_INVALID_VALUE for
    // an empty layer).
    uint32_t renderbufferStorage();
    // Shows the bound renderbuffer 'name'; true headless.
    bool presentRenderbuffer(uint32_t name);
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    int32_t presentCount() const { return m_presentCount; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_retainedBacking = false;
    bool m_opaque = false;
    ColorFormat m_format = ColorFormat::Rgba8;
    Presenter m_presenter;
    int32_t m_presentCount = 0;
};

} // namespace eagl
