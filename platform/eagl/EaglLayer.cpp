#include "platform/eagl/EaglLayer.h"

#include "platform/eagl/GlFunctions.h"

namespace eagl {

bool EaglLayer::renderbufferStorage()
{
    if (m_width <= 0 || m_height <= 0)
        return false;
    const GlFunctions& g = gl();
    while (g.glGetError() != GL_NO_ERROR) { }
    g.glRenderbufferStorage(GL_RENDERBUFFER, m_format == ColorFormat::Rgb565 ? GL_RGB565 : GL_RGBA8, m_width, m_height);
    return g.glGetError() == GL_NO_ERROR;
}

bool EaglLayer::presentRenderbuffer(uint32_t name)
{
    ++m_presentCount;
    return !m_presenter || m_presenter(name, m_width, m_height);
}

} // namespace eagl
